#pragma once

#include <QString>
#include <vector>

#include "base/json_value.h"
#include "model/navigation/nav_item.h"

// A category directory inside a space; its name is the directory name.
struct NavCategory {
  QString id;  // "navigation/<space dir>/<category dir>"
  QString name;
  QString description;
  std::vector<NavItem> items;  // display order

  Json toJson() const;
  // Lenient: texts as stored, missing or wrong-typed ones empty; only object items are read.
  static NavCategory fromJson(const Json& json);
};
