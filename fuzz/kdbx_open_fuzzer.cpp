// Feeds the vault reader: the first byte picks what the rest is.
//   0: a whole file;
//   1: a payload (inner header + XML) sealed with a cheap test key;
//   2: a gzip stream sealed the same way, for the inflater.
// With KDBX_FUZZ_SEED_DIR set, start-up writes one seed of each kind into that folder.
#include <QDir>
#include <QFile>
#include <cstdlib>

#include "features/passwords/infrastructure/kdbx/kdbx_database.h"
#include "features/passwords/infrastructure/kdbx/kdbx_error.h"
#include "features/passwords/infrastructure/kdbx/kdbx_file.h"

namespace {

const KdbxCredentials& credentials() {
  static const KdbxCredentials c = KdbxCredentials::fromPassword(QStringLiteral("fuzz-密码"));
  return c;
}

const KdbxDerivedKey& sealKey() {
  static const KdbxDerivedKey key = [] {
    KdbxDerivedKey k{KdbxKdfParameters::argon2d(64 * 1024, 1, 1), {}};
    k.transformedKey = kdbx_file::deriveKey(credentials().compositeKey(), k.kdf);
    return k;
  }();
  return key;
}

void writeSeed(const QString& dir, const QString& name, char mode, const QByteArray& bytes) {
  QFile file(dir + '/' + name);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    file.write(QByteArray(1, mode) + bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KdbxSettings::setDefaultKdfForTesting(KdbxKdfParameters::argon2d(64 * 1024, 1, 1));
  const char* seedDir = std::getenv("KDBX_FUZZ_SEED_DIR");
  if (seedDir != nullptr) {
    const QString dir = QString::fromLocal8Bit(seedDir);
    QDir().mkpath(dir);
    KdbxDatabase db(credentials(), QStringLiteral("种子"));
    KdbxGroup* group = db.createGroup(db.rootGroup(), QStringLiteral("组"));
    KdbxEntry* entry = db.createEntry(group);
    entry->setString("Title", QStringLiteral("标题"));
    entry->setString("Password", QStringLiteral("秘密"), true);
    entry->setTags({"a", "b"});
    entry->setCustomData("orvik.favorite", "true", QDateTime::currentDateTimeUtc());
    writeSeed(dir, "file", 0, db.save());
    const SecureBytes payload = db.buildPayload(byteView(QByteArray(64, '\x07')));
    writeSeed(dir, "payload", 1, toByteArray(byteView(payload)));
    writeSeed(dir, "gzip", 2, toByteArray(byteView(kdbx_crypto::gzipCompress(byteView(payload)))));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const ByteView rest(data + 1, size - 1);
  try {
    QByteArray file;
    switch (data[0] % 3) {
      case 0:
        file = toByteArray(rest);
        break;
      case 1:
        file = kdbx_file::seal(rest, KdbxCipher::Aes256, false, sealKey());
        break;
      default:
        file = kdbx_file::seal(rest, KdbxCipher::Aes256, true, sealKey(), true);
        break;
    }
    KdbxDatabase db = KdbxDatabase::open(file, credentials());
    for (const KdbxGroup* group : db.groups()) {
      for (const KdbxEntry* entry : group->entries()) {
        (void)entry->string("Password");
      }
    }
  } catch (const KdbxError&) {
  }
  return 0;
}
