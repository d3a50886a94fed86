/*
 * Builds the JSON tab's record, either fresh or from JSON, and writes it back under the same text
 * keys.
 */
#include "features/it_tools/tools/json/json_tool_tab_state.h"

std::shared_ptr<JsonToolTabState> JsonToolTabState::fromTool(const ITToolItem&) { return std::make_shared<JsonToolTabState>(); }

std::shared_ptr<JsonToolTabState> JsonToolTabState::fromJson(const Json& json) {
  const ItToolTabStateJson fields(json);
  auto state = std::make_shared<JsonToolTabState>();
  state->input = fields.text("input");
  state->output = fields.text("output");
  fields.readOutcome(*state, QStringLiteral("等待操作"));
  // Fallback for a record without this key; a new tab starts with the header's default label
  // instead.
  state->structureLabel = fields.text("structureLabel", QStringLiteral("使用示例后可直接格式化或校验"));
  return state;
}

Json JsonToolTabState::toJson() const {
  Json json = Json::object();
  // The leading :: is needed, since inside the class a plain toJson finds this member and hides
  // the free function.
  json["input"] = ::toJson(input);
  json["output"] = ::toJson(output);
  writeOutcome(json);
  json["structureLabel"] = ::toJson(structureLabel);
  writeRuns(json);
  return json;
}
