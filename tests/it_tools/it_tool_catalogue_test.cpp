#include "features/it_tools/domain/it_tool_catalogue_order.h"
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/dice/dice_tool_tab_state.h"
#include "features/it_tools/tools/hash/hash_tool_tab_state.h"
#include "features/it_tools/tools/http/http_tool_tab_state.h"
#include "features/it_tools/tools/json/json_tool_tab_state.h"
#include "features/it_tools/tools/jwt/jwt_tool_tab_state.h"
#include "features/it_tools/tools/password_generator/password_generator_tool_tab_state.h"
#include "support/test_support.h"

namespace {

QStringList toolIds(const ITToolCategory& category) {
  QStringList ids;
  for (const ITToolItem& tool : category.tools) ids.append(tool.id);
  return ids;
}

QStringList keys(const Json& object) {
  QStringList out;
  for (const auto& [key, value] : object.items()) out.append(QString::fromStdString(key));
  return out;
}

// Every tool registers itself from its folder; the documented orders name each once.
TEST(ItToolCatalogue, RegistrationsAgreeWithTheDocumentedOrder) {
  EXPECT_EQ(itToolRegistrationProblems(), QStringList());
  QStringList runtimeOrder;
  for (const ItToolTabKindEntry& kind : itToolTabKinds()) runtimeOrder.append(kind.toolId);
  // The record maps' order in the runtime file.
  EXPECT_EQ(runtimeOrder, (QStringList{"tool-json", "tool-url-encode", "tool-regex", "tool-time", "tool-cron",
                                       "tool-local-port", "tool-http", "tool-dns", "tool-port", "tool-hash",
                                       "tool-base64", "tool-jwt", "tool-password-generator", "tool-uuid",
                                       "tool-random", "tool-dice"}));
  QStringList opensMore;
  for (const QString& id : runtimeOrder) {
    if (itToolOpensMoreTabs(id)) opensMore.append(id);
  }
  EXPECT_EQ(opensMore.size(), 13);
  for (const char* single : {"tool-uuid", "tool-random", "tool-dice", "tool-pdf-text"}) {
    EXPECT_FALSE(itToolOpensMoreTabs(single)) << single;
  }
  EXPECT_FALSE(isItTabTool("tool-qr-code"));
}

// A tool states its own place; what two places or no category would leave unclear is reported.
TEST(ItToolCatalogue, RegistrationsThatClashAreReported) {
  const auto tool = [](const char* id, const char* category, int rank, int tabStateRank = 0) {
    ItToolDefinition definition{.id = QString::fromLatin1(id), .category = category, .rank = rank};
    if (tabStateRank > 0) {
      definition.tabState = itToolTabStateKind<DiceToolTabState>("diceTabs");
      definition.tabStateRank = tabStateRank;
    }
    return definition;
  };
  struct Case {
    std::vector<ItToolDefinition> definitions;
    QStringList problems;
  };
  const Case cases[] = {
      {{tool("tool-a", "tool-category-general", 10, 10), tool("tool-b", "tool-category-general", 20, 20),
        tool("tool-c", "tool-category-random", 10)},
       {}},
      {{tool("tool-a", "tool-category-general", 10), tool("tool-b", "tool-category-general", 10)},
       {"tool-b: tool-category-general 10 taken by tool-a"}},
      {{tool("tool-a", "tool-category-general", 10, 30), tool("tool-b", "tool-category-network", 10, 30)},
       {"tool-b: tabs 30 taken by tool-a"}},
      {{tool("tool-a", "tool-category-other", 10), tool("tool-b", nullptr, 10)},
       {"tool-a: no such category tool-category-other", "tool-b: no such category "}},
      {{tool("tool-a", "tool-category-general", 10), tool("tool-a", "tool-category-general", 20)},
       {"tool-a: registered twice"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(itToolRegistrationProblems(c.definitions), c.problems) << c.problems.join(", ").toStdString();
  }
}

TEST(ItToolCatalogue, BuiltInCatalogueHasFourCategoriesOfTwentyFourTools) {
  const std::vector<ITToolCategory>& catalogue = buildDefaultITToolCategories();
  ASSERT_EQ(catalogue.size(), 4u);
  EXPECT_EQ(catalogue[0].id, "tool-category-general");
  EXPECT_EQ(toolIds(catalogue[0]),
            (QStringList{"tool-json", "tool-url-encode", "tool-regex", "tool-time", "tool-cron", "tool-uuid",
                         "tool-pdf-to-image", "tool-image-transform", "tool-image-collage", "tool-image-metadata",
                         "tool-file-checksum", "tool-image-palette", "tool-pdf-text", "tool-qr-code"}));
  EXPECT_EQ(toolIds(catalogue[1]), (QStringList{"tool-http", "tool-dns", "tool-port", "tool-local-port"}));
  EXPECT_EQ(toolIds(catalogue[2]), (QStringList{"tool-password-generator", "tool-hash", "tool-base64", "tool-jwt"}));
  EXPECT_EQ(toolIds(catalogue[3]), (QStringList{"tool-random", "tool-dice"}));
  EXPECT_EQ(catalogue[1].name, "网络");
  EXPECT_EQ(catalogue[3].focus, "随机取值 / 掷骰 / 造数与抽样");

  QStringList favourites;
  for (const ITToolCategory& category : catalogue) {
    for (const ITToolItem& tool : category.tools) {
      EXPECT_EQ(tool.owner, "IT 工具 / " + category.name) << tool.id.toStdString();
      EXPECT_FALSE(tool.title.isEmpty() || tool.summary.isEmpty() || tool.lastEditedAt.isEmpty()) << tool.id.toStdString();
      if (tool.favorite) favourites.append(tool.id);
    }
  }
  EXPECT_EQ(favourites, (QStringList{"tool-json", "tool-regex", "tool-http"}));
  const ITToolItem& json = catalogue[0].tools[0];
  EXPECT_EQ(json.title, "JSON");
  EXPECT_EQ(json.status, "ready");
  ASSERT_EQ(json.recentRuns.size(), 2u);
  EXPECT_EQ(json.recentRuns[1].result, "diff found");
  EXPECT_TRUE(parseJson(json.templateText.toUtf8()).has_value());
  EXPECT_EQ(catalogue[0].tools[3].status, "draft");
  EXPECT_EQ(catalogue[0].tools[12].title, "PDF 信息与文字提取");
  EXPECT_EQ(catalogue[2].tools[3].templateLabel, "local-preview-token");
  // One shared value: every call answers the same catalogue.
  EXPECT_EQ(&builtInItToolCatalogue(), &builtInItToolCatalogue());
}

TEST(ItToolCatalogue, FreshRecordsWriteTheirFieldsInDeclarationOrder) {
  const ITToolItem tool;
  EXPECT_EQ(dumpJson(DiceToolTabState::fromTool(tool)->toJson()),
            dumpJson(*parseJson(R"({"sides":"6","count":"2","modifier":"0","output":"","error":null,)"
                                R"("resultLabel":"未运行","runs":[]})")));
  EXPECT_EQ(dumpJson(JsonToolTabState::fromTool(tool)->toJson()),
            dumpJson(*parseJson(R"({"input":"","output":"","error":null,"resultLabel":"未运行",)"
                                R"("structureLabel":"等待输入","runs":[]})")));
  const Json hash = HashToolTabState::fromTool(tool)->toJson();
  EXPECT_TRUE(hash["bcryptCost"].is_number_integer());
  EXPECT_EQ(hash["bcryptCost"], 10);
  EXPECT_EQ(JwtToolTabState().header, "{\n  \"alg\": \"HS256\",\n  \"typ\": \"JWT\"\n}");
  EXPECT_EQ(JwtToolTabState().payload, "{\n  \"sub\": \"demo-user\",\n  \"iat\": 1776000000\n}");
  // Every kind's fresh record ends with the outcome fields.
  for (const ItToolTabKindEntry& kind : itToolTabKinds()) {
    const QStringList written = keys(kind.kind->fromTool(tool)->toJson());
    ASSERT_GE(written.size(), 3) << kind.toolId.toStdString();
    EXPECT_EQ(written.last(), "runs") << kind.toolId.toStdString();
    EXPECT_TRUE(written.contains("error") && written.contains("resultLabel")) << kind.toolId.toStdString();
  }
}

// What can hold a credential stays in memory only; an address loses its user-info password.
TEST(ItToolCatalogue, SecretsNeverReachTheRecordsJson) {
  JwtToolTabState jwt;
  jwt.input = "eyJ.token.sig";
  jwt.secret = "signing-secret";
  jwt.output = "decoded";
  EXPECT_EQ(keys(jwt.toJson()), (QStringList{"mode", "header", "payload", "error", "resultLabel", "runs"}));

  PasswordGeneratorToolTabState generator;
  generator.output = "kT7#vQ2!mZ9$";
  EXPECT_FALSE(jwt.toJson().contains("output"));
  EXPECT_FALSE(generator.toJson().contains("output"));

  HashToolTabState hash;
  hash.input = "hunter2";
  hash.compare = "$2a$10$abc";
  const std::string hashText = dumpJson(hash.toJson());
  EXPECT_EQ(hashText.find("hunter2"), std::string::npos);
  EXPECT_EQ(hashText.find("$2a$10$abc"), std::string::npos);

  HttpToolTabState http;
  http.headers = "Authorization: Bearer abc";
  http.body = "{\"password\":\"x\"}";
  http.url = "https://alice:s3cret@api.sample.test/login?x=1";
  const Json httpJson = http.toJson();
  EXPECT_EQ(keys(httpJson), (QStringList{"method", "url", "response", "error", "resultLabel", "runs"}));
  EXPECT_EQ(httpJson["url"], "https://alice@api.sample.test/login?x=1");
  http.url = "not a url at all";
  EXPECT_EQ(http.toJson()["url"], "not a url at all");

  // Read back, a record without those keys shows them empty; an older file's keys are read.
  const auto restored = JwtToolTabState::fromJson(jwt.toJson());
  EXPECT_TRUE(restored->input.isEmpty() && restored->secret.isEmpty() && restored->output.isEmpty());
  EXPECT_EQ(restored->header, jwt.header);
  EXPECT_EQ(JwtToolTabState::fromJson(*parseJson(R"({"secret":"old"})"))->secret, "old");
}

}  // namespace
