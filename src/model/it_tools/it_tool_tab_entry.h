#pragma once

#include <QString>

#include "base/json_value.h"

// One open tab of a tool.
struct ItToolTabEntry {
  QString id;  // "it-tool-tab-" + a number, unique among all tabs
  QString toolId;
  QString title;

  Json toJson() const;
  static ItToolTabEntry fromJson(const Json& json);
};
