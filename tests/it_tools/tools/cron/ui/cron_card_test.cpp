/*
 * Runs the cron card on the tools page with a fixed zone and clock, so the five listed times are
 * known in advance. An example button fills in an expression and runs it in one click; then a bad
 * expression is parsed by hand to see the error appear and go away on typing.
 */
#include <QPlainTextEdit>

#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/tools/cron/presentation/cron_tool_card.h"
#include "features/it_tools/tools/cron/presentation/cron_tool_editors.h"
#include "it_tools/ui/it_tools_page_fixture.h"
#include "support/env_guard.h"
#include "support/fake_clock.h"
#include "support/typing.h"

namespace {

TEST_F(ItToolsPageTest, CronExampleRunsAndErrorsShow) {
  // The zone comes before the clock because the QDateTime below is local time and takes its
  // meaning from the zone.
  const LocalZone zone("UTC0");
  const FakeClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 30)));
  const auto [card, editors, tabId, record] = openTool<CronToolCard, CronToolEditors, CronToolTabState>(
      "通用", "Cron 表达式", "tool-cron");
  ASSERT_TRUE(card && editors && record);

  click(findButton(card, "每15分钟"));
  QTRY_EQ(record->resultLabel, "解析完成");
  // Compares the end of the report, where the list of times stands. From 09:30 the first quarter
  // hour still ahead is 09:45.
  QTRY_TRUE(editors->output->toPlainText().endsWith("1. 2026-01-05 09:45\n2. 2026-01-05 10:00\n3. 2026-01-05 10:15\n"
                                                    "4. 2026-01-05 10:30\n5. 2026-01-05 10:45"));
  QTRY_EQ(toast(), "解析完成");
  EXPECT_EQ(record->runs.front().detail, "*/15 * * * *");

  editors->input->setPlainText("60 * * * *");
  press(findButton(card, "解析"));
  QTRY_EQ(record->resultLabel, "解析失败");
  QTRY_TRUE(card->errorBox()->text().endsWith("字段 \"60\" 超出范围。"));
  EXPECT_EQ(editors->output->placeholderText(), "解析完成");  // the shown label stays
  editors->input->setFocus();
  // Any edit will do; a single typed space is enough to hide the error.
  typeText(editors->input, " ");
  EXPECT_FALSE(card->errorBox()->isVisible());
}

}  // namespace
