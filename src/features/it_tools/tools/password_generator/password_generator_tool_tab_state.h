#pragma once

#include <QString>
#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-password-generator" tab.
class PasswordGeneratorToolTabState : public ItToolTabStateOf<PasswordGeneratorToolTabState> {
 public:
  QString length = QStringLiteral("16");
  QString count = QStringLiteral("10");
  bool includeLowercase = true;
  bool includeUppercase = true;
  bool includeDigits = true;
  bool includeSymbols = true;
  bool requireEachCategory = true;
  bool excludeAmbiguous = false;
  QString output;  // never written to the runtime file

  static std::shared_ptr<PasswordGeneratorToolTabState> fromTool(const ITToolItem& tool);
  // Throws ItToolTabStateReadError for a field of the wrong JSON kind.
  static std::shared_ptr<PasswordGeneratorToolTabState> fromJson(const Json& json);
  Json toJson() const override;
};
