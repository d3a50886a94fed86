/*
 * Runs the password actions on a real workspace controller and a temporary root, then checks the
 * state, the files on disk and what an outside tool reads from them. An action changes the
 * controller's state, a queued persist carries that to the index and the vault files, and the
 * unlocked session decides whether entries can be read or written at all. Tests that look at files
 * therefore wait for the persists first. Others cover locking, stale states, imports, the active
 * selection and how often a vault file is opened.
 */
#include <QSignalSpy>
#include <functional>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

#include "app/state/workspace_controller.h"
#include "app/storage/storage_fs.h"
#include "features/passwords/passwords_actions.h"
#include "passwords_store_fixture.h"

namespace {

using Actions = PasswordsActions;

// Counts the times a file is opened, through the kernel's notices; each open is followed by its
// close, so no two notices in a row are alike and none is merged with the one before.
class FileOpenCounter {
 public:
  // Non-blocking, so that the read in opens() fails once the queue is empty instead of waiting for
  // the next notice. The watch stays with the file found at the path now, so build the counter
  // after anything that may replace that file.
  explicit FileOpenCounter(const QString& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE), 0);
  }
  ~FileOpenCounter() { ::close(fd_); }
  int opens() {
    // The kernel fills the buffer with whole records that are read in place, hence the alignment
    // of the event type.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        opens_ += (event->mask & IN_OPEN) != 0 ? 1 : 0;
        // A record is followed by len bytes of name, so the step has to include them to land on
        // the next one.
        at += sizeof(inotify_event) + event->len;
      }
    }
    return opens_;
  }

 private:
  int fd_;
  // A running total over the life of the counter: opens() adds the waiting notices to it and does
  // not start again from zero.
  int opens_ = 0;
};
using Session = PasswordsModuleSession;

// Loads and persists a controller before each test, so the root already holds a written state. No
// master password is set up at that point; tests that need one call setUpHome() or pass it to an
// import.
class PasswordsControllerTest : public PasswordsStoreTest {
 protected:
  void SetUp() override {
    await(controller_.load());
    await(controller_.persist());
  }
  const WorkspaceState& state() const { return controller_.state(); }
  Actions passwords() { return PasswordsActions(controller_); }
  // Actions queue their persist and return, so call this before looking at the index or at vault
  // files.
  void settle() { await(controller_.waitForPersistIdle()); }

  // Master set up, vault "Home" with the GitHub entry of the example, persisted.
  void setUpHome() {
    // The master password is awaited first, so the session is open when the vault's persist runs
    // and the vault gets a file. Creating the vault also makes it active, which is where the draft
    // below takes its vault id from.
    await(passwords().initializePasswordModule(QString::fromLatin1(kMaster)));
    passwords().createPasswordVault(QStringLiteral("Home"), QString());
    passwords().createPasswordEntry(PasswordEntryDraft{state().activePasswordVaultId, QStringLiteral("GitHub"),
                                                       QStringLiteral("octo"), QString::fromLatin1(kSecret),
                                                       QStringLiteral("https://github.com/login"), QString(),
                                                       {QStringLiteral("dev"), QStringLiteral("git")}, true});
    settle();
  }
  QStringList entryTitles() const {
    QStringList titles;
    for (const PasswordEntry& entry : listItems(state().passwordEntries)) titles.append(entry.title);
    return titles;
  }
  QStringList vaultNames() const {
    QStringList names;
    for (const PasswordVault& vault : listItems(state().passwordVaults)) names.append(vault.name);
    return names;
  }

  WorkspaceController controller_;
};

TEST_F(PasswordsControllerTest, TheExampleVaultLiesInItsFileAndNoSecretLeaks) {
  // Started before the master password is first used, so whatever is logged about it would be in
  // the files searched at the end.
  startLog(true);
  setUpHome();
  const QString vaultId = state().activePasswordVaultId;
  // A vault created in the app is stored under its name, a dash and its id.
  const QString fileName = QStringLiteral("Home-") + vaultId + QStringLiteral(".kdbx");
  EXPECT_EQ(vaultFiles(), QStringList{fileName});
  EXPECT_EQ(index()["vaultOrder"].dump(), "[\"" + vaultId.toStdString() + "\"]");

  // Read by KeePassXC and not by the app's own code, so a mistake shared by the app's reader and
  // writer would still show.
  const QString show = keepassxcShow(secure(fileName), QString::fromLatin1(kMaster), QStringLiteral("GitHub"));
  for (const char* line : {"Title: GitHub", "UserName: octo", "Password: S3cure!pass#2024",
                           "URL: https://github.com/login", "Tags: dev,git"}) {
    EXPECT_TRUE(show.contains(QString::fromLatin1(line))) << line << "\n" << show.toStdString();
  }
  // A wrong password along the way, then a lock: neither leaves a secret behind.
  EXPECT_FALSE(await(passwords().unlockPasswordModule(QStringLiteral("not the master"))));
  await(passwords().lockPasswordModule());
  settle();
  // Lines still waiting to be written would escape the search below, so the log is flushed first.
  await(DiagnosticLog::flush());
  for (const char* secret : {kMaster, kSecret}) {
    EXPECT_EQ(filesContaining(root(), QString::fromLatin1(secret)), QStringList()) << secret;
    EXPECT_EQ(filesContaining(homeDir_.file(QStringLiteral("logs")), QString::fromLatin1(secret)), QStringList()) << secret;
  }
}

TEST_F(PasswordsControllerTest, LockedVaultsAndUnlockAgain) {
  setUpHome();
  // Locking takes the entries out of the state, while the vaults stay listed.
  await(passwords().lockPasswordModule());
  EXPECT_TRUE(listItems(state().passwordEntries).empty());
  EXPECT_FALSE(await(passwords().inspectPasswordModule()).unlocked);

  // With the store locked the new vault reaches the index only: two vaults there, but still one
  // file.
  passwords().createPasswordVault(QStringLiteral("Work"), QString());
  settle();
  EXPECT_EQ(index()["vaults"].size(), 2u);
  EXPECT_EQ(vaultFiles().size(), 1);

  // A wrong password gives false and not an exception, and it leaves the state without entries.
  EXPECT_FALSE(await(passwords().unlockPasswordModule(QStringLiteral("wrong"))));
  EXPECT_TRUE(listItems(state().passwordEntries).empty());
  EXPECT_TRUE(await(passwords().unlockPasswordModule(QString::fromLatin1(kMaster))));
  EXPECT_EQ(entryTitles(), QStringList{QStringLiteral("GitHub")});
  EXPECT_EQ(vaultNames(), (QStringList{QStringLiteral("Home"), QStringLiteral("Work")}));
  settle();
  // The unlocked persist writes the new vault's file.
  EXPECT_EQ(vaultFiles().size(), 2);
}

TEST_F(PasswordsControllerTest, AStateFromBeforeTheUnlockEmptiesNothing) {
  setUpHome();
  const QString fileName = vaultFiles().first();
  await(passwords().lockPasswordModule());
  settle();
  const FileStamp before = fileStamp(secure(fileName));

  // A change made while locked, its persist still queued when the unlock starts.
  passwords().createPasswordVault(QStringLiteral("Work"), QString());
  EXPECT_TRUE(await(passwords().unlockPasswordModule(QString::fromLatin1(kMaster))));
  settle();
  EXPECT_EQ(fileStamp(secure(fileName)), before);
  EXPECT_EQ(entryTitles(), QStringList{QStringLiteral("GitHub")});
  EXPECT_EQ(vaultNames(), (QStringList{QStringLiteral("Home"), QStringLiteral("Work")}));

  // A state another controller read while locked, persisted once the store is unlocked.
  Session::close();
  WorkspaceController second;
  await(second.load());
  await(second.persist());
  EXPECT_TRUE(listItems(second.state().passwordEntries).empty());
  // Unlocks at the storage level, so second gets no reload and its state stays the one read while
  // locked.
  ASSERT_TRUE(PasswordsModuleStorage::unlock(root(), QString::fromLatin1(kMaster)));
  WorkspaceState changed = second.state();
  // Drops one vault and all entries from that old state. Taken at its word it would remove a vault
  // and empty Home's file, so the checks below expect the same file stamp, two vaults in the index
  // and one entry.
  changed.passwordVaults = makeSharedList(std::vector<PasswordVault>{listItems(changed.passwordVaults).front()});
  changed.passwordEntries = makeSharedList<PasswordEntry>();
  second.replaceState(changed);
  await(second.persist());
  EXPECT_EQ(fileStamp(secure(fileName)), before);
  EXPECT_EQ(index()["vaults"].size(), 2u);
  EXPECT_EQ(PasswordsModuleStorage::read(root(), {}, {}).snapshot.entries.size(), 1u);
}

TEST_F(PasswordsControllerTest, AnotherRootIsNotUnlockedByThisRootsSession) {
  setUpHome();
  ASSERT_TRUE(Session::unlockedFor(root()));
  // A second root with no password store of its own. Even the right master password gives false
  // there, because the open session belongs to the first root.
  TempRoot other;
  await(WorkspaceStore::configureRoot(other.path(), std::nullopt));
  WorkspaceController elsewhere;
  await(elsewhere.load());
  EXPECT_FALSE(await(PasswordsActions(elsewhere).inspectPasswordModule()).unlocked);
  EXPECT_FALSE(await(PasswordsActions(elsewhere).unlockPasswordModule(QString::fromLatin1(kMaster))));
}

TEST_F(PasswordsControllerTest, ImportAndMigrationEndInAReload) {
  // The source has its own password, and the import receives the master password as well, as none
  // was set up before it. The vault is called "Imported" after the database's name, not after
  // source.kdbx, and its file name carries no id.
  const QString source = homeDir_.file(QStringLiteral("source.kdbx"));
  KdbxDatabase database(KdbxCredentials::fromPassword(QStringLiteral("source-pw")), QStringLiteral("Imported"));
  database.createEntry(database.rootGroup())->setString(QStringLiteral("Title"), QStringLiteral("Mail"));
  StorageFs::writeBytesFile(source, database.save());
  QSignalSpy changed(&controller_, &WorkspaceController::changed);
  await(passwords().importKdbxPasswordVault(QString::fromLatin1(kMaster), QStringLiteral("source-pw"), source));
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(vaultNames(), QStringList{QStringLiteral("Imported")});
  EXPECT_EQ(entryTitles(), QStringList{QStringLiteral("Mail")});
  EXPECT_EQ(state().activePasswordVaultId, listItems(state().passwordVaults).front().id);
  settle();
  EXPECT_EQ(vaultFiles(), QStringList{QStringLiteral("Imported.kdbx")});
}

// No master password is set up here, so the vaults live in the state and have no storage file name
// yet.
TEST_F(PasswordsControllerTest, VaultOperations) {
  QSignalSpy changed(&controller_, &WorkspaceController::changed);
  passwords().createPasswordVault(QStringLiteral("  "), QString());
  EXPECT_EQ(changed.count(), 0);
  for (const char* name : {"A", "B", "C"}) passwords().createPasswordVault(QString::fromLatin1(name), QStringLiteral(" d "));
  // Refers into the list the current state holds, so it is read before the next action changes
  // that state.
  const PasswordVault& first = listItems(state().passwordVaults).front();
  EXPECT_EQ(first.description, QStringLiteral("d"));
  EXPECT_EQ(first.format, QStringLiteral("kdbx"));
  EXPECT_TRUE(first.storageFileName.isEmpty());
  EXPECT_EQ(state().activePasswordVaultId, listItems(state().passwordVaults).back().id);
  EXPECT_TRUE(state().activePasswordEntryId.isEmpty());

  // The target is a gap counted before the vault is taken out, so 0 to 3 moves A behind C and
  // gives BCA. Each row starts from the result of the one before: 2 to 0 brings A back.
  // Out-of-range positions change nothing; they are not clamped, or 1 to 4 would give ACB.
  const struct {
    int from;
    int to;
    const char* order;
  } moves[] = {{0, 3, "BCA"}, {2, 0, "ABC"}, {1, 4, "ABC"}, {3, 0, "ABC"}, {-1, 0, "ABC"}, {1, 1, "ABC"}};
  for (const auto& move : moves) {
    passwords().reorderPasswordVaults(move.from, move.to);
    EXPECT_EQ(vaultNames().join(QString()), QString::fromLatin1(move.order)) << move.from << "->" << move.to;
  }

  passwords().updatePasswordVault(listItems(state().passwordVaults)[1].id, QStringLiteral(" Bee "), QStringLiteral(" x "));
  EXPECT_EQ(listItems(state().passwordVaults)[1].name, QStringLiteral("Bee"));
  // C was active until now; an unknown id selects the first vault and does not keep the old
  // choice.
  passwords().selectPasswordVault(QStringLiteral("unknown"));
  EXPECT_EQ(state().activePasswordVaultId, listItems(state().passwordVaults).front().id);
}

TEST_F(PasswordsControllerTest, EntryOperationsKeepTheSelectionInStep) {
  passwords().createPasswordVault(QStringLiteral("A"), QString());
  const QString a = state().activePasswordVaultId;
  passwords().createPasswordVault(QStringLiteral("B"), QString());
  const QString b = state().activePasswordVaultId;
  // The blanks are deliberate: the account and the tags get trimmed, repeated and blank tags drop
  // out, and the password has to keep its blanks because they are part of it.
  const auto draft = [](const QString& vaultId, const QString& title) {
    return PasswordEntryDraft{vaultId, title, QStringLiteral(" acc "), QStringLiteral("  pw  "), QString(), QString(),
                              {QStringLiteral("a"), QStringLiteral(" a "), QStringLiteral("b"), QString(), QStringLiteral(" ")}, false};
  };
  passwords().createPasswordEntry(draft(b, QStringLiteral("b1")));
  passwords().createPasswordEntry(draft(b, QStringLiteral("b2")));
  passwords().createPasswordEntry(draft(a, QStringLiteral("a1")));
  // A copy, because the original values are needed after later actions have changed the list.
  // Entries stand in the order they were created: b1, b2, a1.
  const PasswordEntry b1 = listItems(state().passwordEntries)[0];
  EXPECT_EQ(b1.tags, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(b1.password, QStringLiteral("  pw  "));
  EXPECT_EQ(b1.account, QStringLiteral("acc"));
  EXPECT_EQ(state().activePasswordVaultId, a);

  // Deleting an entry of B while A is active makes B and its first remaining entry active.
  passwords().deletePasswordEntry(listItems(state().passwordEntries)[1].id);
  EXPECT_EQ(state().activePasswordVaultId, b);
  EXPECT_EQ(state().activePasswordEntryId, b1.id);

  // Saving with another vault moves the entry there and keeps it selected.
  passwords().updatePasswordEntry(b1.id, draft(a, QStringLiteral("moved")));
  EXPECT_EQ(state().activePasswordVaultId, a);
  EXPECT_EQ(state().activePasswordEntryId, b1.id);
  EXPECT_EQ(passwords().passwordEntryById(b1.id)->vaultId, a);

  // Marking it used changes its last use only.
  const QString updatedAt = passwords().passwordEntryById(b1.id)->updatedAt;
  passwords().markPasswordEntryUsed(b1.id);
  EXPECT_FALSE(passwords().passwordEntryById(b1.id)->lastUsedAt.isEmpty());
  EXPECT_EQ(passwords().passwordEntryById(b1.id)->updatedAt, updatedAt);

  // Deleting the active vault takes its entries along.
  passwords().deletePasswordVault(a);
  EXPECT_EQ(state().activePasswordVaultId, b);
  EXPECT_TRUE(state().activePasswordEntryId.isEmpty());
  EXPECT_TRUE(listItems(state().passwordEntries).empty());
  passwords().deletePasswordVault(b);
  EXPECT_TRUE(state().activePasswordVaultId.isEmpty());
}

TEST_F(PasswordsControllerTest, ResolvingTheActiveVaultAndEntry) {
  const std::vector<PasswordVault> vaults = {vault(QStringLiteral("v1"), QStringLiteral("1")), vault(QStringLiteral("v2"), QStringLiteral("2"))};
  EXPECT_EQ(Actions::resolveNextActivePasswordVaultId({}, QStringLiteral("v1")), QString());
  EXPECT_EQ(Actions::resolveNextActivePasswordVaultId(vaults, QStringLiteral("v2")), QStringLiteral("v2"));
  // Vault ids are compared as they are, so the leading blank misses v2 and the first vault is
  // taken.
  EXPECT_EQ(Actions::resolveNextActivePasswordVaultId(vaults, QStringLiteral(" v2")), QStringLiteral("v1"));
  const std::vector<PasswordEntry> entries = {entry(QStringLiteral("v1"), QStringLiteral("x")), entry(QStringLiteral("v2"), QStringLiteral("y")),
                                              entry(QStringLiteral("v2"), QStringLiteral("z"))};
  // No preference selects the vault's first entry, while a blank one means that nothing was
  // selected and stays so. The preferred id is trimmed, and one from another vault gives way to
  // the first entry of this vault. An empty vault id looks at all entries; an unknown vault has
  // none to offer.
  const struct {
    QString vaultId;
    std::optional<QString> preferred;
    QString expected;
  } cases[] = {
      {QStringLiteral("v2"), std::nullopt, QStringLiteral("password-entry-y")},
      {QStringLiteral("v2"), QStringLiteral(" password-entry-z "), QStringLiteral("password-entry-z")},
      {QStringLiteral("v2"), QStringLiteral("  "), QString()},
      {QStringLiteral("v2"), QStringLiteral("password-entry-x"), QStringLiteral("password-entry-y")},
      {QString(), std::nullopt, QStringLiteral("password-entry-x")},
      {QStringLiteral("v3"), std::nullopt, QString()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Actions::resolveNextActivePasswordEntryId(entries, c.vaultId, c.preferred), c.expected)
        << c.vaultId.toStdString() << " " << c.preferred.value_or(QStringLiteral("<none>")).toStdString();
  }
}

TEST_F(PasswordsControllerTest, AReloadKeepsTheSelectionWhereItCan) {
  setUpHome();
  const QString vaultId = state().activePasswordVaultId;
  // No entry active stays so.
  passwords().selectPasswordVault(vaultId);
  await(passwords().reloadPasswordsFromStorage(false));
  EXPECT_TRUE(state().activePasswordEntryId.isEmpty());
  // An entry id that the read replaced falls back to the vault's first entry.
  WorkspaceState next = state();
  next.activePasswordEntryId = QStringLiteral("gone");
  controller_.replaceState(next);
  await(passwords().reloadPasswordsFromStorage(false));
  EXPECT_EQ(state().activePasswordEntryId, listItems(state().passwordEntries).front().id);
}

// Unlocking, and loading with the module unlocked, read each vault file at most once: the
// store's read decodes it and what follows (the reload of the state) takes what that read
// kept while the file keeps its stamp.
TEST_F(PasswordsControllerTest, EachVaultFileIsReadAtMostOncePerLoadOrUnlock) {
  setUpHome();
  const QString file = secure(vaultFiles().first());
  // Changes the file behind the session's back. It is saved with the key the opened database
  // already has, so the master password still opens it.
  const auto addElsewhere = [&] {
    KdbxDatabase database = KdbxDatabase::open(readFileBytes(file), KdbxCredentials::fromPassword(kMaster));
    database.createEntry(database.rootGroup())->setString(QStringLiteral("Title"), QStringLiteral("Added elsewhere"));
    StorageFs::writeBytesFile(file, database.save(*database.derivedKey()));
  };
  const auto titlesOf = [](const WorkspaceState& state) {
    QStringList titles;
    for (const PasswordEntry& entry : *state.passwordEntries) titles.append(entry.title);
    titles.sort();
    return titles;
  };
  const QStringList both{QStringLiteral("Added elsewhere"), QStringLiteral("GitHub")};
  struct Case {
    const char* name;
    std::function<void()> before;
    std::function<WorkspaceState()> run;
    int opens;
    QStringList titles;
  };
  // Keeps each controller alive to the end of the test, while the loop goes on with a copy of its
  // state.
  std::vector<std::unique_ptr<WorkspaceController>> loaded;
  const auto load = [&] {
    loaded.push_back(std::make_unique<WorkspaceController>());
    await(loaded.back()->load());
    return loaded.back()->state();
  };
  // The order matters, as each case starts from the file the last one left. The first load finds
  // the stamp of the session's own write and opens nothing; the changed file costs one open.
  // Locking discards what the session kept, so the unlock reads once and its reload reuses that.
  const std::vector<Case> cases = {
      {"a load, the file as the session wrote it", [] {}, load, 0, {QStringLiteral("GitHub")}},
      {"a load after another tool changed the file", addElsewhere, load, 1, both},
      {"an unlock",
       [&] { await(passwords().lockPasswordModule()); },
       [&] {
         EXPECT_TRUE(await(passwords().unlockPasswordModule(QString::fromLatin1(kMaster))));
         return state();
       },
       1, both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    // Built after the preparation, so that the opens addElsewhere makes itself are not counted.
    FileOpenCounter counter(file);
    const WorkspaceState after = c.run();
    EXPECT_EQ(counter.opens(), c.opens);
    EXPECT_EQ(titlesOf(after), c.titles);
  }
}

}  // namespace
