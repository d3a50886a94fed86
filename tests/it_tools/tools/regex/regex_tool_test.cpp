#include <gtest/gtest.h>

#include "features/it_tools/tools/regex/regex_tool_logic.h"

namespace {

TEST(RegexTool, ReportsMatchesWithUtf16Offsets) {
  const RegexToolPreview banana = buildRegexToolPreview("a", "banana");
  EXPECT_EQ(banana.output, "命中数：3\n#1 [1, 2) a\n#2 [3, 4) a\n#3 [5, 6) a");
  RegexToolTabState state;
  applyRegexToolPreview(state, "a", "banana", banana, false, false, "t");
  EXPECT_EQ(state.resultLabel, "3 个命中");
  EXPECT_TRUE(state.runs.empty());

  // The second group did not take part: its line ends after the colon.
  EXPECT_EQ(buildRegexToolPreview("(a)(b)?", "ac").output, "命中数：1\n#1 [0, 1) a\n  分组 1：a\n  分组 2：");
  // Lookbehind, as the card's own hint uses it.
  EXPECT_EQ(buildRegexToolPreview("(?<=.{3}).(?=.*@)", "amy@x").output, "命中数：0");
  EXPECT_EQ(buildRegexToolPreview("(?<=abc)d", "abcd").output, "命中数：1\n#1 [3, 4) d");
  // An emoji is two code units.
  EXPECT_EQ(buildRegexToolPreview("b", "😀b").output, "命中数：1\n#1 [2, 3) b");
  // "$" only at the very end, never before a final line break; "^" only at the start.
  EXPECT_EQ(buildRegexToolPreview("a$", "a\n").matchCount, 0);
  EXPECT_EQ(buildRegexToolPreview("^b", "a\nb").matchCount, 0);
  EXPECT_EQ(buildRegexToolPreview("a.b", "a\nb").matchCount, 0);
  // Empty matches move on one unit; a blank inside the pattern counts.
  EXPECT_EQ(buildRegexToolPreview("x*", "ab").output, "命中数：3\n#1 [0, 0) \n#2 [1, 1) \n#3 [2, 2)");
  EXPECT_EQ(buildRegexToolPreview("a b", "a b").matchCount, 1);
}

TEST(RegexTool, BlankBadAndRunawayPatterns) {
  RegexToolTabState state;
  EXPECT_EQ(buildRegexToolPreview("  ", "x").kind, RegexToolPreview::Kind::blank);
  applyRegexToolPreview(state, "  ", "x", buildRegexToolPreview("  ", "x"), true, true, "t");
  EXPECT_EQ(state.resultLabel, "等待正则");
  applyRegexToolPreview(state, "", " ", buildRegexToolPreview("", " "), true, true, "t");
  EXPECT_EQ(state.resultLabel, "等待输入");
  EXPECT_TRUE(state.runs.empty());

  const RegexToolPreview bad = buildRegexToolPreview("(a", "a");
  EXPECT_EQ(bad.kind, RegexToolPreview::Kind::failed);
  EXPECT_TRUE(bad.error.startsWith("SyntaxError: ")) << bad.error.toStdString();
  EXPECT_EQ(applyRegexToolPreview(state, "(a", "a", bad, true, true, "t"), std::nullopt);
  EXPECT_EQ(state.resultLabel, "匹配失败");
  EXPECT_EQ(state.output, "");
  EXPECT_TRUE(state.runs.empty());

  // Catastrophic backtracking ends at the limit instead of running for hours.
  const RegexToolPreview runaway = buildRegexToolPreview("(a+)+$", QString(40, u'a') + "b", RegexToolLimits{.matchLimit = 100000});
  EXPECT_EQ(runaway.kind, RegexToolPreview::Kind::failed);
  EXPECT_TRUE(runaway.error.startsWith("RegexError: ")) << runaway.error.toStdString();
  applyRegexToolPreview(state, "(a+)+$", "aab", runaway, false, false, "t");
  EXPECT_EQ(state.resultLabel, "匹配失败");

  // A superseded search stops early.
  std::atomic<bool> stop{true};
  EXPECT_TRUE(findRegexToolMatches("a", "aaaa", {}, &stop).empty());
}

TEST(RegexTool, RunRecordsAndExamplesMatch) {
  RegexToolTabState state;
  const RegexToolPreview preview = buildRegexToolPreview("a", "banana");
  EXPECT_EQ(applyRegexToolPreview(state, "a", "banana", preview, true, true, "2026-01-01 10:00"), QString("3 个命中"));
  ASSERT_EQ(state.runs.size(), 1u);
  EXPECT_EQ(state.runs.front().result, "matched");
  EXPECT_EQ(state.runs.front().detail, "3 matches");
  const std::vector<qsizetype> expected{3, 2, 1, 3, 2, 2};
  ASSERT_EQ(regexToolExamples().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const RegexToolExample& example = regexToolExamples()[i];
    EXPECT_EQ(buildRegexToolPreview(example.pattern, example.sample).matchCount, expected[i]) << example.label.toStdString();
  }
  clearRegexTool(state);
  EXPECT_EQ(state.resultLabel, "已清空");
  EXPECT_EQ(state.runs.size(), 1u);
}

}  // namespace
