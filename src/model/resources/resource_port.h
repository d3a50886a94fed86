#pragma once

#include <QString>

#include "base/json_value.h"

// The only transport protocol the register knows.
inline QString resourcePortProtocol() { return QStringLiteral("TCP"); }

// One port number registered on a host, by hand or allocated from a plan.
struct ResourcePort {
  QString id;
  QString hostId;
  QString protocol = resourcePortProtocol();
  qint64 port = 0;
  QString label;
  QString resourceId;
  QString softwareName;
  QString planId;              // empty for a port registered by hand
  QString allocationStrategy;  // "sequential", "random", "specified" or empty
  QString allocatedAt;
  QString credentialReference;
  QString note;

  Json toJson() const;
  static ResourcePort fromJson(const Json& json);
  bool isValid() const { return !id.isEmpty() && !hostId.isEmpty() && port >= 1 && port <= 65535; }
  bool operator==(const ResourcePort&) const = default;
};

ResourcePort normalizeResourcePort(ResourcePort value);
