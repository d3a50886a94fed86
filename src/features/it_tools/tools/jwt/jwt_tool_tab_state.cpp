/*
 * Creates the JWT tab's record, reads it from JSON and writes back a smaller set of fields than it
 * reads.
 */
#include "features/it_tools/tools/jwt/jwt_tool_tab_state.h"

std::shared_ptr<JwtToolTabState> JwtToolTabState::fromTool(const ITToolItem&) { return std::make_shared<JwtToolTabState>(); }

std::shared_ptr<JwtToolTabState> JwtToolTabState::fromJson(const Json& json) {
  const ItToolTabStateJson fields(json);
  auto state = std::make_shared<JwtToolTabState>();
  state->mode = fields.trimmedOr("mode", QStringLiteral("parse"));
  state->input = fields.text("input");
  // A record without a header or payload gets a sample pair that generateJwtToken can sign once a
  // secret is typed.
  state->header = fields.text("header", QStringLiteral("{\n  \"alg\": \"HS256\",\n  \"typ\": \"JWT\"\n}"));
  state->payload = fields.text("payload", QStringLiteral("{\n  \"sub\": \"demo-user\",\n  \"iat\": 1776000000\n}"));
  state->secret = fields.text("secret");
  state->output = fields.text("output");
  fields.readOutcome(*state);
  return state;
}

// Writes no input, secret or output key, so the token and the signing secret are not stored under
// their own fields; keep that when adding fields.
Json JwtToolTabState::toJson() const {
  Json json = Json::object();
  json["mode"] = ::toJson(mode);
  json["header"] = ::toJson(header);
  json["payload"] = ::toJson(payload);
  writeOutcome(json);
  writeRuns(json);
  return json;
}
