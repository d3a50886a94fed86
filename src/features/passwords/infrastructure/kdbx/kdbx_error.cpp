#include "features/passwords/infrastructure/kdbx/kdbx_error.h"

namespace {

const char* textFor(KdbxErrorKind kind) {
  switch (kind) {
    case KdbxErrorKind::WrongPassword:
      // A file that needs a key file fails exactly as a wrong password does: only the user can
      // tell the two apart, so the text names both.
      return "密码错误，无法打开密码库；需要密钥文件的密码库不受支持。";
    case KdbxErrorKind::Damaged:
      return "密码库文件已损坏。";
    case KdbxErrorKind::Unsupported:
      return "不支持该密码库文件的格式。";
    case KdbxErrorKind::OverLimit:
      return "密码库文件的参数超出允许范围。";
  }
  return "密码库文件已损坏。";
}

}  // namespace

KdbxError::KdbxError(KdbxErrorKind kind, const char* detail)
    : std::runtime_error(textFor(kind)), kind_(kind), detail_(detail) {}

QString KdbxError::message() const { return QString::fromUtf8(textFor(kind_)); }

QString KdbxError::messageFor(KdbxErrorKind kind) { return QString::fromUtf8(textFor(kind)); }
