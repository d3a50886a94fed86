/*
 * Creates the state of a UUID tab with its defaults, whatever the tool, or from saved JSON, and
 * writes the same four fields back under the same keys.
 */
#include "features/it_tools/tools/uuid/uuid_tool_tab_state.h"

std::shared_ptr<UuidToolTabState> UuidToolTabState::fromTool(const ITToolItem&) { return std::make_shared<UuidToolTabState>(); }

std::shared_ptr<UuidToolTabState> UuidToolTabState::fromJson(const Json& json) {
  const ItToolTabStateJson fields(json);
  auto state = std::make_shared<UuidToolTabState>();
  // Whatever is not exactly "v7" after trimming loads as "v4", so " v7 " is kept as "v7" while
  // "V7" becomes "v4".
  state->version = fields.text("version").trimmed() == QStringLiteral("v7") ? QStringLiteral("v7") : QStringLiteral("v4");
  state->count = fields.text("count", QStringLiteral("1"));
  state->uppercase = fields.flag("uppercase", false);
  state->output = fields.text("output");
  fields.readOutcome(*state);
  return state;
}

Json UuidToolTabState::toJson() const {
  Json json = Json::object();
  json["version"] = ::toJson(version);
  json["count"] = ::toJson(count);
  json["uppercase"] = uppercase;
  json["output"] = ::toJson(output);
  writeOutcome(json);
  writeRuns(json);
  return json;
}
