#pragma once

#include <QString>

#include "base/json_value.h"

// One allocated Redis database number. Its texts are kept exactly as read.
struct ResourceRedisDatabaseUsage {
  QString id;
  QString planId;
  QString hostId;  // the plan's host at allocation time
  qint64 database = -1;
  QString allocationStrategy;
  QString allocatedAt;
  QString note;

  Json toJson() const;
  static ResourceRedisDatabaseUsage fromJson(const Json& json);
  bool isValid() const { return !id.isEmpty() && !hostId.isEmpty(); }
};
