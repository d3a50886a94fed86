/*
 * Pins down how stored JSON is read leniently, written as text and parsed again. The first test
 * runs the typed readers over one object that holds values of many kinds, then over wrong
 * containers, and expects the caller's fallback or an empty list where a value does not fit. The
 * second checks the exact text dumpJson gives, then feeds parseJson broken, deeply nested and
 * freshly dumped text.
 */
#include "base/json_value.h"
#include "support/test_support.h"

namespace {

// Wrong types, missing keys and out-of-range numbers all give the fallback, never a throw.
TEST(LenientJsonReaders, FallBackOnAnythingUnexpected) {
  const Json object = Json::parse(R"({
    "text": "  hi  ", "number": 7, "real": 2.9, "huge": 18446744073709551615, "hugeReal": 1e300,
    "flag": true, "list": ["a", 1, "b", null], "objects": [{"x": 1}, 2, {"y": 2}], "null": null
  })");
  EXPECT_EQ(readJsonString(object, "text"), "  hi  ");
  EXPECT_EQ(readJsonTrimmed(object, "text"), "hi");
  EXPECT_EQ(readJsonString(object, "number", "fb"), "fb");
  EXPECT_EQ(readJsonString(object, "null", "fb"), "fb");
  EXPECT_EQ(readJsonInt(object, "number", -1), 7);
  // A real is cut toward zero, not rounded: 2.9 gives 2.
  EXPECT_EQ(readJsonInt(object, "real", -1), 2);
  EXPECT_EQ(readJsonInt(object, "huge", -1), -1);
  EXPECT_EQ(readJsonInt(object, "hugeReal", -1), -1);
  EXPECT_EQ(readJsonInt(object, "text", -1), -1);
  EXPECT_DOUBLE_EQ(readJsonDouble(object, "number", 0), 7.0);
  EXPECT_TRUE(readJsonBool(object, "flag", false));
  EXPECT_FALSE(readJsonBool(object, "number", false));
  EXPECT_EQ(readJsonStringList(object, "list"), (QStringList{"a", "b"}));
  // The bare 2 between the objects is skipped, which leaves two entries.
  EXPECT_EQ(readJsonObjectList(object, "objects").size(), 2u);
  EXPECT_TRUE(readJsonStringList(Json::array(), "list").isEmpty());
  EXPECT_EQ(readJsonString(Json("scalar"), "text", "fb"), "fb");
}

TEST(JsonText, StoredFormKeepsOrderRealsAndUtf8) {
  Json value = Json::object();
  value["z"] = 240.0;
  value["a"] = "中文\n";
  value["empty"] = Json::array();
  EXPECT_EQ(dumpJson(value), "{\n  \"z\": 240.0,\n  \"a\": \"中文\\n\",\n  \"empty\": []\n}");
  EXPECT_FALSE(parseJson("{broken").has_value());
  // Over-deep nesting reads as unreadable; brackets inside strings do not count.
  EXPECT_FALSE(parseJson(QByteArray(100000, '[') + QByteArray(100000, ']')).has_value());
  // The limit itself is still allowed: kMaxJsonDepth nested arrays parse.
  EXPECT_TRUE(parseJson(QByteArray(kMaxJsonDepth, '[') + QByteArray(kMaxJsonDepth, ']')).has_value());
  EXPECT_TRUE(parseJson("[\"" + QByteArray(1000, '[') + "\"]").has_value());
  EXPECT_EQ(parseJson(QByteArray::fromStdString(dumpJson(value))), value);
}

}  // namespace
