/*
 * Drives the URL card through encoding, swapping, decoding and clearing, checking that the fields,
 * the status text and the recorded run agree.
 */
#include <QLabel>
#include <QPlainTextEdit>

#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/tools/url_encode/presentation/url_encode_tool_card.h"
#include "features/it_tools/tools/url_encode/presentation/url_encode_tool_editors.h"
#include "it_tools/ui/it_tools_page_fixture.h"
#include "support/typing.h"

namespace {

TEST_F(ItToolsPageTest, UrlEncodesSwapsAndClears) {
  const auto [card, editors, tabId, record] = openTool<UrlToolCard, UrlToolEditors, UrlToolTabState>(
      "通用", "URL Encode", "tool-url-encode");
  ASSERT_TRUE(card && editors && record);
  EXPECT_TRUE(card->usage()->text().startsWith("当前模式：URL 组件"));

  editors->input->setFocus();
  typeText(editors->input, "a b/c?d=é");
  press(findButton(card, "编码"));
  // The result does not have to be there when the press returns, so this waits for it.
  QTRY_EQ(editors->output->toPlainText(), "a%20b%2Fc%3Fd%3D%C3%A9");
  QTRY_TRUE(card->usage()->text().endsWith("当前状态：编码完成"));
  // The count is that of the encoded output, 22 characters, not of the 9 typed.
  EXPECT_EQ(record->runs.front().detail, "URL 组件 · 22 chars");

  // Swapping exchanges the two texts without converting them. The second swap restores them and
  // puts é back into the input, which the decoding below needs in order to fail.
  press(findButton(card, "交换"));
  EXPECT_EQ(editors->input->toPlainText(), "a%20b%2Fc%3Fd%3D%C3%A9");
  EXPECT_EQ(editors->output->toPlainText(), "a b/c?d=é");
  press(findButton(card, "交换"));
  EXPECT_EQ(editors->input->toPlainText(), "a b/c?d=é");

  // Decoding text with a character beyond ASCII fails, the output stays.
  press(findButton(card, "解码"));
  QTRY_EQ(record->resultLabel, "解码失败");
  QTRY_TRUE(card->errorBox()->isVisible());
  EXPECT_EQ(editors->output->toPlainText(), "a%20b%2Fc%3Fd%3D%C3%A9");

  press(findButton(card, "清空"));
  EXPECT_EQ(record->resultLabel, "已清空");
  EXPECT_EQ(editors->input->toPlainText(), "");
  EXPECT_FALSE(card->errorBox()->isVisible());
  press(findButton(card, "编码"));
  // Blank input is refused during the press, so no waiting is needed here.
  EXPECT_EQ(card->errorBox()->text(), "请输入需要处理的文本。");
}

}  // namespace
