#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "base/json_value.h"
#include "model/notes/rich_text_delta.h"

// One operation of a rich-text delta. Inserts carry a text run or one embed (an object such
// as {"image": "a.png"} or {"custom": "..."}, one character long); retain and delete carry
// a length. Attributes are a JSON object; an empty object and null both mean "none".
// An operation map that is none of these is kept untouched as a raw operation, so that a
// delta read from a file can always be written back.
struct DeltaOperation {
  enum class Kind { insertText, insertEmbed, retain, remove, raw };

  Kind kind = Kind::insertText;
  QString text;      // insertText
  Json embed;        // insertEmbed: the embed object; raw: the whole operation map
  qint64 count = 0;  // retain, remove
  Json attributes;   // object or null

  static DeltaOperation insert(const QString& text, const Json& attributes = Json());
  static DeltaOperation insertEmbed(const Json& embed, const Json& attributes = Json());
  static DeltaOperation retain(qint64 count, const Json& attributes = Json());
  static DeltaOperation remove(qint64 count);

  bool isInsert() const { return kind == Kind::insertText || kind == Kind::insertEmbed; }
  bool hasAttributes() const;
  // Document length in UTF-16 units: the text's length, 1 for an embed, the count of a
  // retain or delete, 0 for a raw operation.
  qint64 length() const;

  // {"insert": ..., "attributes": {...}} / {"retain": n} / {"delete": n}; attributes only
  // when there are any.
  Json toJson() const;
  // Never fails: a map that is no well-formed operation becomes a raw operation.
  static DeltaOperation fromJson(const Json& map);

  bool operator==(const DeltaOperation& other) const;
};

// Attribute maps compared by content: key order does not matter, null and {} are equal.
bool deltaAttributesEqual(const Json& a, const Json& b);

// An ordered list of operations with the editor's merging rules.
class Delta {
 public:
  Delta() = default;
  explicit Delta(std::vector<DeltaOperation> operations) : operations_(std::move(operations)) {}

  const std::vector<DeltaOperation>& operations() const { return operations_; }
  bool isEmpty() const { return operations_.empty(); }

  // Appends an operation: empty inserts and zero-length retains or deletes are dropped; a
  // text insert joins a previous text insert with equal attributes, a retain a previous
  // retain with equal attributes, a delete a previous delete; an insert goes before a
  // trailing delete.
  Delta& push(DeltaOperation operation);
  Delta& insert(const QString& text, const Json& attributes = Json());
  Delta& insertEmbed(const Json& embed, const Json& attributes = Json());

  // This delta followed by another: the other's first operation is pushed (so that it can
  // merge with this delta's last one), the rest appended as they are.
  Delta concat(const Delta& other) const;
  // The same, in place.
  Delta& append(const Delta& other);

  qint64 length() const;
  bool containsEmbed() const;
  // Every text insert, concatenated in order; embeds and other operations add nothing.
  QString plainText() const;

  // The canonical document form of this delta: inserts only, text runs merged, no empty
  // runs, no null attribute values, line attributes ("header", "list", "blockquote",
  // "code-block", "indent", "align", "direction") only on line breaks and inline attributes
  // only on other characters, and a final line break. Nullopt when the delta is no
  // document (it holds a retain, a delete or a malformed operation).
  std::optional<Delta> canonical() const;

  Json toJson() const;
  RichTextDelta toOperations() const;
  // Non-lists give an empty delta; elements that are not objects are dropped.
  static Delta fromJson(const Json& list);
  static Delta fromOperations(const RichTextDelta& operations);

  bool operator==(const Delta& other) const { return operations_ == other.operations_; }

 private:
  std::vector<DeltaOperation> operations_;
};

// Whether an attribute name applies to a whole line (carried by its line break).
bool isDeltaLineAttribute(const std::string& name);
