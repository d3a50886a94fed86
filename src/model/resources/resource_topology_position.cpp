/*
 * Maps node positions to and from JSON, singly and as a whole map keyed by node.
 */
#include "model/resources/resource_topology_position.h"

Json ResourceTopologyPosition::toJson() const {
  Json json = Json::object();
  json["x"] = x;
  json["y"] = y;
  return json;
}

ResourceTopologyPosition ResourceTopologyPosition::fromJson(const Json& json) {
  return {readJsonDouble(json, "x", 0), readJsonDouble(json, "y", 0)};
}

Json resourceTopologyPositionsToJson(const ResourceTopologyPositionMap& positions) {
  Json json = Json::object();
  for (const ResourceTopologyPositionEntry& entry : positions) {
    // If a key occurs twice in the list, the later position replaces the earlier one.
    json[entry.key.toStdString()] = entry.position.toJson();
  }
  return json;
}

ResourceTopologyPositionMap resourceTopologyPositionsFromJson(const Json& json) {
  ResourceTopologyPositionMap positions;
  // Only an object's members have keys, so any other value must leave before the loop calls key().
  if (!json.is_object()) {
    return positions;
  }
  for (auto it = json.begin(); it != json.end(); ++it) {
    positions.push_back({QString::fromStdString(it.key()), ResourceTopologyPosition::fromJson(it.value())});
  }
  return positions;
}
