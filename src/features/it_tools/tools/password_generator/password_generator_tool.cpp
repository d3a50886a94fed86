// The "tool-password-generator" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/password_generator/password_generator_tool_tab_state.h"

namespace {

// Fixed display texts. templateText and notes spell out the default policy by hand (length 16,
// count 10, four classes, one of each), so they must be changed together with the defaults in
// PasswordGeneratorToolTabState. outputPreview is a written sample and is not generated.
ITToolItem entry() {
  return {
      .title = QStringLiteral("密码生成"),
      .summary = QStringLiteral("独立生成高强度随机密码，支持长度、字符类别、每类至少一个和易混淆字符过滤。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 本地生成"),
      .runMode = QStringLiteral("参数配置 + 本地随机生成"),
      .tags = {QStringLiteral("密码"), QStringLiteral("生成器"), QStringLiteral("随机")},
      .templateLabel = QStringLiteral("default-policy"),
      .templateText = QStringLiteral("length=16 / count=10 / lower+upper+digits+symbols / requireEach=true"),
      .outputPreview = QStringLiteral("kT7#vQ2!mZ9$pL4@xW8&"),
      .safeInputHint = QStringLiteral("仅在本地工具工作台中生成密码，不会自动写入密码模块或任何账号条目。"),
      .lastEditedAt = QStringLiteral("2026-04-17 14:20"),
      .notes = {QStringLiteral("默认策略就是长度 16、数量 10、四类全开、每类至少一个。")},
  };
}

// Ties the record type to the name "passwordGeneratorTabs", which is written out here and does not
// follow the tool id.
ItToolTabStateKind tabState() {
  return itToolTabStateKind<PasswordGeneratorToolTabState>("passwordGeneratorTabs");
}

// Built during static initialisation: entry is passed as a function to be called later, tabState()
// is evaluated at once. rank places no bound on tabStateRank; here they are 10 and 130.
const ItToolRegistration registration({.id = QStringLiteral("tool-password-generator"),
                                         .category = "tool-category-security",
                                         .rank = 10,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 130});

}  // namespace
