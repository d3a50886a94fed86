/*
 * Creates, reads and writes the saved form of one port tab. Reading narrows the protocol to two
 * values, and both directions leave the outcome fields to the base class.
 */
#include "features/it_tools/tools/port/port_tool_tab_state.h"

std::shared_ptr<PortToolTabState> PortToolTabState::fromTool(const ITToolItem&) { return std::make_shared<PortToolTabState>(); }

std::shared_ptr<PortToolTabState> PortToolTabState::fromJson(const Json& json) {
  const ItToolTabStateJson fields(json);
  auto state = std::make_shared<PortToolTabState>();
  // "UDP" becomes "udp"; a missing match such as "sctp" becomes "tcp", so a loaded record holds
  // one of the two.
  state->protocol = fields.text("protocol").toLower() == QStringLiteral("udp") ? QStringLiteral("udp") : QStringLiteral("tcp");
  state->host = fields.text("host");
  state->port = fields.text("port");
  state->output = fields.text("output");
  fields.readOutcome(*state);
  return state;
}

Json PortToolTabState::toJson() const {
  Json json = Json::object();
  // The leading :: is needed: inside this method plain toJson finds the member, which takes no
  // argument.
  json["protocol"] = ::toJson(protocol);
  json["host"] = ::toJson(host);
  json["port"] = ::toJson(port);
  json["output"] = ::toJson(output);
  writeOutcome(json);
  writeRuns(json);
  return json;
}
