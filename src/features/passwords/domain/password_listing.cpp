#include "features/passwords/domain/password_listing.h"

#include <algorithm>

std::vector<PasswordEntry> passwordEntriesForVault(const SharedList<PasswordEntry>& entries, const QString& vaultId,
                                                   const QString& query) {
  const QString needle = query.trimmed().toLower();
  std::vector<PasswordEntry> listed;
  for (const PasswordEntry& entry : *entries) {
    if (entry.vaultId != vaultId) {
      continue;
    }
    if (!needle.isEmpty()) {
      const QString haystack = (QStringList{entry.title, entry.account, entry.website, entry.notes} + entry.tags)
                                   .join(u' ')
                                   .toLower();
      if (!haystack.contains(needle)) {
        continue;
      }
    }
    listed.push_back(entry);
  }
  std::stable_sort(listed.begin(), listed.end(), [](const PasswordEntry& a, const PasswordEntry& b) {
    if (a.favorite != b.favorite) {
      return a.favorite;
    }
    return a.title.toLower() < b.title.toLower();
  });
  return listed;
}

std::optional<PasswordVault> currentPasswordVault(const SharedList<PasswordVault>& vaults,
                                                  const QString& activeVaultId) {
  if (vaults->empty()) {
    return std::nullopt;
  }
  for (const PasswordVault& vault : *vaults) {
    if (vault.id == activeVaultId) {
      return vault;
    }
  }
  return vaults->front();
}
