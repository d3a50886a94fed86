#include <QPlainTextEdit>
#include <QPushButton>

#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/tools/json/presentation/json_tool_card.h"
#include "features/it_tools/tools/json/presentation/json_tool_editors.h"
#include "it_tools/ui/it_tools_page_fixture.h"
#include "support/typing.h"

namespace {

TEST_F(ItToolsPageTest, JsonActionsRunOffTheWindowAndLandInTheirTab) {
  const auto [card, editors, first, record] = openTool<JsonToolCard, JsonToolEditors, JsonToolTabState>(
      "通用", "JSON", "tool-json");
  ASSERT_TRUE(card && editors && record);

  editors->input->setFocus();
  typeText(editors->input, "{ \"b\": 1, \"a\": [1, 2] }");
  press(findButton(card, "压缩"));
  QTRY_EQ(editors->output->toPlainText(), "{\"b\":1,\"a\":[1,2]}");
  EXPECT_EQ(record->structureLabel, "对象 / 2 个键");
  EXPECT_EQ(record->resultLabel, "压缩完成");
  QTRY_EQ(toast(), "压缩完成");

  // Too deep: refused as invalid JSON, the output stays.
  editors->input->setPlainText(QString(100000, u'[') + QString(100000, u']'));
  press(findButton(card, "格式化"));
  QTRY_EQ(record->resultLabel, "JSON 无效");
  QTRY_TRUE(card->errorBox()->isVisible());
  EXPECT_EQ(editors->output->toPlainText(), "{\"b\":1,\"a\":[1,2]}");
  // Typing clears the shown error.
  typeText(editors->input, " ");
  EXPECT_FALSE(card->errorBox()->isVisible());

  // A 50 MB document held at the start of its job: the tab is busy, another tab is not.
  QString big;
  big.reserve(50 * 1024 * 1024 + 64);
  big += u'[';
  // Lines of 4 KB: the editor holds the text without laying out millions of short lines.
  const QString row = QStringLiteral("{\"id\":123456,\"note\":\"") + QString(4000, u'x') + QStringLiteral("\"},\n");
  while (big.size() < 50 * 1024 * 1024) big += row;
  big += QStringLiteral("0]");
  editors->input->setPlainText(big);
  big.clear();
  auto released = std::make_shared<std::atomic<bool>>(false);
  card->holdNextJobForTests(released);
  press(findButton(card, "格式化"));
  QTRY_TRUE(card->busy());
  EXPECT_FALSE(findButton(card, "格式化")->isEnabled());
  EXPECT_TRUE(findButton(card, "复制输出")->isEnabled());

  press(findButton(tabBar(), "新建标签页"));
  QTRY_EQ(checkedChip(), "标签2");
  EXPECT_FALSE(card->busy());
  EXPECT_TRUE(findButton(card, "格式化")->isEnabled());
  typeText(editors->input, "[1]");
  press(findButton(card, "校验"));
  QTRY_EQ(editors->output->toPlainText(), "[\n  1\n]");
  auto* second = tools().tabs().recordAs<JsonToolTabState>(*tools().tabs().currentTabId());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->resultLabel, "JSON 有效");
  EXPECT_TRUE(tools().jobs().isBusy(first));
  // The runtime file need not carry the 50 MB at the test's end.
  tools().tabs().recordAs<JsonToolTabState>(first)->input.clear();
  // The held job is dropped with the shell; it never ran.
}

}  // namespace
