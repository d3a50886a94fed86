/*
 * Creates the DNS tab record and converts it to and from JSON. A new record starts with an empty
 * host and output whatever the catalogue entry holds; the reader and the writer must keep the same
 * key names.
 */
#include "features/it_tools/tools/dns/dns_tool_tab_state.h"

std::shared_ptr<DnsToolTabState> DnsToolTabState::fromTool(const ITToolItem&) { return std::make_shared<DnsToolTabState>(); }

std::shared_ptr<DnsToolTabState> DnsToolTabState::fromJson(const Json& json) {
  const ItToolTabStateJson fields(json);
  auto state = std::make_shared<DnsToolTabState>();
  state->host = fields.text("host");
  state->output = fields.text("output");
  fields.readOutcome(*state);
  return state;
}

Json DnsToolTabState::toJson() const {
  Json json = Json::object();
  json["host"] = ::toJson(host);
  json["output"] = ::toJson(output);
  writeOutcome(json);
  writeRuns(json);
  return json;
}
