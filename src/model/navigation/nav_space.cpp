/*
 * Converts navigation spaces to and from JSON and recovers the spaces and the active one from a
 * saved state. The spaces have to be worked out first, because the active id may fall back to the
 * first of them.
 */
#include "model/navigation/nav_space.h"

NavSpace NavSpace::defaultSpace(const QStringList& categoryIds) {
  // The values fill the fields in declaration order, so a reordered struct would need this line
  // changed too.
  return NavSpace{defaultId(), QStringLiteral("默认"), QStringLiteral("默认导航空间"), categoryIds};
}

NavSpace NavSpace::copyWith(const QStringList& newCategoryIds) const {
  NavSpace copy = *this;
  copy.categoryIds = newCategoryIds;
  return copy;
}

Json NavSpace::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["name"] = ::toJson(name);
  json["description"] = ::toJson(description);
  json["categoryIds"] = toJsonArray(categoryIds);
  return json;
}

NavSpace NavSpace::fromJson(const Json& json) {
  NavSpace space;
  space.id = readJsonString(json, "id");
  space.name = readJsonString(json, "name");
  space.description = readJsonString(json, "description");
  space.categoryIds = readJsonStringList(json, "categoryIds");
  return space;
}

std::vector<NavSpace> navSpacesFromStateJson(const Json& state, const std::vector<NavCategory>& categories) {
  std::vector<NavSpace> spaces;
  for (const Json* space : readJsonObjectList(state, "navSpaces")) {
    spaces.push_back(NavSpace::fromJson(*space));
  }
  // This also covers a list without a single object in it, since such entries never become spaces.
  if (spaces.empty()) {
    QStringList ids;
    for (const NavCategory& category : categories) {
      ids.append(category.id);
    }
    spaces.push_back(NavSpace::defaultSpace(ids));
  }
  return spaces;
}

QString activeNavSpaceIdFromStateJson(const Json& state, const std::vector<NavSpace>& spaces) {
  const QString stored = readJsonTrimmed(state, "activeNavSpaceId");
  if (!stored.isEmpty()) {
    return stored;
  }
  // With no stored id and no spaces the result is an empty text, which callers must be ready for.
  return spaces.empty() ? QString() : spaces.front().id;
}
