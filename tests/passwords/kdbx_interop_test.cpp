// Files made by keepassxc-cli and pykeepass open here, and ours open there. The tools make
// their files during the test; a missing tool fails the test.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "passwords/kdbx_test_support.h"
#include "support/test_support.h"

namespace {

// The password holds non-ASCII characters, so each exchange also depends on both sides encoding it
// as UTF-8. The byte form feeds a tool's standard input and the text form goes to our own API. The
// text form is decoded from these bytes, so this constant has to stay defined first.
const QByteArray kToolPassword = "interop-密码-1";
const QString kToolPasswordText = QString::fromUtf8(kToolPassword);
// Identifiers in the raw 16-byte form the header stores. Keeping them here as literals means the
// checks on a file's header don't lean on the constants of the code under test.
const QByteArray kAesKdfUuid = QByteArray::fromHex("c9d9f39a628a4460bf740d08c18a4fea");
const QByteArray kArgon2dUuid = QByteArray::fromHex("ef636ddf8c29444b91f7a9a403e30a0c");
const QByteArray kArgon2idUuid = QByteArray::fromHex("9e298b1956db4773b23dfc3ec6f0a1e6");
const QByteArray kAesUuid = QByteArray::fromHex("31c1f2e6bf714350be5805216afc5aff");
const QByteArray kChaChaUuid = QByteArray::fromHex("d6038a2b8b6f4cb5a524339a31dbb59a");
const QByteArray kTwofishUuid = QByteArray::fromHex("ad68f29f576f4bb9a36ad47af965346c");

// Ends each item with a newline, the last one too, because the tools take one line of standard
// input per prompt. Two passwords "a" and "b" become "a\nb\n"; an empty list gives empty input.
QByteArray lines(std::initializer_list<QByteArray> items) {
  QByteArray out;
  for (const QByteArray& item : items) {
    out += item + "\n";
  }
  return out;
}

// Reads a KDBX 4 header's cipher id and KDF parameters straight from the bytes.
struct RawHeader {
  QByteArray cipher;
  // Raw bytes of the KDF field, a serialized dictionary in which the KDF's UUID is one value among
  // others. Tests therefore search it with contains() instead of comparing it whole. It stays
  // empty for a 3.x file, which has no such field.
  QByteArray kdf;
  int major = 0;
  int minor = 0;
};
// Walks the header fields without using KdbxDatabase, so a test can prove what a tool really wrote
// before it judges our reader. It expects a complete, well-formed header and does not check the
// two signatures.
RawHeader rawHeader(const QByteArray& file) {
  RawHeader header;
  // After two 4-byte signatures come the minor and then the major version, each little-endian: 01
  // 00 03 00 means 3.1. The casts to an unsigned byte matter because a plain char of 0x80 or more
  // may be negative and would spill sign bits into the result.
  header.minor = static_cast<std::uint8_t>(file[8]) | static_cast<std::uint8_t>(file[9]) << 8;
  header.major = static_cast<std::uint8_t>(file[10]) | static_cast<std::uint8_t>(file[11]) << 8;
  // Version 4 widened the field length from two bytes to four. With the wrong width the walk would
  // lose its place at the first field and misread all that follow.
  const int sizeBytes = header.major >= 4 ? 4 : 2;
  int pos = 12;
  while (pos < file.size()) {
    const int id = static_cast<std::uint8_t>(file[pos]);
    int size = 0;
    // The length is little-endian, so the loop starts at its highest byte. For 10 00 00 00 the
    // first three steps leave 0 and the last adds 0x10, giving 16.
    for (int i = sizeBytes - 1; i >= 0; --i) {
      size = (size << 8) | static_cast<std::uint8_t>(file[pos + 1 + i]);
    }
    const QByteArray value = file.mid(pos + 1 + sizeBytes, size);
    // The position moves on before the id is looked at, so unknown fields are skipped the same way
    // as known ones. A version 4 cipher field at 12 takes 1 + 4 + 16 bytes, and the next field
    // starts at 33.
    pos += 1 + sizeBytes + size;
    if (id == 2) {
      header.cipher = value;
    } else if (id == 11) {
      header.kdf = value;
    } else if (id == 0) {
      // Field 0 closes the header. Going on would read the bytes after it, which are no longer
      // fields, as ids and lengths.
      break;
    }
  }
  return header;
}

// Climbs from the entry's group and prepends each name, so the outermost group comes first. The
// loop stops at the group without a parent, which leaves the root's name out: an entry in 服务器
// under 工作 gives "工作/服务器", and one directly in the root gives an empty string.
QString groupPath(const KdbxEntry* entry) {
  QStringList names;
  for (const KdbxGroup* group = entry->parentGroup(); group != nullptr && group->parentGroup() != nullptr;
       group = group->parentGroup()) {
    names.prepend(group->name());
  }
  return names.join('/');
}

KdbxDatabase openFile(const QString& path, const QString& password) {
  return KdbxDatabase::open(fileBytes(path), KdbxCredentials::fromPassword(password));
}

class KdbxInterop : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so each one gets its own TempRoot and
  // the file names below can repeat between tests.
  TempRoot root;

  // keepassxc-cli db-create, mkdir and add: a KDBX 3.1 file with AES-KDF.
  QString makeKeepassxcFile() {
    const QString path = root.file("keepassxc.kdbx");
    // The password goes in twice, once to set it and once to confirm it. These steps use EXPECT
    // because ASSERT can't be used in a function that returns a value; after a failed step the
    // later ones still run.
    EXPECT_EQ(keepassxc({"db-create", "-q", "-p", path}, lines({kToolPassword, kToolPassword})).exitCode, 0);
    EXPECT_EQ(keepassxc({"mkdir", "-q", path, "邮箱"}, lines({kToolPassword})).exitCode, 0);
    // The order of the two input lines matters: the first unlocks the database, the second answers
    // the prompt that -p raises for the new entry's password.
    const ToolRun add = keepassxc({"add", "-q", "-u", "alice", "--url", "https://mail.example", "--notes",
                                   "中文备注：第一行\n第二行", "-p", path, "邮箱/工作邮件"},
                                  lines({kToolPassword, "条目密码-xyz"}));
    EXPECT_EQ(add.exitCode, 0) << add.err.toStdString();
    return path;
  }
};

// The raw header is checked first, which proves that the tool wrote 3.1 and that the remaining
// expectations exercise the older format. The settings, the entry's fields and the wrong-password
// error are then read through our own code.
TEST_F(KdbxInterop, KeepassxcFileOfVersion31Opens) {
  const QString path = makeKeepassxcFile();
  const RawHeader raw = rawHeader(fileBytes(path));
  EXPECT_EQ(raw.major, 3);
  EXPECT_EQ(raw.minor, 1);
  KdbxDatabase db = openFile(path, kToolPasswordText);
  EXPECT_EQ(db.settings().majorVersion, 3);
  EXPECT_EQ(db.settings().kdf.kind, KdbxKdfKind::AesKdf);
  EXPECT_EQ(db.settings().kdf.uuid.toBytes(), kAesKdfUuid);
  // db-create gets no KDF option above, so this count is the tool's own default. A tool with
  // another default fails here even though our reader is correct.
  EXPECT_EQ(db.settings().kdf.rounds, 1000000u);
  const auto entries = db.rootGroup()->allEntries();
  // A fatal check, because the lines below index entries[0] and would read past the end of an
  // empty list.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(groupPath(entries[0]), "邮箱");
  EXPECT_EQ(entries[0]->string("Title"), "工作邮件");
  EXPECT_EQ(entries[0]->string("UserName"), "alice");
  EXPECT_EQ(entries[0]->string("Password"), "条目密码-xyz");
  EXPECT_TRUE(entries[0]->stringField("Password")->isProtected);
  EXPECT_EQ(entries[0]->string("URL"), "https://mail.example");
  EXPECT_EQ(entries[0]->string("Notes"), "中文备注：第一行\n第二行");
  EXPECT_TRUE(entries[0]->times().lastModification.isValid());
  EXPECT_EQ(openError(fileBytes(path), "not the password"), KdbxErrorKind::WrongPassword);

  // Saved again by us, the tool still reads it.
  writeBytes(root.file("resaved.kdbx"), db.save(*db.derivedKey()));
  // Without -s the tool does not print protected values in clear, so the password check below
  // depends on it. Finding the password also proves that the protected value we wrote can be
  // decrypted by the other side.
  const ToolRun show = keepassxc({"show", "-q", "-s", root.file("resaved.kdbx"), "邮箱/工作邮件"}, lines({kToolPassword}));
  EXPECT_EQ(show.exitCode, 0) << show.err.toStdString();
  EXPECT_TRUE(show.out.contains("Password: 条目密码-xyz")) << show.out.toStdString();
}

// The removal makes the tool rewrite the 3.1 file as 4.1 while keeping AES-KDF, so this also
// covers the older KDF inside the newer header. The bytes are read once, after the removal, and
// serve both the raw check and our reader.
TEST_F(KdbxInterop, KeepassxcRemovalMovesTheEntryIntoTheRecycleBin) {
  const QString path = makeKeepassxcFile();
  ASSERT_EQ(keepassxc({"rm", "-q", path, "邮箱/工作邮件"}, lines({kToolPassword})).exitCode, 0);
  const QByteArray bytes = fileBytes(path);
  const RawHeader raw = rawHeader(bytes);
  EXPECT_EQ(raw.major, 4);
  EXPECT_EQ(raw.minor, 1);
  EXPECT_TRUE(raw.kdf.contains(kAesKdfUuid));
  KdbxDatabase db = KdbxDatabase::open(bytes, KdbxCredentials::fromPassword(kToolPasswordText));
  EXPECT_EQ(db.settings().majorVersion, 4);
  EXPECT_EQ(db.settings().minorVersion, 1);
  EXPECT_EQ(db.settings().kdf.uuid.toBytes(), kAesKdfUuid);
  EXPECT_TRUE(db.recycleBinEnabled());
  const auto entries = db.rootGroup()->allEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->string("Title"), "工作邮件");
  // Comparing ids shows that the bin named in the file's metadata is the group the entry landed
  // in; the next check shows that the model's own lookup agrees.
  EXPECT_EQ(entries[0]->parentGroup()->uuid(), db.recycleBinUuid());
  EXPECT_TRUE(db.isInRecycleBin(entries[0]));
  EXPECT_EQ(openError(bytes, "not the password"), KdbxErrorKind::WrongPassword);
}

// An XML import lets the test plant custom data and an exact modification time in a file that the
// tool then writes itself. The result is a 4.0 file, whereas the removal test gets 4.1 from the
// same tool.
TEST_F(KdbxInterop, KeepassxcImportKeepsEntryCustomData) {
  const QString xml = root.file("import.xml");
  writeFileText(xml, QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
      "<KeePassFile><Meta><Generator>test</Generator><DatabaseName>导入库</DatabaseName></Meta><Root><Group>"
      "<UUID>AAAAAAAAAAAAAAAAAAAAAQ==</UUID><Name>根</Name>"
      "<Entry><UUID>AAAAAAAAAAAAAAAAAAAAAg==</UUID>"
      "<Times><LastModificationTime>2024-05-01T10:20:00Z</LastModificationTime></Times>"
      "<String><Key>Title</Key><Value>导入条目</Value></String>"
      "<String><Key>Password</Key><Value ProtectInMemory=\"True\">imp-pw</Value></String>"
      "<CustomData><Item><Key>orvik.favorite</Key><Value>true</Value></Item>"
      "<Item><Key>orvik.updatedAt</Key><Value>2024-05-01 10:20</Value></Item></CustomData>"
      "</Entry></Group></Root></KeePassFile>\n"));
  const QString path = root.file("imported.kdbx");
  const ToolRun run = keepassxc({"import", "-q", "-p", xml, path}, lines({kToolPassword, kToolPassword}));
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const RawHeader raw = rawHeader(fileBytes(path));
  EXPECT_EQ(raw.major, 4);
  EXPECT_EQ(raw.minor, 0);
  KdbxDatabase db = openFile(path, kToolPasswordText);
  EXPECT_EQ(db.settings().kdf.kind, KdbxKdfKind::AesKdf);
  EXPECT_EQ(db.name(), "导入库");
  const auto entries = db.rootGroup()->allEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->string("Password"), "imp-pw");
  ASSERT_NE(entries[0]->customDataItem("orvik.favorite"), nullptr);
  EXPECT_EQ(entries[0]->customDataItem("orvik.favorite")->value, "true");
  EXPECT_EQ(entries[0]->customDataItem("orvik.updatedAt")->value, "2024-05-01 10:20");
  // 1714558800 seconds after the Unix epoch is 2024-05-01 10:20:00 UTC, the time given in the XML.
  // Building the expected value in UTC keeps the result independent of the machine's time zone.
  EXPECT_EQ(entries[0]->times().lastModification, QDateTime::fromSecsSinceEpoch(1714558800, Qt::UTC));
}

// pykeepass makes a 4.0 file; a header switch (raw header data dropped before save) turns it
// into each other cipher and KDF, with a cheaper Argon2 cost.
const char* kPykeepassScript = R"PY(
import sys, os
from pykeepass import create_database, PyKeePass
path, password, kdf, cipher = sys.argv[1:5]
kp = create_database(path, password=password)
group = kp.add_group(kp.root_group, '工作')
entry = kp.add_entry(group, '邮箱', 'bob', 'py-密码-2', url='https://py.example', notes='多行\n说明', tags=['a', '标签'])
kp.save()
if kdf != 'argon2d' or cipher != 'aes256':
    kp = PyKeePass(path, password=password)
    dyn = kp.kdbx.header.value.dynamic_header
    params = dyn.kdf_parameters.data.dict
    # The switched files derive cheaply: the test opens each of them twice.
    params['M'].value = 1 << 20
    params['I'].value = 2
    if kdf == 'argon2id':
        params['$UUID'].value = bytes.fromhex('9e298b1956db4773b23dfc3ec6f0a1e6')
    if cipher == 'chacha20':
        dyn.cipher_id.data = 'chacha20'
        dyn.encryption_iv.data = os.urandom(12)
    elif cipher == 'twofish':
        dyn.cipher_id.data = 'twofish'
    del kp.kdbx.header.data
    kp.save()
)PY";

// The first case stays as create_database made it, since the script's condition is false for
// argon2d with aes256. The other three are reopened, switched and saved with 1 << 20 bytes (1 MiB)
// of memory and 2 iterations. Each file is derived twice here, once with the right password and
// once with a wrong one.
TEST(KdbxPykeepass, FilesOfEveryCipherAndKdfOpen) {
  struct Case {
    const char* kdf;
    const char* cipher;
    QByteArray kdfUuid, cipherUuid;
    KdbxKdfKind kind;
    KdbxCipher expected;
  };
  // Each later row changes one thing against the first, either the KDF or the cipher, so a failing
  // row points at the part that broke.
  const Case cases[] = {
      {"argon2d", "aes256", kArgon2dUuid, kAesUuid, KdbxKdfKind::Argon2d, KdbxCipher::Aes256},
      {"argon2id", "aes256", kArgon2idUuid, kAesUuid, KdbxKdfKind::Argon2id, KdbxCipher::Aes256},
      {"argon2d", "chacha20", kArgon2dUuid, kChaChaUuid, KdbxKdfKind::Argon2d, KdbxCipher::ChaCha20},
      {"argon2d", "twofish", kArgon2dUuid, kTwofishUuid, KdbxKdfKind::Argon2d, KdbxCipher::Twofish},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kdf) + "/" + c.cipher);
    // Declared inside the loop, so each case has its own folder and can't pick up the py.kdbx of
    // the case before it.
    TempRoot root;
    const QString path = root.file("py.kdbx");
    // The arguments must keep this order, because the script unpacks sys.argv[1:5] as path,
    // password, KDF and cipher.
    const ToolRun run = python(kPykeepassScript, {path, kToolPasswordText, c.kdf, c.cipher});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray bytes = fileBytes(path);
    const RawHeader raw = rawHeader(bytes);
    EXPECT_EQ(raw.major, 4);
    EXPECT_EQ(raw.cipher, c.cipherUuid);
    EXPECT_TRUE(raw.kdf.contains(c.kdfUuid));
    KdbxDatabase db = KdbxDatabase::open(bytes, KdbxCredentials::fromPassword(kToolPasswordText));
    EXPECT_EQ(db.settings().kdf.kind, c.kind);
    EXPECT_EQ(db.settings().cipher, c.expected);
    const auto entries = db.rootGroup()->allEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(groupPath(entries[0]), "工作");
    EXPECT_EQ(entries[0]->string("Title"), "邮箱");
    EXPECT_EQ(entries[0]->string("UserName"), "bob");
    EXPECT_EQ(entries[0]->string("Password"), "py-密码-2");
    EXPECT_EQ(entries[0]->string("URL"), "https://py.example");
    EXPECT_EQ(entries[0]->string("Notes"), "多行\n说明");
    EXPECT_EQ(entries[0]->tags(), QStringList({"a", "标签"}));
    EXPECT_EQ(openError(bytes, "not the password"), KdbxErrorKind::WrongPassword);
  }
}

// The opposite direction: SetUp writes our sample database before each test, and the tools then
// read it. The names and values expected below come from sampleDatabase, so a change there has to
// be repeated here.
class KdbxOurFileInTools : public ::testing::Test {
 protected:
  void SetUp() override {
    KdbxDatabase db = sampleDatabase(kToolPasswordText);
    writeBytes(path, db.save());
  }
  // Must stay declared before path: members are initialized in declaration order, and path's
  // initializer already uses root.
  TempRoot root;
  const QString path = root.file("ours.kdbx");
};

TEST_F(KdbxOurFileInTools, KeepassxcListsShowsAndDescribesIt) {
  // -R walks into subgroups and -f prints full paths, one per line, with groups ending in a slash.
  // Since the list is searched for whole lines, "工作/邮箱" can't stand in for the group line "工作/".
  const ToolRun ls = keepassxc({"ls", "-q", "-R", "-f", path}, lines({kToolPassword}));
  ASSERT_EQ(ls.exitCode, 0) << ls.err.toStdString();
  const QStringList listed = QString::fromUtf8(ls.out).split('\n', Qt::SkipEmptyParts);
  for (const char* expected : {"根条目", "工作/", "工作/邮箱", "工作/服务器/", "工作/服务器/数据库 <prod> & \"main\"",
                               "个人/", "个人/银行"}) {
    EXPECT_TRUE(listed.contains(QString::fromUtf8(expected))) << expected << "\n" << ls.out.toStdString();
  }

  struct Case {
    const char* entry;
    const char* title;
    const char* user;
    const char* password;
    const char* url;
    const char* notes;
  };
  const Case cases[] = {
      {"工作/邮箱", "邮箱", "alice@example.com", "密码-Ω-1", "https://mail.example", "多行\n备注"},
      {"工作/服务器/数据库 <prod> & \"main\"", "数据库 <prod> & \"main\"", "dba", "p@ss;w,rd", "", "端口 5432"},
      {"个人/银行", "银行", "张三", "", "https://bank.example", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const ToolRun show = keepassxc({"show", "-q", "-s", path, QString::fromUtf8(c.entry)}, lines({kToolPassword}));
    ASSERT_EQ(show.exitCode, 0) << show.err.toStdString();
    const QString out = QString::fromUtf8(show.out);
    // The closing newline pins the end of the value. For 银行 the expected text is "Password: \n",
    // so an unexpected password would fail the check, as would text added after a name.
    EXPECT_TRUE(out.contains(QStringLiteral("Title: ") + QString::fromUtf8(c.title) + "\n")) << show.out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("UserName: ") + QString::fromUtf8(c.user) + "\n"));
    EXPECT_TRUE(out.contains(QStringLiteral("Password: ") + QString::fromUtf8(c.password) + "\n"));
    EXPECT_TRUE(out.contains(QStringLiteral("URL: ") + QString::fromUtf8(c.url) + "\n"));
    EXPECT_TRUE(out.contains(QStringLiteral("Notes: ") + QString::fromUtf8(c.notes) + "\n"));
  }

  const ToolRun info = keepassxc({"db-info", "-q", path}, lines({kToolPassword}));
  ASSERT_EQ(info.exitCode, 0);
  EXPECT_TRUE(QString::fromUtf8(info.out).contains(QStringLiteral("Name: 家庭保险库\n"))) << info.out.toStdString();
  EXPECT_TRUE(QString::fromUtf8(info.out).contains(QStringLiteral("Description: 常用账号\n")));

  const ToolRun exported = keepassxc({"export", "-q", "-f", "xml", path}, lines({kToolPassword}));
  ASSERT_EQ(exported.exitCode, 0);
  const QString xml = QString::fromUtf8(exported.out);
  EXPECT_TRUE(xml.contains("<Key>orvik.favorite</Key>")) << exported.out.left(2000).toStdString();
  EXPECT_TRUE(xml.contains("<Key>orvik.updatedAt</Key>"));
  EXPECT_TRUE(xml.contains("<Value>2024-05-01 10:20</Value>"));
  QStringList timeLines;
  for (const QString& line : xml.split('\n')) {
    // Matches the closing tag of any element whose name ends in Time, but not the enclosing Times
    // element. The trim removes the indentation, which the comparison of whole lines below needs.
    if (line.contains("Time>")) {
      timeLines << line.trimmed();
    }
  }
  // The export keeps the file's own time form: Base64 seconds for 2024-05-01T10:20:00Z.
  EXPECT_TRUE(timeLines.contains("<LastModificationTime>UA7E3Q4AAAA=</LastModificationTime>"))
      << timeLines.join('\n').toStdString();
  EXPECT_TRUE(timeLines.contains("<CreationTime>UA7E3Q4AAAA=</CreationTime>"));
  EXPECT_TRUE(timeLines.contains("<LastAccessTime>UA7E3Q4AAAA=</LastAccessTime>"));

  const ToolRun wrong = keepassxc({"ls", "-q", path}, lines({"wrong password"}));
  EXPECT_NE(wrong.exitCode, 0);
}

TEST_F(KdbxOurFileInTools, PykeepassReadsEveryField) {
  const char* script = R"PY(
import sys, json
from pykeepass import PyKeePass
kp = PyKeePass(sys.argv[1], password=sys.argv[2])
out = {'name': kp.tree.find('Meta/DatabaseName').text, 'entries': []}
for e in kp.entries:
    out['entries'].append({'path': '/'.join(e.group.path) if e.group.path else '', 'title': e.title,
        'user': e.username, 'password': e.password, 'url': e.url, 'notes': e.notes, 'tags': e.tags or [],
        'favorite': e.get_custom_property('orvik.favorite') if hasattr(e, 'get_custom_property') else None})
print(json.dumps(out, ensure_ascii=False))
)PY";
  const ToolRun run = python(script, {path, kToolPasswordText});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // Output that isn't JSON yields an empty object here, so the name check fails and the fatal size
  // check ends the test before any entry is looked at.
  const QJsonObject out = QJsonDocument::fromJson(run.out).object();
  EXPECT_EQ(out["name"].toString(), "家庭保险库");
  const QJsonArray entries = out["entries"].toArray();
  ASSERT_EQ(entries.size(), 4);
  QStringList seen;
  for (const QJsonValue& value : entries) {
    const QJsonObject entry = value.toObject();
    // Joining the four fields in a fixed order makes a value that landed in the wrong field a
    // mismatch. A null from the script turns into an empty string.
    seen << entry["title"].toString() + "|" + entry["user"].toString() + "|" + entry["password"].toString() + "|" +
                entry["notes"].toString();
  }
  EXPECT_TRUE(seen.contains(QStringLiteral("邮箱|alice@example.com|密码-Ω-1|多行\n备注"))) << seen.join(", ").toStdString();
  EXPECT_TRUE(seen.contains(QStringLiteral("数据库 <prod> & \"main\"|dba|p@ss;w,rd|端口 5432")));
}

}  // namespace
