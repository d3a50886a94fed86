/*
 * Drives the random number card through its buttons and fields, checking that a refused draw
 * leaves the earlier list and saved settings alone.
 */
#include <QLineEdit>
#include <QPlainTextEdit>

#include "features/it_tools/tools/random/presentation/random_tool_card.h"
#include "features/it_tools/tools/random/presentation/random_tool_editors.h"
#include "it_tools/ui/generator_card_fixture.h"

namespace {

using RandomCardTest = GeneratorCardTest;

TEST_F(RandomCardTest, PresetUniqueDrawAndItsLimit) {
  auto* card = open<RandomToolCard>("随机", "随机数");
  ASSERT_NE(card, nullptr);
  auto* editors = tools().editorsAs<RandomToolEditors>("tool-random");
  EXPECT_EQ(editors->min->text(), "1");
  EXPECT_EQ(editors->max->text(), "100");
  // The preset changes the range but leaves the count at 5, which still fits the six distinct
  // integers from 1 to 6.
  press(button("1-6"));
  EXPECT_EQ(editors->max->text(), "6");
  press(button("去重"));
  press(button("生成"));
  EXPECT_EQ(toast(), "已生成 5 个");
  QStringList values = listed(card->entryList());
  ASSERT_EQ(values.size(), 5);
  values.removeDuplicates();
  EXPECT_EQ(values.size(), 5);
  for (const QString& value : values) EXPECT_TRUE(value.toInt() >= 1 && value.toInt() <= 6);

  editors->count->setText("10");
  press(button("生成"));
  EXPECT_EQ(shownError(), "不允许重复时，区间内整数不足 10 个。");
  EXPECT_EQ(listed(card->entryList()).size(), 5);
  EXPECT_EQ(record<RandomToolTabState>()->count, "5");  // the failed run saved nothing

  // Changing mode clears the old error and brings up the stepper for decimal places.
  press(button("小数"));
  EXPECT_EQ(shownError(), "");
  EXPECT_NE(findButton(card, "小数位 加一"), nullptr);
  // Restoring defaults undoes both the preset and the switch to decimals, yet keeps the history,
  // which holds the one successful draw.
  press(button("恢复默认"));
  EXPECT_EQ(editors->max->text(), "100");
  EXPECT_TRUE(editors->integerMode);
  EXPECT_EQ(record<RandomToolTabState>()->runs.size(), 1u);
}

}  // namespace
