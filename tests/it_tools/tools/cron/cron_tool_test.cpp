/*
 * Checks the cron parser, the search for the next runs and the writing of the tab state. Results
 * are in local time, so tests that look at dates first fix the zone with a LocalZone that lives
 * until the test ends. Small helpers turn a parse error into its message and a list of moments
 * into minute texts, which lets the cases be compared as plain strings.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "features/it_tools/domain/it_tool_text.h"
#include "features/it_tools/tools/cron/cron_tool_logic.h"
#include "features/it_tools/tools/time/time_tool_logic.h"
#include "support/env_guard.h"

namespace {

// Microseconds since the epoch, read in the zone in force at the call, so the LocalZone must be
// set up before.
qint64 cronLocalMicros(int y, int mo, int d, int h, int mi) { return timeToolLocalMoment(y, mo, d, h, mi, 0); }

// Returns an empty string when the text parses. No expected message is empty, so input accepted by
// mistake shows up as a mismatch.
QString cronError(const QString& text) {
  try {
    parseCronExpression(text);
  } catch (const ItToolFormatError& error) {
    return error.message();
  }
  return QString();
}

QStringList cronOccurrences(const QString& text, qint64 now) {
  QStringList out;
  for (const qint64 at : nextCronOccurrences(parseCronExpression(text), now)) out.append(formatCronOccurrence(at));
  return out;
}

TEST(CronTool, ShortcutsFieldsAndMessages) {
  const LocalZone zone("UTC0");
  // Shortcuts ignore case and outer spaces; the report shows the trimmed input and the five fields
  // it stands for.
  const QString report = buildCronToolOutput("@DAILY ", cronLocalMicros(2026, 1, 5, 9, 30)).output;
  EXPECT_TRUE(report.contains("原始输入：@DAILY\n")) << report.toStdString();
  EXPECT_TRUE(report.contains("标准化后：0 0 * * *")) << report.toStdString();
  EXPECT_TRUE(buildCronToolOutput("0 0 31 2 *", 0).output.endsWith("接下来 5 次执行时间（本地）\n- 接下来 366 天内没有匹配到执行时间"));

  // A reversed range is refused rather than wrapped round, "?" does not pass in the minute field,
  // and weekday names have three letters, so MONDAY fails where sun passes.
  const std::vector<std::pair<QString, QString>> errors{
      {"", "请输入 Cron 表达式。"},
      {"0 9 * * 1-5 2026", "目前仅支持标准 5 段 Cron：分 时 日 月 周。"},
      {"@often", "目前仅支持标准 5 段 Cron：分 时 日 月 周。"},
      {"60 * * * *", "字段 \"60\" 超出范围。"},
      {"*/0 * * * *", "字段 \"*/0\" 步长必须大于 0。"},
      {"*/5/2 * * * *", "字段 \"*/5/2\" 步长语法无效。"},
      {"1-2-3 * * * *", "字段 \"1-2-3\" 范围语法无效。"},
      {"5-1 * * * *", "字段 \"5-1\" 超出范围。"},
      {", * * * *", "字段 \",\" 没有可用取值。"},
      {"? * * * *", "字段 \"?\" 超出范围。"},
      {"0 0 * * MONDAY", "字段 \"MONDAY\" 超出范围。"}};
  for (const auto& [text, message] : errors) EXPECT_EQ(cronError(text), message) << text.toStdString();

  const CronParsedExpression week = parseCronExpression("0 0 ? * 5-7");
  // Weekday 7 is folded into 0, both meaning Sunday, so 5-7 yields 0, 5 and 6. In values, index 0
  // is the minute, 3 the month and 4 the weekday.
  EXPECT_EQ(week.values[4], (std::set<int>{0, 5, 6}));
  EXPECT_TRUE(week.dayOfMonthWildcard);
  EXPECT_EQ(parseCronExpression("0 0 * * 7").values[4], (std::set<int>{0}));
  EXPECT_EQ(parseCronExpression("0 0 * * sun").values[4], (std::set<int>{0}));
  EXPECT_EQ(parseCronExpression("0 0 * jan-mar mon-fri").values[3], (std::set<int>{1, 2, 3}));
  // A start without an end runs to the top of the field: 5, 20, 35, 50.
  EXPECT_EQ(parseCronExpression("5/15 * * * *").values[0], (std::set<int>{5, 20, 35, 50}));
  EXPECT_FALSE(parseCronExpression("0 0 */1 * 1").dayOfMonthWildcard);
}

TEST(CronTool, NextRunsStepFromTheNextMinute) {
  const LocalZone zone("UTC0");
  EXPECT_EQ(cronOccurrences("*/15 * * * *", cronLocalMicros(2026, 1, 5, 9, 30)),
            (QStringList{"2026-01-05 09:45", "2026-01-05 10:00", "2026-01-05 10:15", "2026-01-05 10:30", "2026-01-05 10:45"}));
  EXPECT_EQ(cronOccurrences("0 9 * * 1-5", cronLocalMicros(2026, 1, 3, 12, 0)),
            (QStringList{"2026-01-05 09:00", "2026-01-06 09:00", "2026-01-07 09:00", "2026-01-08 09:00", "2026-01-09 09:00"}));
  EXPECT_EQ(cronOccurrences("* * * * *", cronLocalMicros(2026, 1, 5, 9, 30) + 59'000'000).front(), "2026-01-05 09:31");
  // Day of month and weekday join by OR unless one is a wildcard: 13ths and Fridays.
  EXPECT_EQ(cronOccurrences("0 0 13 * 5", cronLocalMicros(2026, 2, 1, 0, 0)),
            (QStringList{"2026-02-06 00:00", "2026-02-13 00:00", "2026-02-20 00:00", "2026-02-27 00:00", "2026-03-06 00:00"}));
  EXPECT_EQ(cronOccurrences("0 0 13 * ?", cronLocalMicros(2026, 2, 1, 0, 0)).front(), "2026-02-13 00:00");
  // 31 February never comes; the search gives up after its 366 days and returns an empty list.
  EXPECT_TRUE(cronOccurrences("0 0 31 2 *", cronLocalMicros(2026, 1, 1, 0, 0)).isEmpty());
}

// The zone is a POSIX rule: CET-1 means one hour ahead of UTC, and M3.5.0 and M10.5.0/3 are the
// last Sundays of March and October. The two equal texts for 25 October are different moments an
// hour apart, 00:30 and 01:30 UTC, so equal entries must not be merged.
TEST(CronTool, DaylightSavingStepsByElapsedTime) {
  // Central Europe: 2026-03-29 02:00 jumps to 03:00; 2026-10-25 03:00 goes back to 02:00.
  const LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // The skipped 02:30 of 29 March never occurs.
  EXPECT_EQ(cronOccurrences("30 2 * * *", cronLocalMicros(2026, 3, 28, 12, 0)).mid(0, 2),
            (QStringList{"2026-03-30 02:30", "2026-03-31 02:30"}));
  // The repeated hour is tested, and listed, twice.
  EXPECT_EQ(cronOccurrences("30 2 * * *", cronLocalMicros(2026, 10, 24, 12, 0)).mid(0, 3),
            (QStringList{"2026-10-25 02:30", "2026-10-25 02:30", "2026-10-26 02:30"}));
}

// As with a failed parse elsewhere, the old output survives and no message is returned. On success
// the detail is the standard form from the report, not the "@daily" that was typed.
TEST(CronTool, RunsWriteTheTab) {
  CronToolTabState state;
  EXPECT_TRUE(refuseEmptyCronInput(state, ""));
  EXPECT_EQ(state.error, QString("请输入 Cron 表达式。"));
  EXPECT_EQ(state.resultLabel, "未运行");
  ItToolJobOutcome<CronToolReport> failed{std::nullopt, "FormatError: 字段 \"60\" 超出范围。"};
  state.output = "old";
  EXPECT_EQ(applyCronRun(state, "60 * * * *", failed, "t"), std::nullopt);
  EXPECT_EQ(state.resultLabel, "解析失败");
  EXPECT_EQ(state.output, "old");
  ItToolJobOutcome<CronToolReport> done{CronToolReport{"report", "0 0 * * *"}, {}};
  EXPECT_EQ(applyCronRun(state, "@daily", done, "2026-01-01 10:00"), QString("解析完成"));
  EXPECT_EQ(state.runs.front().detail, "0 0 * * *");
  EXPECT_EQ(state.runs.front().result, "parsed");
  clearCronTool(state);
  EXPECT_EQ(state.resultLabel, "已清空");
}

}  // namespace
