/*
 * Validates the typed bounds, count and decimals and draws that many numbers as text lines.
 * Refusals are returned as an invalid outcome with empty field texts, not thrown. Integers and
 * decimals take separate paths that differ in how duplicates are avoided, then share the sorting
 * and the summary. Randomness comes from the caller's source, so the same source state gives the
 * same result.
 */
#include "features/it_tools/tools/random/random_draw.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cmath>

#include "base/strict_integer.h"

namespace {

// Integer bounds beyond this lose whole numbers in a double.
constexpr double kRandomToolIntegerLimit = 9007199254740992.0;

GeneratorToolOutcome randomInvalid(const char* message) { return GeneratorToolOutcome::invalidInput(QString::fromUtf8(message)); }

}  // namespace

std::optional<double> parseRandomToolNumber(const QString& text) {
  // Accepts "5.", ".5" and "1e3" but not "0x10", "inf" or a lone sign. "1e999" matches the pattern
  // and is refused afterwards because it overflows a double.
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  if (!number.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString formatRandomToolDecimal(double value, int decimals) {
  if (std::abs(value) >= 1e21) return QString::number(value, 'g', 17);
  return QString::number(value, 'f', decimals);
}

RandomToolRun runRandomTool(const RandomToolRequest& request, PlainRandomSource& random) {
  const QString minText = request.min.trimmed();
  const QString maxText = request.max.trimmed();
  const std::optional<double> min = parseRandomToolNumber(minText);
  const std::optional<double> max = parseRandomToolNumber(maxText);
  const std::optional<qint64> count = parseStrictInteger(request.count.trimmed());
  const auto invalid = [](const char* message) { return RandomToolRun{randomInvalid(message), {}, {}, {}, {}}; };
  if (!min || !max) return invalid("上下界需要填写有效数字。");
  if (*min > *max) return invalid("下界不能大于上界。");
  if (!count || *count < 1) return invalid("生成个数至少为 1。");
  if (*count > 100) return invalid("生成个数需在 1 到 100 之间。");
  // Decimals that do not parse fall back to 2 instead of being refused, and integer mode skips the
  // range check, as it does not use them.
  const qint64 decimalsValue = parseStrictInteger(request.decimals.trimmed()).value_or(2);
  if (!request.integerMode && (decimalsValue < 0 || decimalsValue > 6)) return invalid("小数位数需在 0 到 6 之间。");

  QStringList values;
  if (request.integerMode) {
    // Bounds move inwards to whole numbers: 1.2 to 4.8 gives lo 2, hi 4 and a size of 3. From 1.2
    // to 1.8 gives lo 2 and hi 1, which is refused as having no integer.
    const double lo = std::ceil(*min);
    const double hi = std::floor(*max);
    // Checked while still doubles, since converting one outside the range of qint64 is undefined.
    // The limit also keeps the size calculation from overflowing.
    if (std::abs(lo) > kRandomToolIntegerLimit || std::abs(hi) > kRandomToolIntegerLimit) {
      return invalid("上下界需要填写有效数字。");
    }
    if (hi < lo) return invalid("该区间内没有可用整数。");
    const auto low = static_cast<qint64>(lo);
    const auto size = static_cast<quint64>(static_cast<qint64>(hi) - low) + 1;
    // The loop below redraws until it has enough distinct values. Without this check, 10 unique
    // values from 1 to 6 would never end.
    if (request.unique && size < quint64(*count)) {
      return {GeneratorToolOutcome::invalidInput(QStringLiteral("不允许重复时，区间内整数不足 %1 个。").arg(*count)), {}, {}, {}, {}};
    }
    QSet<qint64> seen;
    while (values.size() < *count) {
      const qint64 value = low + static_cast<qint64>(random.below(size));
      if (request.unique) {
        if (seen.contains(value)) continue;
        seen.insert(value);
      }
      values.append(QString::number(value));
    }
  } else {
    QSet<QString> seen;
    // Distinct decimals cannot be counted beforehand, so the draws are capped at 50 per wanted
    // value. From 0 to 1 with no decimals only "0" and "1" exist: asking for 5 ends after 250
    // draws with at most 2 values, and still succeeds.
    const qint64 draws = request.unique ? *count * 50 : *count;
    for (qint64 drawn = 0; drawn < draws && values.size() < *count; ++drawn) {
      // Duplicates are judged on the rounded text. Rounding can also reach the upper bound: 0.97
      // with one decimal is "1.0".
      const QString text = formatRandomToolDecimal(*min + random.unit() * (*max - *min), int(decimalsValue));
      if (request.unique) {
        if (seen.contains(text)) continue;
        seen.insert(text);
      }
      values.append(text);
    }
  }
  if (request.sort) {
    // Compares as numbers, because as text "10" would come before "9".
    std::stable_sort(values.begin(), values.end(), [](const QString& a, const QString& b) {
      bool okA = false;
      bool okB = false;
      const double left = a.toDouble(&okA);
      const double right = b.toDouble(&okB);
      return (okA ? left : 0.0) < (okB ? right : 0.0);
    });
  }
  const QString detail = (request.integerMode ? QStringLiteral("整数") : QStringLiteral("小数")) + QStringLiteral(" / ") +
                         minText + u'~' + maxText + QStringLiteral(" / count=%1").arg(*count);
  // The title counts the values really drawn, while the detail carries the count asked for.
  return {GeneratorToolOutcome::success(values.join(u'\n'), QStringLiteral("已生成 %1 个").arg(values.size()),
                                        QStringLiteral("generated"), detail),
          minText, maxText, QString::number(*count), QString::number(decimalsValue)};
}
