/*
 * Scores a password while it is typed and makes random new ones. The label and the tone both cut
 * the score at 80, 55 and 1, so change those bounds together.
 */
#include "features/passwords/domain/password_strength.h"

#include "app/security/secure_random.h"
#include "features/passwords/domain/password_health.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

const QString kLower = QStringLiteral("abcdefghijkmnopqrstuvwxyz");
const QString kUpper = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ");
const QString kDigits = QStringLiteral("23456789");
const QString kSymbols = QStringLiteral("!@#$%^&*()-_=+?");

}  // namespace

int passwordInputStrengthScore(const QString& password) {
  const QString text = password.trimmed();
  if (text.isEmpty()) {
    return 0;
  }
  const int length = text.size();
  // 12 characters of three classes give 35 + 45 = 80, just the top label; 16 of four classes give
  // 35 + 60 + 5 = 100.
  int score = length >= 12 ? 35 : length >= 10 ? 25 : length >= 8 ? 15 : 5;
  const int classes = passwordCharacterClassCount(text);
  score += 15 * classes;
  if (length >= 16 && classes == 4) {
    score += 5;
  }
  return std::clamp(score, 0, 100);
}

QString passwordInputStrengthLabel(int score) {
  if (score >= 80) {
    return QStringLiteral("强");
  }
  if (score >= 55) {
    return QStringLiteral("中");
  }
  return score >= 1 ? QStringLiteral("弱") : QStringLiteral("未生成");
}

QRgb passwordInputStrengthTone(int score) {
  if (score >= 80) {
    return 0xFF2F8A57;
  }
  if (score >= 55) {
    return 0xFFC48A2D;
  }
  return score >= 1 ? 0xFFC16455 : 0xFF708193;
}

QString generateStrongPassword() {
  const QString all = kLower + kUpper + kDigits + kSymbols;
  QString password;
  // Drawing from each alphabet first guarantees all four classes, whatever the later draws give.
  for (const QString* alphabet : {&kLower, &kUpper, &kDigits, &kSymbols}) {
    password.append(alphabet->at(uniformBelow(int(alphabet->size()))));
  }
  while (password.size() < 16) {
    password.append(all.at(uniformBelow(int(all.size()))));
  }
  // Without this shuffle the first four places would show their class. Each place swaps with one
  // at or below it, itself included.
  for (int i = int(password.size()) - 1; i >= 1; --i) {
    std::swap(password[i], password[uniformBelow(i + 1)]);
  }
  return password;
}
