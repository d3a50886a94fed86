#pragma once

#include <QString>

#include "base/json_value.h"
#include "base/shared_list.h"

// Where one node of a topology view was placed.
struct ResourceTopologyPosition {
  double x = 0;
  double y = 0;

  Json toJson() const;
  static ResourceTopologyPosition fromJson(const Json& json);
};

// One entry of the position map; the key names the node ("host:" + host id, ...).
struct ResourceTopologyPositionEntry {
  QString key;
  ResourceTopologyPosition position;
};

// The position map in its stored order, so a read followed by a write keeps the file's text.
using ResourceTopologyPositionMap = std::vector<ResourceTopologyPositionEntry>;

Json resourceTopologyPositionsToJson(const ResourceTopologyPositionMap& positions);
// Every member becomes an entry; a value that is no object is the position (0, 0).
ResourceTopologyPositionMap resourceTopologyPositionsFromJson(const Json& json);
