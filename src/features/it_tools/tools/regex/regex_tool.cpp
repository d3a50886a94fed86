// The "tool-regex" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/regex/regex_tool_tab_state.h"

namespace {

// Fixed catalogue texts, built afresh on each call; the run times and results in it are literals,
// not measurements. Designated initializers must stay in the order in which ITToolItem declares
// its fields, so a new one goes in at its declared place.
ITToolItem entry() {
  return {
      .title = QStringLiteral("正则表达式"),
      .summary = QStringLiteral("验证匹配规则、脱敏逻辑和提取结果，减少去第三方站点临时测试。"),
      .status = QStringLiteral("ready"),
      .favorite = true,
      .platform = QStringLiteral("Desktop / 文本工作台"),
      .runMode = QStringLiteral("规则 + 样本 + 命中预览"),
      .tags = {QStringLiteral("Regex"), QStringLiteral("文本"), QStringLiteral("匹配")},
      .templateLabel = QStringLiteral("match-sample.txt"),
      .templateText = QStringLiteral("Pattern: (?<=.{3}).(?=.*@)\nSamples:\n- amy@sample.test\n- 13800138000"),
      .outputPreview = QStringLiteral("amy@sample.test -> a**@sample.test\n13800138000 -> 138*****000"),
      .safeInputHint = QStringLiteral("建议只放脱敏样本，不直接粘贴完整手机号、邮箱或证件信息。"),
      .lastRunAt = QStringLiteral("2026-03-31 13:20"),
      .lastEditedAt = QStringLiteral("2026-03-31 12:36"),
      .notes = {QStringLiteral("后续可以补高亮命中区、分组解释和常用规则收藏。")},
      .recentRuns = {{QStringLiteral("2026-03-31 13:20"), QStringLiteral("2 matches"), QStringLiteral("脱敏规则校验")}},
  };
}

ItToolTabStateKind tabState() {
  return itToolTabStateKind<RegexToolTabState>("regexTabs");
}

// Registers through its constructor during static initialization, so no code here has to call it.
// entry is handed over as a function, while tabState() is called on the spot. The id must stay
// "tool-regex", the same text the editors register under.
const ItToolRegistration registration({.id = QStringLiteral("tool-regex"),
                                         .category = "tool-category-general",
                                         .rank = 30,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 30});

}  // namespace
