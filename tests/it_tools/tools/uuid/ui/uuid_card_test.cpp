/*
 * Drives the UUID card through generating, changing case and correcting a bad count, checking the
 * list, the error and the history.
 */
#include <QLineEdit>
#include <QPlainTextEdit>

#include "features/it_tools/tools/uuid/presentation/uuid_tool_card.h"
#include "features/it_tools/tools/uuid/presentation/uuid_tool_editors.h"
#include "it_tools/ui/generator_card_fixture.h"
#include "support/typing.h"

namespace {

using UuidCardTest = GeneratorCardTest;

TEST_F(UuidCardTest, GeneratesV7ListsThemAndTheCaseChipConvertsWithoutANewRun) {
  auto* card = open<UuidToolCard>("通用", "UUID 生成");
  ASSERT_NE(card, nullptr);
  auto* editors = tools().editorsAs<UuidToolEditors>("tool-uuid");
  EXPECT_EQ(editors->count->text(), "1");
  press(button("UUID v7"));
  editors->count->setText("3");
  press(button("生成 UUID"));
  EXPECT_EQ(toast(), "已生成 3 个");
  const QStringList shown = listed(card->entryList());
  ASSERT_EQ(shown.size(), 3);
  // Eight digits, a dash, four digits and another dash fill positions 0 to 13, so position 14
  // holds the version.
  for (const QString& uuid : shown) EXPECT_EQ(uuid[14], u'7');
  EXPECT_EQ(record<UuidToolTabState>()->runs[0].detail, "v7 / count=3");
  // The chip is labelled with the case in force, so pressing "lower case" switches the listed
  // values to upper case.
  press(button("小写"));
  EXPECT_EQ(listed(card->entryList()), QStringList({shown[0].toUpper(), shown[1].toUpper(), shown[2].toUpper()}));
  EXPECT_EQ(record<UuidToolTabState>()->runs.size(), 1u);

  editors->count->clear();
  press(button("生成 UUID"));
  EXPECT_EQ(shownError(), "生成数量至少为 1。");
  EXPECT_EQ(listed(card->entryList()).size(), 3);  // the last list stays
  // A typed 0 is raised to 1 at once and clears the error, while an emptied field stays empty
  // until generating refuses it.
  typeText(editors->count, "0");
  EXPECT_EQ(editors->count->text(), "1");
  EXPECT_EQ(shownError(), "");
  press(button("生成 UUID"));
  EXPECT_EQ(listed(card->entryList()).size(), 1);
  EXPECT_EQ(toast(), "已生成 1 个");
}

}  // namespace
