#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class KdbxGroup;
class KdbxDatabase;

// A group or entry id: 16 bytes, written in the file as their standard Base64 text.
struct KdbxUuid {
  std::array<std::uint8_t, 16> bytes{};

  bool isNull() const;
  QString toText() const;
  static std::optional<KdbxUuid> fromText(const QString& text);
  static KdbxUuid fromBytes(const QByteArray& bytes);  // 16 bytes, else the null id
  QByteArray toBytes() const;
  static KdbxUuid random();
  bool operator==(const KdbxUuid&) const = default;
  auto operator<=>(const KdbxUuid&) const = default;
};

// Times of a group or entry, in UTC; a time the file does not carry is an invalid QDateTime.
struct KdbxTimes {
  QDateTime creation;
  QDateTime lastModification;
  QDateTime lastAccess;
  QDateTime expiry;
  QDateTime locationChanged;
  bool expires = false;
  std::uint64_t usageCount = 0;

  static KdbxTimes now();
};

struct KdbxStringField {
  QString key;
  QString value;
  bool isProtected = false;
};

struct KdbxCustomDataItem {
  QString key;
  QString value;
  QDateTime lastModification;  // invalid when the file carries none
};

// An entry's attachment: its name and the index of the database binary that holds it.
struct KdbxAttachment {
  QString key;
  int binaryIndex = 0;
};

// Elements of the file the model does not map (colours, auto-type, icons, another tool's own
// settings), each kept as its XML text in file order and written back as it was read. A
// protected value inside one is held decrypted, marked so the writer protects it again.
using KdbxXmlExtras = std::vector<QByteArray>;

class KdbxEntry {
 public:
  const KdbxUuid& uuid() const { return uuid_; }
  QString uuidText() const { return uuid_.toText(); }
  KdbxGroup* parentGroup() const { return parent_; }

  const std::vector<KdbxStringField>& strings() const { return strings_; }
  // The text of a string field, empty when the entry has none of that name.
  QString string(const QString& key) const;
  const KdbxStringField* stringField(const QString& key) const;
  void setString(const QString& key, const QString& value, bool isProtected = false);

  const QStringList& tags() const { return tags_; }
  void setTags(const QStringList& tags);

  const std::vector<KdbxCustomDataItem>& customData() const { return customData_; }
  const KdbxCustomDataItem* customDataItem(const QString& key) const;
  void setCustomData(const QString& key, const QString& value, const QDateTime& lastModification);

  KdbxTimes& times() { return times_; }
  const KdbxTimes& times() const { return times_; }

  int iconId() const { return iconId_; }
  void setIconId(int iconId) { iconId_ = iconId; }
  const std::vector<KdbxAttachment>& attachments() const { return attachments_; }
  // Earlier versions of this entry, oldest first, as the file holds them.
  const std::vector<KdbxEntry>& history() const { return history_; }
  const KdbxXmlExtras& extras() const { return extras_; }

 private:
  friend class KdbxDatabase;
  friend class KdbxGroup;
  friend struct KdbxXmlAccess;
  friend class KdbxXmlReader;
  friend struct KdbxEntryWriter;
  friend struct KdbxTreeCopy;

  KdbxUuid uuid_;
  KdbxGroup* parent_ = nullptr;
  int iconId_ = 0;
  std::vector<KdbxStringField> strings_;
  QStringList tags_;
  std::vector<KdbxCustomDataItem> customData_;
  KdbxTimes times_;
  std::vector<KdbxAttachment> attachments_;
  std::vector<KdbxEntry> history_;
  KdbxXmlExtras extras_;
};

class KdbxGroup {
 public:
  KdbxGroup() = default;
  KdbxGroup(const KdbxGroup&) = delete;
  KdbxGroup& operator=(const KdbxGroup&) = delete;

  const KdbxUuid& uuid() const { return uuid_; }
  const QString& name() const { return name_; }
  void setName(const QString& name) { name_ = name; }
  const QString& notes() const { return notes_; }
  KdbxGroup* parentGroup() const { return parent_; }
  const KdbxXmlExtras& extras() const { return extras_; }
  int iconId() const { return iconId_; }
  KdbxTimes& times() { return times_; }
  const KdbxTimes& times() const { return times_; }

  std::vector<KdbxGroup*> children() const;
  std::vector<KdbxEntry*> entries() const;
  // Its own entries, then those of each child group in order, depth first.
  std::vector<KdbxEntry*> allEntries() const;
  // This group and every group below it, depth first, this one first.
  std::vector<KdbxGroup*> allGroups() const;
  // The ids of every group and entry below it (not of the group itself).
  std::vector<KdbxUuid> allItemUuids() const;

 private:
  friend class KdbxDatabase;
  friend struct KdbxXmlAccess;
  friend class KdbxXmlReader;
  friend struct KdbxTreeCopy;

  KdbxUuid uuid_;
  KdbxGroup* parent_ = nullptr;
  QString name_;
  QString notes_;
  int iconId_ = 0;
  bool expanded_ = true;
  KdbxTimes times_;
  std::vector<std::unique_ptr<KdbxGroup>> children_;
  std::vector<std::unique_ptr<KdbxEntry>> entries_;
  KdbxXmlExtras extras_;
};
