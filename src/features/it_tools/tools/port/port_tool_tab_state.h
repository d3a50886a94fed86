#pragma once

#include <QString>
#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-port" tab.
class PortToolTabState : public ItToolTabStateOf<PortToolTabState> {
 public:
  QString protocol = QStringLiteral("tcp");
  QString host;
  QString port;
  QString output;

  static std::shared_ptr<PortToolTabState> fromTool(const ITToolItem& tool);
  // Throws ItToolTabStateReadError for a field of the wrong JSON kind.
  static std::shared_ptr<PortToolTabState> fromJson(const Json& json);
  Json toJson() const override;
};
