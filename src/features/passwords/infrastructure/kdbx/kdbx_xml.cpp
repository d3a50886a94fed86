#include "features/passwords/infrastructure/kdbx/kdbx_xml.h"

#include <pugixml.hpp>

#include <cstring>
#include <functional>
#include <new>
#include <set>
#include <string>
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

std::string timeText(const QDateTime& time) {
  qint64 seconds = time.toSecsSinceEpoch() + kSecondsFromYearOneToEpoch;
  seconds = std::clamp<qint64>(seconds, 0, kLastSecondOfYear9999 + kSecondsFromYearOneToEpoch);
  QByteArray raw(8, '\0');
  for (int i = 0; i < 8; ++i) {
    raw[i] = static_cast<char>((seconds >> (8 * i)) & 0xff);
  }
  return raw.toBase64().toStdString();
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

// An element the writer puts in when the file gave none of that name.
struct Default {
  const char* name;
  std::function<void(pugi::xml_node parent)> write;
};

// The elements kept from the file, as they were, then each default that none of them replaces.
void appendKept(pugi::xml_node parent, const KdbxXmlExtras& extras, std::initializer_list<Default> defaults = {}) {
  std::set<std::string> names;
  for (const QByteArray& extra : extras) {
    const pugi::xml_parse_result parsed =
        parent.append_buffer(extra.constData(), static_cast<size_t>(extra.size()),
                             pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!parsed) {
      throw KdbxError(KdbxErrorKind::Damaged, "kept element does not parse");
    }
    names.insert(parent.last_child().name());
  }
  for (const Default& fallback : defaults) {
    if (names.count(fallback.name) == 0) {
      fallback.write(parent);
    }
  }
}

std::string uuidText(const KdbxUuid& uuid) { return uuid.toBytes().toBase64().toStdString(); }

Default emptyElement(const char* name) {
  return {name, [name](pugi::xml_node parent) { parent.append_child(name); }};
}

Default textElement(const char* name, std::string value) {
  return {name, [name, value](pugi::xml_node parent) { appendText(parent, name, value); }};
}

Default timeElement(const char* name, QDateTime time) {
  return {name, [name, time](pugi::xml_node parent) { appendTime(parent, name, time); }};
}

}  // namespace

struct KdbxEntryWriter {
  static void write(pugi::xml_node parent, const KdbxEntry& entry, bool withHistory) {
    pugi::xml_node node = parent.append_child("Entry");
    appendText(node, "UUID", uuidText(entry.uuid_));
    appendText(node, "IconID", std::to_string(entry.iconId_));
    appendKept(node, entry.extras_,
               {emptyElement("ForegroundColor"),
                emptyElement("BackgroundColor"),
                emptyElement("OverrideURL"),
                {"AutoType", [](pugi::xml_node at) {
                   pugi::xml_node autoType = at.append_child("AutoType");
                   appendText(autoType, "Enabled", std::string("True"));
                   appendText(autoType, "DataTransferObfuscation", std::string("0"));
                 }}});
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
  appendTime(meta, "MasterKeyChanged", db.masterKeyChanged_);
  appendText(meta, "RecycleBinEnabled", std::string(db.recycleBinEnabled_ ? "True" : "False"));
  appendText(meta, "RecycleBinUUID", uuidText(db.recycleBinUuid_));
  appendTime(meta, "RecycleBinChanged", db.recycleBinChanged_);
  appendTime(meta, "SettingsChanged", db.settingsChanged_);
  appendKept(meta, db.metaExtras_,
             {timeElement("DefaultUserNameChanged", db.settingsChanged_),
              textElement("MaintenanceHistoryDays", "365"),
              emptyElement("Color"),
              textElement("MasterKeyChangeRec", "-1"),
              textElement("MasterKeyChangeForce", "-1"),
              {"MemoryProtection",
               [](pugi::xml_node at) {
                 pugi::xml_node protection = at.append_child("MemoryProtection");
                 appendText(protection, "ProtectTitle", std::string("False"));
                 appendText(protection, "ProtectUserName", std::string("False"));
                 appendText(protection, "ProtectPassword", std::string("True"));
                 appendText(protection, "ProtectURL", std::string("False"));
                 appendText(protection, "ProtectNotes", std::string("False"));
               }},
              textElement("EntryTemplatesGroup", uuidText(KdbxUuid{})),
              timeElement("EntryTemplatesGroupChanged", db.settingsChanged_),
              textElement("LastSelectedGroup", uuidText(KdbxUuid{})),
              textElement("LastTopVisibleGroup", uuidText(KdbxUuid{})),
              textElement("HistoryMaxItems", "10"),
              textElement("HistoryMaxSize", "6291456")});
  appendCustomData(meta, db.metaCustomData_);

  pugi::xml_node root = file.append_child("Root");
  if (db.root_) {
    std::vector<std::pair<const KdbxGroup*, pugi::xml_node>> pending{{db.root_.get(), root}};
    while (!pending.empty()) {
      auto [group, parent] = pending.back();
      pending.pop_back();
      pugi::xml_node node = parent.append_child("Group");
      appendText(node, "UUID", uuidText(group->uuid_));
      appendText(node, "Name", group->name_);
      appendText(node, "Notes", group->notes_);
      appendText(node, "IconID", std::to_string(group->iconId_));
      appendTimes(node, group->times_);
      appendText(node, "IsExpanded", std::string(group->expanded_ ? "True" : "False"));
      appendKept(node, group->extras_,
                 {emptyElement("DefaultAutoTypeSequence"), textElement("EnableAutoType", "null"),
                  textElement("EnableSearching", "null"), textElement("LastTopVisibleEntry", uuidText(KdbxUuid{}))});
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
    appendText(node, "UUID", uuidText(object.uuid));
    appendTime(node, "DeletionTime", object.deletionTime);
  }
  appendKept(root, db.rootExtras_);
  appendKept(file, db.fileExtras_);

  forEachProtected(*doc, [&](pugi::xml_node node) {
    SecureBytes value;
    if (pugi::xml_attribute marker = node.attribute(kPlainMarker)) {
      // A kept element: its text is the Base64 of the plain bytes.
      node.remove_attribute(marker);
      const QByteArray plain = QByteArray::fromBase64(QByteArray(node.child_value()));
      value = secureCopy(byteView(plain));
    } else {
      value = secureCopy(
          ByteView(reinterpret_cast<const std::uint8_t*>(node.child_value()), std::strlen(node.child_value())));
    }
    stream.apply(value);
    const QByteArray encoded = toByteArray(byteView(value)).toBase64();
    setPlainText(node, byteView(encoded));
  });

  XmlStringSink sink;
  doc->save(sink, "\t", pugi::format_default, pugi::encoding_utf8);
  return std::move(sink.out);
}
