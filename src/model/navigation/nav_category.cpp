/*
 * Converts a link category to and from JSON, leaving each link to NavItem. The links keep their
 * array order in both directions, so the display order survives saving without a separate order
 * list.
 */
#include "model/navigation/nav_category.h"

Json NavCategory::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["name"] = ::toJson(name);
  json["description"] = ::toJson(description);
  Json list = Json::array();
  for (const NavItem& item : items) {
    list.push_back(item.toJson());
  }
  json["items"] = std::move(list);
  return json;
}

NavCategory NavCategory::fromJson(const Json& json) {
  NavCategory category;
  category.id = readJsonString(json, "id");
  category.name = readJsonString(json, "name");
  category.description = readJsonString(json, "description");
  for (const Json* item : readJsonObjectList(json, "items")) {
    category.items.push_back(NavItem::fromJson(*item));
  }
  return category;
}
