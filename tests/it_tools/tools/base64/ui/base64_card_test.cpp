/*
 * Drives the Base64 card on the tools page through an encode, a failed decode, a good decode and a
 * copy. Results arrive after the button press has returned, so they are polled with QTRY, while
 * the refusal of empty input is visible at once. The steps build on each other: the failed decode
 * is checked against the output of the encode before it.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>

#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/tools/base64/presentation/base64_tool_card.h"
#include "features/it_tools/tools/base64/presentation/base64_tool_editors.h"
#include "it_tools/ui/it_tools_page_fixture.h"
#include "support/typing.h"

namespace {

TEST_F(ItToolsPageTest, Base64EncodesDecodesAndCopies) {
  const auto [card, editors, tabId, record] = openTool<Base64ToolCard, Base64ToolEditors, Base64ToolTabState>(
      "安全", "Base64", "tool-base64");
  ASSERT_TRUE(card && editors && record);

  press(card->encodeButton());
  EXPECT_EQ(card->errorBox()->text(), "请输入文本。");
  EXPECT_TRUE(card->errorBox()->isVisible());

  editors->input->setFocus();
  // Typing, not setPlainText, to show that a user's edit hides the error.
  typeText(editors->input, "你好");
  EXPECT_FALSE(card->errorBox()->isVisible());
  press(card->encodeButton());
  QTRY_EQ(editors->output->toPlainText(), "5L2g5aW9");
  QTRY_EQ(toast(), "编码完成");
  EXPECT_EQ(editors->output->placeholderText(), "编码完成");
  EXPECT_EQ(record->runs.front().detail, "8 chars");

  // A trailing line feed is no Base64: the error shows, the last output stays.
  editors->input->setPlainText("5L2g5aW9\n");
  press(card->decodeButton());
  // The record is polled first, then the box that shows it. The encode is still the single run on
  // record afterwards.
  QTRY_EQ(record->resultLabel, "解码失败");
  QTRY_TRUE(card->errorBox()->isVisible());
  EXPECT_EQ(editors->output->toPlainText(), "5L2g5aW9");
  EXPECT_EQ(record->runs.size(), 1u);

  editors->input->setPlainText("5L2g5aW9");
  press(card->decodeButton());
  QTRY_EQ(editors->output->toPlainText(), "你好");
  press(card->copyButton());
  // The clipboard is filled by the time the press returns; the toast is polled, as the one from
  // the decode may still be showing.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "你好");
  QTRY_EQ(toast(), "输出结果已复制。");
}

}  // namespace
