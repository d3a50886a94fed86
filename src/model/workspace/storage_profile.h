#pragma once

#include <QString>

#include "base/json_value.h"

// The data root as the state knows it; module operations take their root from path.
struct StorageProfile {
  QString path;

  Json toJson() const;
  // Never throws; a missing or non-text "path" keeps the fallback's path.
  static StorageProfile fromJson(const Json& json, const StorageProfile& fallback);
  static StorageProfile fromJson(const Json& json);
};
