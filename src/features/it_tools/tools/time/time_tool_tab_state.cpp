/*
 * Turns one tab record into JSON and back, key by key, with the date and time parts kept as text
 * rather than numbers. fromTool ignores the tool it is given and returns a default record. A key
 * renamed on one side only would no longer be read back.
 */
#include "features/it_tools/tools/time/time_tool_tab_state.h"

std::shared_ptr<TimeToolTabState> TimeToolTabState::fromTool(const ITToolItem&) { return std::make_shared<TimeToolTabState>(); }

std::shared_ptr<TimeToolTabState> TimeToolTabState::fromJson(const Json& json) {
  const ItToolTabStateJson fields(json);
  auto state = std::make_shared<TimeToolTabState>();
  state->input = fields.text("input");
  state->output = fields.text("output");
  state->year = fields.text("year");
  state->month = fields.text("month");
  state->day = fields.text("day");
  state->hour = fields.text("hour");
  state->minute = fields.text("minute");
  state->second = fields.text("second");
  fields.readOutcome(*state);
  return state;
}

Json TimeToolTabState::toJson() const {
  Json json = Json::object();
  // The :: is needed because the member toJson hides the free overloads inside this class.
  json["input"] = ::toJson(input);
  json["output"] = ::toJson(output);
  json["year"] = ::toJson(year);
  json["month"] = ::toJson(month);
  json["day"] = ::toJson(day);
  json["hour"] = ::toJson(hour);
  json["minute"] = ::toJson(minute);
  json["second"] = ::toJson(second);
  writeOutcome(json);
  writeRuns(json);
  return json;
}
