/*
 * Saves and restores the URL tab's input, output and mode, together with the outcome handled by
 * the base helpers. fromTool ignores the tool and starts from the defaults.
 */
#include "features/it_tools/tools/url_encode/url_encode_tool_tab_state.h"

std::shared_ptr<UrlToolTabState> UrlToolTabState::fromTool(const ITToolItem&) { return std::make_shared<UrlToolTabState>(); }

std::shared_ptr<UrlToolTabState> UrlToolTabState::fromJson(const Json& json) {
  const ItToolTabStateJson fields(json);
  auto state = std::make_shared<UrlToolTabState>();
  state->input = fields.text("input");
  state->output = fields.text("output");
  // Unknown mode text is kept as it stands; the conversions treat it as component.
  state->mode = fields.text("mode", QStringLiteral("component"));
  fields.readOutcome(*state);
  return state;
}

Json UrlToolTabState::toJson() const {
  Json json = Json::object();
  json["input"] = ::toJson(input);
  json["output"] = ::toJson(output);
  json["mode"] = ::toJson(mode);
  writeOutcome(json);
  writeRuns(json);
  return json;
}
