#pragma once

#include <QString>
#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-json" tab.
class JsonToolTabState : public ItToolTabStateOf<JsonToolTabState> {
 public:
  QString input;
  QString output;
  QString structureLabel = QStringLiteral("等待输入");

  static std::shared_ptr<JsonToolTabState> fromTool(const ITToolItem& tool);
  // Throws ItToolTabStateReadError for a field of the wrong JSON kind.
  static std::shared_ptr<JsonToolTabState> fromJson(const Json& json);
  Json toJson() const override;
};
