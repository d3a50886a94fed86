#pragma once

#include <QString>

#include "base/json_value.h"

// A vault: one KDBX file under passwords/secure, or a folder of the older plain-text layout.
struct PasswordVault {
  QString id;
  QString name;
  QString description;
  QString format = QStringLiteral("kdbx");  // "kdbx" or "plaintext"
  QString storageFileName;                  // empty until the store has written the vault

  // Renamed or re-described; id, format and file name are kept.
  PasswordVault copyWith(const QString& newName, const QString& newDescription) const;

  Json toJson() const;
  // Lenient: texts unchanged, missing or wrong-typed ones empty; format "kdbx" when absent.
  static PasswordVault fromJson(const Json& json);
};
