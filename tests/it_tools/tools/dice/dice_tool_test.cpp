/*
 * Checks the dice logic with a random source that hands out a fixed script of faces, so that the
 * output, label and record texts can be compared exactly. Refused input is tried with an empty
 * script, which proves that validation ends before a die is thrown. The largest allowed roll uses
 * a real generator and is checked by range.
 */
#include <gtest/gtest.h>

#include <deque>

#include "features/it_tools/tools/dice/dice_roll.h"

namespace {

using Kind = GeneratorToolOutcome::Kind;

// Faces are 0-based as below() demands; the tool adds 1, so a scripted 2 shows as 3. A script
// needs one face per die, and each is checked against the bound the tool asks for.
class ScriptedDice final : public PlainRandomSource {
 public:
  explicit ScriptedDice(std::deque<quint64> faces) : faces_(std::move(faces)) {}
  quint64 below(quint64 bound) override {
    EXPECT_FALSE(faces_.empty());
    const quint64 face = faces_.front();
    faces_.pop_front();
    EXPECT_LT(face, bound);
    return face;
  }
  double unit() override { return 0.0; }

 private:
  std::deque<quint64> faces_;
};

TEST(DiceTool, RollsWithModifiers) {
  struct Case {
    QString sides;
    QString count;
    QString modifier;
    std::deque<quint64> faces;  // 0-based
    QString output;
    QString label;
    QString detail;
  };
  // First case: faces 2 and 3 show as 3 + 4, and with +2 the total is 9. A modifier of 0 or an
  // empty one leaves its part out of the text. The last case shows that outer spaces, a leading
  // zero and a plus sign are accepted.
  for (const Case& c : std::vector<Case>{
           {"6", "2", "2", {2, 3}, "3 + 4 修正 +2\n总计 9", "2d6 = 9", "明细 3 + 4 修正 +2 → 9"},
           {"6", "2", "0", {2, 3}, "3 + 4\n总计 7", "2d6 = 7", "明细 3 + 4 → 7"},
           {"6", "2", "", {0, 0}, "1 + 1\n总计 2", "2d6 = 2", "明细 1 + 1 → 2"},
           {"20", "1", "-3", {19}, "20 修正 -3\n总计 17", "1d20 = 17", "明细 20 修正 -3 → 17"},
           {" 06 ", "+2", "+2", {5, 5}, "6 + 6 修正 +2\n总计 14", "2d6 = 14", "明细 6 + 6 修正 +2 → 14"},
       }) {
    ScriptedDice dice(c.faces);
    const DiceToolRun run = runDiceTool(c.sides, c.count, c.modifier, dice);
    ASSERT_EQ(run.outcome.kind, Kind::succeeded) << run.outcome.message.toStdString();
    EXPECT_EQ(run.outcome.output, c.output);
    EXPECT_EQ(run.outcome.resultLabel, c.label);
    // The record keeps the label up to its first space: "2d6" from "2d6 = 9".
    EXPECT_EQ(run.outcome.runResult, c.label.section(u' ', 0, 0));
    EXPECT_EQ(run.outcome.runDetail, c.detail);
  }
  ScriptedDice normalised({0, 0});
  const DiceToolRun saved = runDiceTool("06", "2", "+2", normalised);
  // The run also hands back the cleaned fields, "06" as "6" and "+2" as "2".
  EXPECT_EQ(saved.sides, "6");
  EXPECT_EQ(saved.modifier, "2");
}

TEST(DiceTool, ValidationInOrderAndTheLargestRoll) {
  struct Case {
    QString sides;
    QString count;
    QString modifier;
    QString message;
  };
  // Text that is no number gets the same message as too few sides. 1001 sides and 21 dice are one
  // past their limits.
  for (const Case& c : std::vector<Case>{{"1", "2", "0", "骰子面数至少为 2。"},
                                         {"abc", "2", "0", "骰子面数至少为 2。"},
                                         {"1001", "2", "0", "骰子面数不要超过 1000。"},
                                         {"6", "0", "0", "骰子个数至少为 1。"},
                                         {"6", "21", "0", "骰子个数需在 1 到 20 之间。"},
                                         {"6", "2", "1.5", "修正值需要是整数。"}}) {
    // A draw from this empty script would fail the test, so a refused run must not touch the
    // source.
    ScriptedDice dice({});
    const DiceToolRun run = runDiceTool(c.sides, c.count, c.modifier, dice);
    EXPECT_EQ(run.outcome.kind, Kind::invalid);
    EXPECT_EQ(run.outcome.message, c.message);
  }
  SeededPlainRandom random;
  const DiceToolRun big = runDiceTool("1000", "20", "0", random);
  ASSERT_EQ(big.outcome.kind, Kind::succeeded);
  // With a modifier of 0 the first line holds nothing but the rolls, so splitting at " + " gives
  // one entry per die.
  const QStringList rolls = big.outcome.output.section(u'\n', 0, 0).split(" + ");
  ASSERT_EQ(rolls.size(), 20);
  for (const QString& roll : rolls) EXPECT_TRUE(roll.toInt() >= 1 && roll.toInt() <= 1000);
}

}  // namespace
