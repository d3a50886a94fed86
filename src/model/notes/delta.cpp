/*
 * Holds rich text and changes to it as a list of insert, retain and delete operations, and
 * converts that list to and from JSON. Building goes through push, which merges neighbours and
 * keeps an insert ahead of a delete. Reading from JSON bypasses push, so a loaded list keeps its
 * own division into operations. An operation that is not understood is carried as raw and written
 * back as it came. canonical brings a list made only of inserts into one form, with line and
 * inline attributes separated.
 */
#include "model/notes/delta.h"

#include <algorithm>
#include <array>

namespace {

// Null and {} both mean no attributes. An object such as {"bold": null} does not count as empty
// here.
bool isNoAttributes(const Json& attributes) {
  return attributes.is_null() || (attributes.is_object() && attributes.empty());
}

// JSON values compared by content, object keys in any order.
bool jsonEqualUnordered(const Json& a, const Json& b) {
  if (a.is_object() && b.is_object()) {
    // With equal sizes, finding each key of a in b is enough to prove that both have the same
    // keys.
    if (a.size() != b.size()) {
      return false;
    }
    for (auto it = a.begin(); it != a.end(); ++it) {
      const auto other = b.find(it.key());
      if (other == b.end() || !jsonEqualUnordered(it.value(), *other)) {
        return false;
      }
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Json& x, const Json& y) { return jsonEqualUnordered(x, y); });
  }
  return a == b;
}

// Only whole numbers from 0 up pass; 2.5, -1 and "3" are refused, and the operation holding them
// stays raw.
bool isLength(const Json& value) { return value.is_number_integer() && value.get<qint64>() >= 0; }

// The non-null attributes of one scope (line or inline); null when none remain.
Json attributesOfScope(const Json& attributes, bool lineScope) {
  if (!attributes.is_object()) {
    return Json();
  }
  Json kept = Json::object();
  for (auto it = attributes.begin(); it != attributes.end(); ++it) {
    if (!it.value().is_null() && isDeltaLineAttribute(it.key()) == lineScope) {
      kept[it.key()] = it.value();
    }
  }
  return kept.empty() ? Json() : kept;
}

}  // namespace

// Names in this list describe a whole line; any other name counts as inline. canonical relies on
// this split, so adding a name moves that attribute from the text to its line break.
bool isDeltaLineAttribute(const std::string& name) {
  static constexpr std::array<std::string_view, 7> kLineAttributes = {"header", "list",  "blockquote", "code-block",
                                                                      "indent", "align", "direction"};
  return std::find(kLineAttributes.begin(), kLineAttributes.end(), name) != kLineAttributes.end();
}

bool deltaAttributesEqual(const Json& a, const Json& b) {
  const bool aNone = isNoAttributes(a);
  const bool bNone = isNoAttributes(b);
  // If either side has no attributes, the two are equal only when both have none, so null equals
  // {}.
  if (aNone || bNone) {
    return aNone == bNone;
  }
  return jsonEqualUnordered(a, b);
}

DeltaOperation DeltaOperation::insert(const QString& text, const Json& attributes) {
  DeltaOperation operation;
  operation.kind = Kind::insertText;
  operation.text = text;
  operation.attributes = attributes;
  return operation;
}

DeltaOperation DeltaOperation::insertEmbed(const Json& embed, const Json& attributes) {
  DeltaOperation operation;
  operation.kind = Kind::insertEmbed;
  operation.embed = embed;
  operation.attributes = attributes;
  return operation;
}

DeltaOperation DeltaOperation::retain(qint64 count, const Json& attributes) {
  DeltaOperation operation;
  operation.kind = Kind::retain;
  operation.count = count;
  operation.attributes = attributes;
  return operation;
}

DeltaOperation DeltaOperation::remove(qint64 count) {
  DeltaOperation operation;
  operation.kind = Kind::remove;
  operation.count = count;
  return operation;
}

bool DeltaOperation::hasAttributes() const { return !isNoAttributes(attributes); }

// Text is counted in UTF-16 units as QString stores it, so a character outside the basic plane
// counts as 2. An embed counts as 1 whatever it holds, and a raw operation as 0.
qint64 DeltaOperation::length() const {
  switch (kind) {
    case Kind::insertText:
      return text.size();
    case Kind::insertEmbed:
      return 1;
    case Kind::retain:
    case Kind::remove:
      return count;
    case Kind::raw:
      return 0;
  }
  return 0;
}

Json DeltaOperation::toJson() const {
  Json map = Json::object();
  switch (kind) {
    case Kind::insertText:
      map["insert"] = text.toStdString();
      break;
    case Kind::insertEmbed:
      map["insert"] = embed;
      break;
    case Kind::retain:
      map["retain"] = count;
      break;
    case Kind::remove:
      map["delete"] = count;
      break;
    case Kind::raw:
      // A raw operation keeps its whole original JSON in embed, so it is returned directly,
      // without the attributes step below.
      return embed;
  }
  if (hasAttributes()) {
    map["attributes"] = attributes;
  }
  return map;
}

// Accepts an object with exactly one action and optional attributes. Anything else, such as an
// unknown key or two actions, becomes raw, so reading never drops what it cannot interpret.
DeltaOperation DeltaOperation::fromJson(const Json& map) {
  DeltaOperation raw;
  raw.kind = Kind::raw;
  raw.embed = map;
  if (!map.is_object()) {
    return raw;
  }
  int actions = 0;
  for (auto it = map.begin(); it != map.end(); ++it) {
    const std::string& key = it.key();
    if (key == "insert" || key == "retain" || key == "delete") {
      ++actions;
    } else if (key != "attributes") {
      return raw;
    }
  }
  const Json* attributes = jsonField(map, "attributes");
  if (actions != 1 || (attributes && !attributes->is_null() && !attributes->is_object())) {
    return raw;
  }
  // This must be a named object: attributeMap may refer to it until the end of the function.
  const Json noAttributes;
  const Json& attributeMap = attributes ? *attributes : noAttributes;
  if (const Json* insert = jsonField(map, "insert")) {
    if (insert->is_string()) {
      return DeltaOperation::insert(fromJsonString(*insert), attributeMap);
    }
    // An embed needs at least one key, so {"insert": {}} stays raw, as does an insert of a number
    // or null.
    if (insert->is_object() && !insert->empty()) {
      return DeltaOperation::insertEmbed(*insert, attributeMap);
    }
    return raw;
  }
  if (const Json* retain = jsonField(map, "retain")) {
    return isLength(*retain) ? DeltaOperation::retain(retain->get<qint64>(), attributeMap) : raw;
  }
  // One action was counted and insert and retain are ruled out above, which leaves delete.
  const Json* remove = jsonField(map, "delete");
  // A remove operation has no place for attributes, so a delete that carries some stays raw to
  // keep them.
  if (!isLength(*remove) || !isNoAttributes(attributeMap)) {
    return raw;
  }
  return DeltaOperation::remove(remove->get<qint64>());
}

// The attributes are compared loosely, with null equal to {}, while an embed uses the plain
// comparison of Json.
bool DeltaOperation::operator==(const DeltaOperation& other) const {
  return kind == other.kind && text == other.text && embed == other.embed && count == other.count &&
         deltaAttributesEqual(attributes, other.attributes);
}

// Adds one operation at the end and keeps the list compact: it merges with the last operation
// where both are of one kind and, for text and retains, have equal attributes. Embeds and raw
// operations are never merged.
Delta& Delta::push(DeltaOperation operation) {
  using Kind = DeltaOperation::Kind;
  // Empty text and counts of 0 or less change nothing, so they are dropped before they could
  // separate two operations that can merge.
  if ((operation.kind == Kind::insertText && operation.text.isEmpty()) ||
      ((operation.kind == Kind::retain || operation.kind == Kind::remove) && operation.count <= 0)) {
    return *this;
  }
  if (operations_.empty()) {
    operations_.push_back(std::move(operation));
    return *this;
  }
  DeltaOperation& last = operations_.back();
  if (operation.kind == Kind::remove && last.kind == Kind::remove) {
    last.count += operation.count;
    return *this;
  }
  if (last.kind == Kind::remove && operation.isInsert()) {
    // An insert next to a delete goes first, so equal changes have one form.
    DeltaOperation removed = std::move(last);
    // last refers into the vector, so its content is moved out before the pop and last is not used
    // afterwards.
    operations_.pop_back();
    // Pushing again lets the insert merge with what stood before the delete: insert "a", delete 2,
    // then insert "b" becomes insert "ab", delete 2.
    push(std::move(operation));
    operations_.push_back(std::move(removed));
    return *this;
  }
  if (last.kind == Kind::insertText && operation.kind == Kind::insertText &&
      deltaAttributesEqual(last.attributes, operation.attributes)) {
    last.text += operation.text;
    return *this;
  }
  if (last.kind == Kind::retain && operation.kind == Kind::retain &&
      deltaAttributesEqual(last.attributes, operation.attributes)) {
    last.count += operation.count;
    return *this;
  }
  operations_.push_back(std::move(operation));
  return *this;
}

Delta& Delta::insert(const QString& text, const Json& attributes) {
  return push(DeltaOperation::insert(text, attributes));
}

Delta& Delta::insertEmbed(const Json& embed, const Json& attributes) {
  return push(DeltaOperation::insertEmbed(embed, attributes));
}

Delta Delta::concat(const Delta& other) const {
  Delta result = *this;
  return result.append(other);
}

// Only the first operation goes through push, since only it meets the end of this list; the rest
// are copied as they stand. Insert "ab" followed by insert "c", retain 2 gives insert "abc",
// retain 2.
Delta& Delta::append(const Delta& other) {
  if (other.operations_.empty()) {
    return *this;
  }
  push(other.operations_.front());
  operations_.insert(operations_.end(), other.operations_.begin() + 1, other.operations_.end());
  return *this;
}

// Deletes and retains count as well: insert "ab", an embed and delete 3 give 2 + 1 + 3 = 6. It is
// the length of a text only when the list holds nothing but inserts.
qint64 Delta::length() const {
  qint64 total = 0;
  for (const DeltaOperation& operation : operations_) {
    total += operation.length();
  }
  return total;
}

bool Delta::containsEmbed() const {
  return std::any_of(operations_.begin(), operations_.end(),
                     [](const DeltaOperation& op) { return op.kind == DeltaOperation::Kind::insertEmbed; });
}

// Embeds leave no placeholder, so offsets in this text do not match delta positions once an embed
// comes before them.
QString Delta::plainText() const {
  QString text;
  for (const DeltaOperation& operation : operations_) {
    if (operation.kind == DeltaOperation::Kind::insertText) {
      text += operation.text;
    }
  }
  return text;
}

// Gives equal documents one form, or nothing if a retain, delete or raw operation is met. "Hi\nYo"
// with bold and header 1 becomes "Hi" bold, "\n" header 1, "Yo" bold, and a plain "\n" added at
// the end.
std::optional<Delta> Delta::canonical() const {
  Delta result;
  for (const DeltaOperation& operation : operations_) {
    if (operation.kind == DeltaOperation::Kind::insertEmbed) {
      result.insertEmbed(operation.embed, attributesOfScope(operation.attributes, false));
      continue;
    }
    if (operation.kind != DeltaOperation::Kind::insertText) {
      return std::nullopt;
    }
    // Text keeps the inline attributes and line breaks the line ones, so the operation's
    // attributes are split once for all its lines.
    const Json inlineAttributes = attributesOfScope(operation.attributes, false);
    const Json lineAttributes = attributesOfScope(operation.attributes, true);
    const QString& text = operation.text;
    qsizetype start = 0;
    while (start < text.size()) {
      const qsizetype lineBreak = text.indexOf(u'\n', start);
      const qsizetype end = lineBreak < 0 ? text.size() : lineBreak;
      if (end > start) {
        // Cutting at line breaks does not leave plain text in pieces: "a" and "\n" without
        // attributes are joined again by push.
        result.insert(text.mid(start, end - start), inlineAttributes);
      }
      if (lineBreak < 0) {
        break;
      }
      result.insert(QStringLiteral("\n"), lineAttributes);
      start = lineBreak + 1;
    }
  }
  // An empty delta or one that ends in an embed gets a line break too, so a result has at least
  // one line.
  const bool endsWithLineBreak = !result.operations_.empty() &&
                                 result.operations_.back().kind == DeltaOperation::Kind::insertText &&
                                 result.operations_.back().text.endsWith(u'\n');
  if (!endsWithLineBreak) {
    result.insert(QStringLiteral("\n"));
  }
  return result;
}

Json Delta::toJson() const {
  Json list = Json::array();
  for (const DeltaOperation& operation : operations_) {
    list.push_back(operation.toJson());
  }
  return list;
}

RichTextDelta Delta::toOperations() const {
  RichTextDelta list;
  list.reserve(operations_.size());
  for (const DeltaOperation& operation : operations_) {
    list.push_back(operation.toJson());
  }
  return list;
}

// Elements that are not objects are skipped, and a value that is not an array gives an empty
// delta. Two neighbouring inserts stay two, because nothing is merged here.
Delta Delta::fromJson(const Json& list) {
  Delta delta;
  if (!list.is_array()) {
    return delta;
  }
  delta.operations_.reserve(list.size());
  for (const Json& element : list) {
    if (element.is_object()) {
      delta.operations_.push_back(DeltaOperation::fromJson(element));
    }
  }
  return delta;
}

Delta Delta::fromOperations(const RichTextDelta& operations) {
  Delta delta;
  delta.operations_.reserve(operations.size());
  for (const Json& map : operations) {
    // Unlike fromJson above, nothing is filtered: an entry that is not an object is kept as a raw
    // operation.
    delta.operations_.push_back(DeltaOperation::fromJson(map));
  }
  return delta;
}
