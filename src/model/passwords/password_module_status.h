#pragma once

#include <QStringList>

#include <QString>
#include <vector>

#include "base/json_value.h"

#include "model/passwords/password_entry.h"
#include "model/passwords/password_vault.h"

// Whether the data root holds the secure store; the index names it "kdbx-vaults".
enum class PasswordStorageMode { none, kdbxVaults };

QString toStorageName(PasswordStorageMode mode);
// "kdbx-vaults" (trimmed) gives kdbxVaults, anything else none.
PasswordStorageMode passwordStorageModeFromStorageName(const QString& name);

// What an inspection of the store finds; the passwords route picks its page by it.
struct PasswordModuleStatus {
  PasswordStorageMode mode = PasswordStorageMode::none;
  bool needsMigration = false;  // older layout present, no secure store yet
  bool unlocked = false;        // the module session holds the master password
  // What the store left alone at the last look and the user must know of: a damaged index, a
  // vault whose file is missing, no regular file, or outside the store. One sentence each.
  QStringList problems;
};

// The module session's generation that a state's password entries were read under (0 for
// none); the store rewrites vault files only from a state of the current generation.
struct PasswordsGeneration {
  quint64 value = 0;

  Json toJson() const { return Json(value); }
};

// The vaults and entries one read of the module's files returns.
struct PasswordsSnapshot {
  std::vector<PasswordVault> vaults;
  std::vector<PasswordEntry> entries;
};
