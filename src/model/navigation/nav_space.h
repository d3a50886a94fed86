#pragma once

#include <QString>
#include <QStringList>

#include "base/json_value.h"
#include "model/navigation/nav_category.h"

// A top-level group of categories: "nav-space-default" or "navigation/<dir>".
struct NavSpace {
  QString id;
  QString name;
  QString description;
  QStringList categoryIds;  // display order

  static QString defaultId() { return QStringLiteral("nav-space-default"); }
  // The space that shows the given categories when no other space exists.
  static NavSpace defaultSpace(const QStringList& categoryIds);

  // The same space showing another list of categories.
  NavSpace copyWith(const QStringList& newCategoryIds) const;

  Json toJson() const;
  // Lenient: texts as stored, missing or wrong-typed ones empty; only text ids kept.
  static NavSpace fromJson(const Json& json);
};

// The spaces of a whole-state JSON: its "navSpaces", or, when that list is missing or empty,
// one default space listing every category in order.
std::vector<NavSpace> navSpacesFromStateJson(const Json& state, const std::vector<NavCategory>& categories);
// "activeNavSpaceId" trimmed when it is a non-blank text (even for an unknown space), else
// the first space's id.
QString activeNavSpaceIdFromStateJson(const Json& state, const std::vector<NavSpace>& spaces);
