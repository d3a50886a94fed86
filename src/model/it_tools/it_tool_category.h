#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "base/json_value.h"
#include "model/it_tools/it_tool_item.h"

// One category of the tool catalogue.
struct ITToolCategory {
  QString id;  // "tool-category-..."
  QString name;
  QString description;
  QString focus;                  // areas separated by " / "
  std::vector<ITToolItem> tools;  // display order

  Json toJson() const;
  static ITToolCategory fromJson(const Json& json);
  // The same category holding the given tools.
  ITToolCategory copyWith(std::vector<ITToolItem> newTools) const;
};

struct ITToolLocation {
  ITToolCategory category;
  ITToolItem item;
};

// The first tool with exactly this id, walking categories and their tools in order.
std::optional<ITToolLocation> findItToolLocation(const std::vector<ITToolCategory>& categories, const QString& toolId);
