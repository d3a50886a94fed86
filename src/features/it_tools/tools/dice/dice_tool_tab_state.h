#pragma once

#include <QString>
#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-dice" tab.
class DiceToolTabState : public ItToolTabStateOf<DiceToolTabState> {
 public:
  QString sides = QStringLiteral("6");
  QString count = QStringLiteral("2");
  QString modifier = QStringLiteral("0");
  QString output;

  static std::shared_ptr<DiceToolTabState> fromTool(const ITToolItem& tool);
  // Throws ItToolTabStateReadError for a field of the wrong JSON kind.
  static std::shared_ptr<DiceToolTabState> fromJson(const Json& json);
  Json toJson() const override;
};
