#pragma once

#include <QString>
#include <stdexcept>
#include <string>

// Why a vault file could not be opened or written. The message is a fixed Chinese text meant
// for the user; the detail names the check that failed, for the diagnostics log. Neither ever
// carries a password, a key or anything read from inside the file.
enum class KdbxErrorKind { WrongPassword, Damaged, Unsupported, OverLimit };

class KdbxError : public std::runtime_error {
 public:
  KdbxError(KdbxErrorKind kind, const char* detail);
  KdbxErrorKind kind() const { return kind_; }
  QString message() const;
  const std::string& detail() const { return detail_; }

  static QString messageFor(KdbxErrorKind kind);

 private:
  KdbxErrorKind kind_;
  std::string detail_;
};
