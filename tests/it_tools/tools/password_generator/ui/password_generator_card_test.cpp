/*
 * Works the password generator card from its fields and chips to the entry list, clipboard, toast
 * and run history. The passwords shown in the list must stay out of the saved runtime file, while
 * the record keeps a line with the settings of the run. The second test follows clamping and
 * stepping, then a run without classes, recovery from it and the reset.
 */
#include <QLineEdit>
#include <QPlainTextEdit>

#include "features/it_tools/tools/password_generator/presentation/password_generator_tool_card.h"
#include "features/it_tools/tools/password_generator/presentation/password_generator_tool_editors.h"
#include "it_tools/ui/generator_card_fixture.h"
#include "support/typing.h"

namespace {

using PasswordGeneratorCardTest = GeneratorCardTest;

TEST_F(PasswordGeneratorCardTest, GeneratesNumberedPasswordsCopiesOneAndKeepsThemOutOfTheFile) {
  auto* card = open<PasswordGeneratorToolCard>("安全", "密码生成");
  ASSERT_NE(card, nullptr);
  auto* editors = tools().editorsAs<PasswordGeneratorToolEditors>("tool-password-generator");
  EXPECT_EQ(editors->length->text(), "16");
  EXPECT_EQ(editors->count->text(), "10");
  editors->count->setText("3");
  press(button("生成密码"));
  EXPECT_EQ(toast(), "已生成 3 条");
  const QStringList shown = listed(card->entryList());
  ASSERT_EQ(shown.size(), 3);
  for (const QString& password : shown) EXPECT_EQ(password.size(), 16);
  // Rows count from 1 here, as in the toast, so row 2 is shown[1].
  press(rowCopyButton(card->entryList(), 2));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), shown[1]);
  EXPECT_EQ(toast(), "第 2 条密码已复制。");
  auto* state = record<PasswordGeneratorToolTabState>();
  EXPECT_EQ(state->runs[0].detail, "len=16 / count=3 / lower / upper / digit / symbol / each>=1");

  const QByteArray saved = savedRuntimeFile();
  // An empty file would contain no password either, so the checks below mean something only once
  // there is content.
  ASSERT_FALSE(saved.isEmpty());
  for (const QString& password : shown) EXPECT_FALSE(saved.contains(password.toUtf8()));
}

TEST_F(PasswordGeneratorCardTest, FieldsClampStepAndTheClassChipsFailAndClear) {
  auto* card = open<PasswordGeneratorToolCard>("安全", "密码生成");
  ASSERT_NE(card, nullptr);
  auto* editors = tools().editorsAs<PasswordGeneratorToolEditors>("tool-password-generator");
  editors->length->clear();
  // A value below the minimum is raised as soon as it is typed, 1 to 6; the 200 set below is
  // lowered to the maximum of 100 in the same way.
  typeText(editors->length, "1");
  EXPECT_EQ(editors->length->text(), "6");
  editors->count->setText("200");
  EXPECT_EQ(editors->count->text(), "100");
  // With an empty field both step buttons count from 20, not from the default of 16: 20 + 1 = 21
  // and 20 - 1 = 19.
  editors->length->clear();
  press(button("长度 加一"));
  EXPECT_EQ(editors->length->text(), "21");
  editors->length->clear();
  press(button("长度 减一"));
  EXPECT_EQ(editors->length->text(), "19");

  // The four class chips start switched on, so one press on each leaves the policy without a
  // class.
  for (const QString chip : {"小写", "大写", "数字", "特殊符号"}) press(button(chip));
  press(button("生成密码"));
  EXPECT_EQ(shownError(), "至少需要选择一种字符类别。");
  EXPECT_EQ(record<PasswordGeneratorToolTabState>()->resultLabel, "生成失败");
  press(button("数字"));
  // Choosing a class again clears the error at once, before another run.
  EXPECT_EQ(shownError(), "");
  press(button("排除易混淆字符"));
  editors->count->setText("1");
  press(button("生成密码"));
  const QStringList one = listed(card->entryList());
  ASSERT_EQ(one.size(), 1);
  for (QChar c : one[0]) EXPECT_TRUE(QString("23456789").contains(c)) << one[0].toStdString();
  press(button("复制结果"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), one[0]);

  press(button("恢复默认"));
  EXPECT_EQ(editors->length->text(), "16");
  EXPECT_TRUE(editors->includeLowercase && editors->includeSymbols && !editors->excludeAmbiguous);
  EXPECT_TRUE(listed(card->entryList()).isEmpty());
  // Two runs were started, but only the successful one is in the history, and the reset empties
  // the list without touching that entry.
  EXPECT_EQ(record<PasswordGeneratorToolTabState>()->runs.size(), 1u);
}

}  // namespace
