#include "app/security/bcrypt_hash.h"

#include <crypt.h>
#include <openssl/crypto.h>

#include <array>
#include <cstring>
#include <memory>

#include "app/security/secure_random.h"

namespace {

constexpr int kBcryptSaltBytes = 16;

// crypt_data holds the password and intermediate state: wiped whatever happens.
struct WipedBcryptWork {
  std::unique_ptr<crypt_data> data = std::make_unique<crypt_data>();
  WipedBcryptWork() { std::memset(data.get(), 0, sizeof(crypt_data)); }
  ~WipedBcryptWork() { OPENSSL_cleanse(data.get(), sizeof(crypt_data)); }
};

struct WipedBcryptPassword {
  QByteArray bytes;
  ~WipedBcryptPassword() {
    if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), static_cast<std::size_t>(bytes.size()));
  }
};

// The hash of the password under the setting (salt and cost); the result is copied out
// before the work area is wiped. crypt_r answers "*0" or "*1" for a setting it refuses.
QString bcryptWithSetting(const QString& password, const QByteArray& setting) {
  WipedBcryptPassword utf8{password.toUtf8()};
  if (utf8.bytes.size() > kBcryptMaxPasswordBytes) {
    throw BcryptError(BcryptError::Kind::passwordTooLong, "password longer than 72 UTF-8 bytes");
  }
  WipedBcryptWork work;
  const char* result = crypt_r(utf8.bytes.constData(), setting.constData(), work.data.get());
  if (result == nullptr || result[0] == '*') {
    throw BcryptError(BcryptError::Kind::invalidHash, "not a bcrypt hash");
  }
  return QString::fromLatin1(result);
}

}  // namespace

QString bcryptHash(const QString& password, const char* prefix, int cost) {
  std::array<unsigned char, kBcryptSaltBytes> salt{};
  try {
    secureRandomBytes(salt.data(), salt.size());
  } catch (const SecureRandomError&) {
    throw BcryptError(BcryptError::Kind::saltFailed, "no random salt");
  }
  std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> setting{};
  const char* made = crypt_gensalt_rn(prefix, static_cast<unsigned long>(cost), reinterpret_cast<const char*>(salt.data()),
                                      kBcryptSaltBytes, setting.data(), static_cast<int>(setting.size()));
  OPENSSL_cleanse(salt.data(), salt.size());
  if (made == nullptr) throw BcryptError(BcryptError::Kind::saltFailed, "no bcrypt setting");
  return bcryptWithSetting(password, QByteArray(setting.data()));
}

bool bcryptVerify(const QString& password, const QString& hash, int maxCost) {
  const QByteArray expected = hash.trimmed().toLatin1();
  if (!expected.startsWith("$2")) throw BcryptError(BcryptError::Kind::invalidHash, "not a bcrypt hash");
  // "$2x$NN$": the cost is read before bcrypt runs, so a pasted cost of 31 never starts.
  if (expected.size() >= 7 && expected[3] == '$' && expected[6] == '$') {
    bool ok = false;
    const int cost = expected.mid(4, 2).toInt(&ok);
    if (ok && cost > maxCost) throw BcryptError(BcryptError::Kind::costTooHigh, "bcrypt cost above the limit");
  }
  const QByteArray actual = bcryptWithSetting(password, expected).toLatin1();
  return actual.size() == expected.size() &&
         CRYPTO_memcmp(actual.constData(), expected.constData(), static_cast<std::size_t>(actual.size())) == 0;
}
