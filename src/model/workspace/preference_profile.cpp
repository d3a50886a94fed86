/*
 * Reads, writes and checks the preference flags through one table, which ties a JSON key to a
 * member and says whether the key may be absent. Writing, reading and both checks loop over that
 * table, so a flag added to it takes part in all four.
 */
#include "model/workspace/preference_profile.h"

namespace {

struct FlagKey {
  const char* key;
  bool PreferenceProfile::*member;
  bool optional;  // may be missing or null, then reads as true
};

constexpr FlagKey kFlags[] = {
    {"desktopNotify", &PreferenceProfile::desktopNotify, false},
    {"offlineCache", &PreferenceProfile::offlineCache, false},
    {"autoOpenLastBoard", &PreferenceProfile::autoOpenLastBoard, false},
    {"compactSidebar", &PreferenceProfile::compactSidebar, false},
    {"scheduleShowCompletedEvents", &PreferenceProfile::scheduleShowCompletedEvents, true},
    {"scheduleShowTaskDueItems", &PreferenceProfile::scheduleShowTaskDueItems, true},
};

}  // namespace

Json PreferenceProfile::toJson() const {
  Json json = Json::object();
  for (const FlagKey& flag : kFlags) json[flag.key] = this->*flag.member;
  return json;
}

PreferenceProfile PreferenceProfile::fromJson(const Json& json, const PreferenceProfile& fallback) {
  PreferenceProfile profile = fallback;
  for (const FlagKey& flag : kFlags) {
    const Json* value = jsonField(json, flag.key);
    // A value of the wrong kind, such as the text "yes", matches neither branch and leaves the
    // fallback's value, even for an optional flag.
    if (value && value->is_boolean()) {
      profile.*flag.member = value->get<bool>();
    } else if (flag.optional && (!value || value->is_null())) {
      profile.*flag.member = true;
    }
  }
  return profile;
}

PreferenceProfile PreferenceProfile::fromJson(const Json& json) { return fromJson(json, PreferenceProfile{}); }

QStringList PreferenceProfile::invalidKeys(const Json& json) {
  QStringList keys;
  for (const FlagKey& flag : kFlags) {
    const Json* value = jsonField(json, flag.key);
    const bool absent = !value || value->is_null();
    // Null for compactSidebar is listed because that flag is required; null for
    // scheduleShowTaskDueItems is not.
    if (absent ? !flag.optional : !value->is_boolean()) keys.append(QString::fromLatin1(flag.key));
  }
  return keys;
}

bool PreferenceProfile::hasWrongKind(const Json& json) {
  // A root that is an array or a text holds no flags to judge, so it is not reported here.
  if (!json.is_object()) {
    return false;
  }
  for (const FlagKey& flag : kFlags) {
    const Json* value = jsonField(json, flag.key);
    if (value && !value->is_null() && !value->is_boolean()) {
      return true;
    }
  }
  return false;
}
