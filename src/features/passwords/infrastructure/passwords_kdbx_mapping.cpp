// How a PasswordEntry lies in a vault file, both ways.
#include <QDateTime>
#include <QTimeZone>

#include "base/clock.h"
#include "base/date_time.h"
#include "features/passwords/infrastructure/kdbx/kdbx_database.h"
#include "features/passwords/infrastructure/kdbx/kdbx_error.h"
#include "features/passwords/infrastructure/passwords_module_storage.h"

namespace {

// These values have no standard KDBX string field, so they lie in the entry's custom data. Both
// directions of the mapping use the same constants; a changed key would leave the values in
// existing files unread.
const QString kFavorite = QStringLiteral("orvik.favorite");
const QString kUpdatedAt = QStringLiteral("orvik.updatedAt");
const QString kLastUsedAt = QStringLiteral("orvik.lastUsedAt");

// The display timestamp "2024-05-01 10:20" or any ISO-8601 text; without a zone, local time.
std::optional<QDateTime> parseTimestamp(const QString& text) {
  QString iso = text.trimmed();
  const qsizetype blank = iso.indexOf(u' ');
  if (blank >= 0) {
    // Only the first blank is replaced: "2024-05-01 10:20" becomes "2024-05-01T10:20". The trim
    // above comes first, so a leading blank cannot be the one that turns into the T.
    iso[blank] = u'T';
  }
  if (iso.isEmpty()) {
    return std::nullopt;
  }
  std::optional<QDateTime> parsed = parseIso8601(iso);
  if (!parsed || !parsed->isValid()) {
    return std::nullopt;
  }
  return parsed->toUTC();
}

// A missing item and a blank one both give an empty string, which passwordEntryFromKdbxEntry takes
// as the sign to fall back to the entry's own KDBX times.
QString customText(const KdbxEntry& entry, const QString& key) {
  const KdbxCustomDataItem* item = entry.customDataItem(key);
  return item != nullptr ? item->value.trimmed() : QString();
}

// An invalid time gives the current time, so the display field is filled even for an entry without
// usable times.
QString isoOf(const QDateTime& time) { return formatIso8601(time.isValid() ? time : currentUtcDateTime()); }

}  // namespace

// Walks down from the root group one path part at a time and creates what is missing. Blank parts
// are skipped, so "Work// Mail /" leads to Work, then Mail, and an empty path gives the root
// itself. Names must match exactly, case included.
KdbxGroup* PasswordsModuleStorage::ensureKdbxGroupPath(KdbxDatabase& database, const QString& groupPath) {
  KdbxGroup* group = database.rootGroup();
  if (group == nullptr) {
    throw KdbxError(KdbxErrorKind::Damaged, "database has no groups");
  }
  for (const QString& rawPart : groupPath.split(u'/')) {
    const QString part = rawPart.trimmed();
    if (part.isEmpty()) {
      continue;
    }
    KdbxGroup* next = nullptr;
    // When siblings share a name, the first one is taken.
    for (KdbxGroup* child : group->children()) {
      if (child->name() == part) {
        next = child;
        break;
      }
    }
    group = next != nullptr ? next : database.createGroup(group, part);
  }
  return group;
}

// Fills a newly created entry: each field is set without a comparison and the times are replaced.
// An entry already in a file goes through applyPasswordEntryChanges instead, which keeps what did
// not change. The group path is left to the caller.
void PasswordsModuleStorage::applyPasswordEntryToKdbxEntry(KdbxEntry& target, const PasswordEntry& entry) {
  const QDateTime now = currentUtcDateTime();
  target.setString(QStringLiteral("Title"), entry.title);
  target.setString(QStringLiteral("UserName"), entry.account);
  target.setString(QStringLiteral("Password"), entry.password, true);
  target.setString(QStringLiteral("URL"), entry.website);
  target.setString(QStringLiteral("Notes"), entry.notes);
  target.setTags(entry.tags);
  target.setCustomData(kFavorite, entry.favorite ? QStringLiteral("true") : QStringLiteral("false"), now);
  target.setCustomData(kUpdatedAt, entry.updatedAt, now);
  target.setCustomData(kLastUsedAt, entry.lastUsedAt, now);
  // The display timestamp decides the KDBX times: "2024-05-01 10:20" gives creation and
  // modification that local minute in UTC, and a text that does not parse gives now. Last access
  // falls back to the same moment.
  const QDateTime updated = parseTimestamp(entry.updatedAt).value_or(now);
  KdbxTimes& times = target.times();
  times.creation = updated;
  times.lastModification = updated;
  times.lastAccess = parseTimestamp(entry.lastUsedAt).value_or(updated);
}

// Writes just the differences between entry and before, so before has to be the record as the
// file's content gives it. A field that is equal in both keeps whatever the target holds,
// including changes the caller does not know of.
void PasswordsModuleStorage::applyPasswordEntryChanges(KdbxDatabase& database, KdbxEntry& target,
                                                       const PasswordEntry& entry, const PasswordEntry& before) {
  const QDateTime now = KdbxTimes::now().lastModification;
  bool changed = false;
  // A field the file protects (by another tool's choice) stays protected.
  auto text = [&](const QString& key, const QString& value, const QString& old, bool alwaysProtected) {
    if (value == old) {
      return;
    }
    const KdbxStringField* field = target.stringField(key);
    target.setString(key, value, alwaysProtected || (field != nullptr && field->isProtected));
    changed = true;
  };
  text(QStringLiteral("Title"), entry.title, before.title, false);
  text(QStringLiteral("UserName"), entry.account, before.account, false);
  text(QStringLiteral("Password"), entry.password, before.password, true);
  text(QStringLiteral("URL"), entry.website, before.website, false);
  text(QStringLiteral("Notes"), entry.notes, before.notes, false);
  if (entry.tags != before.tags) {
    target.setTags(entry.tags);
    changed = true;
  }
  if (entry.favorite != before.favorite) {
    target.setCustomData(kFavorite, entry.favorite ? QStringLiteral("true") : QStringLiteral("false"), now);
    changed = true;
  }
  if (entry.updatedAt != before.updatedAt) {
    target.setCustomData(kUpdatedAt, entry.updatedAt, now);
    changed = true;
  }
  // The moment of the change, to the second: a merge with an older copy of the file keeps the
  // newer version by this time, and the display timestamp has minutes only.
  if (changed) {
    target.times().lastModification = now;
    target.times().lastAccess = now;
  }
  // Use is no edit: this stands outside the changed flag, so a new lastUsedAt alone leaves
  // lastModification as it was. It runs after the block above because its parsed time must win
  // over the now set there.
  if (entry.lastUsedAt != before.lastUsedAt) {
    target.setCustomData(kLastUsedAt, entry.lastUsedAt, now);
    target.times().lastAccess = parseTimestamp(entry.lastUsedAt).value_or(now);
  }
  if (entry.groupPath != before.groupPath) {
    database.moveEntry(&target, ensureKdbxGroupPath(database, entry.groupPath));
  }
}

// The record's id is the entry's UUID text. An id the app made for a new entry is not among the
// values written to the file, so it does not come back from here.
PasswordEntry PasswordsModuleStorage::passwordEntryFromKdbxEntry(const KdbxEntry& source, const QString& vaultId) {
  PasswordEntry entry;
  entry.id = source.uuidText();
  entry.vaultId = vaultId;
  QStringList groups;
  // Climbs from the entry's group and stops before the root, whose name is no part of a path.
  // Prepending restores the order: an entry in Mail below Work gives "Work/Mail", one directly in
  // the root gives an empty path, as ensureKdbxGroupPath expects.
  for (const KdbxGroup* group = source.parentGroup(); group != nullptr && group->parentGroup() != nullptr;
       group = group->parentGroup()) {
    const QString name = group->name().trimmed();
    if (!name.isEmpty()) {
      groups.prepend(name);
    }
  }
  entry.groupPath = groups.join(u'/');
  entry.title = source.string(QStringLiteral("Title"));
  entry.account = source.string(QStringLiteral("UserName"));
  entry.password = source.string(QStringLiteral("Password"));
  entry.website = source.string(QStringLiteral("URL"));
  entry.notes = source.string(QStringLiteral("Notes"));
  entry.tags = source.tags();
  entry.favorite = customText(source, kFavorite).toLower() == QStringLiteral("true");
  const KdbxTimes& times = source.times();
  const QString updated = customText(source, kUpdatedAt);
  // The text stored by applyPasswordEntryToKdbxEntry or applyPasswordEntryChanges comes first, so
  // the display value returns as it was; an entry without it shows the KDBX time.
  entry.updatedAt = !updated.isEmpty() ? updated : isoOf(times.lastModification);
  const QString used = customText(source, kLastUsedAt);
  entry.lastUsedAt = !used.isEmpty()                   ? used
                     : times.lastAccess.isValid()      ? isoOf(times.lastAccess)
                                                       : isoOf(times.lastModification);
  return entry;
}

std::vector<PasswordEntry> PasswordsModuleStorage::entriesOf(const KdbxDatabase& database, const QString& vaultId) {
  const KdbxGroup* root = database.rootGroup();
  if (root == nullptr) {
    throw KdbxError(KdbxErrorKind::Damaged, "database has no groups");
  }
  std::vector<PasswordEntry> entries;
  for (const KdbxEntry* entry : root->allEntries()) {
    // Entries in the recycle bin stay in the database but yield no record, so counts taken from
    // this list leave them out.
    if (!database.isInRecycleBin(entry)) {
      entries.push_back(passwordEntryFromKdbxEntry(*entry, vaultId));
    }
  }
  return entries;
}

KdbxDatabase PasswordsModuleStorage::buildVaultDatabase(const PasswordVaultIndexRecord& record,
                                                        const std::vector<const PasswordEntry*>& entries,
                                                        const QString& password) {
  KdbxDatabase database(KdbxCredentials::fromPassword(password), record.name);
  database.setName(record.name);
  database.setDescription(record.description);
  for (const PasswordEntry* entry : entries) {
    // Entries with the same path land in one group, since the second lookup finds what the first
    // created.
    KdbxGroup* group = ensureKdbxGroupPath(database, entry->groupPath);
    applyPasswordEntryToKdbxEntry(*database.createEntry(group), *entry);
  }
  return database;
}
