/*
 * Checks the encrypted store from setup to import: an index file, meta.json, holds the master
 * password's bcrypt hash and the list of vaults, and each vault's entries live in a .kdbx file of
 * its own. Unlocking compares the password with the hash, opens the vault files and starts a
 * session for one root. A read hands out a snapshot together with the session's generation, and a
 * write must bring that generation back, so that a state from an earlier or locked session can't
 * overwrite the files. Most tests store a known state, change one thing and compare the files or
 * the next read.
 */
#include <QRegularExpression>
#include <crypt.h>

#include "features/passwords/infrastructure/kdbx/kdbx_error.h"
#include "features/passwords/infrastructure/master_password_hash.h"
#include "passwords_store_fixture.h"

namespace {

using Storage = PasswordsModuleStorage;
using Session = PasswordsModuleSession;

class SecureStoreTest : public PasswordsStoreTest {
 protected:
  // A store under kMaster, unlocked, holding the vaults and entries as the state hands them.
  void storeWith(const std::vector<PasswordVault>& vaults, const std::vector<PasswordEntry>& entries) {
    // Setting up the store also opens the session, so the generation used by the write below is
    // that of an unlocked store.
    Storage::initializeSecureStore(root(), QString::fromLatin1(kMaster));
    Storage::write(root(), vaults, entries, Session::generation());
  }
  PasswordsRead readBack() { return Storage::read(root(), {}, {}); }
};

// The index is compared in its written key order. A container that sorts its keys would start with
// masterPasswordHash and fail here.
TEST_F(SecureStoreTest, IndexKeepsItsKeysInOrderAndTheHashIsBcrypt2a) {
  storeWith({vault(QStringLiteral("v-home"), QStringLiteral("Home"))}, {});
  const Json json = index();
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"schemaVersion", "storageMode", "masterPasswordHash", "vaultOrder", "vaults"}));
  EXPECT_EQ(json["vaults"][0].dump(),
            R"({"id":"v-home","name":"Home","description":"","fileName":"Home-v-home.kdbx","format":"kdbx"})");
  const QString hash = QString::fromStdString(json["masterPasswordHash"].get<std::string>());
  // The "$2a$10$" prefix is 7 characters and the salt and digest together are 53, so a full hash
  // has 60.
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\$2a\$10\$[./A-Za-z0-9]{53}$)")).match(hash).hasMatch()) << hash.toStdString();
  // The system's own crypt_r must reach the same hash, which shows that it is standard bcrypt. The
  // structure starts zeroed, as crypt_r requires on first use.
  crypt_data work{};
  EXPECT_STREQ(crypt_r(kMaster, hash.toLatin1().constData(), &work), hash.toLatin1().constData());
}

// Text that isn't valid JSON, or is blank, reads as no store, while valid JSON with a value of the
// wrong type is an error. Surrounding blanks in the mode are ignored, but an unknown mode counts
// as none.
TEST_F(SecureStoreTest, StorageModeAndTypesOfTheIndex) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<PasswordStorageMode> mode;  // none: the read fails
  };
  const Case cases[] = {
      {"blanks around the mode", R"({"storageMode":"  kdbx-vaults "})", PasswordStorageMode::kdbxVaults},
      {"another mode", R"({"storageMode":"kdbx"})", PasswordStorageMode::none},
      {"damaged text", R"({"storageMode":)", PasswordStorageMode::none},
      {"blank file", "", PasswordStorageMode::none},
      {"a list as the mode", R"({"storageMode":[]})", std::nullopt},
      {"a text as the vaults", R"({"storageMode":"kdbx-vaults","vaults":"x"})", std::nullopt},
  };
  for (const Case& c : cases) {
    // No store is initialised in this test, so the folder has to be made before the index is
    // written by hand.
    QDir().mkpath(secure());
    writeFileText(secure(QStringLiteral("meta.json")), QString::fromUtf8(c.text));
    if (c.mode) {
      EXPECT_EQ(Storage::readSecureMetadata(root()).storageMode, *c.mode) << c.name;
    } else {
      EXPECT_THROW(Storage::readSecureMetadata(root()), PasswordsStoreError) << c.name;
    }
  }
}

// A name is the vault's name, a hyphen and its id. Slashes and colons become underscores, as does
// the space in the id "passwords/My Work"; a blank name is replaced by "vault" and an empty id by
// "id".
TEST_F(SecureStoreTest, DerivedVaultFileNames) {
  const std::pair<PasswordVault, QString> cases[] = {
      {vault(QStringLiteral("password-vault-17"), QStringLiteral("Mail/Web")), QStringLiteral("Mail_Web-password-vault-17.kdbx")},
      {vault(QStringLiteral("passwords/My Work"), QStringLiteral("  ")), QStringLiteral("vault-passwords_My_Work.kdbx")},
      {vault(QString(), QStringLiteral("A:B")), QStringLiteral("A_B-id.kdbx")},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(Storage::vaultFileNameFor(value), expected);
  }
}

// A wrong password, or a root without a store, makes unlock return false instead of throwing. The
// password is not trimmed, so the correct one with a blank on each side is refused.
TEST_F(SecureStoreTest, UnlockChecksThePasswordExactlyAsTyped) {
  storeWith({vault(QStringLiteral("v1"), QStringLiteral("Home"))}, {entry(QStringLiteral("v1"), QStringLiteral("GitHub"), QString::fromLatin1(kSecret))});
  TempRoot otherRoot;
  const struct {
    QString root;
    QString password;
    bool unlocks;
  } cases[] = {
      {root(), QString::fromLatin1(kMaster), true},
      {root(), QStringLiteral("wrong password"), false},
      {root(), QStringLiteral(" ") + QString::fromLatin1(kMaster) + QStringLiteral(" "), false},
      {otherRoot.path(), QString::fromLatin1(kMaster), false},  // no secure store there
  };
  for (const auto& c : cases) {
    // The session is closed before each case, since one left open by the first case would make the
    // later unlockedFor checks meaningless.
    Session::close();
    EXPECT_EQ(Storage::unlock(c.root, c.password), c.unlocks) << c.password.toStdString();
    EXPECT_EQ(Session::unlockedFor(c.root), c.unlocks);
  }
}

// The open session is bound to the root it was unlocked for; asking about another root reports
// locked and does not disturb it.
TEST_F(SecureStoreTest, TheSessionServesOnlyItsOwnRoot) {
  storeWith({vault(QStringLiteral("v1"), QStringLiteral("Home"))}, {entry(QStringLiteral("v1"), QStringLiteral("GitHub"))});
  TempRoot other;
  EXPECT_TRUE(Session::unlockedFor(root()));
  EXPECT_FALSE(Session::unlockedFor(other.path()));
  EXPECT_FALSE(Storage::inspect(other.path()).unlocked);
  EXPECT_TRUE(Storage::inspect(root()).unlocked);
  EXPECT_EQ(readBack().snapshot.entries.size(), 1u);
}

TEST_F(SecureStoreTest, AVaultThatFailsToOpenFailsTheUnlockAndClosesTheSession) {
  storeWith({vault(QStringLiteral("v1"), QStringLiteral("Home"))}, {entry(QStringLiteral("v1"), QStringLiteral("GitHub"))});
  QByteArray bytes = readFileBytes(secure(QStringLiteral("Home-v1.kdbx")));
  // XOR with a non-zero value is sure to change the byte. The index is untouched, so the password
  // check still passes and the failure comes from opening the vault file.
  bytes[bytes.size() - 40] = static_cast<char>(bytes[bytes.size() - 40] ^ 0x5a);
  QFile out(secure(QStringLiteral("Home-v1.kdbx")));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();
  Session::close();
  // The damaged file raises the reader's error instead of a false result, which keeps it distinct
  // from a wrong password.
  EXPECT_THROW(Storage::unlock(root(), QString::fromLatin1(kMaster)), KdbxError);
  // The password was right, but a session over vaults that could not be opened must not stay
  // behind.
  EXPECT_FALSE(Session::unlockedFor(root()));
}

// Bcrypt takes at most 72 bytes of a password, so longer ones are refused instead of being cut,
// which would let different passwords share a hash.
TEST_F(SecureStoreTest, BcryptRefusesOverlongPasswordsAndForeignHashesWithoutNamingThePassword) {
  const QString longPassword = QString(73, u'x');
  try {
    hashMasterPassword(longPassword);
    FAIL() << "a 73-byte password was hashed";
  } catch (const MasterPasswordHashError& error) {
    // An error text may end up in a log or on screen, so it must not repeat the password.
    EXPECT_FALSE(QString::fromUtf8(error.what()).contains(longPassword));
  }
  EXPECT_NO_THROW(hashMasterPassword(QString(24, QChar(0x4E2D))));  // 72 UTF-8 bytes
  // The limit counts UTF-8 bytes, not characters: this character takes 3 bytes, so 24 of them make
  // 72 and just fit, while 25 make 75.
  EXPECT_THROW(hashMasterPassword(QString(25, QChar(0x4E2D))), MasterPasswordHashError);
  // A malformed hash throws instead of reporting a mismatch, so a damaged index is not mistaken
  // for a wrong password.
  EXPECT_THROW(verifyMasterPassword(QStringLiteral("secret-text"), QStringLiteral("$2a$10$short")), MasterPasswordHashError);
  EXPECT_THROW(verifyMasterPassword(QStringLiteral("secret-text"), QStringLiteral("plain")), MasterPasswordHashError);
}

TEST_F(SecureStoreTest, EntriesRoundTripThroughTheVaultFile) {
  // The blanks around the password belong to it and must come back unchanged.
  PasswordEntry full = entry(QStringLiteral("v1"), QStringLiteral("GitHub"), QStringLiteral("  spaced  "));
  full.account = QStringLiteral("octo");
  full.website = QStringLiteral("https://github.com/login");
  full.notes = QStringLiteral("line 1\nline 2");
  full.tags = {QStringLiteral("dev"), QStringLiteral("git")};
  full.favorite = true;
  // The path is split at the slashes, each part is trimmed and blank parts are dropped, so this
  // reads back as "a/b".
  full.groupPath = QStringLiteral(" a / / b ");
  PasswordEntry sibling = entry(QStringLiteral("v1"), QStringLiteral("Sibling"));
  sibling.groupPath = QStringLiteral("a");
  PasswordEntry unused = entry(QStringLiteral("v1"), QStringLiteral("Unused"));
  // An entry without an update time is still given one by the time it is read back, as checked
  // below.
  unused.updatedAt.clear();
  storeWith({vault(QStringLiteral("v1"), QStringLiteral("Home"))}, {full, sibling, unused});

  const std::vector<PasswordEntry> read = readBack().snapshot.entries;
  ASSERT_EQ(read.size(), 3u);
  // The root's own entries first, then group a's, then those of its child b.
  EXPECT_EQ(read[0].title, QStringLiteral("Unused"));
  EXPECT_FALSE(read[0].updatedAt.isEmpty());
  EXPECT_EQ(read[1].title, QStringLiteral("Sibling"));
  EXPECT_EQ(read[1].groupPath, QStringLiteral("a"));
  const PasswordEntry& back = read[2];
  EXPECT_EQ(back.groupPath, QStringLiteral("a/b"));
  EXPECT_EQ(back.password, QStringLiteral("  spaced  "));
  EXPECT_EQ(back.account, full.account);
  EXPECT_EQ(back.website, full.website);
  EXPECT_EQ(back.notes, full.notes);
  EXPECT_EQ(back.tags, full.tags);
  EXPECT_TRUE(back.favorite);
  // The update time returns in exactly the text form it was stored in, unlike an entry from a
  // foreign database, whose time is read as ISO-8601.
  EXPECT_EQ(back.updatedAt, QStringLiteral("2024-05-01 10:20"));
  EXPECT_NE(back.id, full.id);  // every write gives new ids
  // Since ids change with every write, callers must not hold on to one across a write and have to
  // take it from a new read.
  EXPECT_EQ(back.id.size(), 24);
  // No last use: the access time came from the update time and reads back as ISO-8601.
  EXPECT_TRUE(back.lastUsedAt.startsWith(QStringLiteral("2024-05-01T"))) << back.lastUsedAt.toStdString();

  // One group "a" holds both.
  const KdbxDatabase database =
      KdbxDatabase::open(readFileBytes(secure(QStringLiteral("Home-v1.kdbx"))), KdbxCredentials::fromPassword(QString::fromLatin1(kMaster)));
  ASSERT_EQ(database.rootGroup()->children().size(), 1u);
  EXPECT_EQ(database.rootGroup()->children()[0]->name(), QStringLiteral("a"));
}

// Builds a database directly with the KDBX classes, without the extra data the store adds to its
// own entries, and slips it into an initialised store.
TEST_F(SecureStoreTest, RecycledAndForeignEntriesReadAsTheRulesSay) {
  // The foreign database uses the store's master password, because the session opens each vault
  // file with it.
  const KdbxCredentials credentials = KdbxCredentials::fromPassword(QString::fromLatin1(kMaster));
  KdbxDatabase database(credentials, QStringLiteral("Foreign"));
  KdbxGroup* bin = database.createGroup(database.rootGroup(), QStringLiteral("Recycle Bin"));
  database.setRecycleBinEnabled(true);
  // The bin is marked by its uuid in the database settings; the entry placed in it must not appear
  // in the read.
  database.setRecycleBinUuid(bin->uuid());
  database.createEntry(bin)->setString(QStringLiteral("Title"), QStringLiteral("binned"));
  KdbxEntry* kept = database.createEntry(database.createGroup(database.rootGroup(), QStringLiteral("Mail")));
  kept->setString(QStringLiteral("Title"), QStringLiteral("kept"));
  kept->times().lastModification = QDateTime(QDate(2023, 1, 2), QTime(3, 4), Qt::UTC);
  Storage::initializeSecureStore(root(), QString::fromLatin1(kMaster));
  // The index is patched as text, which works because the dump has no blanks and an empty store
  // contains exactly "vaults":[]. The new vault has just an id and a file name, so the read also
  // has to cope with the missing keys.
  writeFileText(secure(QStringLiteral("meta.json")),
                QString::fromStdString(index().dump()).replace(QStringLiteral(R"("vaults":[])"),
                                                                QStringLiteral(R"("vaults":[{"id":"f","fileName":"f.kdbx"}])")));
  StorageFs::writeBytesFile(secure(QStringLiteral("f.kdbx")), database.save());

  const std::vector<PasswordEntry> read = readBack().snapshot.entries;
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].title, QStringLiteral("kept"));
  EXPECT_EQ(read[0].groupPath, QStringLiteral("Mail"));
  EXPECT_FALSE(read[0].favorite);
  // With no update text stored by this module, the entry's modification time is used, written as
  // ISO-8601 in UTC with milliseconds.
  EXPECT_EQ(read[0].updatedAt, QStringLiteral("2023-01-02T03:04:00.000Z"));
}

// File stamps taken before the writes show which files were touched. Vault c has no entries but
// gets a file on the first write all the same.
TEST_F(SecureStoreTest, AWriteRewritesOnlyTheVaultFilesThatChanged) {
  const std::vector<PasswordVault> vaults = {vault(QStringLiteral("a"), QStringLiteral("A")), vault(QStringLiteral("b"), QStringLiteral("B")),
                                             vault(QStringLiteral("c"), QStringLiteral("C"))};
  storeWith(vaults, {entry(QStringLiteral("a"), QStringLiteral("one")), entry(QStringLiteral("b"), QStringLiteral("two"))});
  PasswordsRead read = readBack();
  const FileStamp a = fileStamp(secure(QStringLiteral("A-a.kdbx")));
  const FileStamp c = fileStamp(secure(QStringLiteral("C-c.kdbx")));
  const FileStamp b = fileStamp(secure(QStringLiteral("B-b.kdbx")));
  std::vector<PasswordEntry> entries = read.snapshot.entries;
  // Entries come back in vault order, so index 1 is "two" in vault b, and B-b.kdbx is the one file
  // that has to change.
  entries[1].password = QStringLiteral("changed");
  Storage::write(root(), read.snapshot.vaults, entries, read.generation);
  EXPECT_EQ(fileStamp(secure(QStringLiteral("A-a.kdbx"))), a);
  EXPECT_EQ(fileStamp(secure(QStringLiteral("C-c.kdbx"))), c);
  EXPECT_NE(fileStamp(secure(QStringLiteral("B-b.kdbx"))), b);
  // A file gone missing is not made anew empty (it may come back, from a backup or a sync)...
  QFile::remove(secure(QStringLiteral("C-c.kdbx")));
  Storage::write(root(), read.snapshot.vaults, entries, read.generation);
  EXPECT_FALSE(QFileInfo::exists(secure(QStringLiteral("C-c.kdbx"))));
  EXPECT_EQ(fileStamp(secure(QStringLiteral("A-a.kdbx"))), a);
  // ...until its vault has entries to hold.
  entries.push_back(entry(QStringLiteral("c"), QStringLiteral("three")));
  Storage::write(root(), read.snapshot.vaults, entries, read.generation);
  EXPECT_TRUE(QFileInfo::exists(secure(QStringLiteral("C-c.kdbx"))));
}

// A file is deleted when the old index named it and no vault in the new state uses it. That
// applies to B-b.kdbx; mine.kdbx was never in the index and stays, despite its extension.
TEST_F(SecureStoreTest, AWriteDeletesOnlyFilesTheIndexNamedAndNoVaultUses) {
  storeWith({vault(QStringLiteral("a"), QStringLiteral("A")), vault(QStringLiteral("b"), QStringLiteral("B"))}, {});
  writeFileText(secure(QStringLiteral("mine.kdbx")), QStringLiteral("a file of the user's"));
  writeFileText(secure(QStringLiteral("notes.txt")), QStringLiteral("x"));
  Storage::write(root(), {vault(QStringLiteral("a"), QStringLiteral("A"))}, {}, Session::generation());
  EXPECT_EQ(vaultFiles(), (QStringList{QStringLiteral("A-a.kdbx"), QStringLiteral("mine.kdbx")}));
  EXPECT_TRUE(QFileInfo::exists(secure(QStringLiteral("notes.txt"))));
}

TEST_F(SecureStoreTest, VaultsWithEqualNamesGetFilesOfTheirOwn) {
  PasswordVault first = vault(QStringLiteral("x1"), QStringLiteral("Same"));
  first.storageFileName = QStringLiteral("Same.kdbx");
  PasswordVault second = vault(QStringLiteral("x2"), QStringLiteral("Same"));
  // The two file names differ only in letter case, which some file systems treat as the same file.
  // Each vault still needs its own file, or the second write would replace the first vault's
  // entries.
  second.storageFileName = QStringLiteral("same.KDBX");
  storeWith({first, second}, {entry(QStringLiteral("x1"), QStringLiteral("one")), entry(QStringLiteral("x2"), QStringLiteral("two"))});
  EXPECT_EQ(vaultFiles().size(), 2);
  EXPECT_EQ(readBack().snapshot.entries.size(), 2u);
  // A renamed vault keeps its file.
  std::vector<PasswordVault> vaults = readBack().snapshot.vaults;
  // The copy keeps the stored file name, and that takes precedence over a name derived from the
  // new title, so renaming a vault doesn't move its file.
  vaults[0] = vaults[0].copyWith(QStringLiteral("Renamed"), QString());
  Storage::write(root(), vaults, readBack().snapshot.entries, Session::generation());
  EXPECT_EQ(QString::fromStdString(index()["vaults"][0]["fileName"].get<std::string>()), QStringLiteral("Same.kdbx"));
}

TEST_F(SecureStoreTest, ClosedOrStaleSessionsNeverRewriteVaultFiles) {
  storeWith({vault(QStringLiteral("a"), QStringLiteral("A"))}, {entry(QStringLiteral("a"), QStringLiteral("one"))});
  // Kept so that a write can later be tried with the generation of a session that has since been
  // closed.
  const quint64 unlockedGeneration = Session::generation();
  const FileStamp before = fileStamp(secure(QStringLiteral("A-a.kdbx")));

  // A state read while locked holds no entries: its write touches the index only.
  Session::close();
  const PasswordsRead locked = readBack();
  EXPECT_TRUE(locked.snapshot.entries.empty());
  std::vector<PasswordVault> vaults = locked.snapshot.vaults;
  vaults.push_back(vault(QStringLiteral("w"), QStringLiteral("Work")));
  // The new vault reaches the index, but no file is made for it, because a locked store has no
  // open session to encrypt one with.
  Storage::write(root(), vaults, {}, locked.generation);
  EXPECT_EQ(index()["vaults"].size(), 2u);
  EXPECT_EQ(vaultFiles(), QStringList{QStringLiteral("A-a.kdbx")});

  // Unlocked again, writes of the locked state or of the earlier session change nothing.
  ASSERT_TRUE(Storage::unlock(root(), QString::fromLatin1(kMaster)));
  // Taken at face value, this state would empty vault a, and the next one would delete every
  // vault. Both carry a generation other than the current one and are dropped without an
  // exception.
  Storage::write(root(), vaults, {}, locked.generation);
  Storage::write(root(), {}, {}, unlockedGeneration);
  EXPECT_EQ(fileStamp(secure(QStringLiteral("A-a.kdbx"))), before);
  EXPECT_EQ(index()["vaults"].size(), 2u);
  EXPECT_EQ(readBack().snapshot.entries.size(), 1u);
}

// Each case must be refused before anything is written, for a new root as well as an existing
// store. The minimum length applies when the import would set up the store: "1234567" has 7
// characters and 8 are needed. With a store present, the module password is checked against its
// hash instead.
TEST_F(SecureStoreTest, ImportRefusals) {
  const QString source = root() + QStringLiteral("/source.kdbx");
  KdbxDatabase database(KdbxCredentials::fromPassword(QStringLiteral("source-pw")), QStringLiteral("Src"));
  StorageFs::writeBytesFile(source, database.save());
  struct Case {
    const char* name;
    bool withStore;
    QString modulePassword;
    QString sourcePassword;
    QString path;
    QString message;  // empty: the reader's error
  };
  const Case cases[] = {
      {"missing source", false, QStringLiteral("module-pw-1"), QStringLiteral("source-pw"), source + QStringLiteral(".gone"),
       QStringLiteral("源 KDBX 文件不存在。")},
      {"wrong source password", false, QStringLiteral("module-pw-1"), QStringLiteral("nope"), source, QString()},
      {"short new module password", false, QStringLiteral("1234567"), QStringLiteral("source-pw"), source,
       QStringLiteral("请先设置至少 8 位的模块主密码。")},
      {"wrong module password", true, QStringLiteral("module-pw-2"), QStringLiteral("source-pw"), source,
       QStringLiteral("当前模块主密码错误。")},
      {"empty module password", true, QString(), QStringLiteral("source-pw"), source, QStringLiteral("当前模块主密码错误。")},
  };
  for (const Case& c : cases) {
    TempRoot target;
    if (c.withStore) {
      Storage::initializeSecureStore(target.path(), QStringLiteral("module-pw-1"));
      // Initialising leaves the session open; it is closed so that the last check of the loop
      // shows whether the refused import opened one.
      Session::close();
    }
    const QStringList before = folderEntries(target.path());
    try {
      Storage::importKdbxVault(target.path(), c.modulePassword, c.sourcePassword, c.path);
      // Records the failure and carries on, whereas FAIL would return and skip the remaining
      // cases.
      ADD_FAILURE() << c.name;
    } catch (const PasswordsStoreError& error) {
      EXPECT_EQ(QString::fromUtf8(error.what()), c.message) << c.name;
    } catch (const KdbxError& error) {
      EXPECT_TRUE(c.message.isEmpty()) << c.name;
      // A reader's error is expected for the wrong source password alone, so the kind is fixed
      // here.
      EXPECT_EQ(error.kind(), KdbxErrorKind::WrongPassword);
    }
    EXPECT_EQ(folderEntries(target.path()), before) << c.name;
    EXPECT_FALSE(Session::unlockedFor(target.path())) << c.name;
  }
}

TEST_F(SecureStoreTest, ImportAddsAVaultNamedAfterTheDatabaseOrTheFile) {
  const QString named = root() + QStringLiteral("/named.kdbx");
  const QString blank = root() + QStringLiteral("/Blank name.kdbx");
  // The blanks around the name and the description are trimmed on import, giving "Home" and
  // "shared".
  KdbxDatabase source(KdbxCredentials::fromPassword(QStringLiteral("source-pw")), QStringLiteral(" Home "));
  source.setDescription(QStringLiteral(" shared "));
  source.createEntry(source.rootGroup())->setString(QStringLiteral("Password"), QStringLiteral("imported-secret"), true);
  StorageFs::writeBytesFile(named, source.save());
  // With a blank database name, the vault is named after the file without its extension, here
  // "Blank name".
  source.setName(QStringLiteral("  "));
  StorageFs::writeBytesFile(blank, source.save());

  // Into a root without a store: the store is set up with the module password.
  Storage::importKdbxVault(root(), QString::fromLatin1(kMaster), QStringLiteral("source-pw"), named);
  EXPECT_TRUE(Session::unlockedFor(root()));
  // Importing the same file again adds a second vault instead of replacing the first; "Home.kdbx"
  // is taken, so the file becomes "Home 2.kdbx".
  Storage::importKdbxVault(root(), QString::fromLatin1(kMaster), QStringLiteral("source-pw"), named);
  Storage::importKdbxVault(root(), QString::fromLatin1(kMaster), QStringLiteral("source-pw"), blank);
  // "Home 2.kdbx" sorts ahead of "Home.kdbx" because a blank comes before a dot.
  EXPECT_EQ(vaultFiles(), (QStringList{QStringLiteral("Blank name.kdbx"), QStringLiteral("Home 2.kdbx"), QStringLiteral("Home.kdbx")}));
  const PasswordsRead read = readBack();
  ASSERT_EQ(read.snapshot.vaults.size(), 3u);
  // Vaults keep the order of their import, so the last one sits at index 2 although its file name
  // sorts first.
  EXPECT_EQ(read.snapshot.vaults[0].name, QStringLiteral("Home"));
  EXPECT_EQ(read.snapshot.vaults[0].description, QStringLiteral("shared"));
  EXPECT_EQ(read.snapshot.vaults[2].name, QStringLiteral("Blank name"));
  ASSERT_EQ(read.snapshot.entries.size(), 3u);
  EXPECT_EQ(read.snapshot.entries[0].password, QStringLiteral("imported-secret"));
  EXPECT_TRUE(filesContaining(root() + QStringLiteral("/passwords"), QStringLiteral("imported-secret")).isEmpty());
  // The source file is left as it was: still under its own password.
  EXPECT_NO_THROW(KdbxDatabase::open(readFileBytes(named), KdbxCredentials::fromPassword(QStringLiteral("source-pw"))));
}

// A new hash would no longer match vault files encrypted under the earlier password, so a second
// setup throws and leaves the index byte for byte as it was. The legacy migration, by contrast,
// returns quietly when a store already exists.
TEST_F(SecureStoreTest, InitialisingRefusesAnExistingStore) {
  Storage::initializeSecureStore(root(), QString::fromLatin1(kMaster));
  const QByteArray before = readFileBytes(secure(QStringLiteral("meta.json")));
  EXPECT_THROW(Storage::initializeSecureStore(root(), QStringLiteral("another-password")), PasswordsStoreError);
  EXPECT_EQ(readFileBytes(secure(QStringLiteral("meta.json"))), before);
}

}  // namespace
