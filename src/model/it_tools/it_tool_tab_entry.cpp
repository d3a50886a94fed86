/*
 * Maps one tab to three JSON texts and back; fromJson fills the fields in their declaration order.
 */
#include "model/it_tools/it_tool_tab_entry.h"

Json ItToolTabEntry::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["toolId"] = ::toJson(toolId);
  json["title"] = ::toJson(title);
  return json;
}

ItToolTabEntry ItToolTabEntry::fromJson(const Json& json) {
  return {readJsonString(json, "id"), readJsonString(json, "toolId"), readJsonString(json, "title")};
}
