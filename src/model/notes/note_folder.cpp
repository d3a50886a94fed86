/*
 * Turns a folder record into JSON and back and finds one in a list by id, strict about the two
 * identifying fields and lenient about the parent.
 */
#include "model/notes/note_folder.h"

Json NoteFolder::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["name"] = ::toJson(name);
  json["parentId"] = parentId ? ::toJson(*parentId) : Json(nullptr);
  json["createdAt"] = ::toJson(createdAt);
  json["trashedAt"] = ::toJson(trashedAt);
  return json;
}

NoteFolder NoteFolder::fromJson(const Json& json) {
  NoteFolder folder;
  // Checked before the folder is filled, so a missing, null or non-text id or name throws.
  for (const char* key : {"id", "name"}) {
    const Json* value = jsonField(json, key);
    if (value == nullptr || !value->is_string()) {
      throw JsonTypeError(std::string("note folder field \"") + key + "\" must be a text");
    }
  }
  folder.id = readJsonString(json, "id");
  folder.name = readJsonString(json, "name");
  // Null, which toJson writes for a folder without parent, leaves parentId unset.
  if (const Json* parent = jsonField(json, "parentId"); parent != nullptr && parent->is_string()) {
    folder.parentId = fromJsonString(*parent);
  }
  folder.createdAt = readJsonString(json, "createdAt");
  folder.trashedAt = readJsonString(json, "trashedAt");
  return folder;
}

// The pointer leads into the vector and dies when that reallocates.
const NoteFolder* findNoteFolder(const std::vector<NoteFolder>& folders, const QString& id) {
  for (const NoteFolder& folder : folders) {
    if (folder.id == id) {
      return &folder;
    }
  }
  return nullptr;
}
