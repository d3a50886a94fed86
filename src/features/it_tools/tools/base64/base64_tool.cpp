// The "tool-base64" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/base64/base64_tool_tab_state.h"

namespace {

// Fixed catalogue texts, the run and edit times included; nothing here is measured at run time.
// The id, category and rank are left to the registration below. Designated initialisers must keep
// the declaration order of ITToolItem.
ITToolItem entry() {
  return {
      .title = QStringLiteral("Base64"),
      .summary = QStringLiteral("快速做 Base64 Encode / Decode，适合处理日志片段或本地联调数据。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 双向转换"),
      .runMode = QStringLiteral("输入即转码 + 结果复制"),
      .tags = {QStringLiteral("Base64"), QStringLiteral("Decode"), QStringLiteral("文本")},
      .templateLabel = QStringLiteral("sample.txt"),
      .templateText = QStringLiteral("V29ya3NwYWNlIElUIFRvb2xz"),
      .outputPreview = QStringLiteral("Workspace IT Tools"),
      .safeInputHint = QStringLiteral("只保留最近一次转换结果，不长期缓存完整敏感串。"),
      .lastRunAt = QStringLiteral("2026-03-31 11:18"),
      .lastEditedAt = QStringLiteral("2026-03-31 10:44"),
      .notes = {QStringLiteral("后续可与 URL Encode、JWT 解析联动，形成一条调试链路。")},
      .recentRuns = {{QStringLiteral("2026-03-31 11:18"), QStringLiteral("decoded"), QStringLiteral("日志片段解析")}},
  };
}

// Binds the record class to the key under which this tool's tabs are kept apart from other kinds.
ItToolTabStateKind tabState() {
  return itToolTabStateKind<Base64ToolTabState>("base64Tabs");
}

// Registers during static initialisation and is named nowhere else. entry is handed over as a
// function, while tabState() is called at once; the two ranks are separate numbers.
const ItToolRegistration registration({.id = QStringLiteral("tool-base64"),
                                         .category = "tool-category-security",
                                         .rank = 30,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 110});

}  // namespace
