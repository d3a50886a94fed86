#pragma once

#include <QString>
#include <stdexcept>

// The bcrypt step failed: a password over 72 UTF-8 bytes or a stored text that is no bcrypt
// hash. The message never holds the password.
class MasterPasswordHashError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The master password's bcrypt hash: "$2a$", cost 10, 16 random salt bytes, 60 characters.
// The password is taken exactly as typed.
QString hashMasterPassword(const QString& password);
// Whether the password matches the hash; compared in constant time.
bool verifyMasterPassword(const QString& password, const QString& hash);
