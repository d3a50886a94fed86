// Writing a vault and reading it back keeps what the program put in.
#include <QDateTime>
#include <gtest/gtest.h>

#include "features/passwords/infrastructure/kdbx/kdbx_file.h"
#include "passwords/kdbx_test_support.h"

namespace {

const QString kRoundTripPassword = QStringLiteral("正确的密码 horse");

// Saving changes the database as well as producing bytes: a plain save() derives a new key and
// leaves it in db.derivedKey(), so the parameter can't be const. The file is passed on in memory,
// and the same password has to open it.
KdbxDatabase reopen(KdbxDatabase& db) {
  return KdbxDatabase::open(db.save(), KdbxCredentials::fromPassword(kRoundTripPassword));
}

// Climbs the parent pointers and prepends each name, so the root comes first although it is
// reached last: 服务器 gives 家庭保险库/工作/服务器. The climb ends at the root, whose parent is null, and a
// null group gives an empty string.
QString groupPath(const KdbxGroup* group) {
  QStringList names;
  for (; group != nullptr; group = group->parentGroup()) {
    names.prepend(group->name());
  }
  return names.join('/');
}

TEST(KdbxRoundTrip, SampleVaultKeepsGroupsEntriesAndOrder) {
  KdbxDatabase db = sampleDatabase(kRoundTripPassword);
  KdbxDatabase back = reopen(db);

  EXPECT_EQ(back.name(), QStringLiteral("家庭保险库"));
  EXPECT_EQ(back.description(), QStringLiteral("常用账号"));
  EXPECT_FALSE(back.recycleBinEnabled());
  QStringList paths;
  for (const KdbxGroup* group : back.groups()) {
    paths << groupPath(group);
  }
  // Parents come before their children, and a group's whole subtree before its next sibling: 服务器,
  // inside 工作, is listed ahead of 个人.
  EXPECT_EQ(paths, QStringList({"家庭保险库", "家庭保险库/工作", "家庭保险库/工作/服务器", "家庭保险库/个人"}));
  const auto before = db.rootGroup()->allEntries();
  const auto after = back.rootGroup()->allEntries();
  // The loop indexes both lists with the same i, so a difference in size has to stop the test here
  // rather than read past the end of the shorter list.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i]->uuid(), before[i]->uuid());
    // A 16-byte UUID in padded Base64 takes six groups of four characters, hence 24.
    EXPECT_EQ(after[i]->uuidText().size(), 24);
    EXPECT_EQ(groupPath(after[i]->parentGroup()), groupPath(before[i]->parentGroup()));
    EXPECT_EQ(after[i]->tags(), before[i]->tags());
    ASSERT_EQ(after[i]->strings().size(), before[i]->strings().size());
    // Strings are compared by position, so a change in their order fails too, not just a lost or
    // altered value.
    for (std::size_t s = 0; s < after[i]->strings().size(); ++s) {
      EXPECT_EQ(after[i]->strings()[s].key, before[i]->strings()[s].key);
      EXPECT_EQ(after[i]->strings()[s].value, before[i]->strings()[s].value);
      EXPECT_EQ(after[i]->strings()[s].isProtected, before[i]->strings()[s].isProtected);
    }
    EXPECT_EQ(after[i]->times().lastModification, before[i]->times().lastModification);
    EXPECT_EQ(after[i]->times().lastAccess, before[i]->times().lastAccess);
    EXPECT_EQ(after[i]->times().creation, before[i]->times().creation);
    // These two compare pointers: the lookup by UUID has to return the very object that sits in
    // the tree, not an equal copy.
    EXPECT_EQ(back.groupByUuid(after[i]->parentGroup()->uuid()), after[i]->parentGroup());
    EXPECT_EQ(back.entryByUuid(after[i]->uuid()), after[i]);
  }
}

TEST(KdbxRoundTrip, StringFieldsKeepTheirText) {
  struct Case {
    QString value;
    bool isProtected;
  };
  // The values aim at what XML handling tends to damage: empty text, blanks at the edges,
  // characters outside the basic plane, markup, the CDATA terminator, line breaks and tabs.
  // Several kinds appear both plain and protected because a protected value is stored encrypted
  // rather than as readable text. The last one is 10000 characters, 30000 bytes in UTF-8.
  const Case cases[] = {
      {"", false},
      {"", true},
      {" ", false},
      {"  leading and trailing  ", true},
      {"中文 日本語 한국어 😀", false},
      {"中文 😀 protected", true},
      {"<tag> & \"quotes\" 'apos' ]]>", false},
      {"<tag> & ]]> protected", true},
      {"line one\nline two\nline three\ttab", false},
      {QString(10000, QChar(u'密')), true},
  };
  KdbxDatabase db(KdbxCredentials::fromPassword(kRoundTripPassword), "v");
  // One entry per case, all directly in the root, so that entry i after reopening belongs to case
  // i.
  for (const Case& c : cases) {
    KdbxEntry* entry = db.createEntry(db.rootGroup());
    entry->setString("Value", c.value, c.isProtected);
  }
  KdbxDatabase back = reopen(db);
  const auto entries = back.rootGroup()->entries();
  ASSERT_EQ(entries.size(), std::size(cases));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Cut to 40 characters so that the 10000-character case doesn't flood the failure message.
    SCOPED_TRACE(cases[i].value.left(40).toStdString());
    const KdbxStringField* field = entries[i]->stringField("Value");
    // The field is dereferenced next, so a null result has to end the test here, even for an empty
    // value, which must still come back as a field.
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->value, cases[i].value);
    EXPECT_EQ(field->isProtected, cases[i].isProtected);
  }
}

TEST(KdbxRoundTrip, TagsAreWrittenWithCommasAndSplitOnCommasAndSemicolons) {
  struct Case {
    QStringList written;
    QStringList read;
  };
  // What is read can differ from what was written. A separator inside a tag splits it, blanks
  // around a tag are trimmed and empty tags vanish: "a;b" and " c " come back as a, b and c, while
  // "x,y", "" and "z" come back as x, y and z.
  const Case cases[] = {
      {{}, {}},
      {{"one"}, {"one"}},
      {{"工作", "重要"}, {"工作", "重要"}},
      {{"a;b", " c "}, {"a", "b", "c"}},
      {{"x,y", "", "z"}, {"x", "y", "z"}},
  };
  KdbxDatabase db(KdbxCredentials::fromPassword(kRoundTripPassword), "v");
  for (const Case& c : cases) {
    db.createEntry(db.rootGroup())->setTags(c.written);
  }
  KdbxDatabase back = reopen(db);
  const auto entries = back.rootGroup()->entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i]->tags(), cases[i].read) << i;
  }
}

TEST(KdbxRoundTrip, CustomDataKeepsTextsAndModificationTimes) {
  const QDateTime at = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
  struct Case {
    QString key, value;
    QDateTime modified;
  };
  // The times cover a moment, one 61 seconds later, one 30 years earlier and none at all. An item
  // written without a time must read back with an invalid QDateTime, not with the time of saving.
  const Case cases[] = {
      {"orvik.favorite", "true", at},
      {"orvik.updatedAt", "2024-05-01 10:20", at.addSecs(61)},
      {"orvik.lastUsedAt", "", at.addYears(-30)},
      {"备注", "中文值", QDateTime()},
  };
  KdbxDatabase db(KdbxCredentials::fromPassword(kRoundTripPassword), "v");
  KdbxEntry* entry = db.createEntry(db.rootGroup());
  for (const Case& c : cases) {
    entry->setCustomData(c.key, c.value, c.modified);
  }
  KdbxDatabase back = reopen(db);
  const KdbxEntry* read = back.rootGroup()->entries().at(0);
  // Items are matched by index below, so they have to return in the order they were set.
  ASSERT_EQ(read->customData().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(read->customData()[i].key, cases[i].key);
    EXPECT_EQ(read->customData()[i].value, cases[i].value);
    EXPECT_EQ(read->customData()[i].lastModification, cases[i].modified) << i;
  }
  EXPECT_EQ(read->customDataItem("orvik.favorite")->value, "true");
  // A lookup for an unknown key reports null instead of adding an item or throwing.
  EXPECT_EQ(read->customDataItem("missing"), nullptr);
}

TEST(KdbxRoundTrip, GroupPathsKeepNestingAndSiblingOrder) {
  KdbxDatabase db(KdbxCredentials::fromPassword(kRoundTripPassword), "根");
  KdbxGroup* a = db.createGroup(db.rootGroup(), "a");
  KdbxGroup* b = db.createGroup(a, "b");
  KdbxGroup* deep = b;
  // Builds a chain of 50 groups under b, so writer and reader both have to cope with deep nesting.
  // After the loop, deep is the innermost group, named 49.
  for (int i = 0; i < 50; ++i) {
    deep = db.createGroup(deep, QString::number(i));
  }
  // Created after the long chain, c is still the second child of a, and z the second child of the
  // root, which tests sibling order on both sides of a deep subtree.
  db.createGroup(a, "c");
  db.createGroup(db.rootGroup(), "z");
  db.createEntry(deep)->setString("Title", "deep");
  db.createEntry(a)->setString("Title", "in a");
  db.createEntry(db.rootGroup())->setString("Title", "in root");

  KdbxDatabase back = reopen(db);
  QStringList paths;
  for (const KdbxGroup* group : back.groups()) {
    paths << groupPath(group);
  }
  QStringList expected;
  for (const KdbxGroup* group : db.groups()) {
    expected << groupPath(group);
  }
  EXPECT_EQ(paths, expected);
  QStringList titles;
  for (const KdbxEntry* entry : back.rootGroup()->allEntries()) {
    titles << entry->string("Title");
  }
  // The entries were created deepest first, yet the walk returns a group's own entries before
  // those of its subgroups, so the titles come out from the root downwards.
  EXPECT_EQ(titles, QStringList({"in root", "in a", "deep"}));
  std::set<KdbxUuid> ids;
  for (const KdbxUuid& id : back.rootGroup()->allItemUuids()) {
    // insert() reports false for an id already in the set, so a duplicate fails at once.
    EXPECT_TRUE(ids.insert(id).second);
  }
  // The 54 groups are a, b, c, z and the chain of 50; the other three are entries. The root's own
  // UUID is not part of the list.
  EXPECT_EQ(ids.size(), 54u + 3u);
  // No icon was chosen for this group, so 48 is the value createGroup gives it, and the file has
  // to keep it.
  EXPECT_EQ(back.rootGroup()->children().at(0)->iconId(), 48);
}

TEST(KdbxRoundTrip, TimesKeepWholeSecondsAcrossTheRange) {
  // Includes the first second of year 1, where the file's count of seconds starts, the last second
  // of year 9999, and the second before the Unix epoch, which is -1 in Unix time.
  const QDateTime cases[] = {
      QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
      QDateTime::fromSecsSinceEpoch(1714558800, Qt::UTC),
      QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
      QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC),
      QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), Qt::UTC),
  };
  KdbxDatabase db(KdbxCredentials::fromPassword(kRoundTripPassword), "v");
  for (const QDateTime& time : cases) {
    KdbxEntry* entry = db.createEntry(db.rootGroup());
    entry->times().creation = time;
    entry->times().lastModification = time;
    entry->times().lastAccess = time;
  }
  KdbxDatabase back = reopen(db);
  const auto entries = back.rootGroup()->entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i]->times().lastModification, cases[i]) << i;
    EXPECT_EQ(entries[i]->times().lastAccess, cases[i]) << i;
  }
}

// Times in the XML may be either form; both read as the same moment.
TEST(KdbxRoundTrip, TimesReadFromBase64SecondsAndIsoText) {
  const KdbxCredentials credentials = KdbxCredentials::fromPassword(kRoundTripPassword);
  KdbxDatabase db(credentials, "v");
  KdbxEntry* entry = db.createEntry(db.rootGroup());
  entry->times().lastModification = QDateTime::fromSecsSinceEpoch(1714558800, Qt::UTC);
  const QByteArray innerKey(64, '\x11');
  // The payload is built without save() so that its XML is still plain text and the time element
  // can be edited before the file is sealed.
  QByteArray payload = toByteArray(byteView(db.buildPayload(byteView(innerKey))));
  // 2024-05-01T10:20:00Z as seconds since year 1, Base64 of 8 little-endian bytes.
  const QByteArray base64Time = "UA7E3Q4AAAA=";
  // 1714558800 plus the 62135596800 seconds from year 1 to 1970 is 63850155600, or 0xEDDC40E50;
  // its bytes, lowest first, are 50 0E C4 DD 0E 00 00 00. The check must come first because
  // replace() does nothing when the text isn't found, and the cases would then all test the same
  // payload.
  ASSERT_TRUE(payload.contains("<LastModificationTime>" + base64Time + "</LastModificationTime>"));
  struct Case {
    QByteArray text;
    QDateTime expected;
  };
  // 12:20 at +02:00 is 10:20 UTC, so the first three name one moment. Text that is no time, or
  // empty, gives an invalid QDateTime and doesn't keep the vault from opening.
  const Case cases[] = {
      {base64Time, QDateTime::fromSecsSinceEpoch(1714558800, Qt::UTC)},
      {"2024-05-01T10:20:00Z", QDateTime::fromSecsSinceEpoch(1714558800, Qt::UTC)},
      {"2024-05-01T12:20:00+02:00", QDateTime::fromSecsSinceEpoch(1714558800, Qt::UTC)},
      {"not a time", QDateTime()},
      {"", QDateTime()},
  };
  // The key is derived from the same parameters that go to seal() with it; with others, opening by
  // password would arrive at a different key. One derivation serves all the cases.
  KdbxDerivedKey key{cheapArgon2d(), {}};
  key.transformedKey = kdbx_file::deriveKey(credentials.compositeKey(), key.kdf);
  for (const Case& c : cases) {
    // Edits a copy, since the next case has to find the original Base64 text again.
    QByteArray changed = payload;
    changed.replace("<LastModificationTime>" + base64Time + "</LastModificationTime>",
                    "<LastModificationTime>" + c.text + "</LastModificationTime>");
    const QByteArray file = kdbx_file::seal(byteView(changed), KdbxCipher::Aes256, true, key);
    KdbxDatabase back = KdbxDatabase::open(file, credentials);
    EXPECT_EQ(back.rootGroup()->entries().at(0)->times().lastModification, c.expected) << c.text.toStdString();
  }
}

TEST(KdbxRoundTrip, EveryCipherKdfAndCompressionReadsBack) {
  const KdbxCipher ciphers[] = {KdbxCipher::Aes256, KdbxCipher::ChaCha20, KdbxCipher::Twofish};
  const KdbxKdfKind kdfs[] = {KdbxKdfKind::AesKdf, KdbxKdfKind::Argon2d, KdbxKdfKind::Argon2id};
  // Three ciphers, three derivations and two compression settings give 18 vaults, each saved
  // twice.
  for (KdbxCipher cipher : ciphers) {
    for (KdbxKdfKind kdf : kdfs) {
      for (bool compressed : {true, false}) {
        SCOPED_TRACE(testing::Message() << int(cipher) << "/" << int(kdf) << "/" << compressed);
        KdbxDatabase db = sampleDatabase(kRoundTripPassword);
        db.settings().cipher = cipher;
        db.settings().kdf = cheapKdf(kdf);
        db.settings().compressed = compressed;
        KdbxDatabase back = reopen(db);
        EXPECT_EQ(back.settings().cipher, cipher);
        EXPECT_EQ(back.settings().kdf.kind, kdf);
        EXPECT_EQ(back.settings().compressed, compressed);
        EXPECT_EQ(back.settings().majorVersion, 4);
        EXPECT_EQ(back.settings().minorVersion, 1);
        // Entry 1 is the one in 工作, after the root's own entry; its protected non-ASCII password
        // shows that the inner encryption survives the combination too.
        EXPECT_EQ(back.rootGroup()->allEntries().at(1)->string("Password"), QStringLiteral("密码-Ω-1"));
        // A wrong password must be told apart from a damaged file under all the combinations.
        EXPECT_EQ(openError(db.save(), "wrong"), KdbxErrorKind::WrongPassword);
      }
    }
  }
}

TEST(KdbxRoundTrip, SavingWithTheKeyFromOpenKeepsSaltAndChangesSeed) {
  KdbxDatabase db = sampleDatabase(kRoundTripPassword);
  const QByteArray first = db.save();
  KdbxDatabase opened = KdbxDatabase::open(first, KdbxCredentials::fromPassword(kRoundTripPassword));
  ASSERT_TRUE(opened.derivedKey().has_value());
  EXPECT_EQ(opened.derivedKey()->kdf.salt, db.derivedKey()->kdf.salt);

  // Saving with a given key skips derivation, so the salt stays as it was while the rest of the
  // encryption input is renewed.
  const QByteArray reused = opened.save(*opened.derivedKey());
  const QByteArray again = opened.save(*opened.derivedKey());
  EXPECT_NE(reused, again);  // fresh master seed and IVs every time
  KdbxDatabase back = KdbxDatabase::open(reused, KdbxCredentials::fromPassword(kRoundTripPassword));
  EXPECT_EQ(back.derivedKey()->kdf.salt, db.derivedKey()->kdf.salt);
  EXPECT_EQ(toByteArray(byteView(back.derivedKey()->transformedKey)),
            toByteArray(byteView(opened.derivedKey()->transformedKey)));
  EXPECT_EQ(back.rootGroup()->allEntries().size(), 4u);

  // A plain save derives afresh: a new salt.
  const QByteArray fresh = opened.save();
  // opened.derivedKey() now describes the latest save, whereas db still holds the key from its
  // own.
  EXPECT_NE(opened.derivedKey()->kdf.salt, db.derivedKey()->kdf.salt);
  EXPECT_EQ(
      KdbxDatabase::open(fresh, KdbxCredentials::fromPassword(kRoundTripPassword)).rootGroup()->allEntries().size(),
      4u);
}

TEST(KdbxRoundTrip, WriterDefaults) {
  // The test environment replaces the default derivation with a cheap one. It is lifted just long
  // enough to read the real defaults and put back before the checks, so later tests stay fast even
  // if one of these fails.
  KdbxSettings::setDefaultKdfForTesting(std::nullopt);
  const KdbxSettings settings = KdbxSettings::defaults();
  KdbxSettings::setDefaultKdfForTesting(cheapArgon2d());
  EXPECT_EQ(settings.cipher, KdbxCipher::Aes256);
  EXPECT_TRUE(settings.compressed);
  EXPECT_EQ(settings.kdf.kind, KdbxKdfKind::Argon2d);
  EXPECT_EQ(settings.kdf.version, 0x13u);
  // 64 shifted left by 20 is 67108864 bytes, or 64 MiB.
  EXPECT_EQ(settings.kdf.memoryBytes, 64ull << 20);
  EXPECT_EQ(settings.kdf.parallelism, 2u);
  EXPECT_EQ(settings.kdf.iterations, 10u);
  EXPECT_EQ(settings.kdf.salt.size(), 32);
  // Two calls must differ even while the cheap override is active: the salt is drawn per call and
  // not taken over from the fixed parameters.
  EXPECT_NE(KdbxSettings::defaults().kdf.salt, KdbxSettings::defaults().kdf.salt);
}

TEST(KdbxRoundTrip, RecycleBinMembershipFollowsTheEnabledFlag) {
  KdbxDatabase db(KdbxCredentials::fromPassword(kRoundTripPassword), "v");
  KdbxGroup* bin = db.createGroup(db.rootGroup(), "回收站");
  KdbxGroup* inside = db.createGroup(bin, "old");
  // The entry lies one level below the bin, so membership has to follow the chain of parents and
  // not just look at the direct one.
  KdbxEntry* binned = db.createEntry(inside);
  KdbxEntry* kept = db.createEntry(db.rootGroup());
  db.setRecycleBinUuid(bin->uuid());
  struct Case {
    bool enabled;
    bool binnedInBin;
  };
  // Only the flag changes between the two rounds. With it off, the bin's UUID is still stored and
  // read back, but nothing counts as being in the bin.
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    db.setRecycleBinEnabled(c.enabled);
    KdbxDatabase back = reopen(db);
    EXPECT_EQ(back.recycleBinEnabled(), c.enabled);
    EXPECT_EQ(back.recycleBinUuid(), bin->uuid());
    // Entries are looked up again by UUID because binned and kept belong to db, not to the
    // reopened database.
    EXPECT_EQ(back.isInRecycleBin(back.entryByUuid(binned->uuid())), c.binnedInBin);
    EXPECT_FALSE(back.isInRecycleBin(back.entryByUuid(kept->uuid())));
  }
}

}  // namespace
