/*
 * Checks how password entries and vaults are read from JSON and written back, and how the storage
 * mode is named on disk. Complete records must survive the round trip byte for byte, while partial
 * or malformed ones are read with defaults instead of throwing. Copies of a vault and the storage
 * mode names are checked on their own.
 */
#include "model/passwords/passwords_records.h"
#include "support/json_text.h"
#include "support/test_support.h"

namespace {

// Laid out exactly as dumpJson writes it, key order and indentation included, because the round
// trip compares whole texts. The raw literal leaves \" and \n to the JSON parser instead of C++.
const char* const kEntry = R"({
  "id": "password-entry-1774090683123456",
  "vaultId": "password-vault-1774090600000000",
  "groupPath": "工作/服务器",
  "title": " 数据库 ",
  "account": "admin",
  "password": "p\"w\\d",
  "website": "https://db.example.test",
  "notes": "第一行\n第二行",
  "tags": [
    "prod",
    "db"
  ],
  "favorite": true,
  "updatedAt": "2026-03-21 10:58",
  "lastUsedAt": ""
})";

const char* const kVault = R"({
  "id": "password-vault-1774090600000000",
  "name": "工作",
  "description": "公司账号",
  "format": "kdbx",
  "storageFileName": "工作.kdbx"
})";

TEST(PasswordRecordsJson, StoredRecordsRoundTripByteForByte) {
  const PasswordEntry entry = PasswordEntry::fromJson(parseJsonText(kEntry));
  EXPECT_EQ(entry.title, " 数据库 ");  // texts are kept as stored
  EXPECT_EQ(entry.password, "p\"w\\d");
  EXPECT_EQ(dumpJson(entry.toJson()), std::string(kEntry));
  EXPECT_EQ(dumpJson(PasswordVault::fromJson(parseJsonText(kVault)).toJson()), std::string(kVault));
}

TEST(PasswordRecordsJson, PartialAndMalformedRecordsReadLeniently) {
  const PasswordEntry bare = PasswordEntry::fromJson(parseJsonText(R"({"id": "e"})"));
  EXPECT_TRUE(bare.tags.isEmpty());
  EXPECT_FALSE(bare.favorite);
  EXPECT_EQ(bare.title, "");
  // Tags are trimmed, blank ones and null are dropped and a number becomes text, so five items
  // leave "a" and "3".
  const PasswordEntry tagged = PasswordEntry::fromJson(parseJsonText(R"({"tags": [" a ", "", 3, null, "  "]})"));
  EXPECT_EQ(tagged.tags, (QStringList{"a", "3"}));

  // A title of 5 is not turned into text as a tag would be, and "yes" does not count as true.
  // Input that is no object at all gives the same defaults.
  for (const char* text : {R"({"title": 5, "tags": "x", "favorite": "yes"})", R"([1])", R"(null)", R"("x")"}) {
    PasswordEntry entry;
    PasswordVault vault;
    EXPECT_NO_THROW(entry = PasswordEntry::fromJson(parseJsonText(text))) << text;
    EXPECT_NO_THROW(vault = PasswordVault::fromJson(parseJsonText(text))) << text;
    EXPECT_EQ(entry.title, "") << text;
    EXPECT_TRUE(entry.tags.isEmpty()) << text;
    EXPECT_FALSE(entry.favorite) << text;
    EXPECT_EQ(vault.format, "kdbx") << text;
  }

  struct VaultCase {
    const char* json;
    QString format;
  };
  // Only a missing or null format falls back to kdbx; another text is kept as it is.
  for (const VaultCase& c : std::vector<VaultCase>{{R"({"id": "v"})", "kdbx"},
                                                   {R"({"format": null})", "kdbx"},
                                                   {R"({"format": "plaintext"})", "plaintext"}}) {
    EXPECT_EQ(PasswordVault::fromJson(parseJsonText(c.json)).format, c.format) << c.json;
  }
}

TEST(PasswordRecords, CopiesKeepIdentity) {
  const PasswordVault vault = PasswordVault::fromJson(parseJsonText(kVault));
  // Only the name and description change; id and file name must stay, since they tie the copy to
  // the vault it came from.
  const PasswordVault renamed = vault.copyWith("个人", "家里");
  EXPECT_EQ(renamed.name, "个人");
  EXPECT_EQ(renamed.description, "家里");
  EXPECT_EQ(renamed.id, vault.id);
  EXPECT_EQ(renamed.storageFileName, vault.storageFileName);
  EXPECT_EQ(renamed.format, vault.format);
}

TEST(PasswordStorageModes, StorageNames) {
  EXPECT_EQ(toStorageName(PasswordStorageMode::kdbxVaults), "kdbx-vaults");
  EXPECT_EQ(toStorageName(PasswordStorageMode::none), "none");
  struct Case {
    QString name;
    PasswordStorageMode mode;
  };
  // Outer blanks are ignored but case is not, and an unknown name gives none.
  for (const Case& c : std::vector<Case>{{"kdbx-vaults", PasswordStorageMode::kdbxVaults},
                                         {" kdbx-vaults ", PasswordStorageMode::kdbxVaults},
                                         {"KDBX-VAULTS", PasswordStorageMode::none},
                                         {"", PasswordStorageMode::none},
                                         {"plaintext", PasswordStorageMode::none}}) {
    EXPECT_EQ(passwordStorageModeFromStorageName(c.name), c.mode) << c.name.toStdString();
  }
}

}  // namespace
