/*
 * Drives the time card through the page under a fixed zone and clock, checking that the free text,
 * the six fields, the output and the error stay in step.
 */
#include <QLineEdit>
#include <QPlainTextEdit>

#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/tools/time/presentation/time_tool_card.h"
#include "it_tools/ui/it_tools_page_fixture.h"
#include "support/env_guard.h"
#include "support/fake_clock.h"
#include "support/typing.h"

namespace {

TEST_F(ItToolsPageTest, TimeParsesAsTypedAndAdjusts) {
  const LocalZone zone("CST-8");
  // The zone has to be set first, because this QDateTime is in local time: 15:30:45 at UTC+8 is
  // 07:30:45 UTC, as the tiles show.
  const FakeClock clock(QDateTime(QDate(2026, 4, 13), QTime(15, 30, 45)));
  const auto [card, editors, tabId, record] = openTool<TimeToolCard, TimeToolEditors, TimeToolTabState>(
      "通用", "时间工具", "tool-time");
  ASSERT_TRUE(card && editors && record);
  EXPECT_EQ(card->currentTimeTiles(), (QStringList{"2026-04-13 15:30:45", "2026-04-13 07:30:45", "1776065445", "1776065445000"}));

  editors->input->setFocus();
  typeText(editors->input, "1700000000");
  // Checked without waiting, so parsing has to finish within the key press itself.
  EXPECT_EQ(record->resultLabel, "已自动解析");
  EXPECT_TRUE(editors->output->toPlainText().contains("UTC 时间：2023-11-14 22:13:20\n"));
  EXPECT_EQ(editors->year->text(), "2023");
  EXPECT_EQ(editors->hour->text(), "06");

  // Adjusting a field keeps the free text and relabels.
  editors->minute->setFocus();
  // Selecting the old text makes the typing replace it instead of adding to it.
  editors->minute->selectAll();
  typeText(editors->minute, "45");
  EXPECT_EQ(record->resultLabel, "已按调整更新");
  EXPECT_TRUE(editors->output->toPlainText().startsWith("本地时间：2023-11-15 06:45:20"));
  EXPECT_EQ(editors->input->toPlainText(), "1700000000");
  editors->month->selectAll();
  // The first key leaves month 1, which is valid; the second makes it 13 and brings the error.
  typeText(editors->month, "13");
  EXPECT_EQ(card->errorBox()->text(), "FormatError: 月份不能大于12。");
  EXPECT_EQ(editors->output->placeholderText(), "解析失败");

  // Reads the fake clock, writes its text as new input and thereby replaces the bad month and its
  // error.
  press(findButton(card, "使用当前时间"));
  EXPECT_EQ(editors->input->toPlainText(), "2026-04-13 15:30:45");
  EXPECT_FALSE(card->errorBox()->isVisible());
  EXPECT_TRUE(editors->output->toPlainText().startsWith("本地时间：2026-04-13 15:30:45"));

  // Text set by the program is parsed just like typed text.
  editors->input->setPlainText("2026-2-30");
  EXPECT_EQ(card->errorBox()->text(), "FormatError: 请输入有效的时间。");
  EXPECT_EQ(record->resultLabel, "解析失败");

  press(findButton(card, "清空"));
  EXPECT_EQ(editors->input->toPlainText(), "");
  EXPECT_EQ(editors->year->text(), "");
  EXPECT_EQ(record->resultLabel, "未运行");
  EXPECT_FALSE(card->errorBox()->isVisible());
}

}  // namespace
