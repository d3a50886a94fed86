/*
 * Checks password generation from the character pools of a policy up to a full run with text
 * inputs, numbered output and refusals. Randomness enters as a UniformBelow callable. With the
 * real source the tests can assert only properties such as length and classes; with a scripted one
 * they pin the exact order and bounds of the draws.
 */
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "app/security/secure_random.h"
#include "features/it_tools/tools/password_generator/password_policy.h"

namespace {

using Kind = GeneratorToolOutcome::Kind;

const QString kLower = "abcdefghijklmnopqrstuvwxyz";
const QString kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const QString kDigits = "0123456789";
// These 24 symbols must equal the generator's own pool in content and order. With 26 + 26 + 10
// they make the union of 86 that the scripted test expects.
const QString kSymbols = "!@#$%^&*()-_=+[]{};:,.?/";

UniformBelow secure() {
  return [](int bound) { return uniformBelow(bound); };
}

bool holdsAny(const QString& password, const QString& pool) {
  return std::any_of(password.begin(), password.end(), [&](QChar c) { return pool.contains(c); });
}

TEST(PasswordGeneratorTool, EachClassAlwaysHoldsAtLengthSix) {
  const PasswordPolicy all;
  // Four classes fill four of the six places. Drawn freely from the 86 characters, a password
  // would lack a digit about (76/86)^6 = 48% of the time, so 2000 rounds would expose a lost
  // guarantee.
  for (int i = 0; i < 2000; ++i) {
    const QString password = generatePasswordWithPolicy(all, 6, secure());
    ASSERT_EQ(password.size(), 6);
    for (const QString* pool : {&kLower, &kUpper, &kDigits, &kSymbols}) {
      ASSERT_TRUE(holdsAny(password, *pool)) << password.toStdString();
    }
  }
}

TEST(PasswordGeneratorTool, PoolsWithoutAmbiguousCharacters) {
  // Of the first four flags only the third is set, which leaves the digits as the single pool;
  // excluding ambiguous characters then takes out 0 and 1.
  PasswordPolicy digits{false, false, true, false, true, true};
  EXPECT_EQ(passwordPolicyPools(digits), QStringList{"23456789"});
  for (int i = 0; i < 200; ++i) {
    for (QChar c : generatePasswordWithPolicy(digits, 32, secure())) ASSERT_TRUE(QString("23456789").contains(c));
  }
  PasswordPolicy letters;
  letters.excludeAmbiguous = true;
  const QStringList pools = passwordPolicyPools(letters);
  ASSERT_EQ(pools.size(), 4);
  // Each letter pool loses two of its 26 characters, while the symbols at index 3 stay complete.
  EXPECT_EQ(pools[0].size(), 24);
  EXPECT_EQ(pools[1].size(), 24);
  EXPECT_EQ(pools[3], kSymbols);
}

TEST(PasswordGeneratorTool, EveryDrawGoesThroughTheUniformDraw) {
  // A scripted draw that always answers 0: the first character of each pool, then the first
  // of all, and the shuffle swaps every position with position 0.
  std::vector<int> bounds;
  const UniformBelow first = [&bounds](int bound) {
    bounds.push_back(bound);
    return 0;
  };
  const QString password = generatePasswordWithPolicy(PasswordPolicy{}, 6, first);
  // One draw for each class (26, 26, 10, 24), two from the union of 86 to reach length 6, then the
  // shuffle with bound i + 1 for i = 5 down to 1. The swaps at 5 and 4 exchange equal letters;
  // those at 3, 2 and 1 give "!A0aaa", "0A!aaa" and "A0!aaa".
  EXPECT_EQ(bounds, (std::vector<int>{26, 26, 10, 24, 86, 86, 6, 5, 4, 3, 2}));
  // "aA0!aa" shuffled: i = 5 ... 1, each swapped with position 0.
  EXPECT_EQ(password, "A0!aaa");
  PasswordPolicy any;
  any.requireEachCategory = false;
  // The lambda holds bounds by reference, so without this the front would still be the 26 of the
  // first run.
  bounds.clear();
  generatePasswordWithPolicy(any, 6, first);
  EXPECT_EQ(bounds.front(), 86);  // every character from the union: no class is weighted
}

TEST(PasswordGeneratorTool, RunsNumberSeveralAndValidateInOrder) {
  const PasswordGeneratorRun three = runPasswordGenerator(" 12 ", "3", PasswordPolicy{}, secure());
  ASSERT_EQ(three.outcome.kind, Kind::succeeded);
  // \S+ can stand for a password because no pool contains whitespace; a blank line separates the
  // entries.
  EXPECT_TRUE(QRegularExpression("^1\\. \\S+\\n\\n2\\. \\S+\\n\\n3\\. \\S+$").match(three.outcome.output).hasMatch())
      << three.outcome.output.toStdString();
  EXPECT_EQ(three.outcome.resultLabel, "已生成 3 条");
  EXPECT_EQ(three.outcome.runDetail, "len=12 / count=3 / lower / upper / digit / symbol / each>=1");
  const QStringList entries = passwordGeneratorOutputEntries(three.outcome.output);
  ASSERT_EQ(entries.size(), 3);
  for (const QString& entry : entries) EXPECT_EQ(entry.size(), 12);

  const PasswordGeneratorRun one = runPasswordGenerator("8", "1", PasswordPolicy{}, secure());
  // A single password comes without the "1. " prefix, so the output is exactly as long as the
  // password.
  EXPECT_EQ(one.outcome.output.size(), 8);
  EXPECT_EQ(one.outcome.resultLabel, "已生成 1 条");

  struct Refusal {
    QString length;
    QString count;
    QString message;
  };
  // Each row spoils one input and keeps the other valid. 5 and 129 lie just outside the length
  // range. For the count, text that is no number gets the same message as 0, while 101 gets the
  // range message.
  for (const Refusal& r : std::vector<Refusal>{{"", "3", "请输入有效长度。"},
                                               {"abc", "3", "请输入有效长度。"},
                                               {"5", "3", "密码长度需在 6 到 128 之间。"},
                                               {"129", "3", "密码长度需在 6 到 128 之间。"},
                                               {"16", "0", "生成数量至少为 1。"},
                                               {"16", "x", "生成数量至少为 1。"},
                                               {"16", "101", "生成数量需在 1 到 100 之间。"}}) {
    const PasswordGeneratorRun run = runPasswordGenerator(r.length, r.count, PasswordPolicy{}, secure());
    EXPECT_EQ(run.outcome.kind, Kind::invalid) << r.length.toStdString();
    EXPECT_EQ(run.outcome.message, r.message);
  }
  // Both numbers are valid here, so the refusal comes from the policy without classes; it counts
  // as failed, not invalid, and carries a result label.
  const PasswordGeneratorRun none = runPasswordGenerator("16", "2", PasswordPolicy{false, false, false, false, true, false}, secure());
  EXPECT_EQ(none.outcome.kind, Kind::failed);
  EXPECT_EQ(none.outcome.message, "至少需要选择一种字符类别。");
  EXPECT_EQ(none.outcome.resultLabel, "生成失败");
}

TEST(PasswordGeneratorTool, OutputEntries) {
  // The pools allow a password to begin with digits and a dot, so stripping a number here would
  // damage it.
  EXPECT_EQ(passwordGeneratorOutputEntries(" 12.ab "), QStringList{"12.ab"});  // a single block stays whole
  // The blank line between blocks may use CRLF, hold a space or be repeated, and the blank after
  // the number may be absent, as in "3.ef".
  EXPECT_EQ(passwordGeneratorOutputEntries("1. ab\r\n \r\n2. cd\n\n\n3.ef"), (QStringList{"ab", "cd", "ef"}));
  EXPECT_TRUE(passwordGeneratorOutputEntries("  \n ").isEmpty());
}

}  // namespace
