/*
 * Lists one vault's entries for a search text in display order, and settles which vault is
 * current. Matching entries are copied from the shared list, indices are sorted in their place,
 * and the copies are then moved into that order.
 */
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
      // Blanks part the fields, yet a query may run across a border, from the end of the title
      // into the account.
      const QString haystack = (QStringList{entry.title, entry.account, entry.website, entry.notes} + entry.tags)
                                   .join(u' ')
                                   .toLower();
      if (!haystack.contains(needle)) {
        continue;
      }
    }
    listed.push_back(entry);
  }
  // Each title lower-cased once, not at every comparison.
  std::vector<QString> lowerTitles;
  lowerTitles.reserve(listed.size());
  std::vector<std::size_t> order(listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    lowerTitles.push_back(listed[i].title.toLower());
    order[i] = i;
  }
  // Stable, so entries with equal titles keep the shared list's order. Titles compare by code
  // unit, not by locale.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (listed[a].favorite != listed[b].favorite) {
      return listed[a].favorite;
    }
    return lowerTitles[a] < lowerTitles[b];
  });
  std::vector<PasswordEntry> sorted;
  sorted.reserve(listed.size());
  for (std::size_t i : order) {
    // Each index occurs once in order, so no entry is moved from twice.
    sorted.push_back(std::move(listed[i]));
  }
  return sorted;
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
  // Reached for a blank or unknown id; the list is not empty here.
  return vaults->front();
}
