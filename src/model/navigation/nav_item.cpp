/*
 * Converts links to and from JSON and puts them in display order. The two optional texts pass
 * through a pair of helpers that treat empty as absent.
 */
#include "model/navigation/nav_item.h"

#include <algorithm>

namespace {

std::optional<QString> readOptionalTrimmed(const Json& json, const char* key) {
  const QString text = readJsonTrimmed(json, key);
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// An empty text is written as null as well, so it reads back as absent and not as "".
Json optionalToJson(const std::optional<QString>& value) {
  return value && !value->isEmpty() ? toJson(*value) : Json(nullptr);
}

}  // namespace

Json NavItem::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["title"] = ::toJson(title);
  json["url"] = ::toJson(url);
  json["description"] = ::toJson(description);
  json["favorite"] = favorite;
  json["lastVisit"] = ::toJson(lastVisit);
  json["tags"] = toJsonArray(tags);
  json["emoji"] = optionalToJson(emoji);
  json["iconPath"] = optionalToJson(iconPath);
  return json;
}

NavItem NavItem::fromJson(const Json& json) {
  NavItem item;
  item.id = readJsonString(json, "id");
  item.title = readJsonString(json, "title");
  item.url = readJsonString(json, "url");
  item.description = readJsonString(json, "description");
  item.favorite = readJsonBool(json, "favorite", false);
  item.lastVisit = readJsonString(json, "lastVisit");
  item.tags = readJsonStringList(json, "tags");
  item.emoji = readOptionalTrimmed(json, "emoji");
  item.iconPath = readOptionalTrimmed(json, "iconPath");
  return item;
}

std::vector<NavItem> sortNavItems(const std::vector<NavItem>& items) {
  std::vector<NavItem> sorted = items;
  std::stable_sort(sorted.begin(), sorted.end(), [](const NavItem& a, const NavItem& b) {
    if (a.favorite != b.favorite) {
      return a.favorite;
    }
    // Lowering both titles puts "apple" before "Banana"; compared as they stand, the capital B
    // would come first.
    const int byTitle = QString::compare(a.title.toLower(), b.title.toLower(), Qt::CaseSensitive);
    if (byTitle != 0) {
      return byTitle < 0;
    }
    // The id settles equal titles, so links with distinct ids get the same order whatever order
    // they arrive in.
    return QString::compare(a.id, b.id, Qt::CaseSensitive) < 0;
  });
  return sorted;
}
