#pragma once

#include <QString>
#include <optional>

#include "model/resources/resource_port.h"
#include "model/resources/resource_redis_database_usage.h"

// Outcome of an allocation: the new record or an error message, never both.
struct ResourcePortAllocationResult {
  std::optional<ResourcePort> port;
  QString error;

  bool succeeded() const { return port.has_value(); }
};

struct ResourceRedisDatabaseAllocationResult {
  std::optional<ResourceRedisDatabaseUsage> usage;
  QString error;

  bool succeeded() const { return usage.has_value(); }
};
