/*
 * Drives the local process analysis card through its page and compares the widgets with the record
 * behind the current tab. A blank query is refused in the error box and leaves the record's label
 * at its not-run value. A real query gets as far as the unsupported-platform failure, which is
 * stored on the record as error and label, without output or a run entry.
 */
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/tools/local_port/local_port_tool_tab_state.h"
#include "features/it_tools/tools/local_port/presentation/local_port_tool_card.h"
#include "features/it_tools/tools/local_port/presentation/local_port_tool_editors.h"
#include "it_tools/ui/it_tools_page_fixture.h"

namespace {

TEST_F(ItToolsPageTest, LocalPortCardReportsTheUnsupportedQuery) {
  openFromMenu("网络", "本地进程分析");
  auto* localCard = qobject_cast<LocalPortToolCard*>(page->currentCard());
  ASSERT_NE(localCard, nullptr);
  auto* editors = tools().editorsAs<LocalPortToolEditors>("tool-local-port");
  const auto record = std::dynamic_pointer_cast<LocalPortToolTabState>(tools().tabs().record(*tools().tabs().currentTabId()));
  ASSERT_NE(record, nullptr);

  editors->query->setText("  ");
  press(localCard->runButton());
  QTRY_EQ(localCard->errorBox()->text(), "请输入 PID、进程名或应用名。");
  EXPECT_EQ(record->resultLabel, "未运行");

  // Nothing here clears the two blanks first, so the "node" expected in the record below is the
  // query without them.
  QTest::keyClicks(editors->query, "node");
  press(localCard->runButton());
  QTRY_EQ(localCard->errorBox()->text(), "Unsupported operation: 当前仅支持 Windows 本地进程分析。");
  EXPECT_EQ(record->error, "Unsupported operation: 当前仅支持 Windows 本地进程分析。");
  EXPECT_EQ(record->resultLabel, "分析失败");
  EXPECT_EQ(record->query, "node");
  EXPECT_EQ(record->output, "");
  EXPECT_TRUE(record->runs.empty());
  // The placeholder still shows the running text after the failure; the stored label replaces it
  // once the tab is selected again below.
  EXPECT_EQ(editors->output->placeholderText(), "分析中");
  EXPECT_TRUE(localCard->runButton()->isEnabled());
  EXPECT_EQ(localCard->runButton()->text(), "分析");

  // Back on the tab, its stored label shows.
  press(findButton(tabBar(), "新建标签页"));
  QTRY_EQ(checkedChip(), "标签2");
  click(chip("标签1"));
  QTRY_EQ(editors->output->placeholderText(), "分析失败");
}

}  // namespace
