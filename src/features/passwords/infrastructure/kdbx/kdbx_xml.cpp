/*
 * Writes the database model out as the vault's XML. KdbxXmlAccess::write reserves room, then walks
 * the metadata, the group tree and the deleted objects, passing them to one XmlOut that appends to
 * the output buffer. That XmlOut also holds the key stream, which moves forward with each
 * protected value, so the order of the write calls is part of the format: a reader must meet the
 * protected values in the same order to decrypt them. Elements kept from the file are written back
 * through writeKept, which adds defaults for missing ones.
 */
#include "features/passwords/infrastructure/kdbx/kdbx_xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "features/passwords/infrastructure/kdbx/kdbx_error.h"
#include "features/passwords/infrastructure/kdbx/kdbx_secure_heap.h"

namespace {

// Every pugixml buffer may hold decrypted text, so the whole library allocates from the wiping
// heap. Set while the library loads, before any document exists anywhere in the process.
const bool kPugiHeapInstalled = [] {
  // Both functions must be in place before pugixml allocates anything: secureHeapFree looks for a
  // size in front of the block, which a block from another allocator does not have.
  pugi::set_memory_management_functions(secureHeapAllocate, secureHeapFree);
  return true;
}();

// The document object keeps its first page inline; wipe that too when it goes.
class WipedDocument {
 public:
  WipedDocument() : doc_(new (storage_) pugi::xml_document) {}
  ~WipedDocument() {
    // The destructor goes first because it finds the document's heap pages through data in
    // storage_; wiping earlier would destroy those pointers.
    doc_->~xml_document();
    wipeMemory(storage_, sizeof(storage_));
  }
  WipedDocument(const WipedDocument&) = delete;
  WipedDocument& operator=(const WipedDocument&) = delete;
  pugi::xml_document& operator*() { return *doc_; }
  pugi::xml_document* operator->() { return doc_; }

 private:
  alignas(pugi::xml_document) unsigned char storage_[sizeof(pugi::xml_document)];
  // Points into storage_, which is why the object must not be copied.
  pugi::xml_document* doc_;
};

bool isProtectedValue(const pugi::xml_node& node) {
  // The attribute is matched without regard to case or outer whitespace; a missing attribute reads
  // as empty and so counts as unprotected.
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
    // The children are looked up after the visit, so visit may replace them, but it must not
    // remove the node itself.
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    // Climbs until an ancestor has a next sibling. In a(b, c) followed by d, the walk goes from c
    // up to a and then on to d; reaching root ends it.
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
  // set_value reads a C string, so the bytes are copied with a zero at the end. Text holding a
  // zero byte would be cut there.
  SecureBytes terminated(plain.begin(), plain.end());
  terminated.push_back(0);
  node.append_child(pugi::node_pcdata).set_value(reinterpret_cast<const char*>(terminated.data()));
}

void appendRaw(SecureBytes& out, const char* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

void appendRaw(SecureBytes& out, std::string_view text) { appendRaw(out, text.data(), text.size()); }

struct XmlStringSink : pugi::xml_writer {
  SecureBytes& out;
  explicit XmlStringSink(SecureBytes& target) : out(target) {}
  void write(const void* data, size_t size) override { appendRaw(out, static_cast<const char*>(data), size); }
};

// Writes the document straight into the payload as it walks the model: no tree of nodes is
// built, and each protected value takes the next stretch of the stream where it stands, which
// is document order. The layout is one element a line, indented by tabs.
class XmlOut {
 public:
  XmlOut(SecureBytes& out, kdbx_crypto::KeyStream& stream) : out_(out), stream_(stream) {}

  // Raises the indent for what follows; a matching close with the same name has to lower it again,
  // as nothing here tracks the open names.
  void open(std::string_view name) {
    indent();
    out_.push_back('<');
    appendRaw(out_, name);
    appendRaw(out_, ">\n");
    ++depth_;
  }
  void close(std::string_view name) {
    --depth_;
    indent();
    appendRaw(out_, "</");
    appendRaw(out_, name);
    appendRaw(out_, ">\n");
  }
  void empty(std::string_view name) {
    indent();
    out_.push_back('<');
    appendRaw(out_, name);
    appendRaw(out_, " />\n");
  }
  // Text known to need no escaping: numbers, Base64, fixed words.
  void plain(std::string_view name, std::string_view value) {
    start(name);
    appendRaw(out_, value);
    end(name);
  }
  void text(std::string_view name, const QString& value) {
    start(name);
    escaped(value);
    end(name);
  }
  void time(std::string_view name, const QDateTime& value) {
    // A time the model does not have is written as the current time, so callers that want the
    // element left out must test for validity first. Seconds are counted from the start of year
    // one, not from the Unix epoch.
    qint64 seconds = (value.isValid() ? value : currentUtcDateTime()).toSecsSinceEpoch() + kSecondsFromYearOneToEpoch;
    // Keeps the count between the start of year one and the last second of year 9999.
    seconds = std::clamp<qint64>(seconds, 0, kLastSecondOfYear9999 + kSecondsFromYearOneToEpoch);
    std::uint8_t raw[8];
    for (int i = 0; i < 8; ++i) {
      // Lowest byte first: a count of 258 gives the bytes 2, 1 and then six zeros.
      raw[i] = static_cast<std::uint8_t>((seconds >> (8 * i)) & 0xff);
    }
    start(name);
    base64(raw, sizeof(raw));
    end(name);
  }
  void uuid(std::string_view name, const KdbxUuid& value) {
    const QByteArray bytes = value.toBytes();
    start(name);
    base64(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    end(name);
  }
  // A protected value: its UTF-8 bytes through the stream, then Base64.
  void protectedValue(std::string_view name, const QString& value) {
    QByteArray utf8 = value.toUtf8();
    SecureBytes bytes = secureCopy(byteView(utf8));
    wipeMemory(utf8.data(), static_cast<std::size_t>(utf8.size()));
    // Encrypts in place and moves the stream on by the length of the text. Calling this out of
    // document order, or twice for one value, would make this and all later protected values
    // unreadable.
    stream_.apply(bytes);
    indent();
    out_.push_back('<');
    appendRaw(out_, name);
    appendRaw(out_, " Protected=\"True\">");
    base64(bytes.data(), bytes.size());
    end(name);
  }
  // A kept element as the reader held it. One holding protected text (marked by the reader)
  // goes through a small document so that text takes its stretch of the stream; the rest is
  // already escaped XML and goes in as it stands.
  void kept(const QByteArray& element) {
    // Without the marker the element is copied byte for byte, so its own inner layout stays as it
    // was; just the first line gets the indent.
    if (!element.contains(KdbxXmlAccess::kPlainMarker)) {
      indent();
      appendRaw(out_, element.constData(), static_cast<std::size_t>(element.size()));
      out_.push_back('\n');
      return;
    }
    WipedDocument doc;
    // parse_ws_pcdata_single keeps text made up of whitespace alone when it is an element's sole
    // child; the default options would drop it and change the value.
    const pugi::xml_parse_result parsed =
        doc->append_buffer(element.constData(), static_cast<size_t>(element.size()),
                           pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!parsed) {
      throw KdbxError(KdbxErrorKind::Damaged, "kept element does not parse");
    }
    // Must come before printing, since until then the document holds protected text in readable
    // form.
    protectKept(*doc);
    XmlStringSink sink(out_);
    // Printing starts at the current depth, so the element lines up with its neighbours.
    for (pugi::xml_node node = doc->first_child(); node; node = node.next_sibling()) {
      node.print(sink, "\t", pugi::format_default, pugi::encoding_utf8, static_cast<unsigned>(depth_));
    }
  }
  void reference(std::string_view name, int index) {
    indent();
    out_.push_back('<');
    appendRaw(out_, name);
    appendRaw(out_, " Ref=\"");
    appendRaw(out_, std::to_string(index));
    appendRaw(out_, "\" />\n");
  }
  void declaration() { appendRaw(out_, "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"); }

 private:
  void indent() { out_.insert(out_.end(), static_cast<std::size_t>(depth_), '\t'); }
  void start(std::string_view name) {
    indent();
    out_.push_back('<');
    appendRaw(out_, name);
    out_.push_back('>');
  }
  void end(std::string_view name) {
    appendRaw(out_, "</");
    appendRaw(out_, name);
    appendRaw(out_, ">\n");
  }
  void base64(const std::uint8_t* data, std::size_t size) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    // Three bytes make 24 bits, cut into four groups of 6. A 16-byte id takes five full rounds and
    // leaves one byte, giving 24 characters.
    for (; i + 3 <= size; i += 3) {
      const std::uint32_t n = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8) | data[i + 2];
      const char four[4] = {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], kAlphabet[n & 63]};
      appendRaw(out_, four, 4);
    }
    if (i < size) {
      // One or two bytes are left over. The single byte 0x4D becomes 0x4D0000, whose first two
      // groups are 19 and 16, written as TQ==; with two bytes left, three letters and one = are
      // written.
      const bool two = i + 1 < size;
      const std::uint32_t n = (std::uint32_t(data[i]) << 16) | (two ? std::uint32_t(data[i + 1]) << 8 : 0);
      const char four[4] = {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], two ? kAlphabet[(n >> 6) & 63] : '=', '='};
      appendRaw(out_, four, 4);
    }
  }
  // UTF-8 of the text, escaped for element content. XML 1.0 allows neither most control
  // characters nor lone surrogates; they are left out.
  void escaped(const QString& value) {
    const qsizetype size = value.size();
    const char16_t* chars = reinterpret_cast<const char16_t*>(value.constData());
    for (qsizetype i = 0; i < size; ++i) {
      const char16_t u = chars[i];
      if (u < 0x80) {
        switch (u) {
          case '&':
            appendRaw(out_, "&amp;");
            break;
          case '<':
            appendRaw(out_, "&lt;");
            break;
          case '>':
            appendRaw(out_, "&gt;");
            break;
          // An XML parser turns a raw carriage return into a line feed, so it is written as a
          // character reference to survive the round trip.
          case '\r':
            appendRaw(out_, "&#13;");
            break;
          default:
            if (u >= 0x20 || u == '\t' || u == '\n') {
              out_.push_back(static_cast<std::uint8_t>(u));
            }
        }
        continue;
      }
      char32_t code = u;
      if (QChar::isHighSurrogate(u)) {
        // A high surrogate without its partner is dropped alone; the unit after it is still looked
        // at in the next round.
        if (i + 1 >= size || !QChar::isLowSurrogate(chars[i + 1])) {
          continue;
        }
        // The index moves past the low surrogate too, so the pair becomes one code point.
        code = QChar::surrogateToUcs4(u, chars[++i]);
      } else if (QChar::isLowSurrogate(u) || u == 0xFFFE || u == 0xFFFF) {
        continue;
      }
      std::uint8_t bytes[4];
      std::size_t count = 0;
      // The lead byte depends on the length and the last six bits are added after the branches.
      // U+00E9 gives C3 A9; U+1F600, stored as two UTF-16 units, gives F0 9F 98 80.
      if (code < 0x800) {
        bytes[count++] = static_cast<std::uint8_t>(0xC0 | (code >> 6));
      } else if (code < 0x10000) {
        bytes[count++] = static_cast<std::uint8_t>(0xE0 | (code >> 12));
        bytes[count++] = static_cast<std::uint8_t>(0x80 | ((code >> 6) & 0x3F));
      } else {
        bytes[count++] = static_cast<std::uint8_t>(0xF0 | (code >> 18));
        bytes[count++] = static_cast<std::uint8_t>(0x80 | ((code >> 12) & 0x3F));
        bytes[count++] = static_cast<std::uint8_t>(0x80 | ((code >> 6) & 0x3F));
      }
      bytes[count++] = static_cast<std::uint8_t>(0x80 | (code & 0x3F));
      out_.insert(out_.end(), bytes, bytes + count);
    }
  }
  void protectKept(pugi::xml_document& doc) {
    forEachProtected(doc, [&](pugi::xml_node node) {
      SecureBytes value;
      // The marker means the text was decrypted on reading and is held as Base64, which lets it
      // carry any byte. It is the model's own attribute and has to go, or it would end up in the
      // file.
      if (pugi::xml_attribute marker = node.attribute(KdbxXmlAccess::kPlainMarker)) {
        node.remove_attribute(marker);
        QByteArray plain = QByteArray::fromBase64(QByteArray(node.child_value()));
        value = secureCopy(byteView(plain));
        wipeMemory(plain.data(), static_cast<std::size_t>(plain.size()));
      } else {
        // Without the marker the element's text is taken as the plain value itself.
        value = secureCopy(
            ByteView(reinterpret_cast<const std::uint8_t*>(node.child_value()), std::strlen(node.child_value())));
      }
      stream_.apply(value);
      const QByteArray encoded = toByteArray(byteView(value)).toBase64();
      // Swaps the readable text for the encrypted one; the Protected attribute stays, so a reader
      // knows to decrypt it.
      setPlainText(node, byteView(encoded));
    });
  }

  // Appended to and never cleared here, so content already in the buffer stays in front of the
  // XML.
  SecureBytes& out_;
  kdbx_crypto::KeyStream& stream_;
  int depth_ = 0;
};

// The first element name of a kept element.
std::string_view keptName(const QByteArray& element) {
  // For <Color /> the name starts at index 1 and ends at the space, giving Color. The view points
  // into the element's bytes and must not outlive them.
  const qsizetype from = element.indexOf('<') + 1;
  qsizetype to = from;
  while (to < element.size() && element[to] != ' ' && element[to] != '>' && element[to] != '/' && element[to] != '\t' &&
         element[to] != '\n' && element[to] != '\r') {
    ++to;
  }
  return std::string_view(element.constData() + from, static_cast<std::size_t>(to - from));
}

// The elements kept from the file, as they were; then each default whose name none of them
// took, in the order given.
template <typename WriteDefault>
void writeKept(XmlOut& xml, const KdbxXmlExtras& extras, std::initializer_list<std::string_view> defaults,
               WriteDefault writeDefault) {
  // One bit per default, so the list may hold at most 32 names. With four defaults and a kept
  // element matching the last, given becomes 8 and the first three are written.
  std::uint32_t given = 0;
  for (const QByteArray& extra : extras) {
    xml.kept(extra);
    const std::string_view name = keptName(extra);
    std::size_t index = 0;
    for (const std::string_view fallback : defaults) {
      if (fallback == name) {
        given |= 1u << index;
      }
      ++index;
    }
  }
  std::size_t index = 0;
  // Defaults follow all kept elements, so an element that was missing from the file is added at
  // the end of this stretch and not at its place in the list.
  for (const std::string_view fallback : defaults) {
    if ((given & (1u << index)) == 0) {
      writeDefault(fallback);
    }
    ++index;
  }
}

void writeKept(XmlOut& xml, const KdbxXmlExtras& extras) {
  // With no defaults, an empty extras list writes nothing at all.
  writeKept(xml, extras, {}, [](std::string_view) {});
}

void writeTimes(XmlOut& xml, const KdbxTimes& times) {
  xml.open("Times");
  xml.time("CreationTime", times.creation);
  xml.time("LastModificationTime", times.lastModification);
  xml.time("LastAccessTime", times.lastAccess);
  xml.time("ExpiryTime", times.expiry);
  xml.plain("Expires", times.expires ? "True" : "False");
  xml.plain("UsageCount", std::to_string(times.usageCount));
  xml.time("LocationChanged", times.locationChanged);
  xml.close("Times");
}

void writeCustomData(XmlOut& xml, const std::vector<KdbxCustomDataItem>& items) {
  if (items.empty()) {
    return;
  }
  xml.open("CustomData");
  for (const KdbxCustomDataItem& item : items) {
    xml.open("Item");
    xml.text("Key", item.key);
    xml.text("Value", item.value);
    // Tested here because time() would turn a missing time into the current one.
    if (item.lastModification.isValid()) {
      xml.time("LastModificationTime", item.lastModification);
    }
    xml.close("Item");
  }
  xml.close("CustomData");
}

// Room for the document, so the payload grows once: a generous guess from the texts it holds.
std::size_t sizeGuess(const KdbxEntry& entry) {
  // A UTF-16 unit takes at most 3 bytes in UTF-8, hence the factor; the constants allow for tags,
  // ids and times. Escapes can be longer (& becomes 5 bytes), so this is an estimate and not an
  // upper bound: the buffer must still be able to grow.
  std::size_t size = 1600 + static_cast<std::size_t>(entry.tags().join(u',').size()) * 3;
  for (const KdbxStringField& field : entry.strings()) {
    size += 64 + static_cast<std::size_t>(field.key.size() + field.value.size()) * 3;
  }
  for (const KdbxCustomDataItem& item : entry.customData()) {
    size += 120 + static_cast<std::size_t>(item.key.size() + item.value.size()) * 3;
  }
  for (const QByteArray& extra : entry.extras()) {
    size += 8 + static_cast<std::size_t>(extra.size()) * 2;
  }
  for (const KdbxEntry& old : entry.history()) {
    // Old versions are written in full, so they count like the entry itself.
    size += sizeGuess(old);
  }
  return size;
}

}  // namespace

struct KdbxEntryWriter {
  static void write(XmlOut& xml, const KdbxEntry& entry, bool withHistory) {
    xml.open("Entry");
    xml.uuid("UUID", entry.uuid_);
    xml.plain("IconID", std::to_string(entry.iconId_));
    // Kept elements come before the entry's strings, so protected text inside them takes its part
    // of the stream first. Moving this call would also move the stream positions of the values
    // below.
    writeKept(xml, entry.extras_, {"ForegroundColor", "BackgroundColor", "OverrideURL", "AutoType"},
              [&](std::string_view name) {
                if (name == "AutoType") {
                  xml.open("AutoType");
                  xml.plain("Enabled", "True");
                  xml.plain("DataTransferObfuscation", "0");
                  xml.close("AutoType");
                } else {
                  xml.empty(name);
                }
              });
    xml.text("Tags", entry.tags_.join(u','));
    writeTimes(xml, entry.times_);
    for (const KdbxStringField& field : entry.strings_) {
      xml.open("String");
      xml.text("Key", field.key);
      // The flag of the single field decides, not the MemoryProtection settings written in Meta.
      if (field.isProtected) {
        xml.protectedValue("Value", field.value);
      } else {
        xml.text("Value", field.value);
      }
      xml.close("String");
    }
    for (const KdbxAttachment& attachment : entry.attachments_) {
      xml.open("Binary");
      xml.text("Key", attachment.key);
      xml.reference("Value", attachment.binaryIndex);
      xml.close("Binary");
    }
    writeCustomData(xml, entry.customData_);
    if (withHistory) {
      if (entry.history_.empty()) {
        xml.empty("History");
      } else {
        xml.open("History");
        for (const KdbxEntry& old : entry.history_) {
          // An old version is written without a History element, even if it holds a history of its
          // own, so versions nest one level deep. Its protected values follow those of the current
          // entry in the stream.
          write(xml, old, false);
        }
        xml.close("History");
      }
    }
    xml.close("Entry");
  }
};

void KdbxXmlAccess::write(const KdbxDatabase& db, kdbx_crypto::KeyStream& stream, SecureBytes& out) {
  (void)kPugiHeapInstalled;
  std::size_t guess = 8192;
  // A database without a root group is allowed; it counts no entries here and gets no Group
  // element below.
  for (const KdbxEntry* entry : db.root_ ? db.root_->allEntries() : std::vector<KdbxEntry*>{}) {
    guess += sizeGuess(*entry);
  }
  for (const QByteArray& extra : db.metaExtras_) {
    guess += static_cast<std::size_t>(extra.size()) * 2;
  }
  // Reserved on top of what the buffer already holds. Growing step by step would copy the text,
  // decrypted values included, from buffer to buffer.
  out.reserve(out.size() + guess + 600 * db.groups().size() + 200 * db.deletedObjects_.size());

  XmlOut xml(out, stream);
  xml.declaration();
  xml.open("KeePassFile");
  xml.open("Meta");
  xml.text("Generator", QStringLiteral("Verdalis"));
  xml.text("DatabaseName", db.name_);
  xml.time("DatabaseNameChanged", db.nameChanged_);
  xml.text("DatabaseDescription", db.description_);
  xml.time("DatabaseDescriptionChanged", db.descriptionChanged_);
  xml.text("DefaultUserName", db.defaultUserName_);
  xml.time("MasterKeyChanged", db.masterKeyChanged_);
  xml.plain("RecycleBinEnabled", db.recycleBinEnabled_ ? "True" : "False");
  xml.uuid("RecycleBinUUID", db.recycleBinUuid_);
  xml.time("RecycleBinChanged", db.recycleBinChanged_);
  xml.time("SettingsChanged", db.settingsChanged_);
  // These twelve settings are not mapped by the model. The file's own values win, and the defaults
  // below fill in the ones it lacks.
  writeKept(xml, db.metaExtras_,
            {"DefaultUserNameChanged", "MaintenanceHistoryDays", "Color", "MasterKeyChangeRec", "MasterKeyChangeForce",
             "MemoryProtection", "EntryTemplatesGroup", "EntryTemplatesGroupChanged", "LastSelectedGroup",
             "LastTopVisibleGroup", "HistoryMaxItems", "HistoryMaxSize"},
            [&](std::string_view name) {
              if (name == "DefaultUserNameChanged" || name == "EntryTemplatesGroupChanged") {
                xml.time(name, db.settingsChanged_);
              } else if (name == "MaintenanceHistoryDays") {
                xml.plain(name, "365");
              } else if (name == "Color") {
                xml.empty(name);
              } else if (name == "MasterKeyChangeRec" || name == "MasterKeyChangeForce") {
                xml.plain(name, "-1");
              } else if (name == "MemoryProtection") {
                xml.open(name);
                xml.plain("ProtectTitle", "False");
                xml.plain("ProtectUserName", "False");
                xml.plain("ProtectPassword", "True");
                xml.plain("ProtectURL", "False");
                xml.plain("ProtectNotes", "False");
                xml.close(name);
              } else if (name == "HistoryMaxItems") {
                xml.plain(name, "10");
              } else if (name == "HistoryMaxSize") {
                xml.plain(name, "6291456");
              } else {
                // The remaining names refer to groups; the null id says that none is set.
                xml.uuid(name, KdbxUuid{});
              }
            });
  writeCustomData(xml, db.metaCustomData_);
  xml.close("Meta");

  xml.open("Root");
  if (db.root_) {
    // Depth first without recursion: a group is closed once all it holds is written.
    struct Step {
      const KdbxGroup* group;
      bool close;
    };
    // An explicit stack, so that deeply nested groups cannot exhaust the call stack.
    std::vector<Step> pending{{db.root_.get(), false}};
    while (!pending.empty()) {
      const Step step = pending.back();
      pending.pop_back();
      if (step.close) {
        xml.close("Group");
        continue;
      }
      const KdbxGroup* group = step.group;
      xml.open("Group");
      xml.uuid("UUID", group->uuid_);
      xml.text("Name", group->name_);
      xml.text("Notes", group->notes_);
      xml.plain("IconID", std::to_string(group->iconId_));
      writeTimes(xml, group->times_);
      xml.plain("IsExpanded", group->expanded_ ? "True" : "False");
      writeKept(xml, group->extras_, {"DefaultAutoTypeSequence", "EnableAutoType", "EnableSearching", "LastTopVisibleEntry"},
                [&](std::string_view name) {
                  if (name == "DefaultAutoTypeSequence") {
                    xml.empty(name);
                  } else if (name == "LastTopVisibleEntry") {
                    xml.uuid(name, KdbxUuid{});
                  } else {
                    xml.plain(name, "null");
                  }
                });
      // Entries are written before the child groups, the same order in which allEntries lists
      // them.
      for (const auto& entry : group->entries_) {
        KdbxEntryWriter::write(xml, *entry, true);
      }
      // The closing step goes under the children, so it is taken after all of them. For a root
      // with A and B the stack holds close root, B, A: A is written with everything below it, then
      // B, then the root's closing tag.
      pending.push_back({group, true});
      for (auto it = group->children_.rbegin(); it != group->children_.rend(); ++it) {
        pending.push_back({it->get(), false});
      }
    }
  }
  if (db.deletedObjects_.empty()) {
    xml.empty("DeletedObjects");
  } else {
    xml.open("DeletedObjects");
    for (const KdbxDeletedObject& object : db.deletedObjects_) {
      xml.open("DeletedObject");
      xml.uuid("UUID", object.uuid);
      xml.time("DeletionTime", object.deletionTime);
      xml.close("DeletedObject");
    }
    xml.close("DeletedObjects");
  }
  // Unmapped elements directly under Root come after the deleted objects, and those at file level
  // after Root. Both may hold protected text, which then takes the last parts of the stream.
  writeKept(xml, db.rootExtras_);
  xml.close("Root");
  writeKept(xml, db.fileExtras_);
  xml.close("KeePassFile");
}
