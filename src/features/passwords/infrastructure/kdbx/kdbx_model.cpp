/*
 * Implements the lookups, edits and walks of the vault tree. An entry keeps its string fields and
 * custom data in vectors searched by key from the front, and an edit replaces the value in place,
 * so a field keeps its position when the file is written. A group owns its child groups and
 * entries and hands out plain pointers to them. allGroups sets the depth-first order that
 * allEntries and allItemUuids build on.
 */
#include "features/passwords/infrastructure/kdbx/kdbx_model.h"

#include <openssl/rand.h>

#include <algorithm>

#include "base/clock.h"
#include "features/passwords/infrastructure/kdbx/kdbx_crypto.h"

bool KdbxUuid::isNull() const {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

QString KdbxUuid::toText() const { return QString::fromLatin1(toBytes().toBase64()); }

// Whitespace around the text is dropped, but a stray character inside it or a length other than 16
// bytes gives nullopt. The caller can thus tell a malformed id from the null id, which fromBytes
// would return.
std::optional<KdbxUuid> KdbxUuid::fromText(const QString& text) {
  const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != 16) {
    return std::nullopt;
  }
  return fromBytes(decoded.decoded);
}

KdbxUuid KdbxUuid::fromBytes(const QByteArray& raw) {
  KdbxUuid uuid;
  if (raw.size() == 16) {
    std::copy(raw.begin(), raw.end(), uuid.bytes.begin());
  }
  return uuid;
}

QByteArray KdbxUuid::toBytes() const { return toByteArray(ByteView(bytes.data(), bytes.size())); }

KdbxUuid KdbxUuid::random() {
  KdbxUuid uuid;
  // The writer puts the all-zero id where it names no group, so a new item must not get it.
  do {
    uuid = fromBytes(kdbx_crypto::randomBytes(16));
  } while (uuid.isNull());
  return uuid;
}

KdbxTimes KdbxTimes::now() {
  // The file keeps whole seconds; so does the model, so a round trip compares equal.
  const QDateTime now = QDateTime::fromSecsSinceEpoch(currentEpochMillis() / 1000, Qt::UTC);
  // expires stays false, so the expiry set below is a filled-in time and not a deadline.
  KdbxTimes times;
  times.creation = now;
  times.lastModification = now;
  times.lastAccess = now;
  times.expiry = now;
  times.locationChanged = now;
  return times;
}

// A missing field and an empty one look the same here; stringField tells them apart.
QString KdbxEntry::string(const QString& key) const {
  const KdbxStringField* field = stringField(key);
  return field != nullptr ? field->value : QString();
}

// The pointer leads into strings_, so a later setString that appends a field can leave it
// dangling.
const KdbxStringField* KdbxEntry::stringField(const QString& key) const {
  for (const KdbxStringField& field : strings_) {
    if (field.key == key) {
      return &field;
    }
  }
  return nullptr;
}

// The protection flag is replaced along with the value: a call that leaves isProtected at its
// default turns protection off for an existing field. The entry's times are not touched.
void KdbxEntry::setString(const QString& key, const QString& value, bool isProtected) {
  for (KdbxStringField& field : strings_) {
    if (field.key == key) {
      field.value = value;
      field.isProtected = isProtected;
      return;
    }
  }
  strings_.push_back({key, value, isProtected});
}

void KdbxEntry::setTags(const QStringList& tags) { tags_ = tags; }

const KdbxCustomDataItem* KdbxEntry::customDataItem(const QString& key) const {
  for (const KdbxCustomDataItem& item : customData_) {
    if (item.key == key) {
      return &item;
    }
  }
  return nullptr;
}

void KdbxEntry::setCustomData(const QString& key, const QString& value, const QDateTime& lastModification) {
  for (KdbxCustomDataItem& item : customData_) {
    if (item.key == key) {
      item.value = value;
      item.lastModification = lastModification;
      return;
    }
  }
  customData_.push_back({key, value, lastModification});
}

std::vector<KdbxGroup*> KdbxGroup::children() const {
  std::vector<KdbxGroup*> out;
  for (const auto& child : children_) {
    out.push_back(child.get());
  }
  return out;
}

std::vector<KdbxEntry*> KdbxGroup::entries() const {
  std::vector<KdbxEntry*> out;
  for (const auto& entry : entries_) {
    out.push_back(entry.get());
  }
  return out;
}

std::vector<KdbxGroup*> KdbxGroup::allGroups() const {
  std::vector<KdbxGroup*> out;
  // The stack yields its last item first, so children are pushed in reverse. A root with children
  // A (holding A1) and B comes out as root, A, A1, B.
  std::vector<const KdbxGroup*> pending{this};
  while (!pending.empty()) {
    const KdbxGroup* group = pending.back();
    pending.pop_back();
    out.push_back(const_cast<KdbxGroup*>(group));
    for (auto it = group->children_.rbegin(); it != group->children_.rend(); ++it) {
      pending.push_back(it->get());
    }
  }
  return out;
}

std::vector<KdbxEntry*> KdbxGroup::allEntries() const {
  std::vector<KdbxEntry*> out;
  for (const KdbxGroup* group : allGroups()) {
    for (const auto& entry : group->entries_) {
      out.push_back(entry.get());
    }
  }
  return out;
}

std::vector<KdbxUuid> KdbxGroup::allItemUuids() const {
  std::vector<KdbxUuid> out;
  for (const KdbxGroup* group : allGroups()) {
    // A group's id comes before the ids of its entries; for the starting group just the entries
    // are listed.
    if (group != this) {
      out.push_back(group->uuid_);
    }
    for (const auto& entry : group->entries_) {
      out.push_back(entry->uuid_);
    }
  }
  return out;
}
