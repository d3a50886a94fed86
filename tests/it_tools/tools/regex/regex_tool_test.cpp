/*
 * Pins the regex tool to the behaviour of ECMAScript regular expressions, from the raw search to
 * the text and history kept in a tab. buildRegexToolPreview turns a pattern and a sample into a
 * preview that is blank, matched, failed or stopped, and applyRegexToolPreview then writes that
 * preview into the tab state. A table of escaped rows covers the dialect's corner cases, and the
 * later tests cover offsets, labels, cancelling, recorded runs and the built-in examples.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "features/it_tools/tools/regex/regex_tool_logic.h"

namespace {

// A JSON string body (\uXXXX, \n, \\ and \" escapes) as UTF-16 code units, lone surrogates kept.
QString regexTableText(const char* escaped) {
  QString text;
  for (const char* c = escaped; *c; ++c) {
    if (*c != '\\') {
      // Copies one byte as one code unit, so table text has to be ASCII with everything else
      // escaped. Going through unsigned char keeps a high byte from being sign-extended.
      text += QChar(static_cast<char16_t>(static_cast<unsigned char>(*c)));
      continue;
    }
    // Moves from the backslash to the escape letter, so a string must not end in a single
    // backslash.
    ++c;
    if (*c == 'n') {
      text += u'\n';
    } else if (*c == 'u') {
      // Exactly four hex digits must follow. The position ends on the last digit and the loop's
      // own step moves past it. Surrogates are appended one by one, so a pair becomes two units
      // and half a pair survives.
      text += QChar(static_cast<char16_t>(QByteArray(c + 1, 4).toUShort(nullptr, 16)));
      c += 4;
    } else {
      text += QChar(static_cast<char16_t>(*c));
    }
  }
  return text;
}

// Pattern, sample and a successful row's expected report are stored escaped and must go through
// regexTableText before use.
struct RegexTableRow {
  const char* pattern;
  const char* sample;
  bool error;  // the expected text is then the error's kind
  const char* expected;
};

// Pattern, sample and the card's report as Node.js's RegExp (v20) answered them: each pattern run
// with the "g" flag alone, matches collected as a global search finds them, the report built
// from the matches. Written as JSON string bodies.
const RegexTableRow kRegexTable[] = {
    {R"~(a\\sb)~", R"~(a\u3000b)~", false, R"~(\u547d\u4e2d\u6570\uff1a1\n#1 [0, 3) a\u3000b)~"},
    {R"~(x\\s+x)~", R"~(x\u0009\u000b\u000c \u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000\ufeffx\u180ex)~", false, R"~(\u547d\u4e2d\u6570\uff1a1\n#1 [0, 16) x\u0009\u000b\u000c \u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000\ufeffx)~"},
    {R"~((?<=ab+)c)~", R"~(abbbc ac abc)~", false, R"~(\u547d\u4e2d\u6570\uff1a2\n#1 [4, 5) c\n#2 [11, 12) c)~"},
    {R"~((?<!a)b)~", R"~(ab cb)~", false, R"~(\u547d\u4e2d\u6570\uff1a1\n#1 [4, 5) b)~"},
    {R"~(\\d+)~", R"~(12\u0663\uff14)~", false, R"~(\u547d\u4e2d\u6570\uff1a1\n#1 [0, 2) 12)~"},
    {R"~(\\w+)~", R"~(a\u00e9_1\u4e2d)~", false, R"~(\u547d\u4e2d\u6570\uff1a2\n#1 [0, 1) a\n#2 [2, 4) _1)~"},
    {R"~(\\b\\w+\\b)~", R"~(na\u00efve)~", false, R"~(\u547d\u4e2d\u6570\uff1a2\n#1 [0, 2) na\n#2 [3, 5) ve)~"},
    {R"~(a.b)~", R"~(a\nb a\u000db a\u2028b a\u2029b a\u0085b a\u0009b)~", false, R"~(\u547d\u4e2d\u6570\uff1a2\n#1 [16, 19) a\u0085b\n#2 [20, 23) a\u0009b)~"},
    {R"~(a$)~", R"~(a\na)~", false, R"~(\u547d\u4e2d\u6570\uff1a1\n#1 [2, 3) a)~"},
    {R"~(a$)~", R"~(a\n)~", false, R"~(\u547d\u4e2d\u6570\uff1a0)~"},
    {R"~(^b)~", R"~(a\nb)~", false, R"~(\u547d\u4e2d\u6570\uff1a0)~"},
    {R"~(x*)~", R"~(ab)~", false, R"~(\u547d\u4e2d\u6570\uff1a3\n#1 [0, 0) \n#2 [1, 1) \n#3 [2, 2))~"},
    {R"~((?:))~", R"~(\ud83d\ude00)~", false, R"~(\u547d\u4e2d\u6570\uff1a3\n#1 [0, 0) \n#2 [1, 1) \n#3 [2, 2))~"},
    {R"~(a*?)~", R"~(aa)~", false, R"~(\u547d\u4e2d\u6570\uff1a3\n#1 [0, 0) \n#2 [1, 1) \n#3 [2, 2))~"},
    {R"~(\\u{2})~", R"~(uu)~", false, R"~(\u547d\u4e2d\u6570\uff1a1\n#1 [0, 2) uu)~"},
    {R"~(\\u{61})~", R"~(a)~", false, R"~(\u547d\u4e2d\u6570\uff1a0)~"},
    {R"~(\\u0061\\x62)~", R"~(ab)~", false, R"~(\u547d\u4e2d\u6570\uff1a1\n#1 [0, 2) ab)~"},
    {R"~((?<y>\\d{4})-\\k<y>)~", R"~(2024-2024 2024-2025)~", false, R"~(\u547d\u4e2d\u6570\uff1a1\n#1 [0, 9) 2024-2024\n  \u5206\u7ec4 1\uff1a2024)~"},
    {R"~(\\k<n>)~", R"~(k<n>)~", false, R"~(\u547d\u4e2d\u6570\uff1a1\n#1 [0, 4) k<n>)~"},
    {R"~((a\\1))~", R"~(aa)~", false, R"~(\u547d\u4e2d\u6570\uff1a2\n#1 [0, 1) a\n  \u5206\u7ec4 1\uff1aa\n#2 [1, 2) a\n  \u5206\u7ec4 1\uff1aa)~"},
    {R"~(\\2(a)(b))~", R"~(ab)~", false, R"~(\u547d\u4e2d\u6570\uff1a1\n#1 [0, 2) ab\n  \u5206\u7ec4 1\uff1aa\n  \u5206\u7ec4 2\uff1ab)~"},
    {R"~((a)|(b))~", R"~(ba)~", false, R"~(\u547d\u4e2d\u6570\uff1a2\n#1 [0, 1) b\n  \u5206\u7ec4 1\uff1a\n  \u5206\u7ec4 2\uff1ab\n#2 [1, 2) a\n  \u5206\u7ec4 1\uff1aa\n  \u5206\u7ec4 2\uff1a)~"},
    {R"~(.)~", R"~(\ud83d\ude00)~", false, R"~(\u547d\u4e2d\u6570\uff1a2\n#1 [0, 1) \ud83d\n#2 [1, 2) \ude00)~"},
    {R"~(\ud83d\ude00)~", R"~(x\ud83d\ude00)~", false, R"~(\u547d\u4e2d\u6570\uff1a1\n#1 [1, 3) \ud83d\ude00)~"},
    {R"~([\ud83d\ude00])~", R"~(\ud83d\ude00)~", false, R"~(\u547d\u4e2d\u6570\uff1a2\n#1 [0, 1) \ud83d\n#2 [1, 2) \ude00)~"},
    {R"~(A)~", R"~(aA)~", false, R"~(\u547d\u4e2d\u6570\uff1a1\n#1 [1, 2) A)~"},
    {R"~(]{)~", R"~(]{)~", false, R"~(\u547d\u4e2d\u6570\uff1a1\n#1 [0, 2) ]{)~"},
    {R"~(a{,2})~", R"~(a{,2})~", false, R"~(\u547d\u4e2d\u6570\uff1a1\n#1 [0, 5) a{,2})~"},
    {R"~((a)~", R"~(a)~", true, R"~(SyntaxError)~"},
    {R"~(a{2,1})~", R"~(aa)~", true, R"~(SyntaxError)~"},
    {R"~((?<n>a)(?<n>b))~", R"~(ab)~", true, R"~(SyntaxError)~"},
    {R"~([b-a])~", R"~(a)~", true, R"~(SyntaxError)~"},
};

// The rows fix a search without multiline or Unicode mode: a$ finds just the last a of "a\na", and
// a dot splits a surrogate pair into two matches. Empty matches advance by one unit, so x* on "ab"
// matches at 0, 1 and 2.
TEST(RegexTool, AnswersAsTheEcmaScriptEngineDoes) {
  for (const RegexTableRow& row : kRegexTable) {
    const QString pattern = regexTableText(row.pattern);
    const RegexToolPreview preview = buildRegexToolPreview(pattern, regexTableText(row.sample));
    if (row.error) {
      EXPECT_EQ(preview.kind, RegexToolPreview::Kind::failed) << row.pattern;
      // Compares the error's kind and the colon after it, leaving the wording of the message free.
      EXPECT_TRUE(preview.error.startsWith(QString::fromLatin1(row.expected) + ": ")) << row.pattern << " " << preview.error.toStdString();
    } else {
      // A valid pattern that finds nothing still counts as matched, with a report of zero hits.
      EXPECT_EQ(preview.kind, RegexToolPreview::Kind::matched) << row.pattern << " " << preview.error.toStdString();
      EXPECT_EQ(preview.output, regexTableText(row.expected)) << row.pattern;
    }
  }
}

TEST(RegexTool, ReportsMatchesWithUtf16Offsets) {
  // Offsets are half-open and count from zero: the letters a of "banana" sit at 1, 3 and 5, giving
  // [1, 2), [3, 4) and [5, 6).
  const RegexToolPreview banana = buildRegexToolPreview("a", "banana");
  EXPECT_EQ(banana.output, "命中数：3\n#1 [1, 2) a\n#2 [3, 4) a\n#3 [5, 6) a");
  RegexToolTabState state;
  // With both flags false the result reaches the state but no run is recorded;
  // RunRecordsAndExamplesMatch passes true for both and gets one.
  applyRegexToolPreview(state, "a", "banana", banana, false, false, "t");
  EXPECT_EQ(state.resultLabel, "3 个命中");
  EXPECT_TRUE(state.runs.empty());

  // The second group did not take part: its line ends after the colon.
  EXPECT_EQ(buildRegexToolPreview("(a)(b)?", "ac").output, "命中数：1\n#1 [0, 1) a\n  分组 1：a\n  分组 2：");
  // Lookbehind, as the card's own hint uses it.
  EXPECT_EQ(buildRegexToolPreview("(?<=.{3}).(?=.*@)", "amy@x").output, "命中数：0");
  // A hit needs three characters before it and an @ somewhere after it. In "abcde@x" that leaves d
  // at 3 and e at 4; the @ itself has no second @ behind it.
  EXPECT_EQ(buildRegexToolPreview("(?<=.{3}).(?=.*@)", "abcde@x").output, "命中数：2\n#1 [3, 4) d\n#2 [4, 5) e");
  // A blank inside the pattern counts; a lone surrogate in the sample stays one unit.
  EXPECT_EQ(buildRegexToolPreview("a b", "a b").matchCount, 1);
  // The lone surrogate takes up offset 0, so b starts at 1.
  EXPECT_EQ(buildRegexToolPreview("b", QString(QChar(0xd800)) + "b").output, QString("命中数：1\n#1 [1, 2) b"));
}

TEST(RegexTool, BlankBadAndStoppedPatterns) {
  RegexToolTabState state;
  // A pattern of nothing but blanks counts as no pattern, although blanks inside a pattern are
  // matched literally.
  EXPECT_EQ(buildRegexToolPreview("  ", "x").kind, RegexToolPreview::Kind::blank);
  applyRegexToolPreview(state, "  ", "x", buildRegexToolPreview("  ", "x"), true, true, "t");
  EXPECT_EQ(state.resultLabel, "等待正则");
  // With both texts blank the label asks for input first; the label asking for a pattern appears
  // once there is a sample.
  applyRegexToolPreview(state, "", " ", buildRegexToolPreview("", " "), true, true, "t");
  EXPECT_EQ(state.resultLabel, "等待输入");
  EXPECT_TRUE(state.runs.empty());

  const RegexToolPreview bad = buildRegexToolPreview("(a", "a");
  EXPECT_EQ(bad.kind, RegexToolPreview::Kind::failed);
  EXPECT_TRUE(bad.error.startsWith("SyntaxError: ")) << bad.error.toStdString();
  // A failed pattern gives no message to show and records no run, even with both flags true.
  EXPECT_EQ(applyRegexToolPreview(state, "(a", "a", bad, true, true, "t"), std::nullopt);
  EXPECT_EQ(state.resultLabel, "匹配失败");
  EXPECT_EQ(state.output, "");
  EXPECT_TRUE(state.runs.empty());

  // Catastrophic backtracking (2^40 steps) runs until its stop is asked for, then ends at once.
  std::atomic<int> looks{0};
  // Answers false three times and true from the fourth look on. Counting looks instead of time
  // makes the stopping point the same on every machine.
  const auto stopAfterLooks = [&looks] { return ++looks > 3; };
  // The bare search reports a stop by throwing; the preview below turns the same stop into a kind
  // of its own.
  EXPECT_THROW(findRegexToolMatches("(a+)+$", QString(40, u'a') + "b", stopAfterLooks), RegexToolStopped);
  QString lines;
  // Spreads the cost over many starts: no line can match, because $ holds just at the very end of
  // the sample, and each run of 20 letters backtracks on its own.
  for (int i = 0; i < 3000; ++i) lines += QString(20, u'a') + u'\n';
  // Without this reset the counter would already be past 3 and the next search would stop at its
  // first look.
  looks = 0;
  const RegexToolPreview stopped = buildRegexToolPreview("(a+)+$", lines, stopAfterLooks);
  EXPECT_EQ(stopped.kind, RegexToolPreview::Kind::stopped);
  applyRegexToolPreview(state, "(a+)+$", lines, stopped, true, true, "t");
  EXPECT_EQ(state.resultLabel, "已停止");
  // A stop is an outcome, not an error: it gets its own label, leaves the error empty and adds no
  // run.
  EXPECT_EQ(state.error, std::nullopt);
  EXPECT_TRUE(state.runs.empty());
}

TEST(RegexTool, RunRecordsAndExamplesMatch) {
  RegexToolTabState state;
  const RegexToolPreview preview = buildRegexToolPreview("a", "banana");
  EXPECT_EQ(applyRegexToolPreview(state, "a", "banana", preview, true, true, "2026-01-01 10:00"), QString("3 个命中"));
  ASSERT_EQ(state.runs.size(), 1u);
  EXPECT_EQ(state.runs.front().result, "matched");
  EXPECT_EQ(state.runs.front().detail, "3 matches");
  // Hit counts in the order of the built-in examples, so adding or moving an example means
  // changing this list too. The size check below keeps the indexing within bounds.
  const std::vector<qsizetype> expected{3, 2, 1, 3, 2, 2};
  ASSERT_EQ(regexToolExamples().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const RegexToolExample& example = regexToolExamples()[i];
    EXPECT_EQ(buildRegexToolPreview(example.pattern, example.sample).matchCount, expected[i]) << example.label.toStdString();
  }
  // Clearing resets the tab's label but keeps the recorded runs.
  clearRegexTool(state);
  EXPECT_EQ(state.resultLabel, "已清空");
  EXPECT_EQ(state.runs.size(), 1u);
}

}  // namespace
