/*
 * Turns three typed texts into one dice roll. The checks run in a fixed order and the first that
 * fails decides the message; no random number is drawn until all have passed. The generator is the
 * caller's, so the function keeps no state of its own.
 */
#include "features/it_tools/tools/dice/dice_roll.h"

#include <QStringList>

#include <cmath>

#include "base/strict_integer.h"

DiceToolRun runDiceTool(const QString& sidesText, const QString& countText, const QString& modifierText,
                        PlainRandomSource& random) {
  const auto invalid = [](const char* message) {
    return DiceToolRun{GeneratorToolOutcome::invalidInput(QString::fromUtf8(message)), {}, {}, {}};
  };
  const std::optional<qint64> sides = parseStrictInteger(sidesText.trimmed());
  const std::optional<qint64> count = parseStrictInteger(countText.trimmed());
  const QString modifierTrimmed = modifierText.trimmed();
  // A blank modifier counts as 0.
  const std::optional<qint64> modifier = parseStrictInteger(modifierTrimmed.isEmpty() ? QStringLiteral("0") : modifierTrimmed);
  if (!sides || *sides < 2) return invalid("骰子面数至少为 2。");
  if (*sides > 1000) return invalid("骰子面数不要超过 1000。");
  if (!count || *count < 1) return invalid("骰子个数至少为 1。");
  if (*count > 20) return invalid("骰子个数需在 1 到 20 之间。");
  // A modifier near the 64-bit limit would overflow the total.
  if (!modifier || std::abs(*modifier) > (qint64(1) << 52)) return invalid("修正值需要是整数。");
  QStringList rolls;
  // Starting from the modifier means the loop only adds rolls: modifier 3 with rolls 4 and 6 gives
  // 13.
  qint64 total = *modifier;
  for (qint64 i = 0; i < *count; ++i) {
    // Adding 1 turns a zero-based draw into a face: with 6 sides, a draw of 3 is a roll of 4.
    const qint64 roll = 1 + static_cast<qint64>(random.below(quint64(*sides)));
    rolls.append(QString::number(roll));
    total += roll;
  }
  // Stays empty for 0. A negative number brings its own minus sign, while a positive one needs the
  // plus written out.
  QString modifierPart;
  if (*modifier < 0) modifierPart = QStringLiteral(" 修正 ") + QString::number(*modifier);
  if (*modifier > 0) modifierPart = QStringLiteral(" 修正 +") + QString::number(*modifier);
  const QString joined = rolls.join(QStringLiteral(" + "));
  const QString output = joined + modifierPart + QStringLiteral("\n总计 ") + QString::number(total);
  const QString dice = QStringLiteral("%1d%2").arg(*count).arg(*sides);
  return {GeneratorToolOutcome::success(output, dice + QStringLiteral(" = ") + QString::number(total), dice,
                                        QStringLiteral("明细 ") + joined + modifierPart + QStringLiteral(" → ") +
                                            QString::number(total)),
          QString::number(*sides), QString::number(*count), QString::number(*modifier)};
}
