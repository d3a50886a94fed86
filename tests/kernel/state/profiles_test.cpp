/*
 * Checks how two profile types are read from and written to JSON, with the exact dumped text as
 * the expected value, so key order and indent count too. Reading is tolerant: a value that cannot
 * be used is replaced from the fallback passed to fromJson, and nothing is thrown.
 * PreferenceProfile::invalidKeys looks at the same JSON on its own and names the flags at fault,
 * so the flag cases compare both results.
 */
#include "model/workspace/preference_profile.h"
#include "model/workspace/storage_profile.h"
#include "support/test_support.h"

namespace {

TEST(PreferenceProfileJson, StoredFormRoundTrips) {
  const char* stored = R"({
  "desktopNotify": false,
  "offlineCache": true,
  "autoOpenLastBoard": false,
  "compactSidebar": true,
  "scheduleShowCompletedEvents": false,
  "scheduleShowTaskDueItems": true
})";
  const PreferenceProfile profile = PreferenceProfile::fromJson(Json::parse(stored));
  EXPECT_EQ(dumpJson(profile.toJson()), stored);
  EXPECT_TRUE(PreferenceProfile::invalidKeys(Json::parse(stored)).isEmpty());
  EXPECT_EQ(dumpJson(PreferenceProfile{}.toJson()), R"({
  "desktopNotify": true,
  "offlineCache": true,
  "autoOpenLastBoard": true,
  "compactSidebar": false,
  "scheduleShowCompletedEvents": true,
  "scheduleShowTaskDueItems": true
})");
}

// A bad flag costs only itself: it keeps the fallback's value and every good flag applies.
TEST(PreferenceProfileJson, EachBadFlagFallsBackAlone) {
  // The two flags turned off here are on by default, so a flag taken from the fallback can be told
  // from one that got its default.
  PreferenceProfile fallback;
  fallback.desktopNotify = false;
  fallback.scheduleShowCompletedEvents = false;
  struct Case {
    const char* json;
    std::vector<bool> expected;  // the six flags in order
    QStringList invalid;
  };
  // The first four flags are required: when absent they are listed as invalid and take the
  // fallback. The schedule flags may be absent without being listed. An absent or null
  // scheduleShowCompletedEvents reads as true, although the fallback has it off; with [] it is
  // listed and takes the fallback's false.
  const std::vector<Case> cases = {
      {R"({"desktopNotify":true})", {true, true, true, false, true, true},
       {"offlineCache", "autoOpenLastBoard", "compactSidebar"}},
      {R"({"desktopNotify":true,"offlineCache":false,"autoOpenLastBoard":false,"compactSidebar":true})",
       {true, false, false, true, true, true}, {}},
      {R"({"desktopNotify":true,"offlineCache":false,"autoOpenLastBoard":true,"compactSidebar":false,
           "scheduleShowCompletedEvents":null,"scheduleShowTaskDueItems":"no"})",
       {true, false, true, false, true, true}, {"scheduleShowTaskDueItems"}},
      {R"({"desktopNotify":"yes","offlineCache":0,"autoOpenLastBoard":false,"compactSidebar":true,
           "scheduleShowCompletedEvents":[],"scheduleShowTaskDueItems":false})",
       {false, true, false, true, false, false}, {"desktopNotify", "offlineCache", "scheduleShowCompletedEvents"}},
      {R"([true])", {false, true, true, false, true, true},
       {"desktopNotify", "offlineCache", "autoOpenLastBoard", "compactSidebar"}},
      {R"({"compactSidebar":true,"unknown":1})", {false, true, true, true, true, true},
       {"desktopNotify", "offlineCache", "autoOpenLastBoard"}},
  };
  for (const Case& c : cases) {
    const Json json = Json::parse(c.json);
    // Declared outside the macro so that the value is still there for the comparisons after
    // EXPECT_NO_THROW.
    PreferenceProfile profile;
    EXPECT_NO_THROW(profile = PreferenceProfile::fromJson(json, fallback));
    const std::vector<bool> flags = {profile.desktopNotify,     profile.offlineCache,
                                     profile.autoOpenLastBoard, profile.compactSidebar,
                                     profile.scheduleShowCompletedEvents, profile.scheduleShowTaskDueItems};
    EXPECT_EQ(flags, c.expected) << c.json;
    EXPECT_EQ(PreferenceProfile::invalidKeys(json), c.invalid) << c.json;
  }
}

TEST(StorageProfileJson, PathRoundTripsAndBadValuesKeepFallback) {
  const StorageProfile profile{"/home/lin/数据"};
  EXPECT_EQ(dumpJson(profile.toJson()), "{\n  \"path\": \"/home/lin/数据\"\n}");
  EXPECT_EQ(StorageProfile::fromJson(profile.toJson()).path, "/home/lin/数据");
  const StorageProfile fallback{"/data"};
  // An empty object, a number as the path, null and a bare text all count as having no path.
  for (const char* json : {R"({})", R"({"path":3})", R"(null)", R"("x")"}) {
    EXPECT_EQ(StorageProfile::fromJson(Json::parse(json), fallback).path, "/data") << json;
  }
}

}  // namespace
