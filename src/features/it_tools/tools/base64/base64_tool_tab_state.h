#pragma once

#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-base64" tab: its input and output.
class Base64ToolTabState : public ItToolInputOutputTabState<Base64ToolTabState> {
 public:
  static std::shared_ptr<Base64ToolTabState> fromTool(const ITToolItem&) { return std::make_shared<Base64ToolTabState>(); }
};
