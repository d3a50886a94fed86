// Saves that keep what other tools put in a vault file, files the master password does not open,
// key files, the gate off the root I/O queue, and private file modes.
#include <QSignalSpy>
#include <functional>
#include <future>
#include <fcntl.h>
#include <sys/stat.h>

#include "app/state/workspace_controller.h"
#include "app/storage/io_queues.h"
#include "features/passwords/infrastructure/kdbx/kdbx_error.h"
#include "features/passwords/passwords_actions.h"
#include "passwords_store_fixture.h"

namespace {

using Storage = PasswordsModuleStorage;
using Session = PasswordsModuleSession;

const QString kMasterText = QStringLiteral("Verdalis#2024");

// Drives the storage layer directly, without a controller, so a test decides exactly which state
// is saved and which generation it claims to come from. The helpers read the vault files anew from
// disk, apart from the session's copy.
class KeepStoreTest : public PasswordsStoreTest {
 protected:
  // The generation is taken after the store is set up, since the write has to name the session
  // that is open now.
  void storeWith(const std::vector<PasswordVault>& vaults, const std::vector<PasswordEntry>& entries) {
    Storage::initializeSecureStore(root(), kMasterText);
    Storage::write(root(), vaults, entries, Session::generation());
  }
  static KdbxDatabase openVault(const QString& path, const QString& password = kMasterText) {
    return KdbxDatabase::open(readFileBytes(path), KdbxCredentials::fromPassword(password));
  }
  // The pointer belongs to the database, which has to outlive it; nullptr when no entry has the
  // title.
  static const KdbxEntry* byTitle(const KdbxDatabase& database, const QString& title) {
    for (const KdbxEntry* entry : database.rootGroup()->allEntries()) {
      if (entry->string(QStringLiteral("Title")) == title) return entry;
    }
    return nullptr;
  }
  static QStringList titles(const KdbxDatabase& database) {
    QStringList out;
    for (const KdbxEntry* entry : database.rootGroup()->allEntries()) out << entry->string(QStringLiteral("Title"));
    out.sort();
    return out;
  }
  // Returns a reference so the caller can edit the entry in place. A missing title fails the test
  // but still returns the first entry, so the list must not be empty.
  static PasswordEntry& named(std::vector<PasswordEntry>& entries, const QString& title) {
    for (PasswordEntry& entry : entries) {
      if (entry.title == title) return entry;
    }
    ADD_FAILURE() << "no entry " << title.toStdString();
    return entries.front();
  }
  // The tool asks for its passwords on standard input, so each item is sent as a line of its own
  // in the order of the prompts.
  ToolRun keepassxc(const QStringList& arguments, const QStringList& input) {
    return runTool(QStringLiteral("keepassxc-cli"), arguments, (input.join(u'\n') + u'\n').toUtf8());
  }
};

TEST_F(KeepStoreTest, ASaveStartsFromTheFileAsItIsAndChangesOnlyWhatTheStateChanged) {
  storeWith({vault(QStringLiteral("a"), QStringLiteral("A")), vault(QStringLiteral("b"), QStringLiteral("B"))},
            {entry(QStringLiteral("a"), QStringLiteral("one")), entry(QStringLiteral("a"), QStringLiteral("two")),
             entry(QStringLiteral("a"), QStringLiteral("three"))});
  PasswordsRead read = Storage::read(root(), {}, {});
  const QString fileA = secure(QStringLiteral("A-a.kdbx"));
  const QString fileB = secure(QStringLiteral("B-b.kdbx"));
  // Taken from the read and not from the entries passed in above, because ids come back as the
  // UUIDs the file holds. They identify the entries later, after titles and vaults have changed.
  const std::map<QString, KdbxUuid> uuids = [&] {
    std::map<QString, KdbxUuid> out;
    for (const PasswordEntry& each : read.snapshot.entries) out[each.title] = *KdbxUuid::fromText(each.id);
    return out;
  }();

  // Meanwhile another tool changes the file: an attachment on three, a field on two, an entry.
  const QString blob = homeDir_.file(QStringLiteral("blob.bin"));
  QByteArray bytes;
  // The cast wraps at 256, so i = 37 gives 259 and is stored as 3. As 7 is odd, all 256 byte
  // values occur, zero included.
  for (int i = 0; i < 4096; ++i) bytes.append(static_cast<char>(i * 7));
  StorageFs::writeBytesFile(blob, bytes);
  ToolRun run = keepassxc({QStringLiteral("attachment-import"), QStringLiteral("-q"), fileA, QStringLiteral("three"),
                           QStringLiteral("a.bin"), blob},
                          {kMasterText});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  run = keepassxc({QStringLiteral("add"), QStringLiteral("-q"), fileA, QStringLiteral("tool-made")}, {kMasterText});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  run = python(R"PY(
import sys
from pykeepass import PyKeePass
kp = PyKeePass(sys.argv[1], password=sys.argv[2])
kp.find_entries(title='two', first=True).set_custom_property('工具字段', '工具值')
kp.save()
)PY",
               {fileA, kMasterText});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Holds the tool's changes but none of the save below; it is the older copy merged in at the
  // end.
  const QString toolCopy = homeDir_.file(QStringLiteral("tool-copy.kdbx"));
  ASSERT_TRUE(QFile::copy(fileA, toolCopy));

  // The state: two edited, three moved to B, one deleted, four new.
  std::vector<PasswordEntry> entries = read.snapshot.entries;
  named(entries, QStringLiteral("two")).title = QStringLiteral("two-edited");
  named(entries, QStringLiteral("three")).vaultId = QStringLiteral("b");
  std::erase_if(entries, [](const PasswordEntry& each) { return each.title == QStringLiteral("one"); });
  entries.push_back(entry(QStringLiteral("a"), QStringLiteral("four"), QStringLiteral("Four#1")));
  // Saved under the generation of the read made before the tool's changes, so the save has to
  // bring together two sets of changes to one file.
  Storage::write(root(), read.snapshot.vaults, entries, read.generation);

  const KdbxDatabase a = openVault(fileA);
  // tool-made stays although the state does not list it: it was not in the read either, so its
  // absence is no deletion. one was in the read and is gone from the state, so it is deleted.
  EXPECT_EQ(titles(a),
            (QStringList{QStringLiteral("four"), QStringLiteral("tool-made"), QStringLiteral("two-edited")}));
  const KdbxEntry* two = byTitle(a, QStringLiteral("two-edited"));
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->uuid(), uuids.at(QStringLiteral("two")));
  EXPECT_EQ(two->string(QStringLiteral("工具字段")), QStringLiteral("工具值"));
  // Moving an entry to another vault leaves a deletion record in the old file just as deleting it
  // does, so both one and three are listed.
  std::set<KdbxUuid> deleted;
  for (const KdbxDeletedObject& object : a.deletedObjects()) deleted.insert(object.uuid);
  EXPECT_EQ(deleted.count(uuids.at(QStringLiteral("one"))), 1u);
  EXPECT_EQ(deleted.count(uuids.at(QStringLiteral("three"))), 1u);
  const KdbxDatabase b = openVault(fileB);
  const KdbxEntry* three = byTitle(b, QStringLiteral("three"));
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->uuid(), uuids.at(QStringLiteral("three")));
  ASSERT_EQ(three->attachments().size(), 1u);
  // The index refers to the binaries of B's own database, so this shows that the attachment's
  // content moved along with the entry.
  EXPECT_EQ(b.binaries().at(static_cast<std::size_t>(three->attachments()[0].binaryIndex)).data, bytes);

  // The same state again writes nothing; the new entry edited again stays one entry.
  const FileStamp stampA = fileStamp(fileA);
  const FileStamp stampB = fileStamp(fileB);
  Storage::write(root(), read.snapshot.vaults, entries, read.generation);
  EXPECT_EQ(fileStamp(fileA), stampA);
  EXPECT_EQ(fileStamp(fileB), stampB);
  named(entries, QStringLiteral("four")).password = QStringLiteral("Four#2");
  Storage::write(root(), read.snapshot.vaults, entries, read.generation);
  // The state still holds four under the id the test gave it, not one read back from the file, so
  // the write has to recognise the entry it added earlier.
  EXPECT_EQ(titles(openVault(fileA)).count(QStringLiteral("four")), 1);
  // The database is a temporary that lives to the end of this statement, long enough for the entry
  // pointer taken from it.
  EXPECT_EQ(byTitle(openVault(fileA), QStringLiteral("four"))->string(QStringLiteral("Password")),
            QStringLiteral("Four#2"));
  EXPECT_EQ(fileStamp(fileB), stampB);

  // The tool's older copy merged into the new file adds nothing twice and keeps the edit.
  run =
      keepassxc({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("-s"), fileA, toolCopy}, {kMasterText});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const KdbxDatabase merged = openVault(fileA);
  std::set<KdbxUuid> seen;
  for (const KdbxEntry* each : merged.rootGroup()->allEntries()) {
    // The insert reports false for a UUID already seen, so an entry the merge added twice would
    // fail here.
    EXPECT_TRUE(seen.insert(each->uuid()).second) << each->string(QStringLiteral("Title")).toStdString();
  }
  const QStringList afterMerge = titles(merged);
  EXPECT_EQ(afterMerge.count(QStringLiteral("two-edited")), 1);
  // two and two-edited share a UUID, so the old title coming back would mean that the older copy
  // had won.
  EXPECT_EQ(afterMerge.count(QStringLiteral("two")), 0);
  EXPECT_EQ(afterMerge.count(QStringLiteral("four")), 1);
}

// A save takes the session's copy of a file only while the file keeps the stamp it had when the
// session read or wrote it: each way another tool may change it in between makes the save read
// it again, after an unlock as after the app's own save.
TEST_F(KeepStoreTest, AFileChangedOnDiskSinceTheSessionReadOrWroteItIsReadAgain) {
  storeWith({vault(QStringLiteral("a"), QStringLiteral("A"))}, {entry(QStringLiteral("a"), QStringLiteral("one"))});
  PasswordsRead read = Storage::read(root(), {}, {});
  const QString file = secure(QStringLiteral("A-a.kdbx"));
  // Returns the new content and leaves the writing to the caller, because how the file is written
  // is what the cases differ in.
  const auto addToolEntry = [&](const QString& title) {
    KdbxDatabase database = openVault(file);
    database.createEntry(database.rootGroup())->setString(QStringLiteral("Title"), title);
    return database.save(*database.derivedKey());
  };
  struct Change {
    const char* name;
    std::function<void()> apply;
    const char* toolTitle;  // the entry the tool added, if any
  };
  const std::vector<Change> changes = {
      {"rewritten in place (same file, new size and time)",
       [&] {
         // The content is built before the file is opened: Truncate empties it, and addToolEntry
         // has to read it first. The file is closed when the lambda ends, before the save runs.
         const QByteArray bytes = addToolEntry(QStringLiteral("in-place"));
         QFile out(file);
         ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
         ASSERT_EQ(out.write(bytes), bytes.size());
       },
       "in-place"},
      {"replaced by another file renamed over it",
       [&] {
         const QByteArray bytes = addToolEntry(QStringLiteral("renamed"));
         const QString other = homeDir_.file(QStringLiteral("other.kdbx"));
         StorageFs::writeBytesFile(other, bytes);
         // QFile::rename does not replace an existing file, so the old one has to go first. The
         // path then leads to a different file.
         ASSERT_TRUE(QFile::remove(file));
         ASSERT_TRUE(QFile::rename(other, file));
       },
       "renamed"},
      {"only its time changed",
       [&] {
         // UTIME_OMIT leaves the access time alone; only the modification time moves, to a fixed
         // second in 2001. The content stays the same, so this case names no tool entry.
         const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
       },
       nullptr},
  };
  // Never given the tool's entries. A save that started from the session's old copy would lose
  // them, and the titles collected below would catch that, also for the entries of earlier rounds.
  std::vector<PasswordEntry> entries = read.snapshot.entries;
  QStringList toolTitles;
  int round = 0;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // Once right after the unlock's read, then after each of the app's own saves.
    change.apply();
    if (change.toolTitle != nullptr) toolTitles << QString::fromUtf8(change.toolTitle);
    // A new password in each round gives the save something to write; an unchanged state would
    // leave the file alone.
    entries[0].password = QStringLiteral("round-%1").arg(++round);
    Storage::write(root(), read.snapshot.vaults, entries, read.generation);
    const KdbxDatabase saved = openVault(file);
    for (const QString& title : toolTitles) EXPECT_NE(byTitle(saved, title), nullptr) << title.toStdString();
    ASSERT_NE(byTitle(saved, QStringLiteral("one")), nullptr);
    EXPECT_EQ(byTitle(saved, QStringLiteral("one"))->string(QStringLiteral("Password")), entries[0].password);
  }
}

TEST_F(KeepStoreTest, AFileTheMasterPasswordDoesNotOpenIsNeverOverwritten) {
  storeWith({vault(QStringLiteral("a"), QStringLiteral("A"))}, {entry(QStringLiteral("a"), QStringLiteral("one"))});
  PasswordsRead read = Storage::read(root(), {}, {});
  KdbxDatabase foreign(KdbxCredentials::fromPassword(QStringLiteral("someone else")), QStringLiteral("Other"));
  // Put under the vault's own file name, so the save finds it where it expects the file it read
  // before.
  StorageFs::writeBytesFile(secure(QStringLiteral("A-a.kdbx")), foreign.save());
  const QByteArray before = readFileBytes(secure(QStringLiteral("A-a.kdbx")));
  std::vector<PasswordEntry> entries = read.snapshot.entries;
  // The change forces the save to deal with the file. It has to throw, and the bytes have to stay
  // the same.
  entries[0].password = QStringLiteral("changed");
  EXPECT_THROW(Storage::write(root(), read.snapshot.vaults, entries, read.generation), KdbxError);
  EXPECT_EQ(readFileBytes(secure(QStringLiteral("A-a.kdbx"))), before);
}

// A database that also needs a key file fails as a wrong password would; the text says both.
TEST_F(KeepStoreTest, KeyFileVaultsAnswerWithTheKeyFileText) {
  const QString keyFile = homeDir_.file(QStringLiteral("vault.key"));
  const QString source = homeDir_.file(QStringLiteral("with-key.kdbx"));
  // The tool asks for the new password twice, hence the two equal lines of input.
  ToolRun run = keepassxc({QStringLiteral("db-create"), QStringLiteral("-q"), QStringLiteral("-p"),
                           QStringLiteral("--set-key-file"), keyFile, source},
                          {kMasterText, kMasterText});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QString keyFileText = QStringLiteral("需要密钥文件的密码库不受支持");
  try {
    // Master and source password are the same and both correct here, so the missing key file alone
    // makes the import fail.
    Storage::importKdbxVault(root(), kMasterText, kMasterText, source);
    ADD_FAILURE() << "imported a key-file database";
  } catch (const KdbxError& error) {
    EXPECT_EQ(error.kind(), KdbxErrorKind::WrongPassword);
    EXPECT_TRUE(error.message().contains(keyFileText)) << error.message().toStdString();
    // what() carries the same text as message(), in UTF-8.
    EXPECT_EQ(QString::fromUtf8(error.what()), error.message());
  }
  // The failed import must not leave a half-made store behind, not even its folder.
  EXPECT_FALSE(QFileInfo::exists(secure()));

  // The same file in place of a vault's: the unlock fails with the same text, the session stays closed.
  storeWith({vault(QStringLiteral("a"), QStringLiteral("A"))}, {entry(QStringLiteral("a"), QStringLiteral("one"))});
  QFile::remove(secure(QStringLiteral("A-a.kdbx")));
  ASSERT_TRUE(QFile::copy(source, secure(QStringLiteral("A-a.kdbx"))));
  // storeWith left the session open, so it is closed here for the unlock to start from a locked
  // store and read the swapped file.
  Session::close();
  try {
    Storage::unlock(root(), kMasterText);
    ADD_FAILURE() << "unlocked a key-file vault";
  } catch (const KdbxError& error) {
    EXPECT_TRUE(error.message().contains(keyFileText));
  }
  EXPECT_FALSE(Session::unlockedFor(root()));
}

// Adds a loaded controller to the storage helpers, because the reload after an unlock or an import
// goes through the controller.
class GateTest : public KeepStoreTest {
 protected:
  void SetUp() override {
    await(controller_.load());
    await(controller_.persist());
  }
  PasswordsActions passwords() { return PasswordsActions(controller_); }
  WorkspaceController controller_;
};

// The gate's work runs on a worker of its own: with the root I/O queue held, an unlock and an
// import still do theirs; only the reload after them waits for the queue.
TEST_F(GateTest, UnlockAndImportRunOffTheQueueThatSavesUse) {
  await(passwords().initializePasswordModule(kMasterText));
  passwords().createPasswordVault(QStringLiteral("Home"), QString());
  await(controller_.waitForPersistIdle());
  await(passwords().lockPasswordModule());
  // Lets the work of the setup finish, so that nothing but the holding task below occupies the
  // queue.
  await(controller_.waitForPersistIdle());
  const QString source = homeDir_.file(QStringLiteral("source.kdbx"));
  KdbxDatabase database(KdbxCredentials::fromPassword(QStringLiteral("source-pw")), QStringLiteral("Imported"));
  StorageFs::writeBytesFile(source, database.save());

  std::promise<void> release;
  // Shared so that the task can hold a copy of it; the task blocks the queue until the promise is
  // fulfilled.
  std::shared_future<void> released = release.get_future().share();
  auto holding = runOn(rootIoQueue(), [released] { released.wait(); });
  auto unlocking = passwords().unlockPasswordModule(kMasterText);
  // Keeps the event loop running until the session is open, while the queue is still held.
  // Awaiting the unlock here instead would never end, as its reload needs the queue that is
  // released only on the next line.
  QTRY_TRUE(Session::unlockedFor(root()));
  release.set_value();
  EXPECT_TRUE(await(std::move(unlocking)));
  await(std::move(holding));
  await(controller_.waitForPersistIdle());

  // A promise can be fulfilled only once, so the second hold needs a new one.
  std::promise<void> releaseAgain;
  std::shared_future<void> releasedAgain = releaseAgain.get_future().share();
  auto holdingAgain = runOn(rootIoQueue(), [releasedAgain] { releasedAgain.wait(); });
  auto importing = passwords().importKdbxPasswordVault(kMasterText, QStringLiteral("source-pw"), source);
  // The vault file is the visible sign that the import did its part while the queue was held; its
  // reload follows after the release.
  QTRY_TRUE(vaultFiles().contains(QStringLiteral("Imported.kdbx")));
  releaseAgain.set_value();
  await(std::move(importing));
  await(std::move(holdingAgain));
  EXPECT_EQ(controller_.state().passwordVaults->size(), 2u);
}

// The mask drops the file type bits from st_mode and keeps the permission bits, so results compare
// directly with values such as 0700.
mode_t modeOf(const QString& path) {
  struct stat info {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
  return info.st_mode & 07777;
}

// Folders 0700 and files 0600 under passwords/, made so under the usual umask and closed again
// at the next load when a copy left them open; other modules' files keep theirs.
TEST_F(KeepStoreTest, ThePasswordsFolderIsForItsOwnerAlone) {
  // The umask belongs to the whole process, so the old one is kept and put back at the end. With
  // 022, a plain folder gets 0755 and a plain file 0644.
  const mode_t umaskBefore = ::umask(022);
  TempRoot fresh;
  // A path the test does not create itself, so the folders below it are made by the app under the
  // umask set above.
  const QString freshRoot = fresh.file(QStringLiteral("data"));
  await(WorkspaceStore::configureRoot(freshRoot, std::nullopt));
  const auto at = [&](const QString& relative) { return freshRoot + u'/' + relative; };
  {
    WorkspaceController controller;
    await(controller.load());
    await(PasswordsActions(controller).initializePasswordModule(kMasterText));
    PasswordsActions(controller).createPasswordVault(QStringLiteral("Home"), QString());
    PasswordsActions(controller)
        .createPasswordEntry(PasswordEntryDraft{controller.state().activePasswordVaultId,
                                                QStringLiteral("GitHub"),
                                                QStringLiteral("octo"),
                                                QString::fromLatin1(kSecret),
                                                QString(),
                                                QString(),
                                                {},
                                                false});
    await(controller.waitForPersistIdle());
  }
  const QStringList vaults =
      QDir(at(QStringLiteral("passwords/secure"))).entryList({QStringLiteral("*.kdbx")}, QDir::Files);
  ASSERT_EQ(vaults.size(), 1);
  const QString vaultFile = QStringLiteral("passwords/secure/") + vaults.first();
  // The last two rows lie outside passwords/ and show the modes that the umask alone gives, so a
  // change that closed the whole root would fail here.
  const struct {
    QString path;
    mode_t mode;
  } expected[] = {
      {QStringLiteral("passwords"), 0700},
      {QStringLiteral("passwords/secure"), 0700},
      {QStringLiteral("passwords/secure/meta.json"), 0600},
      {vaultFile, 0600},
      {QStringLiteral("boards"), 0755},
      {QStringLiteral("root.meta.json"), 0644},
  };
  for (const auto& each : expected) {
    EXPECT_EQ(modeOf(at(each.path)), each.mode) << each.path.toStdString();
  }

  // Copied with wider modes (and a stray file of an older version): the next load closes them.
  startLog(false);
  for (const char* folder : {"passwords", "passwords/secure"})
    ::chmod(QFile::encodeName(at(QString::fromLatin1(folder))).constData(), 0755);
  writeFileText(at(QStringLiteral("passwords/secure/notes.txt")), QStringLiteral("x"));
  for (const QString& file :
       {QStringLiteral("passwords/secure/meta.json"), vaultFile, QStringLiteral("passwords/secure/notes.txt")}) {
    ::chmod(QFile::encodeName(at(file)).constData(), 0644);
  }
  // The next load therefore runs with the store locked, which shows that closing the modes needs
  // no master password.
  Session::close();
  {
    WorkspaceController controller;
    await(controller.load());
    await(controller.waitForPersistIdle());
  }
  for (const auto& each : expected) {
    EXPECT_EQ(modeOf(at(each.path)), each.mode) << each.path.toStdString();
  }
  // The stray file is no vault and not part of the store's own files, yet it is closed like the
  // rest of the folder.
  EXPECT_EQ(modeOf(at(QStringLiteral("passwords/secure/notes.txt"))), 0600u);
  const std::vector<Json> records = logRecordsNamed("passwords.fileModes");
  // One record covers the whole repair. It names the paths with the mode each had before, here 644
  // from the chmod above.
  ASSERT_EQ(records.size(), 1u);
  const std::string logged = records[0].dump();
  EXPECT_NE(logged.find("passwords/secure/meta.json"), std::string::npos) << logged;
  EXPECT_NE(logged.find("\"from\":\"644\""), std::string::npos) << logged;
  for (const char* secret : {kMaster, kSecret}) {
    EXPECT_EQ(logged.find(secret), std::string::npos);
  }
  ::umask(umaskBefore);
}

}  // namespace
