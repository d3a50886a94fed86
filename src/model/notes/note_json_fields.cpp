/*
 * Reads typed fields of note JSON so that a mistyped value is reported, not silently replaced. The
 * field readers share one lookup that treats null like a missing field, and each then checks the
 * type and throws with the key's name. The remaining helpers parse text, filter lists and write
 * optional values.
 */
#include "model/notes/note_json_fields.h"

#include <limits>

namespace {

const Json* presentField(const Json& object, const char* key) {
  const Json* value = jsonField(object, key);
  return value && !value->is_null() ? value : nullptr;
}

}  // namespace

std::optional<Json> parseNoteJson(const QByteArray& utf8) { return parseJson(utf8); }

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
  // The range test comes before the cast: 9223372036854775808 would not fit and throws.
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
    return static_cast<qint64>(value->get<std::uint64_t>());
  }
  // is_number_integer also holds for unsigned values, so they are excluded here to keep an
  // oversized one from slipping through. A float such as 3.0 throws too.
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

// The pointer leads into the given object, which must outlive it.
const Json* noteListField(const Json& object, const char* key) {
  const Json* value = presentField(object, key);
  if (value && !value->is_array()) {
    throw NoteDocumentTypeError(key);
  }
  return value;
}

// Skips other elements silently; the pointers hold only while the list is unchanged.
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

Json noteOptionalJson(const std::optional<QString>& value) { return value ? toJson(*value) : Json(); }

Json noteOptionalJson(const std::optional<qint64>& value) { return value ? Json(*value) : Json(); }
