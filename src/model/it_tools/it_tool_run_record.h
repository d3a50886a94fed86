#pragma once

#include <QString>

#include "base/json_value.h"

// One entry of a tool's run history.
struct ITToolRunRecord {
  QString time;  // "yyyy-MM-dd HH:mm"
  QString result;
  QString detail;

  Json toJson() const;
  static ITToolRunRecord fromJson(const Json& json);
};
