/*
 * Maps a registered port to and from JSON. Reading takes the values leniently, then
 * normalizeResourcePort tidies the texts and fixes the protocol; nothing is rejected on the way,
 * so the caller tells a usable record by isValid.
 */
#include "model/resources/resource_port.h"

#include "model/resources/resource_text.h"

Json ResourcePort::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["hostId"] = ::toJson(hostId);
  json["protocol"] = ::toJson(protocol);
  json["port"] = port;
  json["label"] = ::toJson(label);
  json["resourceId"] = ::toJson(resourceId);
  json["softwareName"] = ::toJson(softwareName);
  json["planId"] = ::toJson(planId);
  json["allocationStrategy"] = ::toJson(allocationStrategy);
  json["allocatedAt"] = ::toJson(allocatedAt);
  json["credentialReference"] = ::toJson(credentialReference);
  json["note"] = ::toJson(note);
  return json;
}

ResourcePort ResourcePort::fromJson(const Json& json) {
  ResourcePort port;
  port.id = readJsonString(json, "id");
  port.hostId = readJsonString(json, "hostId");
  port.protocol = readJsonString(json, "protocol", resourcePortProtocol());
  // The fallback 0 lies outside the range isValid accepts, so a record without a port number fails
  // that test. A number out of range is not clamped either: 70000 stays 70000 and fails too.
  port.port = readJsonInt(json, "port", 0);
  port.label = readJsonString(json, "label");
  port.resourceId = readJsonString(json, "resourceId");
  port.softwareName = readJsonString(json, "softwareName");
  port.planId = readJsonString(json, "planId");
  port.allocationStrategy = readJsonString(json, "allocationStrategy");
  port.allocatedAt = readJsonString(json, "allocatedAt");
  port.credentialReference = readJsonString(json, "credentialReference");
  port.note = readJsonString(json, "note");
  return normalizeResourcePort(std::move(port));
}

ResourcePort normalizeResourcePort(ResourcePort value) {
  value.id = value.id.trimmed();
  value.hostId = value.hostId.trimmed();
  // Overwrites whatever was read, so a record stored with "udp" comes out as "TCP".
  value.protocol = resourcePortProtocol();
  value.label = normalizeResourceText(value.label);
  value.resourceId = value.resourceId.trimmed();
  value.softwareName = normalizeResourceText(value.softwareName);
  value.planId = value.planId.trimmed();
  // Only trimmed; the text is not checked against the known strategy names.
  value.allocationStrategy = value.allocationStrategy.trimmed();
  value.allocatedAt = value.allocatedAt.trimmed();
  // Collapsed like a name, so a reference spread over several lines becomes one line.
  value.credentialReference = normalizeResourceText(value.credentialReference);
  value.note = value.note.trimmed();
  return value;
}
