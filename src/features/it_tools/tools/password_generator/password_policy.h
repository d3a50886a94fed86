#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

#include "features/it_tools/domain/generator_tool_outcome.h"

// A policy that cannot make a password; the message is shown in the error box.
class PasswordPolicyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PasswordPolicy {
  bool includeLowercase = true;
  bool includeUppercase = true;
  bool includeDigits = true;
  bool includeSymbols = true;
  bool requireEachCategory = true;
  bool excludeAmbiguous = false;
};

// A uniform integer in 0 .. bound - 1; the tool uses the secure uniformBelow.
using UniformBelow = std::function<int(int bound)>;

// The chosen pools in pool order (lower, upper, digits, symbols), without "0O1lI|o" when
// asked, empty ones dropped.
QStringList passwordPolicyPools(const PasswordPolicy& policy);
// One password: one character of each pool when asked, the rest from all pools joined, then a
// Fisher-Yates shuffle; every draw through uniformBelow. Throws PasswordPolicyError.
QString generatePasswordWithPolicy(const PasswordPolicy& policy, int length, const UniformBelow& uniformBelow);

// The passwords a generated output lists: blocks between blank lines; with several blocks each
// loses its "N." number.
QStringList passwordGeneratorOutputEntries(const QString& output);

struct PasswordGeneratorRun {
  GeneratorToolOutcome outcome;
};
// Validates the trimmed length and count texts and makes the passwords: "N. pw" blocks joined
// by blank lines, a single password bare.
PasswordGeneratorRun runPasswordGenerator(const QString& lengthText, const QString& countText,
                                          const PasswordPolicy& policy, const UniformBelow& uniformBelow);
