#pragma once

#include <QString>
#include <QStringList>

#include "base/json_value.h"

// One password of a vault. The password is clear text in memory only; files keep it protected.
// A changed entry is a copy with fields assigned; id and groupPath stay as they are.
struct PasswordEntry {
  QString id;
  QString vaultId;
  QString groupPath;  // KDBX group names below the root group, joined by "/"
  QString title;
  QString account;
  QString password;
  QString website;
  QString notes;
  QStringList tags;
  bool favorite = false;
  QString updatedAt;
  QString lastUsedAt;

  bool operator==(const PasswordEntry&) const = default;

  Json toJson() const;
  // Lenient: texts unchanged (not trimmed), missing or wrong-typed ones empty; tags are every
  // non-null list item's text, trimmed, blanks dropped.
  static PasswordEntry fromJson(const Json& json);
};
