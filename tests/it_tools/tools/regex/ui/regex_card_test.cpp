#include <QLineEdit>
#include <QPlainTextEdit>

#include "features/it_tools/domain/it_tool_tab_model.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/tools/regex/presentation/regex_tool_card.h"
#include "features/it_tools/tools/regex/presentation/regex_tool_editors.h"
#include "it_tools/ui/it_tools_page_fixture.h"
#include "support/typing.h"

namespace {

TEST_F(ItToolsPageTest, RegexPreviewFollowsTypingAndRunRecords) {
  const auto [card, editors, tabId, record] = openTool<RegexToolCard, RegexToolEditors, RegexToolTabState>(
      "通用", "正则表达式", "tool-regex");
  ASSERT_TRUE(card && editors && record);

  editors->sample->setFocus();
  typeText(editors->sample, "banana");
  QTRY_EQ(record->resultLabel, "等待正则");
  editors->pattern->setFocus();
  typeText(editors->pattern, "a");
  QTRY_EQ(editors->output->toPlainText(), "命中数：3\n#1 [1, 2) a\n#2 [3, 4) a\n#3 [5, 6) a");
  EXPECT_EQ(editors->output->placeholderText(), "3 个命中");
  EXPECT_EQ(record->pattern, "a");
  EXPECT_TRUE(record->runs.empty());  // live previews record nothing
  EXPECT_EQ(toast(), "");

  press(findButton(card, "运行"));
  QTRY_EQ(record->runs.size(), 1u);
  EXPECT_EQ(record->runs.front().detail, "3 matches");
  QTRY_EQ(toast(), "3 个命中");

  // A pattern that does not compile: the error shows, the output empties.
  typeText(editors->pattern, "(");
  QTRY_EQ(record->resultLabel, "匹配失败");
  QTRY_TRUE(card->errorBox()->isVisible());
  EXPECT_TRUE(card->errorBox()->text().startsWith("SyntaxError: ")) << card->errorBox()->text().toStdString();
  EXPECT_EQ(editors->output->toPlainText(), "");

  click(findButton(card, "邮箱"));
  QTRY_EQ(toast(), "已填入 邮箱 示例。");
  QTRY_TRUE(editors->output->toPlainText().startsWith("命中数：2\n"));
  EXPECT_FALSE(card->errorBox()->isVisible());

  press(findButton(card, "清空"));
  QTRY_EQ(record->resultLabel, "已清空");
  EXPECT_EQ(editors->pattern->text(), "");
  EXPECT_EQ(editors->output->placeholderText(), "已清空");
  EXPECT_EQ(record->runs.size(), 1u);
}

// A search that backtracks for hours runs beside the window and ends at once on a newer pattern,
// on "停止" and when its tab closes; past the (test's short) threshold it says it still runs.
TEST_F(ItToolsPageTest, RegexRunawaySearchStopsAtOnce) {
  const auto [card, editors, tabId, record] = openTool<RegexToolCard, RegexToolEditors, RegexToolTabState>(
      "通用", "正则表达式", "tool-regex");
  ASSERT_TRUE(card && editors && record);
  const QString key = "tool-regex-preview:" + tabId;
  QAbstractButton* stop = findButton(card, "停止");
  ASSERT_NE(stop, nullptr);
  EXPECT_FALSE(stop->isEnabled());
  card->setSlowNoticeAfterForTests(0);

  editors->sample->setPlainText(QString(40, u'a') + "b");
  editors->pattern->setText("(a+)+$");
  QTRY_TRUE(tools().jobs().isBusy(key));
  QTRY_TRUE(stop->isEnabled());
  QTRY_EQ(card->errorBox()->text(), RegexToolCard::slowNoticeText());
  EXPECT_TRUE(card->errorBox()->isVisible());

  editors->pattern->setText("b");
  QTRY_EQ(editors->output->toPlainText(), "命中数：1\n#1 [40, 41) b");
  EXPECT_FALSE(tools().jobs().isBusy(key));
  EXPECT_FALSE(stop->isEnabled());
  EXPECT_FALSE(card->errorBox()->isVisible());

  // While the next search runs, the last answer's count is not shown as if it were its own.
  editors->pattern->setText("(a+)+$");
  QTRY_TRUE(stop->isEnabled());
  EXPECT_EQ(editors->output->toPlainText(), "");
  EXPECT_EQ(editors->output->placeholderText(), RegexToolCard::runningLabelText());
  EXPECT_EQ(record->output, "命中数：1\n#1 [40, 41) b");
  press(stop);
  QTRY_EQ(record->resultLabel, "已停止");
  EXPECT_FALSE(tools().jobs().isBusy(key));
  EXPECT_EQ(editors->output->toPlainText(), "");
  EXPECT_EQ(editors->output->placeholderText(), "已停止");
  EXPECT_TRUE(record->runs.empty());

  // A second tab holds the page while the first one, still searching, closes.
  editors->pattern->setText("(a+)+$ ");
  QTRY_TRUE(tools().jobs().isBusy(key));
  const WorkspaceState& state = controller.state();
  tools().apply(tools().tabs().openTab(state, *itToolDefinitionById(state, "tool-regex"), true));
  tools().apply(tools().tabs().closeTab(controller.state(), tabId));
  QTRY_TRUE(!tools().jobs().isBusy(key));
}

}  // namespace
