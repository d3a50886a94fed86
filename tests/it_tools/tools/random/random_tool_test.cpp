/*
 * Checks how text requests become random numbers, with the randomness replaced by a script so that
 * outputs can be stated exactly. A request goes with a source into runRandomTool, and the run that
 * comes back carries the outcome and the decimals text to keep. ScriptedRandom feeds chosen values
 * and records the bounds asked of it. The last test swaps in the real generator and can check just
 * ranges and distinctness.
 */
#include <gtest/gtest.h>

#include <deque>

#include "features/it_tools/tools/random/random_draw.h"

namespace {

using Kind = GeneratorToolOutcome::Kind;

// Answers the scripted values in turn (each taken modulo the bound), and scripted units.
class ScriptedRandom final : public PlainRandomSource {
 public:
  ScriptedRandom(std::deque<quint64> values, std::deque<double> units = {}) : values_(std::move(values)), units_(std::move(units)) {}
  quint64 below(quint64 bound) override {
    bounds.push_back(bound);
    // A script that has run out answers 0, so extra draws repeat the lowest value instead of
    // crashing. The modulo below needs a bound above zero.
    const quint64 value = values_.empty() ? 0 : values_.front();
    if (!values_.empty()) values_.pop_front();
    return value % bound;
  }
  double unit() override {
    const double value = units_.empty() ? 0.0 : units_.front();
    if (!units_.empty()) units_.pop_front();
    return value;
  }
  std::vector<quint64> bounds;

 private:
  std::deque<quint64> values_;
  std::deque<double> units_;
};

// Builds an integer-mode request. The braces fill fields by position: min, max, count, decimals,
// integer mode, unique, sort; swapping the last two flags would still compile.
RandomToolRequest integers(QString min, QString max, QString count, bool unique = false, bool sort = false) {
  return {std::move(min), std::move(max), std::move(count), "2", true, unique, sort};
}

TEST(RandomTool, IntegerDrawsFromTheClosedInterval) {
  ScriptedRandom random({0, 5, 2});
  // The bound is the interval's size, 6 - 1 + 1 = 6, and the answer is added to the minimum: 0, 5,
  // 2 give 1, 6, 3.
  const RandomToolRun run = runRandomTool(integers("1", "6", "3"), random);
  ASSERT_EQ(run.outcome.kind, Kind::succeeded);
  EXPECT_EQ(run.outcome.output, "1\n6\n3");
  EXPECT_EQ(random.bounds, (std::vector<quint64>{6, 6, 6}));
  EXPECT_EQ(run.outcome.resultLabel, "已生成 3 个");
  EXPECT_EQ(run.outcome.runDetail, "整数 / 1~6 / count=3");

  // Unique drawing throws repeats away and asks again: 1, 1, 1, 4, 0, 3 give 2, two rejected 2s,
  // then 5, 1, 4.
  ScriptedRandom repeats({1, 1, 1, 4, 0, 3});
  EXPECT_EQ(runRandomTool(integers("1", "6", "4", true), repeats).outcome.output, "2\n5\n1\n4");
  ScriptedRandom sorted({9, 2, 5});
  EXPECT_EQ(runRandomTool(integers("-5", "5", "3", false, true), sorted).outcome.output, "-3\n0\n4");
  ScriptedRandom half({0});
  EXPECT_EQ(runRandomTool(integers("1.5", "2.5", "1"), half).outcome.output, "2");
}

TEST(RandomTool, ValidationInOrder) {
  struct Case {
    RandomToolRequest request;
    QString message;
  };
  RandomToolRequest decimals = integers("0", "1", "3");
  decimals.integerMode = false;
  decimals.decimals = "7";
  // Has the same unusable decimals as the case above, but integer mode does not check them and
  // hands them back unchanged.
  RandomToolRequest ignored = integers("0", "1", "3");
  ignored.decimals = "7";
  for (const Case& c : std::vector<Case>{
           {integers("abc", "5", "3"), "上下界需要填写有效数字。"},
           {integers("1", "", "3"), "上下界需要填写有效数字。"},
           {integers("10", "1", "3"), "下界不能大于上界。"},
           {integers("1", "10", "0"), "生成个数至少为 1。"},
           {integers("1", "10", "101"), "生成个数需在 1 到 100 之间。"},
           {decimals, "小数位数需在 0 到 6 之间。"},
           {integers("1.2", "1.8", "1"), "该区间内没有可用整数。"},
           {integers("1", "6", "10", true), "不允许重复时，区间内整数不足 10 个。"},
       }) {
    ScriptedRandom random({});
    const RandomToolRun run = runRandomTool(c.request, random);
    EXPECT_EQ(run.outcome.kind, Kind::invalid) << c.message.toStdString();
    EXPECT_EQ(run.outcome.message, c.message);
  }
  ScriptedRandom random({0});
  const RandomToolRun kept = runRandomTool(ignored, random);
  EXPECT_EQ(kept.outcome.kind, Kind::succeeded);
  EXPECT_EQ(kept.decimals, "7");
}

TEST(RandomTool, DecimalsFormatUniqueAndSort) {
  RandomToolRequest request{"0", "20", "3", "x", false, false, true};
  // Units scale to the range before rounding: 0.5, 0.475 and 0.0005 times 20 give 10.00, 9.50 and
  // 0.01.
  ScriptedRandom random({}, {0.5, 0.475, 0.0005});
  const RandomToolRun run = runRandomTool(request, random);
  ASSERT_EQ(run.outcome.kind, Kind::succeeded);
  EXPECT_EQ(run.outcome.output, "0.01\n9.50\n10.00");  // by value, not by text
  EXPECT_EQ(run.decimals, "2");  // letters count as 2 and are kept so
  EXPECT_EQ(run.outcome.runDetail, "小数 / 0~20 / count=3");

  // Decimals 0, unique, 0 .. 1: at most the two values 0 and 1, and still a success.
  RandomToolRequest coarse{"0", "1", "5", "0", false, true, false};
  // Every unit of 0.2 rounds to 0, so a second distinct value never turns up. The draw must give
  // up after a limited number of tries and return what it has.
  ScriptedRandom coarseRandom({}, std::deque<double>(300, 0.2));
  const RandomToolRun few = runRandomTool(coarse, coarseRandom);
  EXPECT_EQ(few.outcome.kind, Kind::succeeded);
  EXPECT_EQ(few.outcome.output, "0");
  EXPECT_EQ(few.outcome.resultLabel, "已生成 1 个");

  EXPECT_EQ(formatRandomToolDecimal(1.005, 0), "1");
  EXPECT_EQ(formatRandomToolDecimal(2.5, 3), "2.500");
}

TEST(RandomTool, RealGeneratorStaysInRange) {
  SeededPlainRandom random;
  const RandomToolRun run = runRandomTool(integers("1", "6", "5", true), random);
  ASSERT_EQ(run.outcome.kind, Kind::succeeded);
  QStringList values = run.outcome.output.split(u'\n');
  EXPECT_EQ(values.size(), 5);
  values.removeDuplicates();
  EXPECT_EQ(values.size(), 5);
  // toInt answers 0 for text that is no number, which the lower limit also catches.
  for (const QString& value : values) EXPECT_TRUE(value.toInt() >= 1 && value.toInt() <= 6);
  for (int i = 0; i < 1000; ++i) {
    const double unit = random.unit();
    ASSERT_TRUE(unit >= 0.0 && unit < 1.0);
  }
}

}  // namespace
