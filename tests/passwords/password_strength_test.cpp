/*
 * Checks the strength score of a typed password with its label and tone, and then the generator
 * against that same score. The generator is random, so it is run many times and each result is
 * held to the full set of rules.
 */
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>

#include "features/passwords/domain/password_strength.h"

namespace {

TEST(PasswordStrength, ScoresLabelsAndTones) {
  struct Case {
    QString password;
    int score;
    QString label;
    QRgb tone;
  };
  // The score rises with length even when the classes stay the same: fifteen characters of four
  // classes give 95, sixteen give 100.
  const std::vector<Case> cases = {
      {QString(), 0, QStringLiteral("未生成"), 0xFF708193},
      {QStringLiteral("   "), 0, QStringLiteral("未生成"), 0xFF708193},
      {QStringLiteral("abcdefg"), 20, QStringLiteral("弱"), 0xFFC16455},
      {QStringLiteral("abcde12345"), 55, QStringLiteral("中"), 0xFFC48A2D},
      {QStringLiteral("abcdEFGH1234"), 80, QStringLiteral("强"), 0xFF2F8A57},
      {QStringLiteral("abcdEFGH1234!@#"), 95, QStringLiteral("强"), 0xFF2F8A57},
      {QStringLiteral("abcdEFGH1234!@#$"), 100, QStringLiteral("强"), 0xFF2F8A57},
      {QStringLiteral("  abcdefg  "), 20, QStringLiteral("弱"), 0xFFC16455},  // trimmed first
  };
  for (const Case& c : cases) {
    const int score = passwordInputStrengthScore(c.password);
    EXPECT_EQ(score, c.score) << c.password.toStdString();
    EXPECT_EQ(passwordInputStrengthLabel(score), c.label) << c.password.toStdString();
    EXPECT_EQ(passwordInputStrengthTone(score), c.tone) << c.password.toStdString();
  }
}

TEST(PasswordStrength, GeneratedPasswordsHoldEveryAlphabetAndNoLookAlikes) {
  // These leave out l, I, O, 0 and 1, which are easily mistaken for one another.
  const QString lower = QStringLiteral("abcdefghijkmnopqrstuvwxyz");
  const QString upper = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ");
  const QString digits = QStringLiteral("23456789");
  const QString symbols = QStringLiteral("!@#$%^&*()-_=+?");
  QSet<QString> seen;
  for (int i = 0; i < 10000; ++i) {
    const QString password = generateStrongPassword();
    ASSERT_EQ(password.size(), 16);
    // Each password needs at least one character of each alphabet; the loop after this one rejects
    // characters from outside them.
    for (const QString* alphabet : {&lower, &upper, &digits, &symbols}) {
      ASSERT_TRUE(std::any_of(password.begin(), password.end(), [&](QChar c) { return alphabet->contains(c); }))
          << password.toStdString();
    }
    for (const QChar c : password) {
      ASSERT_TRUE((lower + upper + digits + symbols).contains(c)) << password.toStdString();
    }
    ASSERT_EQ(passwordInputStrengthScore(password), 100);
    seen.insert(password);
  }
  // A set keeps equal passwords once, so a single repeat would make it smaller than the number of
  // runs.
  EXPECT_EQ(seen.size(), 10000);
}

}  // namespace
