/*
 * Maps a namespace to and from JSON, normalising on every read.
 */
#include "model/resources/resource_namespace.h"

#include "model/resources/resource_text.h"

Json ResourceNamespace::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["name"] = ::toJson(name);
  json["createdAt"] = ::toJson(createdAt);
  json["updatedAt"] = ::toJson(updatedAt);
  return json;
}

ResourceNamespace ResourceNamespace::fromJson(const Json& json) {
  // The braces fill the fields by position, and all four are strings, so a changed order would
  // still compile but mix them up.
  return normalizeResourceNamespaceEntry({readJsonString(json, "id"), readJsonString(json, "name"),
                                          readJsonString(json, "createdAt"), readJsonString(json, "updatedAt")});
}

ResourceNamespace normalizeResourceNamespaceEntry(ResourceNamespace value) {
  value.id = value.id.trimmed();
  // A blank name becomes the default namespace's name.
  value.name = normalizeResourceNamespace(value.name);
  return value;
}
