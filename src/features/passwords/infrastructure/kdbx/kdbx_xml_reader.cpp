// Reads the XML document of a vault file into the database model in one streaming pass: no
// document tree is built, protected values are decrypted in document order as they come, and
// every element the model does not map is kept as its XML text for the writer.
#include <QBuffer>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cstring>

#include "features/passwords/infrastructure/kdbx/kdbx_error.h"
#include "features/passwords/infrastructure/kdbx/kdbx_xml.h"

namespace {

// Group nesting plus the few levels an entry and its kept elements add below a group.
constexpr int kMaxXmlDepth = KdbxLimits::kMaxGroupDepth + 64;

// Neither helper returns, which lets a switch case such as those in advance() end on a call
// without a break.
[[noreturn]] void damaged(const char* detail) { throw KdbxError(KdbxErrorKind::Damaged, detail); }
[[noreturn]] void overLimit(const char* detail) { throw KdbxError(KdbxErrorKind::OverLimit, detail); }

// Anything but "true" counts as false, including the empty view that an absent attribute gives.
// Spaces around the word and its letter case do not matter.
bool isTrue(QStringView text) { return text.trimmed().compare(u"true", Qt::CaseInsensitive) == 0; }

// A text that is neither word, such as an empty element or "null", gives the caller's fallback, so
// an odd flag never fails the file. Callers pass true for the recycle bin and for expanded groups,
// and false for Expires.
bool boolValue(const QString& text, bool fallback) {
  const QString value = text.trimmed().toLower();
  if (value == u"true") {
    return true;
  }
  if (value == u"false") {
    return false;
  }
  return fallback;
}

// Takes both forms of time. ISO text holds '-' or ':', which the standard Base64 alphabet lacks,
// so those characters alone pick the branch. A time that cannot be read becomes a null QDateTime
// instead of an error.
QDateTime timeValue(const QString& text) {
  const QByteArray raw = text.trimmed().toLatin1();
  if (raw.isEmpty()) {
    return {};
  }
  if (!raw.contains('-') && !raw.contains(':')) {
    const auto decoded = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 8) {
      return {};
    }
    qint64 seconds = 0;
    // The eight bytes are little-endian, so the loop starts at the last, most significant one.
    // Bytes 00 01 followed by six zeros give 1 after i = 1, then (1 << 8) | 0 = 256 after i = 0.
    for (int i = 7; i >= 0; --i) {
      seconds = (seconds << 8) | static_cast<std::uint8_t>(decoded.decoded[i]);
    }
    // Checked while still counted from year one: the highest value let through is 253402300799 +
    // 62135596800 = 315537897599. A set top bit shows up as a negative number and is refused too,
    // so the subtraction below cannot overflow.
    if (seconds < 0 || seconds > kLastSecondOfYear9999 + kSecondsFromYearOneToEpoch) {
      return {};
    }
    return QDateTime::fromSecsSinceEpoch(seconds - kSecondsFromYearOneToEpoch, Qt::UTC);
  }
  QDateTime parsed = QDateTime::fromString(QString::fromLatin1(raw), Qt::ISODate);
  return parsed.isValid() ? parsed.toUTC() : QDateTime();
}

KdbxUuid uuidValue(const QString& text) {
  // Text that is not strict Base64 gives a default KdbxUuid instead of an error.
  const auto decoded =
      QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  return decoded ? KdbxUuid::fromBytes(decoded.decoded) : KdbxUuid{};
}

// Before any parsing: the number of elements and the longest stretch of text or of one tag
// (text and attribute values cannot hold a '<'; CDATA sections and comments are measured whole).
// So a file with millions of tiny elements or one enormous value is refused before it costs.
void checkShape(ByteView xml) {
  const auto* const begin = reinterpret_cast<const char*>(xml.data());
  const char* const end = begin + xml.size();
  std::size_t elements = 0;
  const char* from = begin;
  // Counts raw bytes of the file, before entities are resolved, so "&amp;" counts as five here.
  auto measure = [](const char* a, const char* b) {
    if (static_cast<std::size_t>(b - a) > KdbxLimits::kMaxValueBytes) {
      overLimit("xml value is too large");
    }
  };
  // After a tag opens, from stands just behind its '<', so the next stretch covers the rest of the
  // tag plus the text after it. For "<a>xyz</a>" the measured stretches are 0, then 5 ("a>xyz"),
  // then 3 ("/a>"), and one element is counted.
  while (from < end) {
    const auto* open = static_cast<const char*>(std::memchr(from, '<', static_cast<std::size_t>(end - from)));
    if (open == nullptr) {
      measure(from, end);
      break;
    }
    measure(from, open);
    const std::size_t left = static_cast<std::size_t>(end - open);
    // Jumps behind the closing marker so that a '<' inside the section is not taken for an
    // element. If the marker is missing, the rest of the input is measured and the scan ends; the
    // parser then has to report the broken XML.
    auto skipTo = [&](const char* marker) {
      const std::size_t length = std::strlen(marker);
      const char* at = std::search(open, end, marker, marker + length);
      measure(open, at);
      return at == end ? end : at + length;
    };
    // The two sections must be tested before the plain '!' test, because they start with "<!" as
    // well and would otherwise be refused as a document type. The checks on left keep memcmp
    // inside the buffer.
    if (left >= 9 && std::memcmp(open, "<![CDATA[", 9) == 0) {
      from = skipTo("]]>");
    } else if (left >= 4 && std::memcmp(open, "<!--", 4) == 0) {
      from = skipTo("-->");
    } else if (left >= 2 && open[1] == '!') {
      damaged("xml carries a document type declaration");
    } else {
      // Closing tags and processing instructions are not counted. The increment stands last in the
      // condition so that it runs for opening tags only; exactly kMaxXmlElements of them still
      // pass.
      if (left >= 2 && open[1] != '/' && open[1] != '?' && ++elements > KdbxLimits::kMaxXmlElements) {
        overLimit("xml has too many elements");
      }
      from = open + 1;
    }
  }
}

// An entity reference without a declaration stays the literal text it was.
class LiteralEntities : public QXmlStreamEntityResolver {
 public:
  // The parser reads the returned text as markup again, so the ampersand has to be escaped:
  // "&foo;" becomes "&amp;foo;", which ends up as the text "&foo;".
  QString resolveUndeclaredEntity(const QString& name) override { return QStringLiteral("&amp;") + name + u';'; }
};

// Escapes so that parsing the output again gives the same text. A parser turns a bare carriage
// return into a newline, and a newline or tab inside an attribute into a space, so these are
// written as character references where that would happen. Quotes need it only inside attributes.
void appendEscaped(QByteArray& out, QStringView text, bool attribute) {
  QString escaped;
  escaped.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '&':
        escaped += QStringLiteral("&amp;");
        break;
      case '<':
        escaped += QStringLiteral("&lt;");
        break;
      case '>':
        escaped += QStringLiteral("&gt;");
        break;
      case '\r':
        escaped += QStringLiteral("&#13;");
        break;
      case '"':
        escaped += attribute ? QStringLiteral("&quot;") : QStringLiteral("\"");
        break;
      case '\n':
        escaped += attribute ? QStringLiteral("&#10;") : QStringLiteral("\n");
        break;
      case '\t':
        escaped += attribute ? QStringLiteral("&#9;") : QStringLiteral("\t");
        break;
      default:
        escaped += c;
    }
  }
  // Converted in one go at the end, since a character outside the basic plane is two QChars that
  // must be encoded together.
  out += escaped.toUtf8();
}

}  // namespace

// Each method that reads an element is entered with the parser on that element's start tag and
// returns once its end tag is consumed. Every branch must keep to this: one that left its element
// unread would make the enclosing nextChild() loop take inner elements for siblings and stop at
// the wrong end tag. An object serves one document, as its depth and limit counters are not reset.
class KdbxXmlReader {
 public:
  // The byte array only points into xml and copies nothing, so xml must outlive the reader and
  // stay unchanged while it runs.
  KdbxXmlReader(KdbxDatabase& db, SecureBytes& xml, kdbx_crypto::KeyStream* stream)
      : db_(db),
        raw_(QByteArray::fromRawData(reinterpret_cast<const char*>(xml.data()), static_cast<qsizetype>(xml.size()))),
        device_(&raw_),
        stream_(stream) {
    device_.open(QIODevice::ReadOnly);
    reader_.setDevice(&device_);
    // With namespaces off, an undeclared prefix is no error and xmlns declarations arrive as
    // ordinary attributes, so fragment() can copy them like the rest.
    reader_.setNamespaceProcessing(false);
    reader_.setEntityResolver(&entities_);
  }

  void read(const std::optional<SecureBytes>& headerHash) {
    headerHash_ = headerHash;
    // Passes over the XML declaration and comments ahead of the root element. The loop must end,
    // because advance() throws on input that does not parse.
    while (true) {
      const auto token = advance();
      if (token == QXmlStreamReader::StartElement) {
        break;
      }
      if (token == QXmlStreamReader::EndDocument) {
        damaged("xml root is not a vault");
      }
    }
    if (reader_.name() != u"KeePassFile") {
      damaged("xml root is not a vault");
    }
    // The default for a file without this setting; it has to be set before the loop, where
    // readMeta() may replace it.
    db_.recycleBinEnabled_ = true;
    while (nextChild()) {
      if (is("Meta")) {
        readMeta();
      } else if (is("Root")) {
        readRoot();
      } else {
        db_.fileExtras_.push_back(fragment());
      }
    }
  }

 private:
  // The text of one element, or, for a protected one, the bytes it decrypts to.
  struct Value {
    // Empty for a protected value, whose content is in plain instead; asText() picks the right
    // one.
    QString text;
    SecureBytes plain;
    bool wasProtected = false;
    QXmlStreamAttributes attributes;

    QString asText() const {
      return wasProtected
                 ? QString::fromUtf8(reinterpret_cast<const char*>(plain.data()), static_cast<qsizetype>(plain.size()))
                 : text;
    }
  };

  // All tokens must be fetched through here: a direct readNext() elsewhere would bypass the depth
  // count and the refusal of broken XML and document types.
  QXmlStreamReader::TokenType advance() {
    const auto token = reader_.readNext();
    switch (token) {
      case QXmlStreamReader::StartElement:
        if (++depth_ > kMaxXmlDepth) {
          overLimit("xml nests too deeply");
        }
        break;
      case QXmlStreamReader::EndElement:
        --depth_;
        break;
      case QXmlStreamReader::DTD:
        damaged("xml carries a document type declaration");
      case QXmlStreamReader::Invalid:
        damaged("xml does not parse");
      default:
        break;
    }
    return token;
  }

  // Moves to the next child element of the current one; false once the current one has ended.
  bool nextChild() {
    // Relies on the previous child having been read to its end, so that the next end tag met is
    // the parent's own. Text and comments between children are dropped.
    while (true) {
      switch (advance()) {
        case QXmlStreamReader::StartElement:
          return true;
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::EndDocument:
          return false;
        default:
          break;
      }
    }
  }

  bool is(const char* name) const { return reader_.name() == QLatin1String(name); }

  // Groups, entries and history entries share this one count. It is raised before the object is
  // created, so the limit also bounds memory.
  void countItem() {
    if (++items_ > KdbxLimits::kMaxItems) {
      overLimit("too many groups and entries");
    }
  }

  static bool isProtected(const QXmlStreamAttributes& attributes) {
    return isTrue(attributes.value(QLatin1String("Protected")));
  }

  // Must run exactly once for each protected value, in document order, because applying the key
  // stream moves it on by the length of the data. Missing or repeating one value would garble all
  // protected values after it.
  SecureBytes decrypt(const QString& text) {
    if (stream_ == nullptr) {
      damaged("protected value without an inner stream");
    }
    // Strict decoding matters here: silently dropping a bad character would change the length and
    // shift the key stream for later values.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
      damaged("protected value is not base64");
    }
    SecureBytes plain = secureCopy(byteView(decoded.decoded));
    stream_->apply(plain);
    return plain;
  }

  void appendText(QString& text) {
    text += reader_.text();
    // One value can arrive as several pieces, split by comments or CDATA sections that each passed
    // checkShape() alone, so the joined length is checked again.
    if (static_cast<std::size_t>(text.size()) > KdbxLimits::kMaxValueBytes) {
      overLimit("xml value is too large");
    }
  }

  // The current element's own text (child elements inside it are passed over).
  Value value() {
    Value out;
    // Taken before the first advance(), after which the parser no longer holds this element's
    // attributes.
    out.attributes = reader_.attributes();
    out.wasProtected = isProtected(out.attributes);
    while (true) {
      const auto token = advance();
      if (token == QXmlStreamReader::Characters) {
        appendText(out.text);
      } else if (token == QXmlStreamReader::StartElement) {
        // A protected value is one Base64 text decrypted as a whole, so elements inside it cannot
        // be given a place in the stream order. Inside other values, children go through
        // fragment() so that protected ones among them still use up their part of the key stream.
        if (out.wasProtected) {
          damaged("protected value holds elements");
        }
        (void)fragment();
      } else if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::EndDocument) {
        break;
      }
    }
    if (out.wasProtected) {
      // Decrypted only at the end tag, when all pieces of the text have been joined.
      out.plain = decrypt(out.text);
      out.text.clear();
    }
    return out;
  }

  // Honours the Protected attribute on whichever element it is called for, so a protected group
  // name, for example, is decrypted as well.
  QString text() { return value().asText(); }

  // The current element and all it holds as XML text. A protected value inside is decrypted
  // now (the stream runs in document order) and kept as Base64 of its plain bytes, marked for
  // the writer.
  QByteArray fragment() {
    QByteArray out;
    struct Open {
      QString name;
      bool isProtected;
      QString text;
    };
    // The elements still open, innermost last. A stack of its own replaces recursion and keeps the
    // names needed for the end tags.
    std::vector<Open> open;
    auto start = [&] {
      const QXmlStreamAttributes attributes = reader_.attributes();
      const bool protectedValue = isProtected(attributes);
      out += '<';
      out += reader_.qualifiedName().toUtf8();
      for (const QXmlStreamAttribute& attribute : attributes) {
        // A marker already present in the file is dropped. Only the line below may set it, or the
        // writer would take text from the file for Base64 of decrypted bytes.
        if (attribute.qualifiedName() == QLatin1String(KdbxXmlAccess::kPlainMarker)) {
          continue;
        }
        out += ' ';
        out += attribute.qualifiedName().toUtf8();
        out += "=\"";
        appendEscaped(out, attribute.value(), true);
        out += '"';
      }
      if (protectedValue) {
        // The original attributes stay, so Protected="True" is followed by the marker, and the
        // writer can tell that the content has to be encrypted again.
        out += QByteArray(" ") + KdbxXmlAccess::kPlainMarker + "=\"True\"";
      }
      out += '>';
      // The name is copied because the parser's view of it does not last beyond the next token.
      open.push_back({reader_.qualifiedName().toString(), protectedValue, QString()});
    };
    start();
    while (!open.empty()) {
      const auto token = advance();
      if (token == QXmlStreamReader::StartElement) {
        if (open.back().isProtected) {
          damaged("protected value holds elements");
        }
        start();
      } else if (token == QXmlStreamReader::Characters) {
        // Protected text is held back until its end tag, since it can be decrypted only when
        // complete; other text goes straight to the output.
        if (open.back().isProtected) {
          appendText(open.back().text);
        } else {
          appendEscaped(out, reader_.text(), false);
        }
      } else if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::EndDocument) {
        if (open.back().isProtected) {
          const SecureBytes plain = decrypt(open.back().text);
          // Base64 can carry bytes that are not valid XML text and needs no escaping.
          out += toByteArray(byteView(plain)).toBase64();
        }
        // An empty element arrives as a start and an end token, so "<a/>" is kept as "<a></a>".
        out += "</" + open.back().name.toUtf8() + '>';
        open.pop_back();
        if (token == QXmlStreamReader::EndDocument) {
          damaged("xml is cut short");
        }
      }
    }
    return out;
  }

  // Walks the element through fragment() although the result is thrown away, because protected
  // values inside it must still be decrypted to keep the key stream in step.
  void skip() { (void)fragment(); }

  // Times missing from the file keep the defaults of the struct, and a repeated element overwrites
  // the earlier one.
  void readTimes(KdbxTimes& times) {
    while (nextChild()) {
      if (is("CreationTime")) {
        times.creation = timeValue(text());
      } else if (is("LastModificationTime")) {
        times.lastModification = timeValue(text());
      } else if (is("LastAccessTime")) {
        times.lastAccess = timeValue(text());
      } else if (is("ExpiryTime")) {
        times.expiry = timeValue(text());
      } else if (is("LocationChanged")) {
        times.locationChanged = timeValue(text());
      } else if (is("Expires")) {
        times.expires = boolValue(text(), false);
      } else if (is("UsageCount")) {
        // A text that is not a number gives 0.
        times.usageCount = text().trimmed().toULongLong();
      } else {
        skip();
      }
    }
  }

  // Items keep their file order, and equal keys are not merged. Anything in the list that is not
  // an Item is dropped.
  std::vector<KdbxCustomDataItem> readCustomData() {
    std::vector<KdbxCustomDataItem> items;
    while (nextChild()) {
      if (!is("Item")) {
        skip();
        continue;
      }
      KdbxCustomDataItem item;
      while (nextChild()) {
        if (is("Key")) {
          item.key = text();
        } else if (is("Value")) {
          item.value = text();
        } else if (is("LastModificationTime")) {
          item.lastModification = timeValue(text());
        } else {
          skip();
        }
      }
      items.push_back(std::move(item));
    }
    return items;
  }

  // Attachment bytes of a Base64 text or of a decrypted protected value, inflated when marked.
  QByteArray binaryBytes(const Value& value) {
    QByteArray data = value.wasProtected ? toByteArray(byteView(value.plain))
                                         : QByteArray::fromBase64(value.text.trimmed().toLatin1());
    if (isTrue(value.attributes.value(QLatin1String("Compressed")))) {
      // Inflation may use only what is left of the total: with a limit of 100 and 70 used, the
      // output is capped at 30. The subtraction cannot wrap below zero, because the check further
      // down throws as soon as the total passes the limit.
      const SecureBytes inflated =
          kdbx_crypto::gzipDecompress(byteView(data), KdbxLimits::kMaxAttachmentBytes - attachmentBytes_);
      data = toByteArray(byteView(inflated));
    }
    // The total runs over the whole document, covering the shared list and attachments written
    // inline in entries.
    attachmentBytes_ += static_cast<std::size_t>(data.size());
    if (attachmentBytes_ > KdbxLimits::kMaxAttachmentBytes) {
      overLimit("attachments are too large");
    }
    return data;
  }

  // Older files keep attachments in the XML, newer ones in the inner header.
  void readBinaries() {
    // Collected first and placed afterwards, since ids may come in any order and their valid range
    // is known only once all are counted.
    std::vector<std::pair<int, KdbxBinary>> found;
    while (nextChild()) {
      if (!is("Binary")) {
        skip();
        continue;
      }
      const Value binary = value();
      const int id = binary.attributes.value(QLatin1String("ID")).toInt();
      // An attachment without an id gets -1, which the range check below refuses.
      found.push_back(
          {binary.attributes.hasAttribute(QLatin1String("ID")) ? id : -1, {binaryBytes(binary), binary.wasProtected}});
    }
    // Entries refer to attachments by position, so each one must land at the index equal to its
    // id. With three found, ids 0 to 2 fit and 3 is refused.
    db_.binaries_.assign(found.size(), {});
    for (auto& [id, binary] : found) {
      if (id < 0 || static_cast<std::size_t>(id) >= found.size()) {
        damaged("attachment id out of range");
      }
      db_.binaries_[static_cast<std::size_t>(id)] = std::move(binary);
    }
  }

  void readMeta() {
    while (nextChild()) {
      if (is("Generator")) {
        db_.generator_ = text();
      } else if (is("DatabaseName")) {
        db_.name_ = text();
      } else if (is("DatabaseNameChanged")) {
        db_.nameChanged_ = timeValue(text());
      } else if (is("DatabaseDescription")) {
        db_.description_ = text();
      } else if (is("DatabaseDescriptionChanged")) {
        db_.descriptionChanged_ = timeValue(text());
      } else if (is("DefaultUserName")) {
        db_.defaultUserName_ = text();
      } else if (is("RecycleBinEnabled")) {
        // An unreadable flag leaves the recycle bin on, as does a missing one.
        db_.recycleBinEnabled_ = boolValue(text(), true);
      } else if (is("RecycleBinUUID")) {
        db_.recycleBinUuid_ = uuidValue(text());
      } else if (is("RecycleBinChanged")) {
        db_.recycleBinChanged_ = timeValue(text());
      } else if (is("SettingsChanged")) {
        db_.settingsChanged_ = timeValue(text());
      } else if (is("MasterKeyChanged")) {
        db_.masterKeyChanged_ = timeValue(text());
      } else if (is("CustomData")) {
        db_.metaCustomData_ = readCustomData();
      } else if (is("Binaries")) {
        readBinaries();
      } else if (is("HeaderHash")) {
        // The text is read even when there is no hash to compare with, as the element must be
        // consumed. The hash is not stored in the database, so it does not end up among the kept
        // extras.
        const auto stored = QByteArray::fromBase64Encoding(text().trimmed().toLatin1());
        if (headerHash_ &&
            (!stored || !kdbx_crypto::equalConstantTime(byteView(stored.decoded), byteView(*headerHash_)))) {
          damaged("header hash in the xml does not match");
        }
      } else {
        db_.metaExtras_.push_back(fragment());
      }
    }
  }

  // Key and Value may come in either order, and a missing one stays empty. Fields with equal keys
  // are all kept.
  void readString(KdbxEntry& entry) {
    KdbxStringField field;
    while (nextChild()) {
      if (is("Key")) {
        field.key = text();
      } else if (is("Value")) {
        // this-> is needed because the local variable hides the method of the same name.
        const Value value = this->value();
        field.value = value.asText();
        // A value stored in the clear can still ask for protection through ProtectInMemory; the
        // field is then treated as protected from here on.
        field.isProtected = value.wasProtected || isTrue(value.attributes.value(QLatin1String("ProtectInMemory")));
      } else {
        skip();
      }
    }
    entry.strings_.push_back(std::move(field));
  }

  void readAttachment(KdbxEntry& entry) {
    // An index of -1 means that no attachment data is linked; it stays so when Value is missing or
    // its Ref is not a number.
    KdbxAttachment attachment{QString(), -1};
    while (nextChild()) {
      if (is("Key")) {
        attachment.key = text();
      } else if (is("Value")) {
        const Value value = this->value();
        if (value.attributes.hasAttribute(QLatin1String("Ref"))) {
          bool ok = false;
          const int ref = value.attributes.value(QLatin1String("Ref")).toInt(&ok);
          attachment.binaryIndex = ok ? ref : -1;
        } else {
          // An attachment written inline joins the database's binaries.
          db_.binaries_.push_back({binaryBytes(value), value.wasProtected});
          // The index of the one just added: with two binaries already present, the inline one
          // gets index 2.
          attachment.binaryIndex = static_cast<int>(db_.binaries_.size()) - 1;
        }
      } else {
        skip();
      }
    }
    entry.attachments_.push_back(std::move(attachment));
  }

  // withHistory is false for entries read out of a history, which limits the recursion to one
  // level: a History inside such an entry is kept as an XML fragment. Those entries also have no
  // parent group.
  std::unique_ptr<KdbxEntry> readEntry(KdbxGroup* parent, bool withHistory) {
    countItem();
    auto entry = std::make_unique<KdbxEntry>();
    entry->parent_ = parent;
    while (nextChild()) {
      if (is("UUID")) {
        entry->uuid_ = uuidValue(text());
      } else if (is("IconID")) {
        entry->iconId_ = text().trimmed().toInt();
      } else if (is("Tags")) {
        static const QRegularExpression separators(QStringLiteral("[,;]"));
        // Both separators are accepted and empty parts are dropped, so "a, b;;c" gives a, b and c.
        QStringList tags;
        for (const QString& tag : text().split(separators)) {
          if (!tag.trimmed().isEmpty()) {
            tags.append(tag.trimmed());
          }
        }
        entry->tags_ = tags;
      } else if (is("Times")) {
        readTimes(entry->times_);
      } else if (is("String")) {
        readString(*entry);
      } else if (is("Binary")) {
        readAttachment(*entry);
      } else if (is("CustomData")) {
        entry->customData_ = readCustomData();
      } else if (is("History") && withHistory) {
        while (nextChild()) {
          if (is("Entry")) {
            // The history stores entries by value, so the content is moved out of the temporary
            // unique_ptr.
            entry->history_.push_back(std::move(*readEntry(nullptr, false)));
          } else {
            skip();
          }
        }
      } else {
        entry->extras_.push_back(fragment());
      }
    }
    return entry;
  }

  // Groups are walked with an explicit stack: a hostile file may nest them deeply.
  std::unique_ptr<KdbxGroup> readGroups() {
    countItem();
    auto root = std::make_unique<KdbxGroup>();
    // The innermost open group is last, and one loop serves all levels: each pass reads the next
    // child of that group.
    std::vector<KdbxGroup*> open{root.get()};
    while (!open.empty()) {
      KdbxGroup* group = open.back();
      // The innermost group has met its end tag, so reading goes on with its parent.
      if (!nextChild()) {
        open.pop_back();
        continue;
      }
      if (is("UUID")) {
        group->uuid_ = uuidValue(text());
      } else if (is("Name")) {
        group->name_ = text();
      } else if (is("Notes")) {
        group->notes_ = text();
      } else if (is("IconID")) {
        group->iconId_ = text().trimmed().toInt();
      } else if (is("Times")) {
        readTimes(group->times_);
      } else if (is("IsExpanded")) {
        group->expanded_ = boolValue(text(), true);
      } else if (is("Entry")) {
        group->entries_.push_back(readEntry(group, true));
      } else if (is("Group")) {
        // The sum is the depth the new group would have, the root being at 1, so a depth equal to
        // the limit is still accepted.
        if (open.size() + 1 > static_cast<std::size_t>(KdbxLimits::kMaxGroupDepth)) {
          overLimit("groups nest too deeply");
        }
        countItem();
        auto child = std::make_unique<KdbxGroup>();
        child->parent_ = group;
        // The raw pointer stays valid after ownership moves to the parent, because the group
        // itself stays in place on the heap even when the vector of children grows.
        open.push_back(child.get());
        group->children_.push_back(std::move(child));
      } else {
        group->extras_.push_back(fragment());
      }
    }
    return root;
  }

  void readRoot() {
    while (nextChild()) {
      // Only the first group becomes the root. A further one falls through to the last branch and
      // is kept as XML text.
      if (is("Group") && !db_.root_) {
        db_.root_ = readGroups();
      } else if (is("DeletedObjects")) {
        while (nextChild()) {
          if (!is("DeletedObject")) {
            skip();
            continue;
          }
          KdbxDeletedObject object;
          while (nextChild()) {
            if (is("UUID")) {
              object.uuid = uuidValue(text());
            } else if (is("DeletionTime")) {
              object.deletionTime = timeValue(text());
            } else {
              skip();
            }
          }
          db_.deletedObjects_.push_back(object);
        }
      } else {
        db_.rootExtras_.push_back(fragment());
      }
    }
  }

  KdbxDatabase& db_;
  // The order of these members matters: the buffer uses raw_, and the parser uses the buffer and
  // the entity resolver, so each is declared after what it depends on and destroyed before it.
  QByteArray raw_;
  QBuffer device_;
  LiteralEntities entities_;
  QXmlStreamReader reader_;
  // May be null for a file without an inner stream; a protected value is then an error.
  kdbx_crypto::KeyStream* stream_;
  std::optional<SecureBytes> headerHash_;
  int depth_ = 0;
  std::size_t items_ = 0;
  std::size_t attachmentBytes_ = 0;
};

// The shape check has to come first, as it limits what the parser will be given. The database is
// filled in place, so when an error is thrown part-way it may already hold some of the content.
void KdbxXmlAccess::read(KdbxDatabase& db, SecureBytes& xml, kdbx_crypto::KeyStream* stream,
                         const std::optional<SecureBytes>& headerHash) {
  checkShape(byteView(xml));
  KdbxXmlReader reader(db, xml, stream);
  reader.read(headerHash);
}
