#include <QPlainTextEdit>

#include "features/it_tools/tools/hash/presentation/hash_tool_card.h"
#include "features/it_tools/tools/hash/presentation/hash_tool_editors.h"
#include "it_tools/ui/generator_card_fixture.h"
#include "support/typing.h"

namespace {

const QString kKnownHash = QStringLiteral("$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW");

class HashCardTest : public GeneratorCardTest {
 protected:
  void SetUp() override {
    GeneratorCardTest::SetUp();
    hash = open<HashToolCard>("安全", "摘要 / 密码");
    ASSERT_NE(hash, nullptr);
    editors = tools().editorsAs<HashToolEditors>("tool-hash");
  }
  // Presses the run button and waits for the job to end.
  void runAndWait() {
    press(button(runText()));
    QTRY_TRUE(!hash->busy());
    QApplication::processEvents();
  }
  QString runText() const {
    if (editors->mode == "bcrypt-hash") return "生成哈希";
    if (editors->mode == "bcrypt-verify") return "校验";
    return "生成摘要";
  }
  HashToolCard* hash = nullptr;
  HashToolEditors* editors = nullptr;
};

TEST_F(HashCardTest, DigestThroughTheRunnerWithTheCaseChip) {
  editors->input->setFocus();
  typeText(editors->input, "abc");
  runAndWait();
  EXPECT_EQ(editors->output->toPlainText(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(toast(), "MD5 已生成");
  auto* state = record<HashToolTabState>();
  ASSERT_EQ(state->runs.size(), 1u);
  EXPECT_EQ(state->runs[0].result, "md5");
  EXPECT_EQ(state->runs[0].detail, "3 bytes");
  press(button("小写"));
  EXPECT_EQ(editors->output->toPlainText(), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(state->resultLabel, "已切换为大写");
  EXPECT_NE(button("大写"), nullptr);
  EXPECT_EQ(state->runs.size(), 1u);  // no new run
}

TEST_F(HashCardTest, BcryptHashVerifyAndAHashKeptThroughAModeSwitchKeepsItsCase) {
  editors->input->setFocus();
  typeText(editors->input, "hunter2");
  press(button("bcrypt 哈希"));
  EXPECT_EQ(button("小写"), nullptr);  // no case chip in the bcrypt modes
  press(button("成本因子 8"));
  EXPECT_EQ(editors->bcryptCost, 8);
  // The work runs off the UI thread: the card is busy until it is delivered.
  QAbstractButton* runButton = button("生成哈希");
  runButton->click();
  EXPECT_TRUE(hash->busy());
  EXPECT_FALSE(runButton->isEnabled());
  QTRY_TRUE(!hash->busy());
  const QString made = editors->output->toPlainText();
  EXPECT_TRUE(made.startsWith("$2b$08$"));
  EXPECT_EQ(made.size(), 60);
  EXPECT_EQ(toast(), "bcrypt 已生成");

  // Back in a digest mode the hash stays shown; the case chip must not change it.
  press(button("MD5"));
  press(button("小写"));
  EXPECT_EQ(editors->output->toPlainText(), made);

  press(button("bcrypt 校验"));
  editors->compare->setPlainText(made);
  runAndWait();
  EXPECT_EQ(editors->output->toPlainText(), "校验结果：匹配\n哈希前缀：$2b\n成本因子：8");
  EXPECT_EQ(toast(), "校验匹配");

  // Neither the password nor the hash input reaches the runtime file.
  const QByteArray saved = savedRuntimeFile();
  ASSERT_FALSE(saved.isEmpty());
  EXPECT_FALSE(saved.contains("hunter2"));
}

TEST_F(HashCardTest, ForeignAndCostlyHashesFailAtOnceAndTheOutputStays) {
  editors->input->setFocus();
  typeText(editors->input, "U*U");
  press(button("bcrypt 校验"));
  editors->compare->setPlainText(kKnownHash);
  runAndWait();
  const QString matched = editors->output->toPlainText();
  EXPECT_EQ(matched, "校验结果：匹配\n哈希前缀：$2a\n成本因子：5");

  for (const QString& compare : {QStringLiteral("not a bcrypt hash"),
                                QStringLiteral("$2b$31$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW")}) {
    editors->compare->setPlainText(compare);
    button("校验")->click();
    EXPECT_FALSE(hash->busy()) << "refused before any work starts";
    EXPECT_FALSE(shownError().isEmpty());
    EXPECT_EQ(record<HashToolTabState>()->resultLabel, "处理失败");
    EXPECT_EQ(editors->output->toPlainText(), matched);
    EXPECT_EQ(record<HashToolTabState>()->runs.size(), 1u);
  }
  editors->compare->setPlainText(kKnownHash);
  EXPECT_EQ(shownError(), "");  // editing the compare text clears it
  editors->input->selectAll();
  typeText(editors->input, QString(73, u'x'));
  runAndWait();
  EXPECT_EQ(record<HashToolTabState>()->resultLabel, "处理失败");
  EXPECT_TRUE(shownError().contains("72"));
}

TEST_F(HashCardTest, CostSetterClampsAndClearKeepsModeAndRuns) {
  hash->setBcryptCost(3);
  EXPECT_EQ(editors->bcryptCost, 4);
  hash->setBcryptCost(16);
  EXPECT_EQ(editors->bcryptCost, 15);
  editors->input->setFocus();
  typeText(editors->input, "abc");
  press(button("SHA256"));
  runAndWait();
  press(button("清空"));
  EXPECT_EQ(editors->input->toPlainText(), "");
  EXPECT_EQ(editors->output->toPlainText(), "");
  EXPECT_EQ(record<HashToolTabState>()->mode, "sha256");
  EXPECT_EQ(record<HashToolTabState>()->runs.size(), 1u);
  EXPECT_EQ(editors->output->placeholderText(), "未运行");
}

}  // namespace
