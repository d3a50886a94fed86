#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

#include "base/json_value.h"

// A value in a note document has a JSON type its field does not accept. The note reader
// catches it and falls back to reading the whole note as plain text, so the user's text
// is never dropped field by field.
class NoteDocumentTypeError : public std::runtime_error {
 public:
  explicit NoteDocumentTypeError(const std::string& field)
      : std::runtime_error("note document field has the wrong type: " + field) {}
};

// Strict field readers of the note document forms. Absent and null read as nullopt (the
// caller's default); any value of another type throws NoteDocumentTypeError.
std::optional<QString> noteTextField(const Json& object, const char* key);
std::optional<qint64> noteIntegerField(const Json& object, const char* key);
std::optional<bool> noteBoolField(const Json& object, const char* key);
// An object field: absent or null gives an empty object.
Json noteObjectField(const Json& object, const char* key);
// A list field: absent or null gives nullptr.
const Json* noteListField(const Json& object, const char* key);

inline constexpr int kMaxNoteJsonDepth = kMaxJsonDepth;

// Parses the JSON text of a note or an embed payload; nullopt when it is no valid JSON or
// nests objects and lists deeper than kMaxNoteJsonDepth.
std::optional<Json> parseNoteJson(const QByteArray& utf8);

// The object elements of a list value; anything but a list gives none.
std::vector<const Json*> noteObjectElements(const Json& value);

// An optional value as stored: the value or JSON null.
Json noteOptionalJson(const std::optional<QString>& value);
Json noteOptionalJson(const std::optional<qint64>& value);
