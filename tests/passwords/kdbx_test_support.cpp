/*
 * Supplies the vaults, keys, byte-level edits and tool runs that the KDBX tests share. Linking it
 * in also registers a global environment that makes the default key derivation cheap before the
 * first test and restores it after the last. Some helpers go through KdbxDatabase, to build a
 * sample vault or turn a failed open into an error kind. Others work on raw file bytes, where
 * rehashHeader relies on the offsets that layoutOf finds.
 */
#include "passwords/kdbx_test_support.h"

#include <QFile>
#include <QProcessEnvironment>

#include "features/passwords/infrastructure/kdbx/kdbx_crypto.h"

namespace {

class CheapKdfEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { KdbxSettings::setDefaultKdfForTesting(cheapArgon2d()); }
  void TearDown() override { KdbxSettings::setDefaultKdfForTesting(std::nullopt); }
};

// The initializer registers the environment before main() runs the tests; the variable exists only
// for that. GoogleTest takes ownership of the object and deletes it.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CheapKdfEnvironment);

// Reads a little-endian number by starting at its highest byte: 2C 01 00 00 gives 300. The cast
// keeps bytes from 0x80 up from being sign-extended where char is signed. The caller makes sure
// that at + size lies within the bytes.
std::uint64_t readNumber(const QByteArray& bytes, int at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  }
  return value;
}

}  // namespace

KdbxKdfParameters cheapArgon2d() { return KdbxKdfParameters::argon2d(64 * 1024, 1, 1); }

KdbxDerivedKey cheapDerivedKey(const QString& password) {
  KdbxDerivedKey key{cheapArgon2d(), {}};
  key.transformedKey = kdbx_file::deriveKey(KdbxCredentials::fromPassword(password).compositeKey(), key.kdf);
  return key;
}

KdbxKdfParameters cheapKdf(KdbxKdfKind kind) {
  switch (kind) {
    case KdbxKdfKind::AesKdf:
      return KdbxKdfParameters::aesKdf(100);
    case KdbxKdfKind::Argon2id:
      return KdbxKdfParameters::argon2id(64 * 1024, 1, 1);
    // Argon2d leaves the switch for the shared return below, which also covers a value outside the
    // enum.
    case KdbxKdfKind::Argon2d:
      break;
  }
  return cheapArgon2d();
}

KdbxDatabase sampleDatabase(const QString& password) {
  KdbxDatabase db(KdbxCredentials::fromPassword(password), QStringLiteral("家庭保险库"));
  db.setDescription(QStringLiteral("常用账号"));
  KdbxGroup* work = db.createGroup(db.rootGroup(), QStringLiteral("工作"));
  KdbxGroup* servers = db.createGroup(work, QStringLiteral("服务器"));
  KdbxGroup* home = db.createGroup(db.rootGroup(), QStringLiteral("个人"));
  // A fixed moment in whole seconds, since the file format stores no fractions and tests compare
  // times exactly.
  const QDateTime modified = QDateTime::fromSecsSinceEpoch(1714558800, Qt::UTC);
  struct Row {
    KdbxGroup* group;
    QString title, user, password, url, notes;
    QStringList tags;
    bool favorite;
  };
  // One entry per group, in the order allEntries() walks the tree, so tests can rely on positions
  // and on a total of four.
  const std::vector<Row> rows = {
      {db.rootGroup(), "根条目", "root", "r00t!", "https://root.example", "", {}, false},
      {work, "邮箱", "alice@example.com", "密码-Ω-1", "https://mail.example", "多行\n备注", {"邮件", "work"}, true},
      {servers, "数据库 <prod> & \"main\"", "dba", "p@ss;w,rd", "", "端口 5432", {"db"}, false},
      {home, "银行", "张三", "", "https://bank.example", "", {"finance", "重要"}, true},
  };
  for (const Row& row : rows) {
    KdbxEntry* entry = db.createEntry(row.group);
    entry->setString("Title", row.title);
    entry->setString("UserName", row.user);
    entry->setString("Password", row.password, true);
    entry->setString("URL", row.url);
    entry->setString("Notes", row.notes);
    entry->setTags(row.tags);
    entry->setCustomData("orvik.favorite", row.favorite ? "true" : "false", modified);
    entry->setCustomData("orvik.updatedAt", "2024-05-01 10:20", modified);
    entry->times().lastModification = modified;
    entry->times().creation = modified;
    entry->times().lastAccess = modified;
  }
  return db;
}

// Only KdbxError becomes a result; another exception type passes through and fails the calling
// test.
std::optional<KdbxErrorKind> openError(const QByteArray& bytes, const QString& password) {
  try {
    KdbxDatabase::open(bytes, KdbxCredentials::fromPassword(password));
  } catch (const KdbxError& error) {
    return error.kind();
  }
  return std::nullopt;
}

// A field is an id byte, a four-byte little-endian size and the value. The first value needs its
// explicit length because it contains zero bytes, and the empty field 0 ends the header. With a
// 64-byte key the total is 9 + 69 + 5 = 83 bytes.
QByteArray innerHeader(const QByteArray& streamKey) {
  QByteArray out;
  auto field = [&](char id, const QByteArray& value) {
    out.append(id);
    const auto size = static_cast<std::uint32_t>(value.size());
    for (int i = 0; i < 4; ++i) {
      out.append(static_cast<char>(size >> (8 * i)));
    }
    out.append(value);
  };
  field(1, QByteArray("\x03\x00\x00\x00", 4));
  field(2, streamKey);
  field(0, {});
  return out;
}

KdbxLayout layoutOf(const QByteArray& file) {
  KdbxLayout layout;
  int pos = 12;
  // Continues only while an id and a size still fit. A field at 12 with a 4-byte value puts the
  // next one at 12 + 5 + 4 = 21. Field 0 is recorded and skipped like the others before the loop
  // ends.
  while (pos + 5 <= file.size()) {
    layout.headerFieldStarts.push_back(pos);
    const int id = static_cast<std::uint8_t>(file[pos]);
    const int size = static_cast<int>(readNumber(file, pos + 1, 4));
    pos += 5 + size;
    if (id == 0) {
      break;
    }
  }
  layout.headerEnd = pos;
  layout.firstBlock = pos + 64;
  return layout;
}

void rehashHeader(QByteArray& file) {
  const int end = layoutOf(file).headerEnd;
  const SecureBytes hash = kdbx_crypto::sha256(byteView(file.left(end)));
  // Replaces 32 bytes with 32, so no offset moves. The HMAC behind the hash keeps its old value.
  file.replace(end, 32, toByteArray(byteView(hash)));
}

ToolRun keepassxc(const QStringList& arguments, const QByteArray& input) {
  return runTool(QStringLiteral("keepassxc-cli"), arguments, input);
}

ToolRun python(const QString& script, const QStringList& arguments) {
  return runTool(QStringLiteral("/usr/bin/python3"), QStringList{"-c", script} + arguments);
}

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  // GoogleTest's ASSERT macros work only in functions returning void, so a failed open is recorded
  // here and the result is empty.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}
