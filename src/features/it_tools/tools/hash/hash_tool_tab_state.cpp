/*
 * Creates a hash tab's record with default values or from saved JSON, and turns it back into JSON;
 * input and compare are read when present but are not written.
 */
#include "features/it_tools/tools/hash/hash_tool_tab_state.h"

#include "features/it_tools/tools/hash/hash_digest.h"

std::shared_ptr<HashToolTabState> HashToolTabState::fromTool(const ITToolItem&) { return std::make_shared<HashToolTabState>(); }

// The saved cost is limited to 0..99 while still a qint64, so a huge number cannot wrap in the
// cast to int: 4294967306 becomes 99 and then 15, not 10.
std::shared_ptr<HashToolTabState> HashToolTabState::fromJson(const Json& json) {
  const ItToolTabStateJson fields(json);
  auto state = std::make_shared<HashToolTabState>();
  state->mode = fields.trimmedOr("mode", QStringLiteral("md5"));
  state->uppercase = fields.flag("uppercase", false);
  state->input = fields.text("input");
  state->compare = fields.text("compare");
  state->output = fields.text("output");
  // A hand-edited cost must not hang a hash for days: the chips' range holds here too.
  state->bcryptCost = clampHashToolCost(static_cast<int>(std::clamp<qint64>(fields.integer("bcryptCost", 10), 0, 99)));
  fields.readOutcome(*state);
  return state;
}

Json HashToolTabState::toJson() const {
  Json json = Json::object();
  // The leading :: is needed because the member toJson hides the free function.
  json["mode"] = ::toJson(mode);
  json["uppercase"] = uppercase;
  json["output"] = ::toJson(output);
  json["bcryptCost"] = bcryptCost;
  writeOutcome(json);
  writeRuns(json);
  return json;
}
