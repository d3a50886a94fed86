#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "app/security/bcrypt_hash.h"
#include "app/security/secure_random.h"

namespace {

// A byte source that hands out the given 32-bit words in order (native byte order, as the
// draw reads them) and counts how many it gave.
struct ScriptedWords {
  std::deque<quint32> words;
  int taken = 0;
  RandomBytesSource source() {
    return [this](unsigned char* bytes, std::size_t size) {
      ASSERT_EQ(size, sizeof(quint32));
      ASSERT_FALSE(words.empty());
      std::memcpy(bytes, &words.front(), sizeof(quint32));
      words.pop_front();
      ++taken;
    };
  }
};

TEST(SecureRandom, UniformBelowMapsEveryWordOnceAndDrawsThePartialTailAgain) {
  for (const int bound : {1, 3, 7, 24, 62, 100}) {
    // Every residue class the same number of times: each index comes out equally often.
    ScriptedWords script;
    const int perIndex = 5;
    for (quint32 w = 0; w < quint32(bound * perIndex); ++w) script.words.push_back(w * 977u % quint32(bound * perIndex));
    std::vector<int> counts(std::size_t(bound), 0);
    for (int i = 0; i < bound * perIndex; ++i) ++counts[std::size_t(uniformBelow(bound, script.source()))];
    for (int count : counts) EXPECT_EQ(count, perIndex) << bound;

    // The words past the last whole multiple of the bound would favour small indexes: skipped.
    const quint32 limit = 0xFFFFFFFFu - (0xFFFFFFFFu % quint32(bound));
    ScriptedWords tail;
    tail.words = {0xFFFFFFFFu, limit, 2u * quint32(bound) + 1u};
    if (limit == 0xFFFFFFFFu) tail.words.pop_front();
    EXPECT_EQ(uniformBelow(bound, tail.source()), bound == 1 ? 0 : 1) << bound;
    EXPECT_TRUE(tail.words.empty());
  }
}

TEST(SecureRandom, TheSecureSourceStaysInRange) {
  std::vector<int> seen(10, 0);
  for (int i = 0; i < 2000; ++i) ++seen[std::size_t(uniformBelow(10))];
  for (int count : seen) EXPECT_GT(count, 0);
}

TEST(BcryptHash, KnownAnswerVerifiesUnderEachPrefix) {
  EXPECT_TRUE(bcryptVerify("U*U", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"));
  EXPECT_TRUE(bcryptVerify("U*U", "$2b$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"));
  EXPECT_FALSE(bcryptVerify("U*V", "$2b$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"));
}

TEST(BcryptHash, PrefixAndCostAreTheCallersAndTheLimitsHold) {
  const QString hash = bcryptHash("secret", "$2b$", 4);
  EXPECT_EQ(hash.size(), 60);
  EXPECT_TRUE(hash.startsWith("$2b$04$"));
  EXPECT_TRUE(bcryptVerify("secret", hash));
  EXPECT_NE(bcryptHash("secret", "$2b$", 4), hash);  // a fresh salt every time

  const auto kindOf = [](auto&& step) -> std::optional<BcryptError::Kind> {
    try {
      step();
    } catch (const BcryptError& error) {
      return error.kind();
    }
    return std::nullopt;
  };
  EXPECT_EQ(kindOf([] { bcryptHash(QString(73, u'x'), "$2b$", 4); }), BcryptError::Kind::passwordTooLong);
  EXPECT_EQ(kindOf([] { bcryptHash(QString(72, u'x'), "$2b$", 4); }), std::nullopt);
  EXPECT_EQ(kindOf([] { bcryptVerify("x", "plain"); }), BcryptError::Kind::invalidHash);
  // libxcrypt answers "*0" for a setting it refuses; that is no match but a failure.
  EXPECT_EQ(kindOf([] { bcryptVerify("x", "$2b$05$short"); }), BcryptError::Kind::invalidHash);
  EXPECT_EQ(kindOf([] { bcryptVerify("x", "$2b$31$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW", 18); }),
            BcryptError::Kind::costTooHigh);
}

}  // namespace
