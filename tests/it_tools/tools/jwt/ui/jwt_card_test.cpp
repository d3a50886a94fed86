/*
 * Drives the JWT card as a user would, by typing and pressing buttons, and reads back the editors,
 * the toast, the shown error and the tab's record. Generating and parsing are two modes over one
 * record, and a generated token is handed to the parse mode's input. The tests also check what
 * reaches the saved file, what a failure leaves in place, and how the layout follows the width.
 */
#include <QPlainTextEdit>

#include "app/shell/section_card.h"

#include "features/it_tools/tools/jwt/presentation/jwt_tool_card.h"
#include "features/it_tools/tools/jwt/presentation/jwt_tool_editors.h"
#include "it_tools/ui/generator_card_fixture.h"
#include "support/typing.h"

namespace {

// The token the card's initial header and payload give with the secret "secret"; the test types
// nothing else.
const QString kDemoToken = QStringLiteral(
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJkZW1vLXVzZXIiLCJpYXQiOjE3NzYwMDAwMDB9."
    "lOBBBmQuJ7GDNlB9AVQDVa2KV75ggvWN41IRRnehzNo");

using JwtCardTest = GeneratorCardTest;

TEST_F(JwtCardTest, GeneratesTheDemoTokenParsesItBackAndKeepsSecretsOutOfTheFile) {
  auto* jwt = open<JwtToolCard>("安全", "JWT 解析");
  ASSERT_NE(jwt, nullptr);
  auto* editors = tools().editorsAs<JwtToolEditors>("tool-jwt");
  // This button only switches the mode; the shorter 生成 below does the work. 解析 Token and 解析 differ
  // in the same way.
  press(button("生成 Token"));
  EXPECT_TRUE(button("生成 Token")->isChecked());
  EXPECT_EQ(editors->header->accessibleName(), "Header JSON");
  editors->secret->setFocus();
  typeText(editors->secret, "secret");
  press(button("生成"));
  EXPECT_EQ(toast(), "生成完成");
  EXPECT_TRUE(editors->output->toPlainText().startsWith("Token\n" + kDemoToken + "\n\nHeader\n"));
  auto* state = record<JwtToolTabState>();
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(state->runs.size(), 1u);
  EXPECT_EQ(state->runs[0].result, "generated");
  EXPECT_EQ(state->runs[0].detail, "alg=HS256");
  EXPECT_EQ(editors->input->toPlainText(), kDemoToken);  // handed to the parse mode

  press(button("解析 Token"));
  press(button("解析"));
  EXPECT_EQ(toast(), "解析完成");
  EXPECT_TRUE(editors->output->toPlainText().endsWith("exp(local): n/a"));
  // The newest run stands first, so index 0 now holds the parse and no longer the generation.
  EXPECT_EQ(state->runs[0].detail, "segments=3");

  const QByteArray saved = savedRuntimeFile();
  // An empty file would pass the checks below without proving anything.
  ASSERT_FALSE(saved.isEmpty());
  // Searching for the signature alone finds the token wherever it might be stored, in the input or
  // within the longer output.
  EXPECT_FALSE(saved.contains("lOBBBmQuJ7GDNlB9AVQDVa2KV75ggvWN41IRRnehzNo"));
  EXPECT_FALSE(saved.contains("\"secret\": \"secret\""));
}

TEST_F(JwtCardTest, FailuresShowTheErrorKeepTheOutputAndEditingClearsIt) {
  auto* jwt = open<JwtToolCard>("安全", "JWT 解析");
  ASSERT_NE(jwt, nullptr);
  auto* editors = tools().editorsAs<JwtToolEditors>("tool-jwt");
  press(button("解析"));  // empty input: a validation failure
  EXPECT_EQ(shownError(), "请输入 JWT。");
  // A validation failure shows in the card only and raises no toast.
  EXPECT_EQ(toast(), "");
  editors->input->setFocus();
  typeText(editors->input, "e30.e30");
  EXPECT_EQ(shownError(), "");
  press(button("解析"));
  const QString parsed = editors->output->toPlainText();
  EXPECT_TRUE(parsed.startsWith("Header\n{}"));

  // Selected first so that the typing replaces the old token.
  editors->input->selectAll();
  typeText(editors->input, "nodots");
  press(button("解析"));
  EXPECT_EQ(shownError(), "JWT 至少需要 header.payload 两段。");
  EXPECT_EQ(record<JwtToolTabState>()->resultLabel, "解析失败");
  // Still the one successful parse: failures change the label but add no run, and the earlier
  // output stays.
  EXPECT_EQ(record<JwtToolTabState>()->runs.size(), 1u);
  EXPECT_EQ(editors->output->toPlainText(), parsed);

  press(button("生成 Token"));
  EXPECT_EQ(shownError(), "");  // a mode switch clears it
  editors->header->setPlainText("{\"alg\":\"RS256\"}");
  // No secret has been typed here, so the message also shows that the algorithm is judged before
  // the secret.
  press(button("生成"));
  EXPECT_EQ(shownError(), "当前仅支持 alg=HS256 或 alg=none。");
  EXPECT_EQ(record<JwtToolTabState>()->resultLabel, "生成失败");
}

TEST_F(JwtCardTest, InputAndResultStandSideBySideOnlyWhenWide) {
  auto* jwt = open<JwtToolCard>("安全", "JWT 解析");
  ASSERT_NE(jwt, nullptr);
  const auto cards = jwt->findChildren<SectionCard*>();
  const auto shownCards = [&] {
    QList<SectionCard*> shown;
    for (SectionCard* card : cards) {
      // Cards of the mode not in use exist but are hidden. Visibility is asked relative to the JWT
      // card, so the state of its parents does not matter.
      if (card->isVisibleTo(jwt)) shown.append(card);
    }
    return shown;
  };
  window.resize(1600, 900);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownCards().size() == 2; }));
  // Waits until the width has passed the threshold, so that the positions are judged for the
  // intended layout. Equal tops mean side by side, different tops mean stacked.
  QTRY_TRUE(jwt->width() - 32 >= JwtToolCard::kSideBySideWidth);
  QTRY_EQ(shownCards()[0]->y(), shownCards()[1]->y());
  window.resize(1000, 800);
  QTRY_TRUE(jwt->width() - 32 < JwtToolCard::kSideBySideWidth);
  ASSERT_EQ(shownCards().size(), 2);
  QTRY_TRUE(shownCards()[0]->y() != shownCards()[1]->y());
}

}  // namespace
