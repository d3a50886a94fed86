#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "base/json_value.h"

// A link, read from one ".txt" file; its id is that file's data-root-relative path.
struct NavItem {
  QString id;
  QString title;
  QString url;
  QString description;
  bool favorite = false;
  QString lastVisit;  // "yyyy-MM-dd HH:mm", empty when never opened
  QStringList tags;
  std::optional<QString> emoji;     // never an empty text
  std::optional<QString> iconPath;  // absolute path of the cached icon, when it existed

  // Absent emoji and icon path are written as null.
  Json toJson() const;
  // Lenient: texts as stored, missing or wrong-typed ones empty; only text tags kept;
  // emoji and icon path trimmed, blank ones absent.
  static NavItem fromJson(const Json& json);
};

// Favourites first, then titles in lower case, then ids; a new list.
std::vector<NavItem> sortNavItems(const std::vector<NavItem>& items);
