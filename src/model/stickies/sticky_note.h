#pragma once

#include <QString>

#include "base/json_value.h"

// One card on the sticky board (board units: 3600 x 2400, origin top-left).
struct StickyNote {
  QString id;
  QString title;  // as typed, not trimmed
  QString text;
  double x = 0;
  double y = 0;
  double width = kDefaultWidth;
  double height = kDefaultHeight;
  qint64 zIndex = 0;
  bool checked = false;
  QString createdAt;
  QString updatedAt;

  static constexpr double kDefaultWidth = 240;
  static constexpr double kDefaultHeight = 180;

  Json toJson() const;
  // Lenient; a missing time stamp becomes the current time, an empty one stays empty.
  static StickyNote fromJson(const Json& json);
};

// The title the board shows: the trimmed title, or else the first non-blank line of the text
// with its white-space runs collapsed, cut to 12 characters (code points).
QString stickyResolvedTitle(const StickyNote& note);
