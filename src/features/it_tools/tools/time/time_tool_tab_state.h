#pragma once

#include <QString>
#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-time" tab.
class TimeToolTabState : public ItToolTabStateOf<TimeToolTabState> {
 public:
  QString input;
  QString output;
  QString year;
  QString month;
  QString day;
  QString hour;
  QString minute;
  QString second;

  static std::shared_ptr<TimeToolTabState> fromTool(const ITToolItem& tool);
  // Throws ItToolTabStateReadError for a field of the wrong JSON kind.
  static std::shared_ptr<TimeToolTabState> fromJson(const Json& json);
  Json toJson() const override;
};
