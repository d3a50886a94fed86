/*
 * Converts entries of the notes tree to and from JSON and picks how an entry's content becomes a
 * document. Reading checks the required fields first and throws on the first bad one; the optional
 * fields come after, because their defaults are taken from id, title and updatedAt. The entry's
 * kind decides whether its content may be parsed as a stored note.
 */
#include "model/notes/note_entry.h"

#include "base/date_time.h"
#include "model/notes/note_file_format.h"

namespace {

QString requiredText(const Json& json, const char* key) {
  const Json* value = jsonField(json, key);
  // A missing key and a value of another type, null included, are refused alike.
  if (value == nullptr || !value->is_string()) {
    throw JsonTypeError(std::string("note entry field \"") + key + "\" must be a text");
  }
  return fromJsonString(*value);
}

// A present text value, or nullopt when the key is missing or holds another type.
std::optional<QString> optionalText(const Json& json, const char* key) {
  const Json* value = jsonField(json, key);
  if (value == nullptr || !value->is_string()) {
    return std::nullopt;
  }
  return fromJsonString(*value);
}

}  // namespace

NoteEntry NoteEntry::copyWith(const QString& newContent, const QString& newUpdatedAt) const {
  NoteEntry copy = *this;
  copy.content = newContent;
  // The copy now holds its text, so it must not stay marked as still to be loaded.
  copy.contentDeferred = false;
  copy.updatedAt = newUpdatedAt;
  return copy;
}

Json NoteEntry::toJson() const {
  Json json = Json::object();
  // The :: is needed: inside this method the member toJson hides the free functions of that name.
  json["id"] = ::toJson(id);
  json["folderId"] = ::toJson(folderId);
  json["title"] = ::toJson(title);
  json["relativePath"] = ::toJson(relativePath);
  json["fileName"] = ::toJson(fileName);
  json["extension"] = ::toJson(extension);
  json["kind"] = ::toJson(toStorageName(kind));
  json["content"] = ::toJson(content);
  json["createdAt"] = ::toJson(createdAt);
  json["updatedAt"] = ::toJson(updatedAt);
  json["starred"] = starred;
  json["tags"] = toJsonArray(tags);
  json["trashedAt"] = ::toJson(trashedAt);
  return json;
}

NoteEntry NoteEntry::fromJson(const Json& json) {
  NoteEntry entry;
  entry.id = requiredText(json, "id");
  entry.folderId = requiredText(json, "folderId");
  entry.title = requiredText(json, "title");
  entry.content = requiredText(json, "content");
  entry.updatedAt = requiredText(json, "updatedAt");
  const Json* starred = jsonField(json, "starred");
  if (starred == nullptr || !starred->is_boolean()) {
    throw JsonTypeError("note entry field \"starred\" must be a boolean");
  }
  entry.starred = starred->get<bool>();
  const Json* tags = jsonField(json, "tags");
  if (tags == nullptr || !tags->is_array()) {
    throw JsonTypeError("note entry field \"tags\" must be a list");
  }
  for (const Json& tag : *tags) {
    // A tag that is no text is kept as its JSON text, so the number 5 becomes "5".
    entry.tags.append(tag.is_string() ? fromJsonString(tag) : QString::fromStdString(tag.dump()));
  }
  entry.relativePath = optionalText(json, "relativePath").value_or(entry.id);
  // With id "a/b.note" and no stored fileName, title "b" gives "b", and an empty title gives
  // "a/b.note".
  entry.fileName = optionalText(json, "fileName").value_or(entry.title.isEmpty() ? entry.id : entry.title);
  entry.extension = optionalText(json, "extension").value_or(QStringLiteral(".note"));
  entry.kind = noteEntryKindFromStorageName(optionalText(json, "kind").value_or(QString()));
  entry.createdAt = optionalText(json, "createdAt").value_or(entry.updatedAt);
  // Reached when the stored createdAt is an empty text, which value_or keeps, or when it is
  // missing and updatedAt is empty.
  if (entry.createdAt.isEmpty()) {
    entry.createdAt = currentTimestamp();
  }
  entry.trashedAt = optionalText(json, "trashedAt").value_or(QString());
  return entry;
}

// Deciding by kind keeps a text file that happens to hold note-like JSON from being opened as
// blocks.
NoteDocument noteDocumentFor(const NoteEntry& entry) {
  return entry.kind == NoteEntryKind::nativeNote ? noteDocumentFromText(entry.content)
                                                 : legacyNoteDocument(entry.content);
}
