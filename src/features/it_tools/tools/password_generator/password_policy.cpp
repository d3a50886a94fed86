/*
 * Checks the typed length and count, draws passwords from the chosen character pools and formats
 * them as one text. runPasswordGenerator() calls generatePasswordWithPolicy() once per password,
 * which takes its pools from passwordPolicyPools(). Randomness comes only through the uniformBelow
 * passed in, so the caller chooses the source. Policy and random source errors are thrown below
 * and become failed outcomes in runPasswordGenerator(). passwordGeneratorOutputEntries() takes
 * such an output apart again, so the two must agree on the format.
 */
#include "features/it_tools/tools/password_generator/password_policy.h"

#include <QRegularExpression>

#include "app/security/secure_random.h"
#include "base/strict_integer.h"

namespace {

// Filtering leaves 24 lowercase, 24 uppercase and 8 digits. The symbol pool contains none of these
// characters and keeps its 24.
const QString kPasswordAmbiguous = QStringLiteral("0O1lI|o");

QString withoutAmbiguous(QString pool) {
  pool.removeIf([](QChar c) { return kPasswordAmbiguous.contains(c); });
  return pool;
}

}  // namespace

// The pools stay separate so that the generator can draw from each one. With no class chosen the
// list is empty, which the generator reports as an error.
QStringList passwordPolicyPools(const PasswordPolicy& policy) {
  const std::pair<bool, QString> classes[] = {
      {policy.includeLowercase, QStringLiteral("abcdefghijklmnopqrstuvwxyz")},
      {policy.includeUppercase, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")},
      {policy.includeDigits, QStringLiteral("0123456789")},
      {policy.includeSymbols, QStringLiteral("!@#$%^&*()-_=+[]{};:,.?/")},
  };
  QStringList pools;
  for (const auto& [chosen, characters] : classes) {
    if (!chosen) continue;
    const QString pool = policy.excludeAmbiguous ? withoutAmbiguous(characters) : characters;
    // An empty pool would make the generator draw with bound 0, so it is left out.
    if (!pool.isEmpty()) pools.append(pool);
  }
  return pools;
}

QString generatePasswordWithPolicy(const PasswordPolicy& policy, int length, const UniformBelow& uniformBelow) {
  const QStringList pools = passwordPolicyPools(policy);
  if (pools.isEmpty()) throw PasswordPolicyError("至少需要选择一种字符类别。");
  // With four pools a length of 3 cannot hold one of each and the message asks for 4.
  // runPasswordGenerator() lets no length under 6 through, so this concerns direct callers.
  if (policy.requireEachCategory && length < pools.size()) {
    throw PasswordPolicyError(
        QStringLiteral("长度至少需要为 %1，才能保证每类至少一个。").arg(pools.size()).toStdString());
  }
  QString password;
  password.reserve(length);
  if (policy.requireEachCategory) {
    for (const QString& pool : pools) password.append(pool.at(uniformBelow(int(pool.size()))));
  }
  // The rest is drawn per character, not per class: with all four classes unfiltered the joined
  // pool has 86 characters, so a digit has a chance of 10 in 86.
  const QString all = pools.join(QString());
  while (password.size() < length) password.append(all.at(uniformBelow(int(all.size()))));
  // Without the shuffle the required characters would stand in front in pool order. The bound i +
  // 1 lets a character stay in its place, which an even shuffle needs.
  for (int i = int(password.size()) - 1; i >= 1; --i) std::swap(password[i], password[uniformBelow(i + 1)]);
  return password;
}

// Splits "1. ab\n\n2. cd" into "ab" and "cd". Empty or blank output gives an empty list.
QStringList passwordGeneratorOutputEntries(const QString& output) {
  const QString trimmed = output.trimmed();
  if (trimmed.isEmpty()) return {};
  static const QRegularExpression blankLine(QStringLiteral("\\r?\\n\\s*\\r?\\n"));
  QStringList blocks;
  for (const QString& block : trimmed.split(blankLine)) {
    if (!block.trimmed().isEmpty()) blocks.append(block.trimmed());
  }
  // A single block carries no number, so it is returned unchanged; a lone password starting with
  // "7." keeps those characters.
  if (blocks.size() <= 1) return blocks;
  static const QRegularExpression number(QStringLiteral("^\\d+\\.\\s*"));
  QStringList entries;
  for (QString block : blocks) {
    // The pattern is anchored, so only the leading number goes: "1. 2.ab" becomes "2.ab".
    block = block.remove(number).trimmed();
    if (!block.isEmpty()) entries.append(block);
  }
  return entries;
}

// Length is checked before count, so if both are wrong the length message is shown. Rejected texts
// return before any random draw.
PasswordGeneratorRun runPasswordGenerator(const QString& lengthText, const QString& countText,
                                          const PasswordPolicy& policy, const UniformBelow& uniformBelow) {
  const std::optional<qint64> length = parseStrictInteger(lengthText.trimmed());
  if (!length) return {GeneratorToolOutcome::invalidInput(QStringLiteral("请输入有效长度。"))};
  if (*length < 6 || *length > 128) return {GeneratorToolOutcome::invalidInput(QStringLiteral("密码长度需在 6 到 128 之间。"))};
  const std::optional<qint64> count = parseStrictInteger(countText.trimmed());
  // A count that is not a number and one below 1 share this message.
  if (!count || *count < 1) return {GeneratorToolOutcome::invalidInput(QStringLiteral("生成数量至少为 1。"))};
  if (*count > 100) return {GeneratorToolOutcome::invalidInput(QStringLiteral("生成数量需在 1 到 100 之间。"))};
  QStringList passwords;
  try {
    // The range checks above make the narrowing to int lossless. An exception on any password
    // leaves the loop, so a run yields all its passwords or none.
    for (qint64 i = 0; i < *count; ++i) passwords.append(generatePasswordWithPolicy(policy, int(*length), uniformBelow));
  } catch (const PasswordPolicyError& error) {
    // what() holds UTF-8 bytes, as the policy messages are Chinese text, hence fromUtf8.
    return {GeneratorToolOutcome::failure(QString::fromUtf8(error.what()), QStringLiteral("生成失败"))};
  } catch (const SecureRandomError&) {
    return {GeneratorToolOutcome::failure(QStringLiteral("安全随机数生成失败，请重试。"), QStringLiteral("生成失败"))};
  }
  QString output;
  if (passwords.size() == 1) {
    output = passwords.first();
  } else {
    QStringList blocks;
    // Numbers start at 1. The pools contain no whitespace, so the blank lines between blocks
    // cannot be confused with password text.
    for (int i = 0; i < passwords.size(); ++i) blocks.append(QString::number(i + 1) + QStringLiteral(". ") + passwords[i]);
    output = blocks.join(QStringLiteral("\n\n"));
  }
  // Describes the settings, not the passwords. The defaults give "len=16 / count=10 / lower /
  // upper / digit / symbol / each>=1".
  QStringList detail{QStringLiteral("len=%1").arg(*length), QStringLiteral("count=%1").arg(*count)};
  const std::pair<bool, const char*> flags[] = {{policy.includeLowercase, "lower"},   {policy.includeUppercase, "upper"},
                                                {policy.includeDigits, "digit"},      {policy.includeSymbols, "symbol"},
                                                {policy.requireEachCategory, "each>=1"}, {policy.excludeAmbiguous, "no-ambiguous"}};
  for (const auto& [set, name] : flags) {
    if (set) detail.append(QString::fromLatin1(name));
  }
  const QString label = QStringLiteral("已生成 %1 条").arg(passwords.size());
  return {GeneratorToolOutcome::success(output, label, QStringLiteral("generated"), detail.join(QStringLiteral(" / ")))};
}
