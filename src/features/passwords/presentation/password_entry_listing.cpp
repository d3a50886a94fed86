/*
 * Turns a vault's entries into the rows, titles and side card figures that a page can show,
 * without touching a widget, so that the work can run on another thread. The builder finds the
 * reused passwords first, then filters by vault and query and maps each match to a row; the active
 * entry is also mapped to a detail. Only when no detail came out does it walk the entries again to
 * count them. The pool at the end runs one listing at a time.
 */
#include "features/passwords/presentation/password_entry_listing.h"

#include <QSet>

#include "app/storage/io_queues.h"
#include "app/storage/unwaited_pools.h"
#include "features/passwords/domain/password_health.h"
#include "features/passwords/domain/password_listing.h"

namespace {

PasswordEntryRow listingRowOf(const PasswordEntry& entry, bool selected, const QSet<QString>& reused,
                              const QDateTime& now) {
  const PasswordHealth health = passwordHealth(entry, reused, now);
  PasswordEntryRow row;
  row.id = entry.id;
  row.title = entry.title;
  row.account = entry.account.trimmed().isEmpty() ? QStringLiteral("未填写账号") : entry.account;
  row.healthLabel = passwordHealthLabel(health);
  row.healthTone = passwordHealthTone(health);
  row.selected = selected;
  if (entry.favorite) {
    row.chips.append(QStringLiteral("收藏"));
  }
  if (!entry.website.trimmed().isEmpty()) {
    row.chips.append(hostnameLabel(entry.website));
  }
  if (!entry.tags.isEmpty()) {
    // All tags share one chip: the tags a and b show as "a / b".
    row.chips.append(entry.tags.join(QStringLiteral(" / ")));
  }
  return row;
}

PasswordEntryDetail listingDetailOf(const PasswordEntry& entry, const QSet<QString>& reused, const QDateTime& now) {
  const PasswordHealth health = passwordHealth(entry, reused, now);
  PasswordEntryDetail detail;
  detail.id = entry.id;
  detail.title = entry.title;
  detail.website = entry.website;
  detail.account = entry.account;
  detail.maskedPassword = maskPassword(entry.password);
  detail.tags = entry.tags;
  detail.lastUsedAt = entry.lastUsedAt;
  detail.updatedAt = entry.updatedAt;
  detail.notes = entry.notes;
  detail.healthLabel = passwordHealthLabel(health);
  detail.healthTone = passwordHealthTone(health);
  detail.score = passwordSecurityScore(entry, reused, now);
  return detail;
}

}  // namespace

PasswordEntryListing buildPasswordEntryListing(const SharedList<PasswordEntry>& entries, const QString& vaultId,
                                               const QString& activeVaultId, const QString& activeEntryId,
                                               const QString& query, const QDateTime& localNow) {
  // Every entry's age is taken from this one instant: a local time would go through the C
  // library's zone conversion, and its look at the zone file, once per entry.
  const QDateTime now = localNow.toUTC();
  PasswordEntryListing listing;
  // Looked up over the whole list rather than the filtered one, so a search does not change an
  // entry's health.
  const QSet<QString> reused = reusedPasswordEntryIds(entries);
  const std::vector<PasswordEntry> listed = passwordEntriesForVault(entries, vaultId, query);
  // A detail needs an active entry and an active vault that is the listed one; an entry id without
  // its vault opens no card.
  const bool choosing =
      !activeVaultId.trimmed().isEmpty() && activeVaultId == vaultId && !activeEntryId.trimmed().isEmpty();
  listing.rows.reserve(listed.size());
  for (const PasswordEntry& entry : listed) {
    listing.titles.append(entry.title);
    listing.rows.push_back(listingRowOf(entry, entry.id == activeEntryId, reused, now));
    if (choosing && entry.id == activeEntryId) {
      listing.detail = listingDetailOf(entry, reused, now);
    }
  }
  // The figures stay at zero here, as the vault card is not shown beside a detail.
  if (listing.detail) {
    return listing;
  }
  // Counts the whole vault whatever the query is, so the figures can exceed the number of rows.
  for (const PasswordEntry& entry : *entries) {
    if (entry.vaultId != vaultId) {
      continue;
    }
    ++listing.figures.entries;
    listing.figures.favorites += entry.favorite ? 1 : 0;
    listing.figures.weak += isWeakPassword(entry.password) ? 1 : 0;
    listing.figures.shared += reused.contains(entry.id) ? 1 : 0;
    listing.figures.stale += isStalePassword(entry.updatedAt, now) ? 1 : 0;
  }
  return listing;
}

// One lane: a newer listing waits behind the older ones, which the page drops as they end.
QThreadPool* passwordListingPool() {
  // Made on the first call and shared by later ones; the single worker keeps listings in the order
  // they were asked for.
  static QThreadPool* pool = makeUnwaitedWorkerPool(QStringLiteral("verdalis-password-listing"), 1);
  return pool;
}
