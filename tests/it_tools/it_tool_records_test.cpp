/*
 * Checks that the stored records for tool categories, tools and tabs read from JSON and write back
 * without loss, and that the catalogue lookup picks the right tool. Texts go through parseJsonText
 * and fromJson, then the fields or the dumped text are compared. Well-formed text must come back
 * byte for byte, while text of the wrong shape falls back to defaults instead of throwing.
 */
#include "model/it_tools/it_tools_records.h"
#include "support/json_text.h"
#include "support/test_support.h"

namespace {

// The spacing and key order are part of the expectation: the round trip compares this exact text
// with the dumped JSON, so reindenting it or moving a key breaks the test.
const char* const kCategoryText = R"({
  "id": "tool-category-network",
  "name": "网络",
  "description": "连通性与请求",
  "focus": "端口 / DNS / HTTP",
  "tools": [
    {
      "id": "tool-dns",
      "title": "DNS 查询",
      "summary": "解析域名",
      "status": "ready",
      "favorite": true,
      "platform": "本机",
      "runMode": "即时",
      "tags": [
        "dns",
        "网络"
      ],
      "templateLabel": "示例",
      "template": "example.com",
      "outputPreview": "93.184.216.34",
      "safeInputHint": "仅填写域名",
      "lastRunAt": "2026-03-21 10:58",
      "lastEditedAt": "2026-03-20 09:00",
      "owner": "IT 工具 / 网络",
      "notes": [],
      "recentRuns": [
        {
          "time": "2026-03-21 10:58",
          "result": "resolved",
          "detail": "example.com -> 1 条"
        }
      ]
    }
  ]
})";

TEST(ITToolRecords, CategoryRoundTripsByteForByte) {
  const ITToolCategory category = ITToolCategory::fromJson(parseJsonText(kCategoryText));
  ASSERT_EQ(category.tools.size(), 1u);
  EXPECT_EQ(category.tools[0].templateText, "example.com");
  EXPECT_TRUE(category.tools[0].favorite);
  ASSERT_EQ(category.tools[0].recentRuns.size(), 1u);
  EXPECT_EQ(category.tools[0].recentRuns[0].result, "resolved");
  EXPECT_EQ(dumpJson(category.toJson()), kCategoryText);

  const ItToolTabEntry tab =
      ItToolTabEntry::fromJson(parseJsonText(R"({"id":"it-tool-tab-3","toolId":"tool-json","title":"标签 3"})"));
  EXPECT_EQ(dumpJson(tab.toJson()),
            "{\n  \"id\": \"it-tool-tab-3\",\n  \"toolId\": \"tool-json\",\n  \"title\": \"标签 3\"\n}");
}

TEST(ITToolRecords, LenientReadsWithDefaults) {
  // Tags are turned into text, trimmed, and dropped when blank: " a " becomes "a", 3 becomes "3"
  // and null becomes "null", while "" and "  " vanish.
  const ITToolItem item =
      ITToolItem::fromJson(parseJsonText(R"({"id":"tool-x","tags":[" a ","",3,null,"  "],"notes":null})"));
  EXPECT_EQ(item.status, "draft");
  EXPECT_FALSE(item.favorite);
  EXPECT_EQ(item.tags, (QStringList{"a", "3", "null"}));
  EXPECT_TRUE(item.notes.isEmpty());

  // The same four texts go through all three record types, so one covers fields of the wrong kind
  // and three cover a root that is no object. A numeric id reads as empty rather than as "4",
  // unlike a numeric tag.
  for (const char* text : {R"({"id":4,"status":5,"favorite":"yes","tags":"a","recentRuns":[1,{"time":2}],"tools":{}})",
                           "[]", "null", "\"x\""}) {
    EXPECT_NO_THROW({
      const ITToolItem read = ITToolItem::fromJson(parseJsonText(text));
      EXPECT_TRUE(read.id.isEmpty());
      EXPECT_EQ(read.status, "draft");
      EXPECT_FALSE(read.favorite);
      EXPECT_TRUE(read.tags.isEmpty());
      EXPECT_LE(read.recentRuns.size(), 1u);
      EXPECT_TRUE(ITToolCategory::fromJson(parseJsonText(text)).tools.empty());
      EXPECT_TRUE(ItToolTabEntry::fromJson(parseJsonText(text)).toolId.isEmpty());
    }) << text;
  }
  const ITToolCategory category = ITToolCategory::fromJson(parseJsonText(R"({"tools":[7,{"id":"tool-a"},"x"]})"));
  ASSERT_EQ(category.tools.size(), 1u);
  EXPECT_EQ(category.tools[0].id, "tool-a");
}

TEST(ITToolRecords, LookupFindsTheFirstItemInCatalogueOrder) {
  // tool-dup sits in both categories with different titles, so the title tells which one the
  // lookup returned.
  const std::vector<ITToolCategory> categories{
      ITToolCategory::fromJson(parseJsonText(
          R"({"id":"tool-category-general","tools":[{"id":"tool-json"},{"id":"tool-dup","title":"first"}]})")),
      ITToolCategory::fromJson(parseJsonText(
          R"({"id":"tool-category-network","tools":[{"id":"tool-dns"},{"id":"tool-dup","title":"second"}]})")),
  };
  struct Case {
    QString toolId;
    QString categoryId;  // empty: not found
    QString title;
  };
  const Case cases[] = {
      {"tool-dns", "tool-category-network", ""},
      {"tool-dup", "tool-category-general", "first"},
      {"TOOL-DNS", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const auto location = findItToolLocation(categories, c.toolId);
    // Asserted rather than expected, because the body reads the location only when one exists.
    // TOOL-DNS finds nothing, so ids compare with case.
    ASSERT_EQ(location.has_value(), !c.categoryId.isEmpty()) << c.toolId.toStdString();
    if (location) {
      EXPECT_EQ(location->category.id, c.categoryId);
      EXPECT_EQ(location->item.id, c.toolId);
      EXPECT_EQ(location->item.title, c.title);
    }
  }
  // The copy keeps the id and takes the empty tool list; the source still holds its two tools.
  const ITToolCategory replaced = categories[0].copyWith({});
  EXPECT_EQ(replaced.id, "tool-category-general");
  EXPECT_TRUE(replaced.tools.empty());
  EXPECT_EQ(categories[0].tools.size(), 2u);
}

}  // namespace
