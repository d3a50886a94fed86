#pragma once

#include <QString>
#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-hash" tab.
class HashToolTabState : public ItToolTabStateOf<HashToolTabState> {
 public:
  QString mode = QStringLiteral("md5");
  bool uppercase = false;
  QString input;  // never written to the runtime file
  QString compare;  // never written to the runtime file
  QString output;
  int bcryptCost = 10;

  static std::shared_ptr<HashToolTabState> fromTool(const ITToolItem& tool);
  // Throws ItToolTabStateReadError for a field of the wrong JSON kind.
  static std::shared_ptr<HashToolTabState> fromJson(const Json& json);
  Json toJson() const override;
};
