#include "model/it_tools/it_tool_catalogue_merge.h"
#include "support/test_support.h"

namespace {

// Categories written as "id:name=tool,tool".
std::vector<ITToolCategory> catalogue(const QStringList& specs) {
  std::vector<ITToolCategory> categories;
  for (const QString& spec : specs) {
    ITToolCategory category;
    const QString head = spec.section('=', 0, 0);
    category.id = head.section(':', 0, 0);
    category.name = head.section(':', 1);
    for (const QString& toolId : spec.section('=', 1).split(',', Qt::SkipEmptyParts)) {
      ITToolItem tool;
      tool.id = toolId;
      tool.title = "built-in " + toolId;
      category.tools.push_back(tool);
    }
    categories.push_back(category);
  }
  return categories;
}

QStringList describe(const std::vector<ITToolCategory>& categories) {
  QStringList out;
  for (const ITToolCategory& category : categories) {
    QStringList tools;
    for (const ITToolItem& tool : category.tools) tools.append(tool.id);
    out.append(category.id + ":" + category.name + "=" + tools.join(','));
  }
  return out;
}

TEST(ItToolCatalogueMerge, CompletesStoredCatalogue) {
  const std::vector<ITToolCategory> builtIn =
      catalogue({"general:通用=json,url,regex", "network:网络=http,dns", "security:安全=hash"});
  struct Case {
    QStringList stored;
    QStringList expected;
  };
  const std::vector<Case> cases = {
      {{"general:通用=json"}, {"general:通用=json,url,regex", "network:网络=http,dns", "security:安全=hash"}},
      {{"network:我的网络=dns,http"}, {"network:我的网络=dns,http", "general:通用=json,url,regex", "security:安全=hash"}},
      {{"mine:自定义=x", "security:安全=hash"},
       {"mine:自定义=x", "security:安全=hash", "general:通用=json,url,regex", "network:网络=http,dns"}},
      {{}, {"general:通用=json,url,regex", "network:网络=http,dns", "security:安全=hash"}},
      {{"general:通用=regex,extra"}, {"general:通用=regex,extra,json,url", "network:网络=http,dns", "security:安全=hash"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(mergeMissingDefaultItTools(catalogue(c.stored), builtIn)), c.expected)
        << c.stored.join(' ').toStdString();
  }
}

TEST(ItToolCatalogueMerge, StoredToolsKeepTheirOwnValues) {
  const std::vector<ITToolCategory> builtIn = catalogue({"general:通用=json,url"});
  std::vector<ITToolCategory> stored = catalogue({"general:通用=json"});
  stored[0].tools[0].favorite = true;
  stored[0].tools[0].title = "我的 JSON";
  stored[0].tools[0].lastRunAt = "2026-03-21 10:58";
  const std::vector<ITToolCategory> merged = mergeMissingDefaultItTools(stored, builtIn);
  ASSERT_EQ(merged[0].tools.size(), 2u);
  EXPECT_TRUE(merged[0].tools[0].favorite);
  EXPECT_EQ(merged[0].tools[0].title, "我的 JSON");
  EXPECT_EQ(merged[0].tools[0].lastRunAt, "2026-03-21 10:58");
  EXPECT_EQ(merged[0].tools[1].title, "built-in url");
}

}  // namespace
