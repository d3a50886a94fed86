#pragma once

#include <QString>
#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-http" tab.
class HttpToolTabState : public ItToolTabStateOf<HttpToolTabState> {
 public:
  QString method = QStringLiteral("GET");
  QString url;  // written without the password of its user-info
  QString headers;  // never written to the runtime file
  QString body;  // never written to the runtime file
  QString response;

  static std::shared_ptr<HttpToolTabState> fromTool(const ITToolItem& tool);
  // Throws ItToolTabStateReadError for a field of the wrong JSON kind.
  static std::shared_ptr<HttpToolTabState> fromJson(const Json& json);
  Json toJson() const override;
};
