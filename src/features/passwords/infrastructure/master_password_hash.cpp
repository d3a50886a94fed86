#include "features/passwords/infrastructure/master_password_hash.h"

#include <crypt.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

constexpr int kCost = 10;
constexpr int kSaltBytes = 16;
constexpr qsizetype kMaxPasswordBytes = 72;

// crypt_data holds the password and intermediate state: wiped whatever happens.
struct WipedCryptData {
  std::unique_ptr<crypt_data> data = std::make_unique<crypt_data>();
  WipedCryptData() { std::memset(data.get(), 0, sizeof(crypt_data)); }
  ~WipedCryptData() { OPENSSL_cleanse(data.get(), sizeof(crypt_data)); }
};

struct WipedBytes {
  QByteArray bytes;
  ~WipedBytes() {
    if (!bytes.isEmpty()) {
      OPENSSL_cleanse(bytes.data(), static_cast<std::size_t>(bytes.size()));
    }
  }
};

// The hash of the password under the setting (salt and cost); the result is copied out
// before the work area is wiped.
QString bcrypt(const QString& password, const QByteArray& setting) {
  WipedBytes utf8{password.toUtf8()};
  if (utf8.bytes.size() > kMaxPasswordBytes) {
    throw MasterPasswordHashError("主密码超过 72 字节（UTF-8），无法使用。");
  }
  WipedCryptData work;
  const char* result = crypt_r(utf8.bytes.constData(), setting.constData(), work.data.get());
  if (result == nullptr || result[0] == '*') {
    throw MasterPasswordHashError("主密码哈希无效。");
  }
  return QString::fromLatin1(result);
}

}  // namespace

QString hashMasterPassword(const QString& password) {
  std::array<unsigned char, kSaltBytes> salt{};
  if (RAND_bytes(salt.data(), kSaltBytes) != 1) {
    throw MasterPasswordHashError("无法生成随机盐。");
  }
  std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> setting{};
  const char* made = crypt_gensalt_rn("$2a$", kCost, reinterpret_cast<const char*>(salt.data()), kSaltBytes,
                                      setting.data(), static_cast<int>(setting.size()));
  OPENSSL_cleanse(salt.data(), salt.size());
  if (made == nullptr) {
    throw MasterPasswordHashError("无法生成主密码哈希。");
  }
  return bcrypt(password, QByteArray(setting.data()));
}

bool verifyMasterPassword(const QString& password, const QString& hash) {
  const QByteArray expected = hash.trimmed().toLatin1();
  if (!expected.startsWith("$2")) {
    throw MasterPasswordHashError("主密码哈希无效。");
  }
  const QByteArray actual = bcrypt(password, expected).toLatin1();
  return actual.size() == expected.size() &&
         CRYPTO_memcmp(actual.constData(), expected.constData(), static_cast<std::size_t>(actual.size())) == 0;
}
