/*
 * Creates the tab record empty or from JSON and writes it back with its query, output, outcome and
 * runs.
 */
#include "features/it_tools/tools/local_port/local_port_tool_tab_state.h"

std::shared_ptr<LocalPortToolTabState> LocalPortToolTabState::fromTool(const ITToolItem&) { return std::make_shared<LocalPortToolTabState>(); }

std::shared_ptr<LocalPortToolTabState> LocalPortToolTabState::fromJson(const Json& json) {
  const ItToolTabStateJson fields(json);
  auto state = std::make_shared<LocalPortToolTabState>();
  // Without "query" the "port" field is used, so {"port": "8080"} loads as the query "8080". The
  // argument of value_or is evaluated either way, so "port" is read even when "query" is present.
  state->query = fields.optionalText("query").value_or(fields.text("port"));
  state->output = fields.text("output");
  fields.readOutcome(*state);
  return state;
}

Json LocalPortToolTabState::toJson() const {
  Json json = Json::object();
  // The leading :: is needed because the member toJson hides the free function of that name.
  json["query"] = ::toJson(query);
  json["output"] = ::toJson(output);
  writeOutcome(json);
  writeRuns(json);
  return json;
}
