// The "tool-random" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/random/random_tool_tab_state.h"

namespace {

// The template text only describes the defaults. A new tab takes its values from
// RandomToolTabState, whose fromTool() ignores this item, so a changed default must be edited in
// both places.
ITToolItem entry() {
  return {
      .title = QStringLiteral("随机数"),
      .summary = QStringLiteral("按区间批量生成随机整数或小数，可去重、可排序，适合造数和抽样。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 本地生成"),
      .runMode = QStringLiteral("区间配置 + 批量生成"),
      .tags = {QStringLiteral("随机数"), QStringLiteral("造数"), QStringLiteral("抽样")},
      .templateLabel = QStringLiteral("1-100 / 5 个整数"),
      .templateText = QStringLiteral("min=1\nmax=100\ncount=5\ntype=integer\ndecimals=2\nunique=false\nsort=false"),
      .outputPreview = QStringLiteral("42\n7\n93\n18\n66"),
      .safeInputHint = QStringLiteral("纯本地计算，不涉及账号、密钥或业务敏感数据。"),
      .lastEditedAt = QStringLiteral("2026-09-17 21:30"),
      .notes = {QStringLiteral("要求不重复时，若区间内整数数量不足会给出明确提示。")},
  };
}

// Starts from the generic description of the record type and changes the one setting that differs
// for this tool.
ItToolTabStateKind tabState() {
  ItToolTabStateKind kind = itToolTabStateKind<RandomToolTabState>("randomTabs");
  kind.opensMoreTabs = false;  // one tab of the tool is enough
  return kind;
}

// tabState() is called right here, during static initialisation, so it must not depend on objects
// other source files set up then. The entry is passed as a function instead.
const ItToolRegistration registration({.id = QStringLiteral("tool-random"),
                                         .category = "tool-category-random",
                                         .rank = 10,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 150});

}  // namespace
