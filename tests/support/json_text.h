#pragma once

#include <QString>
#include <string>
#include <vector>

#include "base/json_value.h"

// JSON a test spells inline. Text that does not parse throws, which fails the test that wrote it.
inline Json parseJsonText(const char* text) { return Json::parse(text); }
inline Json parseJsonText(const QString& text) { return Json::parse(text.toStdString()); }

// An object's keys in the order they stand.
inline std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}
