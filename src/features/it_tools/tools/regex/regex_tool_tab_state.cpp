/*
 * Creates, reads and writes the saved form of a regex tab, with the same three keys in both
 * directions.
 */
#include "features/it_tools/tools/regex/regex_tool_tab_state.h"

// The catalogue entry is ignored, so a new tab starts empty.
std::shared_ptr<RegexToolTabState> RegexToolTabState::fromTool(const ITToolItem&) { return std::make_shared<RegexToolTabState>(); }

std::shared_ptr<RegexToolTabState> RegexToolTabState::fromJson(const Json& json) {
  const ItToolTabStateJson fields(json);
  auto state = std::make_shared<RegexToolTabState>();
  state->pattern = fields.text("pattern");
  state->input = fields.text("input");
  state->output = fields.text("output");
  fields.readOutcome(*state);
  return state;
}

Json RegexToolTabState::toJson() const {
  Json json = Json::object();
  // The :: is needed because the member toJson hides the free function.
  json["pattern"] = ::toJson(pattern);
  json["input"] = ::toJson(input);
  json["output"] = ::toJson(output);
  writeOutcome(json);
  writeRuns(json);
  return json;
}
