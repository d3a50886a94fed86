/*
 * Checks which characters each URL mode escapes, what strict decoding refuses, and how the results
 * are written into a tab. Encoding works on UTF-8 bytes, and decoding throws ItToolFormatError on
 * malformed text.
 */
#include <gtest/gtest.h>

#include "features/it_tools/domain/it_tool_text.h"
#include "features/it_tools/tools/url_encode/url_encode_tool_logic.h"

namespace {

TEST(UrlTool, EncodesEachModesSet) {
  EXPECT_EQ(encodeUrlTool("a b/c?d=é", "component"), "a%20b%2Fc%3Fd%3D%C3%A9");
  const QString unreserved = "AZaz09-._~";
  for (const QString& mode : {QString("component"), QString("full"), QString("query")}) {
    EXPECT_EQ(encodeUrlTool(unreserved, mode), unreserved) << mode.toStdString();
  }
  EXPECT_EQ(encodeUrlTool("!*'()", "component"), "!*'()");
  // Full mode leaves the separators of an address alone, but a bare percent sign becomes %25.
  EXPECT_EQ(encodeUrlTool("https://h/p?q=a b&x=%#f", "full"), "https://h/p?q=a%20b&x=%25#f");
  EXPECT_EQ(encodeUrlTool("a b*c", "query"), "a+b%2Ac");
  // An unknown mode is accepted and still escapes: 中 is the three bytes E4 B8 AD.
  EXPECT_EQ(encodeUrlTool("中\n", "unknown"), "%E4%B8%AD%0A");
}

TEST(UrlTool, DecodesStrictly) {
  EXPECT_EQ(decodeUrlTool("a%20b%2Fc%3Fd%3D%C3%A9", "component"), "a b/c?d=é");
  // A plus sign turns into a blank in query mode alone; the other two modes keep it.
  EXPECT_EQ(decodeUrlTool("a+b", "query"), "a b");
  EXPECT_EQ(decodeUrlTool("a+b", "component"), "a+b");
  EXPECT_EQ(decodeUrlTool("a+b%2b", "full"), "a+b+");
  EXPECT_EQ(decodeUrlTool("plain", "component"), "plain");
  // Covers a raw character beyond ASCII, a UTF-8 sequence cut short, incomplete or non-hex
  // escapes, and %C3 followed by a byte that cannot continue it.
  for (const QString& bad : {QString("中"), QString("%E4%B8"), QString("abc%"), QString("%4"), QString("%zz"),
                             QString("%C3%28")}) {
    EXPECT_THROW(decodeUrlTool(bad, "component"), ItToolFormatError) << bad.toStdString();
  }
}

TEST(UrlTool, ActionsWriteTheTab) {
  UrlToolTabState state;
  EXPECT_TRUE(refuseBlankUrlInput(state, "  "));
  EXPECT_EQ(state.error, QString("请输入需要处理的文本。"));
  EXPECT_EQ(state.resultLabel, "输入为空");
  ItToolJobOutcome<QString> failed{std::nullopt, "FormatError: x"};
  // The flag true means decoding. A failure still stores the input but returns no message.
  EXPECT_EQ(applyUrlToolAction(state, "中", true, failed, "t"), std::nullopt);
  EXPECT_EQ(state.resultLabel, "解码失败");
  EXPECT_EQ(state.input, "中");
  ItToolJobOutcome<QString> done{QString("a%20b"), {}};
  EXPECT_EQ(applyUrlToolAction(state, "a b", false, done, "t"), QString("编码完成"));
  EXPECT_EQ(state.runs.front().detail, "URL 组件 · 5 chars");
  state.mode = "query";
  applyUrlToolAction(state, "a b", false, done, "t");
  EXPECT_EQ(state.runs.front().detail, "Query 参数 · 5 chars");
  clearUrlTool(state);
  EXPECT_EQ(state.resultLabel, "已清空");
  // The two successes are kept, newest first; the failed decode added no run.
  EXPECT_EQ(state.runs.size(), 2u);
}

}  // namespace
