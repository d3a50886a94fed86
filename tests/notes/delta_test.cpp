#include <gtest/gtest.h>

#include "model/notes/delta.h"

namespace {

Json parse(const char* text) { return Json::parse(text); }

Delta deltaOf(const char* text) { return Delta::fromJson(parse(text)); }

struct PushCase {
  const char* name;
  const char* operations;  // pushed one by one
  const char* expected;
};

TEST(Delta, PushMergesOnlyWhatStaysTheSameDocument) {
  const PushCase cases[] = {
      {"equal attributes merge", R"([{"insert":"a"},{"insert":"b"}])", R"([{"insert":"ab"}])"},
      {"attribute order does not matter",
       R"([{"insert":"a","attributes":{"bold":true,"italic":true}},{"insert":"b","attributes":{"italic":true,"bold":true}}])",
       R"([{"insert":"ab","attributes":{"bold":true,"italic":true}}])"},
      {"empty attributes equal none", R"([{"insert":"a","attributes":{}},{"insert":"b"}])", R"([{"insert":"ab"}])"},
      {"other attributes stay apart", R"([{"insert":"a","attributes":{"bold":true}},{"insert":"b"}])",
       R"([{"insert":"a","attributes":{"bold":true}},{"insert":"b"}])"},
      {"embeds never merge", R"([{"insert":{"image":"x.png"}},{"insert":{"image":"x.png"}},{"insert":"\n"}])",
       R"([{"insert":{"image":"x.png"}},{"insert":{"image":"x.png"}},{"insert":"\n"}])"},
      {"empty inserts are dropped", R"([{"insert":""},{"insert":"a"},{"insert":""}])", R"([{"insert":"a"}])"},
      {"retains and deletes add up", R"([{"retain":2},{"retain":3},{"delete":1},{"delete":4}])",
       R"([{"retain":5},{"delete":5}])"},
      {"insert goes before a delete", R"([{"retain":1,"attributes":{"bold":true}},{"insert":"a"},{"delete":2},{"insert":"b"}])",
       R"([{"retain":1,"attributes":{"bold":true}},{"insert":"ab"},{"delete":2}])"},
  };
  for (const PushCase& c : cases) {
    const Delta source = deltaOf(c.operations);
    Delta delta;
    for (const DeltaOperation& operation : source.operations()) {
      delta.push(operation);
    }
    EXPECT_EQ(delta.toJson().dump(), parse(c.expected).dump()) << c.name;
  }
}

TEST(Delta, ConcatPushesOnlyTheFirstOperationOfTheSecond) {
  const Delta first = deltaOf(R"([{"insert":"a","attributes":{"bold":true}},{"insert":"b"}])");
  const Delta second = deltaOf(R"([{"insert":"c"},{"insert":"d"},{"insert":{"video":"v.mp4"}}])");
  // "c" joins "b"; the rest of the second delta is taken as it is, even "d".
  EXPECT_EQ(first.concat(second).toJson().dump(),
            parse(R"([{"insert":"a","attributes":{"bold":true}},{"insert":"bc"},{"insert":"d"},{"insert":{"video":"v.mp4"}}])")
                .dump());
  EXPECT_EQ(first.concat(Delta()), first);
  EXPECT_EQ(Delta().concat(second), second);
}

struct CanonicalCase {
  const char* name;
  const char* input;
  const char* expected;  // nullptr: no document
};

TEST(Delta, CanonicalFormOfADocument) {
  const CanonicalCase cases[] = {
      {"empty delta is one line", "[]", R"([{"insert":"\n"}])"},
      {"runs merge and a final line break is added", R"([{"insert":"a"},{"insert":"b"}])", R"([{"insert":"ab\n"}])"},
      {"line attributes only on line breaks",
       R"([{"insert":"Title\nNext\n","attributes":{"header":2,"bold":true}}])",
       R"([{"insert":"Title","attributes":{"bold":true}},{"insert":"\n","attributes":{"header":2}},{"insert":"Next","attributes":{"bold":true}},{"insert":"\n","attributes":{"header":2}}])"},
      {"null attribute values are dropped", R"([{"insert":"x","attributes":{"bold":null}},{"insert":"\n"}])",
       R"([{"insert":"x\n"}])"},
      {"embed keeps its inline attributes and gets a line",
       R"([{"insert":"a\n"},{"insert":{"custom":"{\"k\":\"v\"}"},"attributes":{"width":3,"list":"bullet"}}])",
       R"([{"insert":"a\n"},{"insert":{"custom":"{\"k\":\"v\"}"},"attributes":{"width":3}},{"insert":"\n"}])"},
      {"retain is no document", R"([{"retain":1}])", nullptr},
      {"delete is no document", R"([{"insert":"a"},{"delete":1}])", nullptr},
      {"malformed operation is no document", R"([{"insert":5}])", nullptr},
      {"unknown keys are no document", R"([{"insert":"a","x":1}])", nullptr},
  };
  for (const CanonicalCase& c : cases) {
    const std::optional<Delta> canonical = deltaOf(c.input).canonical();
    if (!c.expected) {
      EXPECT_FALSE(canonical.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(canonical.has_value()) << c.name;
    EXPECT_EQ(canonical->toJson().dump(), parse(c.expected).dump()) << c.name;
    EXPECT_EQ(canonical->canonical(), canonical) << c.name << ": canonical form is stable";
  }
}

TEST(Delta, JsonRoundTripKeepsEveryOperationMap) {
  const Json list = parse(
      R"([{"insert":"héllo 😀","attributes":{"link":"https://x","bold":true}},{"insert":{"custom":"{\"a\":\"{}\"}"}},)"
      R"({"retain":3,"attributes":{"italic":true}},{"delete":2},{"insert":7},{"foo":"bar"},{"insert":"x","attributes":"bad"}])");
  const Delta delta = Delta::fromJson(list);
  EXPECT_EQ(delta.toJson().dump(), list.dump());
  ASSERT_EQ(delta.operations().size(), 7u);
  EXPECT_EQ(delta.operations()[0].length(), 8);  // UTF-16 units: the emoji counts two
  EXPECT_EQ(delta.operations()[4].kind, DeltaOperation::Kind::raw);
  EXPECT_EQ(delta.operations()[6].kind, DeltaOperation::Kind::raw);
  EXPECT_TRUE(delta.containsEmbed());
  EXPECT_EQ(delta.plainText(), QStringLiteral("héllo 😀"));
  EXPECT_TRUE(Delta::fromJson(parse(R"({"insert":"a"})")).isEmpty());
}

}  // namespace
