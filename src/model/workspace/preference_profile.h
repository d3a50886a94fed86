#pragma once

#include "base/json_value.h"

// The user's preferences; also the content of settings/preferences.json. The member
// initialisers are the built-in values, which a missing or malformed flag falls back to.
struct PreferenceProfile {
  bool desktopNotify = true;
  bool offlineCache = true;
  bool autoOpenLastBoard = true;
  bool compactSidebar = false;
  bool scheduleShowCompletedEvents = true;
  bool scheduleShowTaskDueItems = true;

  Json toJson() const;
  // Never throws. Each flag is read on its own: a missing, null or non-boolean flag takes
  // the fallback's value, so one bad flag never costs the others; the two schedule flags
  // read as true when missing or null.
  static PreferenceProfile fromJson(const Json& json, const PreferenceProfile& fallback);
  static PreferenceProfile fromJson(const Json& json);
  // The keys of the object that are missing or hold something other than what they allow.
  static QStringList invalidKeys(const Json& json);
  // True when a flag is present with a value that is neither a boolean nor null: reading
  // drops it, so the stored text cannot be rebuilt from what was read.
  static bool hasWrongKind(const Json& json);
};
