/*
 * Runs parseStrictInteger over a table of texts and expects either the exact 64-bit value or no
 * value. The whole text has to be a number: an optional single sign, then ASCII decimal digits or
 * a 0x prefix with hex digits.
 */
#include <limits>

#include "base/strict_integer.h"
#include "support/test_support.h"

namespace {

TEST(StrictIntegerTest, ReadsSignedDecimalAndHexAndRefusesEverythingElse) {
  struct Case {
    const char* text;
    std::optional<qint64> value;
  };
  // Leading zeros stay decimal, so "007" is 7, while "0x1BB" is 256 + 176 + 11 = 443. Both ends of
  // the range are accepted and one step beyond either is refused, not wrapped or clamped.
  const std::vector<Case> cases = {
      {"80", 80},
      {"+80", 80},
      {"-5", -5},
      {"0", 0},
      {"007", 7},
      {"0x1BB", 443},
      {"0X1bb", 443},
      {"-0x10", -16},
      {"+0xff", 255},
      {"9223372036854775807", std::numeric_limits<qint64>::max()},
      {"-9223372036854775808", std::numeric_limits<qint64>::min()},
      {"0x7fffffffffffffff", std::numeric_limits<qint64>::max()},
      // Refused: blanks, separators, exponents, other scripts, bare prefixes, overflow.
      {"", std::nullopt},
      {"8 0", std::nullopt},
      {" 80", std::nullopt},
      {"1e3", std::nullopt},
      {"1.0", std::nullopt},
      {"1_000", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"0x", std::nullopt},
      {"x10", std::nullopt},
      {"0x1g", std::nullopt},
      {"12a", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"٣", std::nullopt},
      {"８０", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"0x10000000000000000", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseStrictInteger(QString::fromUtf8(c.text)), c.value) << c.text;
  }
}

}  // namespace
