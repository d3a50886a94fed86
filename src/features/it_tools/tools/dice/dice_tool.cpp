// The "tool-dice" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/dice/dice_tool_tab_state.h"

namespace {

// Given to the registration as a function, not as a finished value, so this text is built when the
// function is called. The samples agree with each other: 2d6+3 with rolls 4 and 6 makes 10, and 13
// with the modifier.
ITToolItem entry() {
  return {
      .title = QStringLiteral("骰子"),
      .summary = QStringLiteral("按面数与个数掷骰，输出每个骰子的点数和总和，可附加固定修正值。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 本地生成"),
      .runMode = QStringLiteral("面数 + 个数 + 修正值"),
      .tags = {QStringLiteral("骰子"), QStringLiteral("D20"), QStringLiteral("随机")},
      .templateLabel = QStringLiteral("2d6+3"),
      .templateText = QStringLiteral("sides=6\ncount=2\nmodifier=3"),
      .outputPreview = QStringLiteral("4 + 6 = 10\n修正 +3\n总计 13"),
      .safeInputHint = QStringLiteral("纯本地计算，不涉及账号、密钥或业务敏感数据。"),
      .lastEditedAt = QStringLiteral("2026-09-17 21:30"),
      .notes = {QStringLiteral("内置 D4/D6/D8/D10/D12/D20/D100 预设，也支持自定义面数。")},
  };
}

// Takes the kind derived from DiceToolTabState and changes a single flag.
ItToolTabStateKind tabState() {
  ItToolTabStateKind kind = itToolTabStateKind<DiceToolTabState>("diceTabs");
  kind.opensMoreTabs = false;  // one tab of the tool is enough
  return kind;
}

// Built during static initialisation. tabState() is called right here, so it must not depend on
// objects of other source files that may not be constructed yet.
const ItToolRegistration registration({.id = QStringLiteral("tool-dice"),
                                         .category = "tool-category-random",
                                         .rank = 20,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 160});

}  // namespace
