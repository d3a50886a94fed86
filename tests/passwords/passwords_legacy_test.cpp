/*
 * Builds small plain-text password folders under a temporary root and checks how the storage class
 * reads, detects and migrates them. A read turns each vault folder into a vault and its .tpass
 * files into entries, with paths and file names standing in for missing metadata. The migration
 * takes the same layout, writes one .kdbx file per vault plus an index in the secure folder, and
 * then removes the old folders. The failure tests depend on that order: while anything goes wrong,
 * the plain files are still the sole copy of the passwords and have to stay.
 */
#include "features/passwords/infrastructure/kdbx/kdbx_error.h"
#include "passwords_store_fixture.h"

namespace {

using Storage = PasswordsModuleStorage;
using Session = PasswordsModuleSession;

class LegacyLayoutTest : public PasswordsStoreTest {
 protected:
  // The layout of the migration example: one vault "Work" with one entry and a stray file.
  void writeWorkLayout() {
    writeLegacyFile(QStringLiteral("passwords/meta.json"), R"({"schemaVersion":1,"vaultOrder":["v-work"]})");
    writeLegacyFile(QStringLiteral("passwords/Work/meta.json"), R"({"id":"v-work","name":"Work"})");
    // CRLF line ends and a "---" separator take the migration through both parsing branches: two
    // header lines, then one line of notes.
    writeLegacyFile(QStringLiteral("passwords/Work/GitHub.tpass"),
                    "account: me\r\npassword: hunter2hunter2\r\n---\r\nnote line\r\n");
    // This file lacks the entry extension, so it yields no entry, yet the migration removes it
    // along with its folder.
    writeLegacyFile(QStringLiteral("passwords/Work/readme.txt"), "not an entry");
  }
};

// Header lines are split at the first colon, so the time "09:00" stays whole in its value. Blank
// lines between headers are skipped, which is why the second "a" still counts as a header and
// replaces the first. Once a separator or a line without a usable key appears, everything after it
// is notes, even "key: value" lines, and trailing line breaks are cut.
TEST_F(LegacyLayoutTest, EntryFilesParseByTheLayoutsRules) {
  struct Case {
    const char* name;
    const char* text;
    // The whole map is compared, so a header that the parser wrongly adds fails the case as well
    // as one it misses.
    QMap<QString, QString> headers;
    QString notes;
  };
  const Case cases[] = {
      {"header keys ignore case", "UpdatedAt: 2024-01-01 09:00\n", {{"updatedat", "2024-01-01 09:00"}}, ""},
      {"a line without colon starts the notes", "title: A\nfree text\nkey: value\n\n", {{"title", "A"}},
       "free text\nkey: value"},
      {"separator and later keys", "a: 1\n  ---  \nb: 2\n", {{"a", "1"}}, "b: 2"},
      {"a later key wins", "a: 1\n\na: 2\n", {{"a", "2"}}, ""},
      {"a leading colon is no header", ":x\n", {}, ":x"},
  };
  for (const Case& c : cases) {
    writeLegacyFile(QStringLiteral("probe.tpass"), c.text);
    const ParsedPasswordEntryContent parsed = Storage::readEntryContent(file(QStringLiteral("probe.tpass")));
    EXPECT_EQ(parsed.headers, c.headers) << c.name;
    EXPECT_EQ(parsed.notes, c.notes) << c.name;
  }
  // A missing file gives an empty result instead of an exception.
  EXPECT_TRUE(Storage::readEntryContent(file(QStringLiteral("missing.tpass"))).headers.isEmpty());
}

// Three vault folders lack different parts of their metadata: Work has no meta.json, Also has a
// name but no id, and B is complete.
TEST_F(LegacyLayoutTest, VaultsAndEntriesFallBackToPathsAndSortByTheOrder) {
  writeLegacyFile(QStringLiteral("passwords/meta.json"), R"({"vaultOrder":["v-b"]})");
  writeLegacyFile(QStringLiteral("passwords/Work/GitHub.tpass"), "account: me\ntags: a, , b\nfavorite: TRUE\n");
  // The extension matches in any letter case, so this file is an entry, while note.txt beside it
  // is not.
  writeLegacyFile(QStringLiteral("passwords/Work/NOTE.TPASS"), "title: apple\n");
  writeLegacyFile(QStringLiteral("passwords/Work/note.txt"), "ignored");
  // Entries are taken from the vault folder itself and not from folders below it; this one is
  // missing from the expected count of two.
  writeLegacyFile(QStringLiteral("passwords/Work/deeper/x.tpass"), "title: deep\n");
  writeLegacyFile(QStringLiteral("passwords/B/meta.json"), R"({"id":"v-b","name":"Bee"})");
  writeLegacyFile(QStringLiteral("passwords/Also/meta.json"), R"({"name":"also"})");

  const PasswordsSnapshot snapshot = Storage::readLegacySnapshot(root(), std::nullopt, std::nullopt);
  ASSERT_EQ(snapshot.vaults.size(), 3u);
  // The order lists just v-b, which therefore leads although its folder was written after Work;
  // the two unlisted vaults follow it.
  EXPECT_EQ(snapshot.vaults[0].id, QStringLiteral("v-b"));
  EXPECT_EQ(snapshot.vaults[1].name, QStringLiteral("also"));
  // Without an id of its own, a vault takes its folder path relative to the root, and its name
  // comes from the last part of that path.
  EXPECT_EQ(snapshot.vaults[2].id, QStringLiteral("passwords/Work"));
  EXPECT_EQ(snapshot.vaults[2].name, QStringLiteral("Work"));
  EXPECT_EQ(snapshot.vaults[2].format, QStringLiteral("plaintext"));
  ASSERT_EQ(snapshot.entries.size(), 2u);
  EXPECT_EQ(snapshot.entries[0].title, QStringLiteral("apple"));
  const PasswordEntry& github = snapshot.entries[1];
  EXPECT_EQ(github.id, QStringLiteral("passwords/Work/GitHub.tpass"));
  EXPECT_EQ(github.title, QStringLiteral("GitHub"));
  // The tag text "a, , b" is split at commas, each piece is trimmed and the blank middle one is
  // dropped.
  EXPECT_EQ(github.tags, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_TRUE(github.favorite);
}

// An index in the secure folder belongs to the new store and is no sign of the old layout. An
// entry file or a nested folder counts even inside secure, and a folder beside secure counts even
// if it holds no entry file.
TEST_F(LegacyLayoutTest, DetectionOfTheLayout) {
  const struct {
    const char* name;
    const char* path;
    bool present;
  } cases[] = {
      {"only the index", "passwords/secure/meta.json", false},
      {"an entry file anywhere", "passwords/secure/x.TPASS", true},
      {"a folder inside secure", "passwords/secure/nested/file.bin", true},
      {"a vault folder", "passwords/Work/readme.txt", true},
  };
  for (const auto& c : cases) {
    // Leftovers of the previous case would make a later one report a layout for the wrong reason.
    QDir(file(QStringLiteral("passwords"))).removeRecursively();
    writeLegacyFile(QString::fromLatin1(c.path), "x");
    EXPECT_EQ(Storage::hasLegacyPlaintext(root()), c.present) << c.name;
  }
}

// With no vault folder to read, the vaults passed in as fallback are returned as they are; without
// a fallback the snapshot is empty.
TEST_F(LegacyLayoutTest, WithoutVaultFoldersTheFallbacksStandAndNothingIsWritten) {
  const PasswordsSnapshot empty = Storage::readLegacySnapshot(root(), std::nullopt, std::nullopt);
  EXPECT_TRUE(empty.vaults.empty());
  EXPECT_TRUE(empty.entries.empty());
  const PasswordsSnapshot kept =
      Storage::readLegacySnapshot(root(), std::vector<PasswordVault>{vault(QStringLiteral("v"), QStringLiteral("V"))}, std::nullopt);
  EXPECT_EQ(kept.vaults.size(), 1u);
  // Reading must not create folders or an index as a side effect.
  EXPECT_EQ(folderEntries(file(QStringLiteral("passwords"))), QStringList());
}

TEST_F(LegacyLayoutTest, MigrationMovesEveryEntryIntoVaultFilesAndRemovesTheLayout) {
  writeWorkLayout();
  EXPECT_TRUE(Storage::inspect(root()).needsMigration);
  Storage::migrateLegacyToKdbx(root(), QStringLiteral("Migrate#2024"));

  EXPECT_EQ(folderEntries(file(QStringLiteral("passwords"))), (QStringList{QStringLiteral("meta.json"), QStringLiteral("secure")}));
  // The file name joins the vault's name and id with a hyphen: "Work" and "v-work" give
  // Work-v-work.kdbx. Comparing the dumped text also pins the order of the keys.
  EXPECT_EQ(index()["vaults"][0].dump(),
            R"({"id":"v-work","name":"Work","description":"","fileName":"Work-v-work.kdbx","format":"kdbx"})");
  EXPECT_EQ(index()["vaultOrder"].dump(), R"(["v-work"])");
  // The migration leaves the session open, so the entries can be read without a separate unlock.
  EXPECT_TRUE(Session::unlockedFor(root()));
  const QString show = keepassxcShow(secure(QStringLiteral("Work-v-work.kdbx")), QStringLiteral("Migrate#2024"), QStringLiteral("GitHub"));
  EXPECT_TRUE(show.contains(QStringLiteral("UserName: me"))) << show.toStdString();
  EXPECT_TRUE(show.contains(QStringLiteral("Password: hunter2hunter2"))) << show.toStdString();
  EXPECT_TRUE(show.contains(QStringLiteral("Notes: note line"))) << show.toStdString();
  // The search covers the whole root, so a forgotten plain file or temporary copy would show up
  // here.
  EXPECT_TRUE(filesContaining(root(), QStringLiteral("hunter2hunter2")).isEmpty());
  const PasswordModuleStatus status = Storage::inspect(root());
  EXPECT_EQ(status.mode, PasswordStorageMode::kdbxVaults);
  EXPECT_FALSE(status.needsMigration);
}

TEST_F(LegacyLayoutTest, AFailedVaultWriteLeavesTheLayoutAndTheIndexAlone) {
  writeWorkLayout();
  const QStringList before = folderEntries(file(QStringLiteral("passwords")));
  // A non-zero return makes the step fail with that error code. Only renames onto .kdbx paths are
  // hit; all other file steps run normally.
  detail::setFsFaultInjector([](detail::FsStep step, const QString& path) {
    return step == detail::FsStep::Rename && path.endsWith(QStringLiteral(".kdbx")) ? EIO : 0;
  });
  EXPECT_THROW(Storage::migrateLegacyToKdbx(root(), QStringLiteral("Migrate#2024")), FileSystemError);
  // The injector stays in force until it is replaced, so it is cleared before the checks and for
  // the tests that follow.
  detail::setFsFaultInjector({});
  EXPECT_EQ(folderEntries(file(QStringLiteral("passwords"))), before);
  // No index may remain, since one naming a vault file that was not written would hide the still
  // intact layout.
  EXPECT_FALSE(QFileInfo::exists(secure(QStringLiteral("meta.json"))));
  EXPECT_TRUE(vaultFiles().isEmpty());
  EXPECT_FALSE(Session::unlockedFor(root()));
  EXPECT_TRUE(Storage::inspect(root()).needsMigration);
}

// Both the vault ids and the entry ids collide here. The read has to tell them apart, or one
// folder's password could replace the other's during the migration.
TEST_F(LegacyLayoutTest, FoldersSharingAnIdStayTwoVaultsThroughTheMigration) {
  writeLegacyFile(QStringLiteral("passwords/A/meta.json"), R"({"id":"same","name":"A"})");
  writeLegacyFile(QStringLiteral("passwords/A/one.tpass"), "id: e1\npassword: first-secret\n");
  writeLegacyFile(QStringLiteral("passwords/B/meta.json"), R"({"id":"same","name":"B"})");
  writeLegacyFile(QStringLiteral("passwords/B/two.tpass"), "id: e1\npassword: second-secret\n");
  const PasswordsSnapshot snapshot = Storage::readLegacySnapshot(root(), std::nullopt, std::nullopt);
  ASSERT_EQ(snapshot.vaults.size(), 2u);
  EXPECT_NE(snapshot.vaults[0].id, snapshot.vaults[1].id);
  EXPECT_NE(snapshot.entries[0].id, snapshot.entries[1].id);

  Storage::migrateLegacyToKdbx(root(), QStringLiteral("Migrate#2024"));
  const PasswordsRead read = Storage::read(root(), {}, {});
  ASSERT_EQ(read.snapshot.entries.size(), 2u);
  QStringList passwords;
  for (const PasswordEntry& entry : read.snapshot.entries) passwords.append(entry.password);
  // Sorted because the test is about both passwords surviving, not about the order of the entries.
  passwords.sort();
  EXPECT_EQ(passwords, (QStringList{QStringLiteral("first-secret"), QStringLiteral("second-secret")}));
}

TEST_F(LegacyLayoutTest, AnUnreadableEntryFileIsLoggedAndBlocksTheMigration) {
  startLog(false);
  writeWorkLayout();
  // The byte E9 followed by a hyphen is not valid UTF-8, so the file's text can't be decoded.
  writeLegacyFile(QStringLiteral("passwords/Work/Broken.tpass"), QByteArray("password: caf\xe9-secret\n"));
  const PasswordsRead read = Storage::read(root(), {}, {});
  // The read goes on despite the bad file: it is listed under its file name with an empty
  // password, next to the good entry.
  ASSERT_EQ(read.snapshot.entries.size(), 2u);
  EXPECT_EQ(read.snapshot.entries[0].title, QStringLiteral("Broken"));
  EXPECT_TRUE(read.snapshot.entries[0].password.isEmpty());
  const std::vector<Json> records = logRecordsNamed("passwords.read");
  ASSERT_EQ(records.size(), 1u);
  // The log record may report the failure but must not carry any of the file's content.
  EXPECT_EQ(records[0].dump().find("secret"), std::string::npos);

  // Migrating the entry as read would store an empty password and then delete the file holding the
  // real one, so the whole migration is refused.
  EXPECT_THROW(Storage::migrateLegacyToKdbx(root(), QStringLiteral("Migrate#2024")), PasswordsStoreError);
  EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("passwords/Work/Broken.tpass"))));
  EXPECT_FALSE(QFileInfo::exists(secure(QStringLiteral("meta.json"))));
}

TEST_F(LegacyLayoutTest, MigrationWithoutALayoutSetsUpAnEmptyStoreOnce) {
  Storage::migrateLegacyToKdbx(root(), QStringLiteral("Migrate#2024"));
  const QByteArray first = readFileBytes(secure(QStringLiteral("meta.json")));
  EXPECT_EQ(index()["vaults"].size(), 0u);
  Storage::migrateLegacyToKdbx(root(), QStringLiteral("another-one"));
  // Equal bytes show that the second call wrote nothing: a new hash would differ by its random
  // salt, even for the same password. The first password therefore stays in force.
  EXPECT_EQ(readFileBytes(secure(QStringLiteral("meta.json"))), first);
}

}  // namespace
