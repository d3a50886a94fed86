/*
 * Creates dice tab records and converts them to and from JSON. The keys in fromJson and toJson
 * must stay the same, or a written field is not found again on reading.
 */
#include "features/it_tools/tools/dice/dice_tool_tab_state.h"

std::shared_ptr<DiceToolTabState> DiceToolTabState::fromTool(const ITToolItem&) { return std::make_shared<DiceToolTabState>(); }

std::shared_ptr<DiceToolTabState> DiceToolTabState::fromJson(const Json& json) {
  const ItToolTabStateJson fields(json);
  auto state = std::make_shared<DiceToolTabState>();
  // These fallbacks repeat the member initialisers 6, 2 and 0; change both together.
  state->sides = fields.text("sides", QStringLiteral("6"));
  state->count = fields.text("count", QStringLiteral("2"));
  state->modifier = fields.text("modifier", QStringLiteral("0"));
  state->output = fields.text("output");
  fields.readOutcome(*state);
  return state;
}

Json DiceToolTabState::toJson() const {
  Json json = Json::object();
  json["sides"] = ::toJson(sides);
  json["count"] = ::toJson(count);
  json["modifier"] = ::toJson(modifier);
  json["output"] = ::toJson(output);
  writeOutcome(json);
  writeRuns(json);
  return json;
}
