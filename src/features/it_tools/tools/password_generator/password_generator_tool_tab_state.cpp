/*
 * Turns the options of a password tab into JSON and back. Length and count stay texts throughout,
 * so a value such as "abc" survives loading and is rejected only by runPasswordGenerator().
 */
#include "features/it_tools/tools/password_generator/password_generator_tool_tab_state.h"

// The catalogue item is ignored; a new tab starts from the member defaults.
std::shared_ptr<PasswordGeneratorToolTabState> PasswordGeneratorToolTabState::fromTool(const ITToolItem&) { return std::make_shared<PasswordGeneratorToolTabState>(); }

std::shared_ptr<PasswordGeneratorToolTabState> PasswordGeneratorToolTabState::fromJson(const Json& json) {
  const ItToolTabStateJson fields(json);
  auto state = std::make_shared<PasswordGeneratorToolTabState>();
  // These fallbacks repeat the member defaults in the header and must stay equal to them. An empty
  // object then loads like a new tab: length 16, count 10, four classes on, ambiguous characters
  // allowed.
  state->length = fields.text("length", QStringLiteral("16"));
  state->count = fields.text("count", QStringLiteral("10"));
  state->includeLowercase = fields.flag("includeLowercase", true);
  state->includeUppercase = fields.flag("includeUppercase", true);
  state->includeDigits = fields.flag("includeDigits", true);
  state->includeSymbols = fields.flag("includeSymbols", true);
  state->requireEachCategory = fields.flag("requireEachCategory", true);
  state->excludeAmbiguous = fields.flag("excludeAmbiguous", false);
  state->output = fields.text("output");
  fields.readOutcome(*state);
  return state;
}

// The output gets no key here, which keeps generated passwords out of the saved fields. A field
// added to the record needs a line both here and in fromJson().
Json PasswordGeneratorToolTabState::toJson() const {
  Json json = Json::object();
  json["length"] = ::toJson(length);
  json["count"] = ::toJson(count);
  json["includeLowercase"] = includeLowercase;
  json["includeUppercase"] = includeUppercase;
  json["includeDigits"] = includeDigits;
  json["includeSymbols"] = includeSymbols;
  json["requireEachCategory"] = requireEachCategory;
  json["excludeAmbiguous"] = excludeAmbiguous;
  writeOutcome(json);
  writeRuns(json);
  return json;
}
