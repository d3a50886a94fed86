/*
 * Maps a port plan to and from JSON, with every read passing through normalizeResourcePortPlan,
 * which tidies the texts and leaves the two port numbers alone.
 */
#include "model/resources/resource_port_plan.h"

#include "model/resources/resource_text.h"

Json ResourcePortPlan::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["namespace"] = ::toJson(namespaceName);
  json["name"] = ::toJson(name);
  json["startPort"] = startPort;
  json["endPort"] = endPort;
  json["protocol"] = ::toJson(protocol);
  json["note"] = ::toJson(note);
  json["createdAt"] = ::toJson(createdAt);
  json["updatedAt"] = ::toJson(updatedAt);
  return json;
}

ResourcePortPlan ResourcePortPlan::fromJson(const Json& json) {
  ResourcePortPlan plan;
  plan.id = readJsonString(json, "id");
  plan.namespaceName = readJsonString(json, "namespace");
  plan.name = readJsonString(json, "name");
  // A missing end reads as 0. The ends are neither clamped nor put in order, here or in the
  // normalising step.
  plan.startPort = readJsonInt(json, "startPort", 0);
  plan.endPort = readJsonInt(json, "endPort", 0);
  plan.protocol = readJsonString(json, "protocol", resourcePortProtocol());
  plan.note = readJsonString(json, "note");
  plan.createdAt = readJsonString(json, "createdAt");
  plan.updatedAt = readJsonString(json, "updatedAt");
  return normalizeResourcePortPlan(std::move(plan));
}

ResourcePortPlan normalizeResourcePortPlan(ResourcePortPlan value) {
  value.id = value.id.trimmed();
  // Cleaned by the same function as the namespace record's own name, since the plan finds its
  // namespace by that text.
  value.namespaceName = normalizeResourceNamespace(value.namespaceName);
  value.name = normalizeResourceText(value.name);
  // Replaces any protocol that was read, as for a single port.
  value.protocol = resourcePortProtocol();
  value.note = value.note.trimmed();
  return value;
}
