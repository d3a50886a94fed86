#pragma once

#include <QString>
#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-random" tab.
class RandomToolTabState : public ItToolTabStateOf<RandomToolTabState> {
 public:
  QString min = QStringLiteral("1");
  QString max = QStringLiteral("100");
  QString count = QStringLiteral("5");
  bool integerMode = true;
  QString decimals = QStringLiteral("2");
  bool unique = false;
  bool sort = false;
  QString output;

  static std::shared_ptr<RandomToolTabState> fromTool(const ITToolItem& tool);
  // Throws ItToolTabStateReadError for a field of the wrong JSON kind.
  static std::shared_ptr<RandomToolTabState> fromJson(const Json& json);
  Json toJson() const override;
};
