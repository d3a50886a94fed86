/*
 * Creates, reads and writes the record behind one HTTP tab. Reading accepts headers and body, but
 * writing leaves them out and strips the URL's password, so a tab that is saved and read back has
 * those parts empty.
 */
#include "features/it_tools/tools/http/http_tool_tab_state.h"
#include "features/it_tools/tools/http/it_tool_secrets.h"

// The catalogue entry is ignored: a new tab starts blank with GET.
std::shared_ptr<HttpToolTabState> HttpToolTabState::fromTool(const ITToolItem&) { return std::make_shared<HttpToolTabState>(); }

std::shared_ptr<HttpToolTabState> HttpToolTabState::fromJson(const Json& json) {
  const ItToolTabStateJson fields(json);
  auto state = std::make_shared<HttpToolTabState>();
  state->method = fields.text("method", QStringLiteral("GET"));
  state->url = fields.text("url");
  state->headers = fields.text("headers");
  state->body = fields.text("body");
  state->response = fields.text("response");
  fields.readOutcome(*state);
  return state;
}

Json HttpToolTabState::toJson() const {
  Json json = Json::object();
  json["method"] = ::toJson(method);
  json["url"] = ::toJson(withoutUserInfoPassword(url));
  json["response"] = ::toJson(response);
  writeOutcome(json);
  writeRuns(json);
  return json;
}
