#pragma once

#include <QString>

#include "base/json_value.h"
#include "model/resources/resource_port.h"

// A port range reserved for one namespace (named by the namespace's name); both ends inclusive.
struct ResourcePortPlan {
  QString id;
  QString namespaceName;  // stored as "namespace"
  QString name;
  qint64 startPort = 0;
  qint64 endPort = 0;
  QString protocol = resourcePortProtocol();
  QString note;
  QString createdAt;
  QString updatedAt;

  Json toJson() const;
  static ResourcePortPlan fromJson(const Json& json);
  bool isValid() const { return !id.isEmpty() && !name.isEmpty(); }
};

ResourcePortPlan normalizeResourcePortPlan(ResourcePortPlan value);
