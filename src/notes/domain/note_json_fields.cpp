/*
 * Reads the fields of note JSON with strict types: a missing or null field is accepted as absent,
 * while a value of the wrong kind throws NoteDocumentTypeError with its key. Text passes a nesting
 * check before it is parsed, and the field readers share one lookup. Elements of a list are
 * treated more leniently, and the last two functions write optional values back.
 */
#include "notes/domain/note_json_fields.h"

#include <limits>

namespace {

// Folds a missing key and an explicit null into one null pointer, so the readers need a single
// test for both.
const Json* presentField(const Json& object, const char* key) {
  const Json* value = jsonField(object, key);
  return value && !value->is_null() ? value : nullptr;
}

// Whether the brackets outside strings nest deeper than the limit. A linear scan, so the
// check itself cannot run out of stack; malformed text is left to the parser to refuse.
bool nestsDeeperThan(const QByteArray& utf8, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  // Going byte by byte is enough: in UTF-8 the bytes of a multi-byte character are all 0x80 or
  // above, so none looks like a quote, bracket or backslash.
  for (const char ch : utf8) {
    if (inString) {
      // The character after a backslash is passed over, so an escaped quote does not end the
      // string, and a doubled backslash does not escape the quote behind it.
      if (escaped) {
        escaped = false;
      } else if (ch == '\\') {
        escaped = true;
      } else if (ch == '"') {
        inString = false;
      }
    } else if (ch == '"') {
      inString = true;
    } else if (ch == '[' || ch == '{') {
      // Depth equal to the limit still passes: with a limit of 2, the third open bracket is the
      // one that fails.
      if (++depth > limit) {
        return true;
      }
    } else if ((ch == ']' || ch == '}') && depth > 0) {
      // Never goes below 0, so stray closing brackets cannot buy room for deeper nesting later.
      --depth;
    }
  }
  return false;
}

}  // namespace

std::optional<Json> parseNoteJson(const QByteArray& utf8) {
  if (nestsDeeperThan(utf8, kMaxNoteJsonDepth)) {
    return std::nullopt;
  }
  return parseJson(utf8);
}

std::optional<QString> noteTextField(const Json& object, const char* key) {
  const Json* value = presentField(object, key);
  if (!value) {
    return std::nullopt;
  }
  if (!value->is_string()) {
    throw NoteDocumentTypeError(key);
  }
  return fromJsonString(*value);
}

std::optional<qint64> noteIntegerField(const Json& object, const char* key) {
  const Json* value = presentField(object, key);
  if (!value) {
    return std::nullopt;
  }
  // Unsigned values are tested apart because the JSON library also counts them as integers:
  // 9223372036854775807 fits, one more falls through to the throw.
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
    return static_cast<qint64>(value->get<std::uint64_t>());
  }
  // Negative numbers arrive here; 1.0 is a floating-point value and is refused.
  if (value->is_number_integer() && !value->is_number_unsigned()) {
    return value->get<qint64>();
  }
  throw NoteDocumentTypeError(key);
}

std::optional<bool> noteBoolField(const Json& object, const char* key) {
  const Json* value = presentField(object, key);
  if (!value) {
    return std::nullopt;
  }
  if (!value->is_boolean()) {
    throw NoteDocumentTypeError(key);
  }
  return value->get<bool>();
}

// Returns a copy, and an empty object for an absent field, so the caller can look up keys without
// a test.
Json noteObjectField(const Json& object, const char* key) {
  const Json* value = presentField(object, key);
  if (!value) {
    return Json::object();
  }
  if (!value->is_object()) {
    throw NoteDocumentTypeError(key);
  }
  return *value;
}

const Json* noteListField(const Json& object, const char* key) {
  const Json* value = presentField(object, key);
  if (value && !value->is_array()) {
    throw NoteDocumentTypeError(key);
  }
  return value;
}

// Elements that are not objects are skipped, not refused. The pointers refer into value, which
// must outlive them and stay unchanged.
std::vector<const Json*> noteObjectElements(const Json& value) {
  std::vector<const Json*> elements;
  if (value.is_array()) {
    for (const Json& element : value) {
      if (element.is_object()) {
        elements.push_back(&element);
      }
    }
  }
  return elements;
}

// A default-constructed Json is null, which presentField reads back as absent.
Json noteOptionalJson(const std::optional<QString>& value) { return value ? toJson(*value) : Json(); }

Json noteOptionalJson(const std::optional<qint64>& value) { return value ? Json(*value) : Json(); }
