#pragma once

#include <QString>
#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-uuid" tab.
class UuidToolTabState : public ItToolTabStateOf<UuidToolTabState> {
 public:
  QString version = QStringLiteral("v4");
  QString count = QStringLiteral("1");
  bool uppercase = false;
  QString output;

  static std::shared_ptr<UuidToolTabState> fromTool(const ITToolItem& tool);
  // Throws ItToolTabStateReadError for a field of the wrong JSON kind.
  static std::shared_ptr<UuidToolTabState> fromJson(const Json& json);
  Json toJson() const override;
};
