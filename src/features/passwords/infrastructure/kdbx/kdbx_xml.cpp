#include "features/passwords/infrastructure/kdbx/kdbx_xml.h"

#include <pugixml.hpp>

#include <QRegularExpression>
#include <cstring>
#include <new>
#include <utility>

#include "base/clock.h"
#include "features/passwords/infrastructure/kdbx/kdbx_error.h"
#include "features/passwords/infrastructure/kdbx/kdbx_secure_heap.h"

namespace {

// Every pugixml buffer may hold decrypted text, so the whole library allocates from the wiping
// heap. Set while the library loads, before any document exists anywhere in the process.
const bool kPugiHeapInstalled = [] {
  pugi::set_memory_management_functions(secureHeapAllocate, secureHeapFree);
  return true;
}();

// The document object keeps its first page inline; wipe that too when it goes.
class WipedDocument {
 public:
  WipedDocument() : doc_(new (storage_) pugi::xml_document) {}
  ~WipedDocument() {
    doc_->~xml_document();
    wipeMemory(storage_, sizeof(storage_));
  }
  WipedDocument(const WipedDocument&) = delete;
  WipedDocument& operator=(const WipedDocument&) = delete;
  pugi::xml_document& operator*() { return *doc_; }
  pugi::xml_document* operator->() { return doc_; }

 private:
  alignas(pugi::xml_document) unsigned char storage_[sizeof(pugi::xml_document)];
  pugi::xml_document* doc_;
};

[[noreturn]] void damaged(const char* detail) { throw KdbxError(KdbxErrorKind::Damaged, detail); }

constexpr qint64 kSecondsFromYearOneToEpoch = 62135596800LL;
constexpr qint64 kLastSecondOfYear9999 = 253402300799LL;

QString text(const pugi::xml_node& node) { return QString::fromUtf8(node.child_value()); }

bool boolValue(const pugi::xml_node& node, bool fallback) {
  const QString value = text(node).trimmed().toLower();
  if (value == u"true") {
    return true;
  }
  if (value == u"false") {
    return false;
  }
  return fallback;
}

QDateTime timeValue(const pugi::xml_node& node) {
  if (!node) {
    return {};
  }
  const QByteArray raw = QByteArray(node.child_value()).trimmed();
  if (raw.isEmpty()) {
    return {};
  }
  if (!raw.contains('-') && !raw.contains(':')) {
    const auto decoded = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 8) {
      return {};
    }
    qint64 seconds = 0;
    for (int i = 7; i >= 0; --i) {
      seconds = (seconds << 8) | static_cast<std::uint8_t>(decoded.decoded[i]);
    }
    if (seconds < 0 || seconds > kLastSecondOfYear9999 + kSecondsFromYearOneToEpoch) {
      return {};
    }
    return QDateTime::fromSecsSinceEpoch(seconds - kSecondsFromYearOneToEpoch, Qt::UTC);
  }
  QDateTime parsed = QDateTime::fromString(QString::fromLatin1(raw), Qt::ISODate);
  return parsed.isValid() ? parsed.toUTC() : QDateTime();
}

std::string timeText(const QDateTime& time) {
  qint64 seconds = time.toSecsSinceEpoch() + kSecondsFromYearOneToEpoch;
  seconds = std::clamp<qint64>(seconds, 0, kLastSecondOfYear9999 + kSecondsFromYearOneToEpoch);
  QByteArray raw(8, '\0');
  for (int i = 0; i < 8; ++i) {
    raw[i] = static_cast<char>((seconds >> (8 * i)) & 0xff);
  }
  return raw.toBase64().toStdString();
}

KdbxUuid uuidValue(const pugi::xml_node& node) {
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray(node.child_value()).trimmed(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  return decoded ? KdbxUuid::fromBytes(decoded.decoded) : KdbxUuid{};
}

KdbxTimes timesValue(const pugi::xml_node& node) {
  KdbxTimes times;
  times.creation = timeValue(node.child("CreationTime"));
  times.lastModification = timeValue(node.child("LastModificationTime"));
  times.lastAccess = timeValue(node.child("LastAccessTime"));
  times.expiry = timeValue(node.child("ExpiryTime"));
  times.locationChanged = timeValue(node.child("LocationChanged"));
  times.expires = boolValue(node.child("Expires"), false);
  times.usageCount = QByteArray(node.child("UsageCount").child_value()).trimmed().toULongLong();
  return times;
}

std::vector<KdbxCustomDataItem> customDataValue(const pugi::xml_node& node) {
  std::vector<KdbxCustomDataItem> items;
  for (pugi::xml_node item : node.children("Item")) {
    items.push_back({text(item.child("Key")), text(item.child("Value")), timeValue(item.child("LastModificationTime"))});
  }
  return items;
}

bool isProtectedValue(const pugi::xml_node& node) {
  return QByteArray(node.attribute("Protected").value()).trimmed().toLower() == "true";
}

// Visits every element with Protected="True" in document order, without recursion.
template <typename Visit>
void forEachProtected(pugi::xml_node root, Visit visit) {
  pugi::xml_node node = root.first_child();
  while (node && node != root) {
    if (node.type() == pugi::node_element && isProtectedValue(node)) {
      visit(node);
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != root && !node.next_sibling()) {
      node = node.parent();
    }
    if (node && node != root) {
      node = node.next_sibling();
    }
  }
}

void setPlainText(pugi::xml_node node, ByteView plain) {
  while (node.first_child()) {
    node.remove_child(node.first_child());
  }
  SecureBytes terminated(plain.begin(), plain.end());
  terminated.push_back(0);
  node.append_child(pugi::node_pcdata).set_value(reinterpret_cast<const char*>(terminated.data()));
}

void appendText(pugi::xml_node parent, const char* name, const std::string& value) {
  parent.append_child(name).append_child(pugi::node_pcdata).set_value(value.c_str());
}

// XML 1.0 allows neither most control characters nor lone surrogates; they are left out.
std::string xmlSafe(const QString& value) {
  QString clean;
  clean.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
      clean.append(c);
      clean.append(value[++i]);
      continue;
    }
    const char16_t u = c.unicode();
    if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)) {
      continue;
    }
    clean.append(c);
  }
  return clean.toStdString();
}

void appendText(pugi::xml_node parent, const char* name, const QString& value) { appendText(parent, name, xmlSafe(value)); }

void appendTime(pugi::xml_node parent, const char* name, const QDateTime& time) {
  appendText(parent, name, timeText(time.isValid() ? time : currentUtcDateTime()));
}

void appendTimes(pugi::xml_node parent, const KdbxTimes& times) {
  pugi::xml_node node = parent.append_child("Times");
  appendTime(node, "CreationTime", times.creation);
  appendTime(node, "LastModificationTime", times.lastModification);
  appendTime(node, "LastAccessTime", times.lastAccess);
  appendTime(node, "ExpiryTime", times.expiry);
  appendText(node, "Expires", std::string(times.expires ? "True" : "False"));
  appendText(node, "UsageCount", std::to_string(times.usageCount));
  appendTime(node, "LocationChanged", times.locationChanged);
}

void appendCustomData(pugi::xml_node parent, const std::vector<KdbxCustomDataItem>& items) {
  if (items.empty()) {
    return;
  }
  pugi::xml_node node = parent.append_child("CustomData");
  for (const KdbxCustomDataItem& item : items) {
    pugi::xml_node itemNode = node.append_child("Item");
    appendText(itemNode, "Key", item.key);
    appendText(itemNode, "Value", item.value);
    if (item.lastModification.isValid()) {
      appendTime(itemNode, "LastModificationTime", item.lastModification);
    }
  }
}

struct XmlStringSink : pugi::xml_writer {
  SecureBytes out;
  void write(const void* data, size_t size) override {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    appendBytes(out, ByteView(bytes, size));
  }
};

}  // namespace

struct KdbxEntryReader {
  static KdbxEntry read(const pugi::xml_node& node, bool withHistory) {
    KdbxEntry entry;
    entry.uuid_ = uuidValue(node.child("UUID"));
    entry.iconId_ = QByteArray(node.child("IconID").child_value()).trimmed().toInt();
    QStringList tags;
    for (const QString& tag : text(node.child("Tags")).split(QRegularExpression(QStringLiteral("[,;]")))) {
      if (!tag.trimmed().isEmpty()) {
        tags.append(tag.trimmed());
      }
    }
    entry.tags_ = tags;
    entry.times_ = timesValue(node.child("Times"));
    for (pugi::xml_node field : node.children("String")) {
      const pugi::xml_node value = field.child("Value");
      const bool isProtected =
          isProtectedValue(value) || QByteArray(value.attribute("ProtectInMemory").value()).toLower() == "true";
      entry.strings_.push_back({text(field.child("Key")), text(value), isProtected});
    }
    for (pugi::xml_node binary : node.children("Binary")) {
      entry.attachments_.push_back({text(binary.child("Key")), binary.child("Value").attribute("Ref").as_int(-1)});
    }
    entry.customData_ = customDataValue(node.child("CustomData"));
    if (withHistory) {
      for (pugi::xml_node old : node.child("History").children("Entry")) {
        entry.history_.push_back(read(old, false));
      }
    }
    return entry;
  }
};

void KdbxXmlAccess::read(KdbxDatabase& db, SecureBytes& xml, kdbx_crypto::KeyStream* stream,
                         const std::optional<SecureBytes>& headerHash) {
  (void)kPugiHeapInstalled;
  WipedDocument doc;
  const unsigned options = pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single;
  const pugi::xml_parse_result parsed = doc->load_buffer_inplace(xml.data(), xml.size(), options, pugi::encoding_utf8);
  if (!parsed) {
    damaged("xml does not parse");
  }
  for (pugi::xml_node node : doc->children()) {
    if (node.type() == pugi::node_doctype) {
      damaged("xml carries a document type declaration");
    }
  }
  forEachProtected(*doc, [&](pugi::xml_node node) {
    if (stream == nullptr) {
      damaged("protected value without an inner stream");
    }
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray(node.child_value()).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
      damaged("protected value is not base64");
    }
    SecureBytes plain = secureCopy(byteView(decoded.decoded));
    stream->apply(plain);
    setPlainText(node, byteView(plain));
  });

  const pugi::xml_node file = doc->child("KeePassFile");
  if (!file) {
    damaged("xml root is not a vault");
  }
  const pugi::xml_node meta = file.child("Meta");
  db.generator_ = text(meta.child("Generator"));
  db.name_ = text(meta.child("DatabaseName"));
  db.nameChanged_ = timeValue(meta.child("DatabaseNameChanged"));
  db.description_ = text(meta.child("DatabaseDescription"));
  db.descriptionChanged_ = timeValue(meta.child("DatabaseDescriptionChanged"));
  db.defaultUserName_ = text(meta.child("DefaultUserName"));
  db.recycleBinEnabled_ = boolValue(meta.child("RecycleBinEnabled"), true);
  db.recycleBinUuid_ = uuidValue(meta.child("RecycleBinUUID"));
  db.recycleBinChanged_ = timeValue(meta.child("RecycleBinChanged"));
  db.settingsChanged_ = timeValue(meta.child("SettingsChanged"));
  db.masterKeyChanged_ = timeValue(meta.child("MasterKeyChanged"));
  db.metaCustomData_ = customDataValue(meta.child("CustomData"));
  if (headerHash && meta.child("HeaderHash")) {
    const auto stored = QByteArray::fromBase64Encoding(QByteArray(meta.child("HeaderHash").child_value()).trimmed());
    if (!stored || !kdbx_crypto::equalConstantTime(byteView(stored.decoded), byteView(*headerHash))) {
      damaged("header hash in the xml does not match");
    }
  }
  // Older files keep attachments in the XML, newer ones in the inner header.
  const pugi::xml_node binaries = meta.child("Binaries");
  if (binaries) {
    std::vector<std::pair<int, KdbxBinary>> found;
    int count = 0;
    for (pugi::xml_node binary : binaries.children("Binary")) {
      ++count;
      (void)binary;
    }
    db.binaries_.assign(static_cast<std::size_t>(count), {});
    for (pugi::xml_node binary : binaries.children("Binary")) {
      const int id = binary.attribute("ID").as_int(-1);
      if (id < 0 || id >= count) {
        damaged("attachment id out of range");
      }
      const auto decoded = QByteArray::fromBase64Encoding(QByteArray(binary.child_value()).trimmed());
      if (!decoded) {
        damaged("attachment is not base64");
      }
      QByteArray data = decoded.decoded;
      if (QByteArray(binary.attribute("Compressed").value()).toLower() == "true") {
        const SecureBytes inflated = kdbx_crypto::gzipDecompress(byteView(data), KdbxLimits::kMaxInflated);
        data = toByteArray(byteView(inflated));
      }
      db.binaries_[static_cast<std::size_t>(id)] = {data, isProtectedValue(binary)};
    }
  }

  const pugi::xml_node root = file.child("Root");
  const pugi::xml_node rootGroup = root.child("Group");
  if (!rootGroup) {
    db.root_.reset();
  } else {
    // Groups are walked with an explicit stack: a hostile file may nest them deeply.
    struct Pending {
      pugi::xml_node node;
      KdbxGroup* parent;
      int depth;
    };
    std::vector<Pending> pending{{rootGroup, nullptr, 1}};
    while (!pending.empty()) {
      const Pending item = pending.back();
      pending.pop_back();
      if (item.depth > KdbxLimits::kMaxGroupDepth) {
        throw KdbxError(KdbxErrorKind::OverLimit, "groups nest too deeply");
      }
      auto group = std::make_unique<KdbxGroup>();
      KdbxGroup* current = group.get();
      group->uuid_ = uuidValue(item.node.child("UUID"));
      group->name_ = text(item.node.child("Name"));
      group->notes_ = text(item.node.child("Notes"));
      group->iconId_ = QByteArray(item.node.child("IconID").child_value()).trimmed().toInt();
      group->expanded_ = boolValue(item.node.child("IsExpanded"), true);
      group->times_ = timesValue(item.node.child("Times"));
      group->parent_ = item.parent;
      for (pugi::xml_node entryNode : item.node.children("Entry")) {
        auto entry = std::make_unique<KdbxEntry>(KdbxEntryReader::read(entryNode, true));
        entry->parent_ = current;
        group->entries_.push_back(std::move(entry));
      }
      std::vector<pugi::xml_node> childNodes;
      for (pugi::xml_node childNode : item.node.children("Group")) {
        childNodes.push_back(childNode);
      }
      for (auto it = childNodes.rbegin(); it != childNodes.rend(); ++it) {
        pending.push_back({*it, current, item.depth + 1});
      }
      if (item.parent == nullptr) {
        db.root_ = std::move(group);
      } else {
        item.parent->children_.push_back(std::move(group));
      }
    }
  }
  for (pugi::xml_node deleted : root.child("DeletedObjects").children("DeletedObject")) {
    db.deletedObjects_.push_back({uuidValue(deleted.child("UUID")), timeValue(deleted.child("DeletionTime"))});
  }
}

struct KdbxEntryWriter {
  static void write(pugi::xml_node parent, const KdbxEntry& entry, bool withHistory) {
    pugi::xml_node node = parent.append_child("Entry");
    appendText(node, "UUID", entry.uuid_.toBytes().toBase64().toStdString());
    appendText(node, "IconID", std::to_string(entry.iconId_));
    node.append_child("ForegroundColor");
    node.append_child("BackgroundColor");
    node.append_child("OverrideURL");
    appendText(node, "Tags", entry.tags_.join(u','));
    appendTimes(node, entry.times_);
    for (const KdbxStringField& field : entry.strings_) {
      pugi::xml_node fieldNode = node.append_child("String");
      appendText(fieldNode, "Key", field.key);
      pugi::xml_node value = fieldNode.append_child("Value");
      if (field.isProtected) {
        value.append_attribute("Protected").set_value("True");
        // The plain text goes in as UTF-8 bytes; the protection pass replaces it.
        const QByteArray utf8 = field.value.toUtf8();
        value.append_child(pugi::node_pcdata).set_value(utf8.constData());
      } else {
        value.append_child(pugi::node_pcdata).set_value(xmlSafe(field.value).c_str());
      }
    }
    for (const KdbxAttachment& attachment : entry.attachments_) {
      pugi::xml_node binaryNode = node.append_child("Binary");
      appendText(binaryNode, "Key", attachment.key);
      binaryNode.append_child("Value").append_attribute("Ref").set_value(attachment.binaryIndex);
    }
    pugi::xml_node autoType = node.append_child("AutoType");
    appendText(autoType, "Enabled", std::string("True"));
    appendText(autoType, "DataTransferObfuscation", std::string("0"));
    appendCustomData(node, entry.customData_);
    if (withHistory) {
      pugi::xml_node history = node.append_child("History");
      for (const KdbxEntry& old : entry.history_) {
        write(history, old, false);
      }
    }
  }
};

SecureBytes KdbxXmlAccess::write(const KdbxDatabase& db, kdbx_crypto::KeyStream& stream) {
  (void)kPugiHeapInstalled;
  WipedDocument doc;
  pugi::xml_node declaration = doc->append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  declaration.append_attribute("encoding").set_value("utf-8");
  declaration.append_attribute("standalone").set_value("yes");
  pugi::xml_node file = doc->append_child("KeePassFile");
  pugi::xml_node meta = file.append_child("Meta");
  appendText(meta, "Generator", QStringLiteral("Verdalis"));
  appendText(meta, "DatabaseName", db.name_);
  appendTime(meta, "DatabaseNameChanged", db.nameChanged_);
  appendText(meta, "DatabaseDescription", db.description_);
  appendTime(meta, "DatabaseDescriptionChanged", db.descriptionChanged_);
  appendText(meta, "DefaultUserName", db.defaultUserName_);
  appendTime(meta, "DefaultUserNameChanged", db.settingsChanged_);
  appendText(meta, "MaintenanceHistoryDays", std::string("365"));
  meta.append_child("Color");
  appendTime(meta, "MasterKeyChanged", db.masterKeyChanged_);
  appendText(meta, "MasterKeyChangeRec", std::string("-1"));
  appendText(meta, "MasterKeyChangeForce", std::string("-1"));
  pugi::xml_node protection = meta.append_child("MemoryProtection");
  appendText(protection, "ProtectTitle", std::string("False"));
  appendText(protection, "ProtectUserName", std::string("False"));
  appendText(protection, "ProtectPassword", std::string("True"));
  appendText(protection, "ProtectURL", std::string("False"));
  appendText(protection, "ProtectNotes", std::string("False"));
  appendText(meta, "RecycleBinEnabled", std::string(db.recycleBinEnabled_ ? "True" : "False"));
  appendText(meta, "RecycleBinUUID", db.recycleBinUuid_.toBytes().toBase64().toStdString());
  appendTime(meta, "RecycleBinChanged", db.recycleBinChanged_);
  appendText(meta, "EntryTemplatesGroup", KdbxUuid{}.toBytes().toBase64().toStdString());
  appendTime(meta, "EntryTemplatesGroupChanged", db.settingsChanged_);
  appendText(meta, "LastSelectedGroup", KdbxUuid{}.toBytes().toBase64().toStdString());
  appendText(meta, "LastTopVisibleGroup", KdbxUuid{}.toBytes().toBase64().toStdString());
  appendText(meta, "HistoryMaxItems", std::string("10"));
  appendText(meta, "HistoryMaxSize", std::string("6291456"));
  appendTime(meta, "SettingsChanged", db.settingsChanged_);
  appendCustomData(meta, db.metaCustomData_);

  pugi::xml_node root = file.append_child("Root");
  if (db.root_) {
    std::vector<std::pair<const KdbxGroup*, pugi::xml_node>> pending{{db.root_.get(), root}};
    while (!pending.empty()) {
      auto [group, parent] = pending.back();
      pending.pop_back();
      pugi::xml_node node = parent.append_child("Group");
      appendText(node, "UUID", group->uuid_.toBytes().toBase64().toStdString());
      appendText(node, "Name", group->name_);
      appendText(node, "Notes", group->notes_);
      appendText(node, "IconID", std::to_string(group->iconId_));
      appendTimes(node, group->times_);
      appendText(node, "IsExpanded", std::string(group->expanded_ ? "True" : "False"));
      node.append_child("DefaultAutoTypeSequence");
      appendText(node, "EnableAutoType", std::string("null"));
      appendText(node, "EnableSearching", std::string("null"));
      appendText(node, "LastTopVisibleEntry", KdbxUuid{}.toBytes().toBase64().toStdString());
      for (const auto& entry : group->entries_) {
        KdbxEntryWriter::write(node, *entry, true);
      }
      for (auto it = group->children_.rbegin(); it != group->children_.rend(); ++it) {
        pending.push_back({it->get(), node});
      }
    }
  }
  pugi::xml_node deleted = root.append_child("DeletedObjects");
  for (const KdbxDeletedObject& object : db.deletedObjects_) {
    pugi::xml_node node = deleted.append_child("DeletedObject");
    appendText(node, "UUID", object.uuid.toBytes().toBase64().toStdString());
    appendTime(node, "DeletionTime", object.deletionTime);
  }

  forEachProtected(*doc, [&](pugi::xml_node node) {
    SecureBytes value = secureCopy(ByteView(reinterpret_cast<const std::uint8_t*>(node.child_value()),
                                            std::strlen(node.child_value())));
    stream.apply(value);
    const QByteArray encoded = toByteArray(byteView(value)).toBase64();
    setPlainText(node, byteView(encoded));
  });

  XmlStringSink sink;
  doc->save(sink, "\t", pugi::format_default, pugi::encoding_utf8);
  return std::move(sink.out);
}
