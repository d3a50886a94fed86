// The "tool-cron" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/cron/cron_tool_tab_state.h"

namespace {

// Fixed catalogue texts; the preview with its next run is a sample, not computed from the
// template. No last run or recent runs are set, so those members keep their defaults.
ITToolItem entry() {
  return {
      .title = QStringLiteral("Cron 表达式"),
      .summary = QStringLiteral("校验标准 5 段 cron 表达式，输出字段说明，并预览接下来几次执行时间。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 调度表达式"),
      .runMode = QStringLiteral("Cron 输入 + 字段解析 + Next Runs"),
      .tags = {QStringLiteral("Cron"), QStringLiteral("Schedule"), QStringLiteral("Time")},
      .templateLabel = QStringLiteral("cron.txt"),
      .templateText = QStringLiteral("*/15 9-18 * * 1-5"),
      .outputPreview = QStringLiteral("Valid cron\nminute: every 15\nhour: 9-18\nweekday: Mon-Fri\nnext: 2026-04-13 09:00"),
      .safeInputHint = QStringLiteral("仅处理调度表达式文本，不涉及账号、密钥或线上敏感数据。"),
      .lastEditedAt = QStringLiteral("2026-04-11 10:30"),
      .notes = {QStringLiteral("适合快速核对定时任务写法，后续可再补 Quartz 6/7 段兼容。")},
  };
}

// Pairs the cron record class with its own key; the key must differ from those of other tools.
ItToolTabStateKind tabState() {
  return itToolTabStateKind<CronToolTabState>("cronTabs");
}

// Constructed during static initialisation, with no other reference to it, so the tool exists only
// in a program that links this object. entry is passed uncalled, tabState() by its result.
const ItToolRegistration registration({.id = QStringLiteral("tool-cron"),
                                         .category = "tool-category-general",
                                         .rank = 50,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 50});

}  // namespace
