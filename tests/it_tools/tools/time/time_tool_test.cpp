/*
 * Checks how free text or six separate fields become a moment in microseconds since the Unix
 * epoch, and how that moment is written back as a report. Parsing and formatting depend on the
 * process's time zone, so each test sets a LocalZone first. Bad input surfaces as
 * ItToolFormatError, whose message the tests compare. The last test follows the tab state through
 * typing, adjusting, failing, loading and clearing.
 */
#include <gtest/gtest.h>

#include "features/it_tools/domain/it_tool_text.h"
#include "features/it_tools/tools/time/time_tool_logic.h"
#include "support/env_guard.h"

namespace {

// Returns the message of a format error, or an empty string if nothing was thrown, so a missing
// error fails the comparison. Other exceptions pass through and fail the test.
QString timeError(const std::function<void()>& run) {
  try {
    run();
  } catch (const ItToolFormatError& error) {
    return error.message();
  }
  return QString();
}

QString timeLocalText(qint64 micros) { return formatTimeToolDateTime(timeToolLocalFields(micros)); }

TEST(TimeTool, TimestampReport) {
  // POSIX zone strings count hours west of Greenwich, so CST-8 is eight hours ahead of UTC:
  // 22:13:20 UTC becomes 06:13:20 on the next day.
  const LocalZone zone("CST-8");
  EXPECT_EQ(buildTimeToolOutput(parseTimeToolInput("1700000000")),
            "本地时间：2023-11-15 06:13:20\n"
            "UTC 时间：2023-11-14 22:13:20\n"
            "本地 ISO：2023-11-15T06:13:20.000\n"
            "UTC ISO：2023-11-14T22:13:20.000Z\n"
            "日志格式：2023/11/15 06:13:20\n"
            "日期：2023-11-15\n"
            "时间：06:13:20\n"
            "Unix 秒（10位）：1700000000\n"
            "Unix 毫秒（13位）：1700000000000");
  // Thirteen digits are read as milliseconds and multiplied by 1,000; shorter numbers such as -1
  // are seconds and multiplied by 1,000,000.
  EXPECT_EQ(parseTimeToolInput("1700000000123"), 1700000000123000);
  EXPECT_EQ(parseTimeToolInput("-1"), -1000000);
  EXPECT_EQ(parseTimeToolInput("999999999999"), 999999999999000000);  // below 10^12: seconds
  EXPECT_EQ(parseTimeToolInput("-100000000000"), -100000000000000);   // 13 characters: milliseconds
  // Microseconds show when there are any; seconds cut toward zero.
  const QString fine = buildTimeToolOutput(-1);
  // One microsecond before the epoch falls in the last second of 1969. Milliseconds round down to
  // -1, while the seconds come out as 0.
  EXPECT_TRUE(fine.contains("UTC ISO：1969-12-31T23:59:59.999999Z")) << fine.toStdString();
  EXPECT_TRUE(fine.contains("Unix 秒（10位）：0\nUnix 毫秒（13位）：-1")) << fine.toStdString();
  EXPECT_FALSE(timeError([] { parseTimeToolInput("9000000000000000"); }).isEmpty());
}

TEST(TimeTool, LocalFormsAndRollOver) {
  const LocalZone zone("CST-8");
  EXPECT_EQ(timeLocalText(parseTimeToolInput("20260413153045")), "2026-04-13 15:30:45");
  EXPECT_EQ(timeLocalText(parseTimeToolInput("20260413")), "2026-04-13 00:00:00");
  // The compact form lets month 13 roll over into January of the next year, whereas the dashed
  // dates below are refused when the day does not exist.
  EXPECT_EQ(timeLocalText(parseTimeToolInput("20261301")), "2027-01-01 00:00:00");
  // Different spellings of one moment. Those with Z or +00:00 say 02:30 because they are in UTC,
  // eight hours behind the zone set above.
  for (const QString& text : {QString("2024年1月2日 10时30分15秒"), QString("2024/01/02 10:30:15"), QString("2024.1.2 10:30:15"),
                              QString("2024-01-02T10:30:15"), QString("2024-01-02T02:30:15Z"), QString("20240102T103015"),
                              QString("2024-01-02 02:30:15.000+00:00"), QString("2024年1月2号 10时30分15秒")}) {
    EXPECT_EQ(timeLocalText(parseTimeToolInput(text)), "2024-01-02 10:30:15") << text.toStdString();
  }
  EXPECT_EQ(timeLocalText(parseTimeToolInput("2024/1/2 10")), "2024-01-02 10:00:00");
  // The remainder by 1,000,000 isolates the fraction of a second and shows that all six digits
  // survive.
  EXPECT_EQ(parseTimeToolInput("2024-01-02T02:30:15.123456Z") % 1000000, 123456);
  EXPECT_EQ(timeError([] { parseTimeToolInput("2026-2-30"); }), "请输入有效的时间。");
  EXPECT_EQ(timeError([] { parseTimeToolInput("2026-02-30"); }), "请输入有效的时间。");
  // Text of no known shape gets a different message from a well-formed date that does not exist.
  EXPECT_EQ(timeError([] { parseTimeToolInput("next friday"); }), "无法识别这个时间输入。");
}

TEST(TimeTool, SpringForwardGapIsNoValidLocalTime) {
  // Summer time starts on the last Sunday of March, 29 March in 2026, when clocks jump from 02:00
  // to 03:00. So 02:30 does not exist that day and 03:30 does.
  const LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(timeError([] { parseTimeToolInput("2026-03-29 02:30"); }), "请输入有效的时间。");
  EXPECT_EQ(timeLocalText(parseTimeToolInput("2026-03-29 03:30")), "2026-03-29 03:30:00");
}

TEST(TimeTool, AdjustmentFields) {
  const LocalZone zone("UTC0");
  // Fields run from year to second. Year, month and day are required, while blank time fields
  // pass. Day 31 is within range, so 31 April is refused by the later calendar check with a
  // general message.
  const std::vector<std::pair<std::array<QString, 6>, QString>> errors{
      {{"", "1", "1", "", "", ""}, "请输入年份。"},
      {{"2026", "13", "1", "", "", ""}, "月份不能大于12。"},
      {{"2026", "0", "1", "", "", ""}, "月份不能小于1。"},
      {{"2026", "x", "1", "", "", ""}, "月份必须是数字。"},
      {{"2026", "4", "", "", "", ""}, "请输入日期。"},
      {{"2026", "4", "31", "", "", ""}, "请输入有效的年月日时分秒。"},
      {{"2026", "4", "1", "24", "", ""}, "小时不能大于23。"}};
  for (const auto& [fields, message] : errors) {
    EXPECT_EQ(timeError([&] { buildTimeToolLocalMomentFromFields(fields); }), message) << message.toStdString();
  }
  // Blanks around a number are ignored and empty time fields count as zero.
  EXPECT_EQ(timeLocalText(buildTimeToolLocalMomentFromFields({" 2026 ", "4", "13", "", "", ""})), "2026-04-13 00:00:00");
  EXPECT_EQ(timeToolEditorTexts(parseTimeToolInput("20260403050607")),
            (std::array<QString, 6>{"2026", "04", "03", "05", "06", "07"}));
}

TEST(TimeTool, RefreshLoadAndClearTheTab) {
  const LocalZone zone("UTC0");
  TimeToolTabState state;
  // Parsing the input fills the six fields and answers true; the field edit below answers false
  // and leaves the input as it was.
  EXPECT_TRUE(refreshTimeTool(state, " 1700000000 ", {}, TimeToolRefreshSource::input));
  EXPECT_EQ(state.resultLabel, "已自动解析");
  EXPECT_EQ(state.input, "1700000000");
  EXPECT_EQ(state.year, "2023");
  EXPECT_EQ(state.minute, "13");

  // Editing the minute keeps the free text and relabels.
  EXPECT_FALSE(refreshTimeTool(state, state.input, {"2023", "11", "14", "22", "14", "20"}, TimeToolRefreshSource::editor));
  EXPECT_EQ(state.resultLabel, "已按调整更新");
  EXPECT_TRUE(state.output.startsWith("本地时间：2023-11-14 22:14:20"));
  EXPECT_EQ(state.input, "1700000000");

  const QString before = state.output;
  // A failed parse replaces the label and error but leaves the previous output; blank input, tried
  // next, empties the output and error too.
  refreshTimeTool(state, "2026-2-30", {"2023", "11", "14", "22", "14", "20"}, TimeToolRefreshSource::input);
  EXPECT_EQ(state.resultLabel, "解析失败");
  EXPECT_EQ(state.error, QString("FormatError: 请输入有效的时间。"));
  EXPECT_EQ(state.output, before);

  refreshTimeTool(state, "  ", {}, TimeToolRefreshSource::input);
  EXPECT_EQ(state.resultLabel, "未运行");
  EXPECT_FALSE(state.error.has_value());
  EXPECT_EQ(state.output, "");

  TimeToolTabState restored;
  restored.input = "20260413153045";
  restored.output = "kept";
  // Loading fills the fields from the saved input without rebuilding the saved output.
  prepareTimeToolLoad(restored);
  EXPECT_EQ(restored.hour, "15");
  EXPECT_EQ(restored.output, "kept");
  EXPECT_EQ(restored.resultLabel, "已自动解析");

  clearTimeTool(restored);
  EXPECT_EQ(restored.year, "");
  EXPECT_EQ(restored.input, "");
  EXPECT_EQ(restored.resultLabel, "未运行");
}

}  // namespace
