/*
 * Rolls dice through the card and checks the presets, the shown lines, the toast and the copy
 * button. The rolls are random, so the expected total is worked out from the faces on screen. The
 * result is there when the press returns, so nothing is polled.
 */
#include <QLineEdit>
#include <QPlainTextEdit>

#include "features/it_tools/tools/dice/presentation/dice_tool_card.h"
#include "features/it_tools/tools/dice/presentation/dice_tool_editors.h"
#include "it_tools/ui/generator_card_fixture.h"

namespace {

using DiceCardTest = GeneratorCardTest;

TEST_F(DiceCardTest, RollsWithAPresetAndAFailedRollKeepsTheResult) {
  auto* card = open<DiceToolCard>("随机", "骰子");
  ASSERT_NE(card, nullptr);
  auto* editors = tools().editorsAs<DiceToolEditors>("tool-dice");
  EXPECT_TRUE(button("D6")->isChecked());
  press(button("D20"));
  EXPECT_EQ(editors->sides->text(), "20");
  EXPECT_TRUE(button("D20")->isChecked());
  editors->modifier->setText("2");
  press(button("掷骰"));
  const QStringList lines = card->shownLines();
  ASSERT_EQ(lines.size(), 2);
  // Cuts off the modifier part first, leaving "a + b" to split.
  const QStringList rolls = lines[0].section(" 修正", 0, 0).split(" + ");
  ASSERT_EQ(rolls.size(), 2);
  const int total = rolls[0].toInt() + rolls[1].toInt() + 2;
  EXPECT_EQ(lines[1], QStringLiteral("总计 %1").arg(total));
  EXPECT_EQ(toast(), QStringLiteral("2d20 = %1").arg(total));
  EXPECT_EQ(record<DiceToolTabState>()->runs[0].result, "2d20");

  editors->modifier->setText("1.5");
  // The bad modifier shows an error but the last good roll stays, and that is what the copy button
  // takes later, even after the sides have changed.
  press(button("掷骰"));
  EXPECT_EQ(shownError(), "修正值需要是整数。");
  EXPECT_EQ(card->shownLines(), lines);
  editors->sides->setText("12");
  // Presets and field follow each other: D20 filled in the sides above, and here typing 12 marks
  // D12.
  EXPECT_TRUE(button("D12")->isChecked());
  press(button("复制此次结果"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), lines.join("\n"));
}

}  // namespace
