#pragma once

#include <QString>

#include "base/json_value.h"

// A range of Redis database numbers reserved on one host; both ends inclusive.
struct ResourceRedisDatabasePlan {
  QString id;
  QString hostId;
  QString name;
  qint64 startDatabase = -1;
  qint64 endDatabase = -1;
  QString note;
  QString createdAt;
  QString updatedAt;

  Json toJson() const;
  static ResourceRedisDatabasePlan fromJson(const Json& json);
  bool isValid() const { return !id.isEmpty() && !name.isEmpty(); }
};

ResourceRedisDatabasePlan normalizeResourceRedisDatabasePlan(ResourceRedisDatabasePlan value);
