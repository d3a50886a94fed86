#pragma once

#include <QString>
#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-regex" tab.
class RegexToolTabState : public ItToolTabStateOf<RegexToolTabState> {
 public:
  QString pattern;
  QString input;
  QString output;

  static std::shared_ptr<RegexToolTabState> fromTool(const ITToolItem& tool);
  // Throws ItToolTabStateReadError for a field of the wrong JSON kind.
  static std::shared_ptr<RegexToolTabState> fromJson(const Json& json);
  Json toJson() const override;
};
