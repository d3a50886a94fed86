/*
 * Converts a tool category with its nested tools to and from JSON, copies it with other tools, and
 * looks up a tool by id across categories.
 */
#include "model/it_tools/it_tool_category.h"

#include "base/json_shape.h"

Json ITToolCategory::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["name"] = ::toJson(name);
  json["description"] = ::toJson(description);
  json["focus"] = ::toJson(focus);
  json["tools"] = recordsToJson(tools);
  return json;
}

ITToolCategory ITToolCategory::fromJson(const Json& json) {
  ITToolCategory category;
  category.id = readJsonString(json, "id");
  category.name = readJsonString(json, "name");
  category.description = readJsonString(json, "description");
  category.focus = readJsonString(json, "focus");
  for (const Json* tool : readJsonObjectList(json, "tools")) {
    category.tools.push_back(ITToolItem::fromJson(*tool));
  }
  return category;
}

// The list is taken by value and moved in, so a caller can hand over its own vector without
// copying the tools.
ITToolCategory ITToolCategory::copyWith(std::vector<ITToolItem> newTools) const {
  ITToolCategory copy = *this;
  copy.tools = std::move(newTools);
  return copy;
}

std::optional<ITToolLocation> findItToolLocation(const std::vector<ITToolCategory>& categories, const QString& toolId) {
  for (const ITToolCategory& category : categories) {
    for (const ITToolItem& tool : category.tools) {
      if (tool.id == toolId) {
        // The result holds copies of the whole category and of the tool, so it stays valid when
        // the catalogue is changed or destroyed.
        return ITToolLocation{category, tool};
      }
    }
  }
  return std::nullopt;
}
