#pragma once

#include <QString>

#include "base/json_value.h"

// JSON a test spells inline. Text that does not parse throws, which fails the test that wrote it.
inline Json parseJsonText(const char* text) { return Json::parse(text); }
inline Json parseJsonText(const QString& text) { return Json::parse(text.toStdString()); }
