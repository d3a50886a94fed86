/*
 * Maps a resource to and from JSON. Reading fills the fields and then passes the record through
 * normalizeResourceEntry, whereas toJson writes the fields as they stand, so a record built in
 * code has to be normalised before it is written to get the same form.
 */
#include "model/resources/resource_entry.h"

#include "model/resources/resource_text.h"

Json ResourceEntry::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["hostId"] = ::toJson(hostId);
  json["name"] = ::toJson(name);
  json["type"] = ::toJson(toStorageName(type));
  json["technology"] = ::toJson(technology);
  json["project"] = ::toJson(project);
  json["deploy"] = ::toJson(deploy);
  json["note"] = ::toJson(note);
  json["tags"] = toJsonArray(tags);
  json["createdAt"] = ::toJson(createdAt);
  json["updatedAt"] = ::toJson(updatedAt);
  return json;
}

ResourceEntry ResourceEntry::fromJson(const Json& json) {
  ResourceEntry entry;
  entry.id = readJsonString(json, "id");
  entry.hostId = readJsonString(json, "hostId");
  entry.name = readJsonString(json, "name");
  // A missing or unknown type becomes Other and is then written back as "other"; the unknown name
  // is not kept.
  entry.type = toResourceType(readJsonString(json, "type", QStringLiteral("other")));
  entry.technology = readJsonString(json, "technology");
  entry.project = readJsonString(json, "project");
  entry.deploy = readJsonString(json, "deploy");
  entry.note = readJsonString(json, "note");
  entry.tags = readJsonStringList(json, "tags");
  entry.createdAt = readJsonString(json, "createdAt");
  entry.updatedAt = readJsonString(json, "updatedAt");
  return normalizeResourceEntry(std::move(entry));
}

// Names are collapsed to single blanks, but the note is only trimmed so that its line breaks
// survive. Tags that become equal merge: "web  api" and "web api" leave one.
ResourceEntry normalizeResourceEntry(ResourceEntry value) {
  value.id = value.id.trimmed();
  value.hostId = value.hostId.trimmed();
  value.name = normalizeResourceText(value.name);
  value.technology = normalizeResourceText(value.technology);
  value.project = normalizeResourceText(value.project);
  value.deploy = normalizeResourceText(value.deploy);
  value.note = value.note.trimmed();
  value.tags = normalizeResourceTextList(value.tags);
  return value;
}
