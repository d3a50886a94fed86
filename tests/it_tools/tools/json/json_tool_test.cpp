#include <QThread>
#include <gtest/gtest.h>

#include "features/it_tools/domain/it_tool_text.h"
#include "features/it_tools/tools/json/json_tool_logic.h"

namespace {

TEST(JsonTool, FormatsAndMinifiesKeepingOrderAndNumbers) {
  const JsonToolResult minified = runJsonToolAction(R"({ "b": 1, "a": [1, 2] })", true);
  EXPECT_EQ(minified.output, R"({"b":1,"a":[1,2]})");
  EXPECT_EQ(minified.structureLabel, "对象 / 2 个键");
  EXPECT_EQ(runJsonToolAction(minified.output, false).output, "{\n  \"b\": 1,\n  \"a\": [\n    1,\n    2\n  ]\n}");
  EXPECT_EQ(runJsonToolAction(R"({"x":{},"y":[]})", false).output, "{\n  \"x\": {},\n  \"y\": []\n}");
  // A real stays real and an integer past 2^63 - 1 stays exact; text is written as it is.
  EXPECT_EQ(runJsonToolAction("[1.0, 9223372036854775808, -5, \"你好😀é\"]", true).output,
            "[1.0,9223372036854775808,-5,\"你好😀é\"]");
  const std::vector<std::pair<QString, QString>> labels{{"null", "null"},       {"true", "布尔值"},
                                                        {"3.5", "数字"},        {"\"a😀\"", "字符串 / 3 个字符"},
                                                        {"[1,2,3]", "数组 / 3 项"}, {"{}", "对象 / 0 个键"}};
  for (const auto& [text, label] : labels) {
    const JsonToolResult result = runJsonToolAction(text, false);
    EXPECT_EQ(result.structureLabel, label) << text.toStdString();
  }
  EXPECT_EQ(runJsonToolAction("null", false).output, "null");
  // An output many times its input's size grows as it is written.
  const QStringList ones(20000, "1");
  EXPECT_EQ(runJsonToolAction("[" + ones.join(",") + "]", false).output, "[\n  " + ones.join(",\n  ") + "\n]");
}

TEST(JsonTool, RefusesBadTextAndDeepNestingWithTheParseFailure) {
  for (const QString& bad : {QString("{\"a\":1,}"), QString("[1 2]"), QString("// x\n{}"), QString("{'a':1}")}) {
    try {
      runJsonToolAction(bad, false);
      ADD_FAILURE() << bad.toStdString();
    } catch (const ItToolFormatError& error) {
      EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("FormatError: ")) << error.what();
      EXPECT_FALSE(QString::fromUtf8(error.what()).contains("[json.exception")) << error.what();
    }
  }
  // 100,000 levels would overflow a recursive writer's stack; 10,000 still work.
  const QString deep = QString(100000, u'[') + QString(100000, u']');
  EXPECT_THROW(runJsonToolAction(deep, false), ItToolFormatError);
  // The writer recurses once per level; a sanitizer build's frames are many times a release
  // build's, so the deepest allowed text is written on a thread with room for either.
  const QString allowed = QString(kJsonToolMaxDepth, u'[') + QString(kJsonToolMaxDepth, u']');
  QString written;
  std::unique_ptr<QThread> writer(QThread::create([&] { written = runJsonToolAction(allowed, true).output; }));
  writer->setStackSize(512u * 1024 * 1024);
  writer->start();
  writer->wait();
  EXPECT_EQ(written, allowed);
  // Brackets inside strings do not count.
  const QString inString = "\"" + QString(20000, u'[') + "\"";
  EXPECT_EQ(runJsonToolAction(inString, true).structureLabel, "字符串 / 20000 个字符");

  JsonToolTabState state;
  state.output = "old";
  ItToolJobOutcome<JsonToolResult> failed{std::nullopt, "FormatError: too deep"};
  EXPECT_EQ(applyJsonToolAction(state, " [[ ", JsonToolAction::format, failed, "t"), std::nullopt);
  EXPECT_EQ(state.input, " [[ ");
  EXPECT_EQ(state.resultLabel, "JSON 无效");
  EXPECT_EQ(state.structureLabel, "请修正语法后重试");
  EXPECT_EQ(state.output, "old");
  EXPECT_TRUE(state.runs.empty());
}

TEST(JsonTool, EscapeAndUnescapeRoundTrip) {
  const QString text = "say \"hi\"\n\tC:\\path\r你好";
  const QString escaped = escapeJsonString(text);
  EXPECT_EQ(escaped, "say \\\"hi\\\"\\n\\tC:\\\\path\\r你好");
  EXPECT_EQ(unescapeJsonString(escaped), text);
  // An escaped backslash before n stays a backslash and the letter; \u stays as written.
  EXPECT_EQ(unescapeJsonString("a\\\\nb\\u0041\\"), "a\\nb\\u0041\\");
}

TEST(JsonTool, ActionsWriteLabelsAndRecords) {
  JsonToolTabState state;
  EXPECT_TRUE(refuseEmptyJsonInput(state, " \n "));
  EXPECT_EQ(state.error, QString("请输入 JSON 内容。"));
  EXPECT_EQ(state.structureLabel, "尚未解析");
  EXPECT_FALSE(refuseEmptyJsonEscapeInput(state, "  "));  // blanks are text to escape
  EXPECT_TRUE(refuseEmptyJsonEscapeInput(state, ""));
  EXPECT_EQ(state.structureLabel, "尚未处理");

  ItToolJobOutcome<JsonToolResult> done{JsonToolResult{"{}", "对象 / 3 个键"}, {}};
  EXPECT_EQ(applyJsonToolAction(state, "{}", JsonToolAction::format, done, "t1"), QString("格式化完成"));
  EXPECT_EQ(state.runs.front().detail, "对象 / 3 个键 · pretty output");
  EXPECT_EQ(applyJsonToolAction(state, "{}", JsonToolAction::minify, done, "t2"), QString("压缩完成"));
  EXPECT_EQ(state.runs.front().detail, "对象 / 3 个键 · compact output");
  EXPECT_EQ(applyJsonToolAction(state, "{}", JsonToolAction::validate, done, "t3"), QString("JSON 有效"));
  EXPECT_EQ(state.runs.front().result, "validated");
  ItToolJobOutcome<QString> escaped{QString("a\\n"), {}};
  EXPECT_EQ(applyJsonEscapeAction(state, "a\n", false, escaped, "t4"), QString("转义完成"));
  EXPECT_EQ(state.structureLabel, "已转为 JSON 安全字符串");
  EXPECT_EQ(state.runs.front().detail, "2 个字符 · 转义处理");
  EXPECT_EQ(state.runs.size(), 4u);
}

}  // namespace
