/*
 * Checks the Base64 logic without any widgets: text and bytes go both ways, malformed input is
 * refused, and the outcome of a run is written into the tab state. The state tests pass hand-made
 * job outcomes to applyBase64Run, so no worker runs. Its return value is the message for a
 * successful run and is empty for a failed one.
 */
#include <gtest/gtest.h>

#include "features/it_tools/domain/it_tool_text.h"
#include "features/it_tools/tools/base64/base64_tool_logic.h"

namespace {

TEST(Base64Tool, KnownAnswersInBothAlphabets) {
  // RFC 4648 section 10, then UTF-8 text.
  const std::vector<std::pair<QString, QString>> cases{
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"你好", "5L2g5aW9"},
      {"   ", "ICAg"}};
  for (const auto& [text, encoded] : cases) {
    EXPECT_EQ(encodeBase64Text(text), encoded) << text.toStdString();
    EXPECT_EQ(decodeBase64Text(encoded), text) << encoded.toStdString();
  }
  // Bytes whose standard form has "+" and "/" read the same in the URL-safe alphabet.
  const QByteArray bytes("\xfb\xff\xbf", 3);
  // The bits of fb ff bf split into the six-bit values 62, 63, 62, 63, the two that differ between
  // the alphabets: "+/+/" or "-_-_".
  EXPECT_EQ(encodeBase64Bytes(bytes), QByteArray("+/+/"));
  EXPECT_EQ(decodeBase64Bytes("-_-_"), bytes);
  EXPECT_EQ(decodeBase64Text("PDw_Pz4-"), QString("<<?" "?>>"));
}

TEST(Base64Tool, StrictDecoderRefusesWhatIsNotBase64) {
  // In order: a trailing line feed, missing padding, an inner space, a foreign character, a lone
  // digit that carries just 6 bits, data after the padding, and non-ASCII text. The decoder must
  // not skip or repair any of these.
  for (const QString& bad : {QString("5L2g5aW9\n"), QString("Zm9vYg"), QString("Zm 9v"), QString("Zm9v!==="),
                             QString("Z==="), QString("Zg=a"), QString("你好"),
                             // valid Base64 of bytes that are not UTF-8 (0xff 0xfe)
                             QString("//4=")}) {
    EXPECT_THROW(decodeBase64Text(bad), ItToolFormatError) << bad.toStdString();
  }
  // This looks at the prefix of the text alone; the loop above already shows that a trailing line
  // feed throws.
  try {
    decodeBase64Text("Zm9v\n");
  } catch (const ItToolFormatError& error) {
    EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("FormatError: "));
  }
}

TEST(Base64Tool, RunsWriteTheTabAndKeepEightRecords) {
  Base64ToolTabState state;
  // Refusing empty input sets the error but is not a run, so the label stays as it was.
  refuseEmptyBase64Input(state);
  EXPECT_EQ(state.error, QString("请输入文本。"));
  EXPECT_EQ(state.resultLabel, "未运行");

  ItToolJobOutcome<QString> failed{std::nullopt, "FormatError: bad"};
  state.output = "kept";
  // A failed run changes the label and the error, leaves the earlier output in place and adds no
  // record.
  EXPECT_EQ(applyBase64Run(state, "5L2g5aW9\n", false, failed, "2026-01-01 10:00"), std::nullopt);
  EXPECT_EQ(state.resultLabel, "解码失败");
  EXPECT_EQ(state.error, QString("FormatError: bad"));
  EXPECT_EQ(state.output, "kept");
  EXPECT_TRUE(state.runs.empty());

  // Nine runs, one more than is kept. New records go to the front, so 10:08 leads, 10:01 is last
  // and 10:00 has dropped out.
  for (int i = 0; i < 9; ++i) {
    ItToolJobOutcome<QString> done{QString("Zm9v"), {}};
    EXPECT_EQ(applyBase64Run(state, "foo", true, done, QString("2026-01-01 10:0%1").arg(i)), QString("编码完成"));
  }
  EXPECT_FALSE(state.error.has_value());
  ASSERT_EQ(state.runs.size(), 8u);
  EXPECT_EQ(state.runs.front().time, "2026-01-01 10:08");
  EXPECT_EQ(state.runs.front().result, "encoded");
  // The detail counts the output, "Zm9v", not the three characters of the input.
  EXPECT_EQ(state.runs.front().detail, "4 chars");
  EXPECT_EQ(state.runs.back().time, "2026-01-01 10:01");
}

}  // namespace
