#pragma once

#include <QString>
#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-url-encode" tab.
class UrlToolTabState : public ItToolTabStateOf<UrlToolTabState> {
 public:
  QString input;
  QString output;
  QString mode = QStringLiteral("component");

  static std::shared_ptr<UrlToolTabState> fromTool(const ITToolItem& tool);
  // Throws ItToolTabStateReadError for a field of the wrong JSON kind.
  static std::shared_ptr<UrlToolTabState> fromJson(const Json& json);
  Json toJson() const override;
};
