#pragma once

#include <QString>
#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-dns" tab.
class DnsToolTabState : public ItToolTabStateOf<DnsToolTabState> {
 public:
  QString host;
  QString output;

  static std::shared_ptr<DnsToolTabState> fromTool(const ITToolItem& tool);
  // Throws ItToolTabStateReadError for a field of the wrong JSON kind.
  static std::shared_ptr<DnsToolTabState> fromJson(const Json& json);
  Json toJson() const override;
};
