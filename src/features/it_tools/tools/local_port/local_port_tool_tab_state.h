#pragma once

#include <QString>
#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-local-port" tab.
class LocalPortToolTabState : public ItToolTabStateOf<LocalPortToolTabState> {
 public:
  QString query;
  QString output;

  static std::shared_ptr<LocalPortToolTabState> fromTool(const ITToolItem& tool);
  // Throws ItToolTabStateReadError for a field of the wrong JSON kind.
  static std::shared_ptr<LocalPortToolTabState> fromJson(const Json& json);
  Json toJson() const override;
};
