#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "base/shared_list.h"
#include "model/passwords/password_entry.h"
#include "model/passwords/password_vault.h"

// The vault's entries matching the query (title, account, website, notes and tags; never the
// password), favourites first, then by lower-cased title.
std::vector<PasswordEntry> passwordEntriesForVault(const SharedList<PasswordEntry>& entries, const QString& vaultId,
                                                   const QString& query);
// The active vault, else the first one, else none.
std::optional<PasswordVault> currentPasswordVault(const SharedList<PasswordVault>& vaults, const QString& activeVaultId);
