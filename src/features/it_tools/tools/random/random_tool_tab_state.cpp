/*
 * Converts the record of a random tool tab to and from JSON. Input fields missing from the JSON
 * take the defaults of a new record. A new option needs the same key in both fromJson() and
 * toJson(), or it is lost on reload.
 */
#include "features/it_tools/tools/random/random_tool_tab_state.h"

std::shared_ptr<RandomToolTabState> RandomToolTabState::fromTool(const ITToolItem&) { return std::make_shared<RandomToolTabState>(); }

std::shared_ptr<RandomToolTabState> RandomToolTabState::fromJson(const Json& json) {
  const ItToolTabStateJson fields(json);
  auto state = std::make_shared<RandomToolTabState>();
  state->min = fields.text("min", QStringLiteral("1"));
  state->max = fields.text("max", QStringLiteral("100"));
  state->count = fields.text("count", QStringLiteral("5"));
  state->integerMode = fields.flag("integerMode", true);
  state->decimals = fields.text("decimals", QStringLiteral("2"));
  state->unique = fields.flag("unique", false);
  state->sort = fields.flag("sort", false);
  state->output = fields.text("output");
  fields.readOutcome(*state);
  return state;
}

Json RandomToolTabState::toJson() const {
  Json json = Json::object();
  // The leading :: is needed: inside this class, plain toJson would find the member function,
  // which takes no argument.
  json["min"] = ::toJson(min);
  json["max"] = ::toJson(max);
  json["count"] = ::toJson(count);
  json["integerMode"] = integerMode;
  json["decimals"] = ::toJson(decimals);
  json["unique"] = unique;
  json["sort"] = sort;
  json["output"] = ::toJson(output);
  writeOutcome(json);
  writeRuns(json);
  return json;
}
