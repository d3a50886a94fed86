#pragma once

#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-cron" tab: its input and output.
class CronToolTabState : public ItToolInputOutputTabState<CronToolTabState> {
 public:
  static std::shared_ptr<CronToolTabState> fromTool(const ITToolItem&) { return std::make_shared<CronToolTabState>(); }
};
