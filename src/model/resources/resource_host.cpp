/*
 * Maps a host to and from JSON; reading ends in normalizeResourceHost, so a host that was read has
 * a namespace name even when its JSON gave none.
 */
#include "model/resources/resource_host.h"

#include "model/resources/resource_text.h"

Json ResourceHost::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["namespace"] = ::toJson(namespaceName);
  json["name"] = ::toJson(name);
  json["aliases"] = toJsonArray(aliases);
  json["note"] = ::toJson(note);
  json["createdAt"] = ::toJson(createdAt);
  json["updatedAt"] = ::toJson(updatedAt);
  return json;
}

ResourceHost ResourceHost::fromJson(const Json& json) {
  ResourceHost host;
  host.id = readJsonString(json, "id");
  host.namespaceName = readJsonString(json, "namespace");
  host.name = readJsonString(json, "name");
  host.aliases = readJsonStringList(json, "aliases");
  host.note = readJsonString(json, "note");
  host.createdAt = readJsonString(json, "createdAt");
  host.updatedAt = readJsonString(json, "updatedAt");
  return normalizeResourceHost(std::move(host));
}

ResourceHost normalizeResourceHost(ResourceHost value) {
  value.id = value.id.trimmed();
  // Hosts refer to a namespace by name, so this must clean the text exactly as the namespace
  // record does, or the two would no longer match.
  value.namespaceName = normalizeResourceNamespace(value.namespaceName);
  value.name = normalizeResourceText(value.name);
  value.aliases = normalizeResourceTextList(value.aliases);
  // Trimmed but not collapsed, which keeps line breaks inside the note.
  value.note = value.note.trimmed();
  return value;
}
