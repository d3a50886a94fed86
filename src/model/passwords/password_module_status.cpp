/*
 * Converts the storage mode to and from its stored name; the comparison is case-sensitive, so
 * "KDBX-Vaults" reads as none.
 */
#include "model/passwords/password_module_status.h"

QString toStorageName(PasswordStorageMode mode) {
  return mode == PasswordStorageMode::kdbxVaults ? QStringLiteral("kdbx-vaults") : QStringLiteral("none");
}

PasswordStorageMode passwordStorageModeFromStorageName(const QString& name) {
  return name.trimmed() == QLatin1String("kdbx-vaults") ? PasswordStorageMode::kdbxVaults : PasswordStorageMode::none;
}
