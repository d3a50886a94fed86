// The "tool-time" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/time/time_tool_tab_state.h"

namespace {

// All values are fixed text; nothing is computed from templateText. The preview fits a zone eight
// hours ahead of UTC: 1776065445 is 07:30:45 UTC, shown as 15:30:45. A new sample time needs its
// seconds and milliseconds changed by hand.
ITToolItem entry() {
  return {
      .title = QStringLiteral("时间工具"),
      .summary = QStringLiteral("实时查看当前时间，自动解析任意常见时间格式，并支持手动微调年月日时分秒。"),
      .status = QStringLiteral("draft"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 时间处理"),
      .runMode = QStringLiteral("当前时间 + 自动解析 + 手动调整"),
      .tags = {QStringLiteral("时间"), QStringLiteral("时间戳"), QStringLiteral("UTC")},
      .templateLabel = QStringLiteral("time-input"),
      .templateText = QStringLiteral("2026-04-13 15:30:45"),
      .outputPreview = QStringLiteral("本地时间：2026-04-13 15:30:45\nUnix 秒：1776065445\nUnix 毫秒：1776065445000"),
      .safeInputHint = QStringLiteral("仅处理时间文本，不涉及账号、令牌等业务敏感数据。"),
      .lastRunAt = QStringLiteral("2026-03-31 10:12"),
      .lastEditedAt = QStringLiteral("2026-03-31 09:40"),
      .notes = {QStringLiteral("适合日志排障、接口联调和定时任务核对场景。")},
      .recentRuns = {{QStringLiteral("2026-03-31 10:12"), QStringLiteral("converted"), QStringLiteral("Sentry 时间戳对齐")}},
  };
}

// The record type has to stay TimeToolTabState: the editors reach it by dynamic_cast and ignore
// edits when the cast gives null.
ItToolTabStateKind tabState() {
  return itToolTabStateKind<TimeToolTabState>("timeTabs");
}

// entry is handed over as a function, while tabState() is called right here, during initialisation
// of this constant.
const ItToolRegistration registration({.id = QStringLiteral("tool-time"),
                                         .category = "tool-category-general",
                                         .rank = 40,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 40});

}  // namespace
