#pragma once

#include <QString>
#include <stdexcept>

// Why a bcrypt step failed. The message names neither the password nor the hash.
class BcryptError : public std::runtime_error {
 public:
  enum class Kind {
    passwordTooLong,  // over 72 UTF-8 bytes: bcrypt would read only the first 72
    invalidHash,      // the setting or stored text is no bcrypt hash libxcrypt accepts
    costTooHigh,      // a stored cost above the caller's limit
    saltFailed,       // no random salt or no setting could be made
  };
  BcryptError(Kind kind, const char* what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

inline constexpr int kBcryptMaxPasswordBytes = 72;

// The bcrypt hash of the password as typed (UTF-8) under a fresh 16-byte random salt:
// prefix is "$2a$", "$2b$" or "$2y$", cost the log2 rounds (4 ... 31); 60 characters.
QString bcryptHash(const QString& password, const char* prefix, int cost);

// Whether the password matches the stored hash (compared in constant time). A text that is no
// bcrypt hash, or whose two cost digits exceed maxCost, throws without running bcrypt.
bool bcryptVerify(const QString& password, const QString& hash, int maxCost = 31);
