#pragma once

#include <QString>
#include <memory>

#include "features/it_tools/domain/it_tool_tab_state.h"

struct ITToolItem;

// The record of one "tool-jwt" tab.
class JwtToolTabState : public ItToolTabStateOf<JwtToolTabState> {
 public:
  QString mode = QStringLiteral("parse");
  QString input;  // never written to the runtime file
  QString header = QStringLiteral("{\n  \"alg\": \"HS256\",\n  \"typ\": \"JWT\"\n}");
  QString payload = QStringLiteral("{\n  \"sub\": \"demo-user\",\n  \"iat\": 1776000000\n}");
  QString secret;  // never written to the runtime file
  QString output;  // never written to the runtime file

  static std::shared_ptr<JwtToolTabState> fromTool(const ITToolItem& tool);
  // Throws ItToolTabStateReadError for a field of the wrong JSON kind.
  static std::shared_ptr<JwtToolTabState> fromJson(const Json& json);
  Json toJson() const override;
};
