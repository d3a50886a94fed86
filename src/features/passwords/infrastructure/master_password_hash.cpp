/*
 * Hashes and checks the master password through the app's shared bcrypt wrapper, and turns that
 * wrapper's errors into MasterPasswordHashError with a Chinese message.
 */
#include "features/passwords/infrastructure/master_password_hash.h"

#include "app/security/bcrypt_hash.h"

namespace {

constexpr int kCost = 10;

// The vault's own words for the shared wrapper's failures.
[[noreturn]] void rethrowForVault(const BcryptError& error) {
  switch (error.kind()) {
    case BcryptError::Kind::passwordTooLong:
      throw MasterPasswordHashError("主密码超过 72 字节（UTF-8），无法使用。");
    case BcryptError::Kind::saltFailed:
      throw MasterPasswordHashError("无法生成随机盐。");
    case BcryptError::Kind::invalidHash:
    case BcryptError::Kind::costTooHigh:
      break;
  }
  // An invalid hash and a cost that is too high share this message. With the throw after the
  // switch, no path can return, which [[noreturn]] demands.
  throw MasterPasswordHashError("主密码哈希无效。");
}

}  // namespace

QString hashMasterPassword(const QString& password) {
  try {
    return bcryptHash(password, "$2a$", kCost);
  } catch (const BcryptError& error) {
    rethrowForVault(error);
  }
}

bool verifyMasterPassword(const QString& password, const QString& hash) {
  try {
    return bcryptVerify(password, hash);
  } catch (const BcryptError& error) {
    rethrowForVault(error);
  }
}
