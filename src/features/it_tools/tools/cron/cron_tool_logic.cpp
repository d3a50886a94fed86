/*
 * Parses five-field cron expressions, searches for their next local run times and builds the text
 * report. buildCronToolOutput drives the path: parseCronExpression expands a shortcut and turns
 * each field into a set of allowed numbers, then nextCronOccurrences tests minute after minute
 * against those sets. Invalid input leaves as an ItToolFormatError. The functions at the end write
 * an outcome, a refusal or a cleared state into the tab record.
 */
#include "features/it_tools/tools/cron/cron_tool_logic.h"

#include <QRegularExpression>
#include <ctime>

#include "base/date_time.h"
#include "features/it_tools/domain/it_tool_text.h"

namespace {

[[noreturn]] void cronFieldError(const QString& field, const QString& reason) {
  throw ItToolFormatError(QStringLiteral("字段 \"") + field + QStringLiteral("\" ") + reason);
}

// The platform's lenient integer reading: optional sign and digits, else none.
std::optional<int> cronInteger(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  // Empty text, trailing letters and numbers too large for an int all give none; each caller picks
  // a fallback that fails its own range check.
  return ok ? std::optional<int>(value) : std::nullopt;
}

tm cronLocalFields(qint64 epochSeconds) {
  const time_t seconds = static_cast<time_t>(epochSeconds);
  tm fields{};
  // localtime_r fills the caller's struct instead of the shared buffer of localtime, so runs on
  // different threads cannot overwrite each other's fields.
  localtime_r(&seconds, &fields);
  return fields;
}

}  // namespace

// Shortcuts match in any letter case; other text comes back trimmed with its case kept, and an
// unknown "@" word later fails the five-field count.
QString expandCronShortcut(const QString& text) {
  const QString trimmed = text.trimmed();
  const QString key = trimmed.toLower();
  if (key == QLatin1String("@yearly") || key == QLatin1String("@annually")) return QStringLiteral("0 0 1 1 *");
  if (key == QLatin1String("@monthly")) return QStringLiteral("0 0 1 * *");
  if (key == QLatin1String("@weekly")) return QStringLiteral("0 0 * * 0");
  if (key == QLatin1String("@daily") || key == QLatin1String("@midnight")) return QStringLiteral("0 0 * * *");
  if (key == QLatin1String("@hourly")) return QStringLiteral("0 * * * *");
  return trimmed;
}

bool isCronWildcard(const QString& text) {
  const QString trimmed = text.trimmed();
  return trimmed == QLatin1String("*") || trimmed == QLatin1String("?");
}

// Returns the allowed values of one field, sorted and without duplicates, never an empty set: each
// failure throws with the field as it was typed.
std::set<int> parseCronField(const QString& field, int lowest, int highest, const CronFieldOptions& options) {
  QString work = field.trimmed().toUpper();
  for (const auto& [name, number] : options.aliases) {
    // Names are replaced as whole words after upper-casing, so "mon-fri" becomes "1-5", while
    // "MONDAY" stays as it is and fails as a number.
    work.replace(QRegularExpression(QStringLiteral("\\b") + name + QStringLiteral("\\b")), QString::number(number));
  }
  if (options.allowQuestion && work == QLatin1String("?")) work = QStringLiteral("*");
  std::set<int> values;
  const auto addValue = [&](int value) {
    // Sunday may be written 0 or 7 but is stored as 0, the number tm_wday uses. "5-7" therefore
    // gives {0, 5, 6}.
    if (options.normalizeSunday && value == 7) value = 0;
    const int top = options.normalizeSunday ? std::min(highest, 6) : highest;
    if (value < lowest || value > top) cronFieldError(field, QStringLiteral("超出范围。"));
    values.insert(value);
  };
  if (work == QLatin1String("*")) {
    for (int value = lowest; value <= highest; ++value) addValue(value);
    return values;
  }
  for (const QString& rawPart : work.split(u',')) {
    const QString part = rawPart.trimmed();
    // Empty list items are skipped, so "1,,2" reads as {1, 2}; a field of commas alone is caught
    // by the empty check at the end.
    if (part.isEmpty()) continue;
    QString base = part;
    int step = 1;
    const bool stepped = part.contains(u'/');
    if (stepped) {
      const QStringList pieces = part.split(u'/');
      if (pieces.size() != 2) cronFieldError(field, QStringLiteral("步长语法无效。"));
      base = pieces[0];
      // A step that is no number becomes 0 and is refused together with real zeros and negatives.
      step = cronInteger(pieces[1]).value_or(0);
      if (step < 1) cronFieldError(field, QStringLiteral("步长必须大于 0。"));
    }
    int start = 0;
    int end = 0;
    if (base == QLatin1String("*")) {
      start = lowest;
      end = highest;
    } else if (base.contains(u'-')) {
      const QStringList pieces = base.split(u'-');
      if (pieces.size() != 2) cronFieldError(field, QStringLiteral("范围语法无效。"));
      // Unreadable bounds fall just outside the range, so the check below reports them. A minus
      // sign always reads as a range: "-5" splits into an empty start and 5, and is refused.
      start = cronInteger(pieces[0]).value_or(lowest - 1);
      end = cronInteger(pieces[1]).value_or(highest + 1);
    } else {
      start = cronInteger(base).value_or(lowest - 1);
      // A single number with a step runs to the top of the field: "5/20" for minutes gives 5, 25
      // and 45.
      end = stepped ? highest : start;
    }
    // Ranges do not wrap round: "22-2" for hours is refused and has to be written "22-23,0-2".
    if (end < start || start < lowest || end > highest) cronFieldError(field, QStringLiteral("超出范围。"));
    // The 64-bit counter matters because a step may be close to the largest int; adding it to an
    // int could overflow before the loop ends.
    for (qint64 value = start; value <= end; value += step) addValue(static_cast<int>(value));
  }
  if (values.empty()) cronFieldError(field, QStringLiteral("没有可用取值。"));
  return values;
}

CronParsedExpression parseCronExpression(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) throw ItToolFormatError(QStringLiteral("请输入 Cron 表达式。"));
  static const QRegularExpression whitespace(QStringLiteral("\\s+"));
  // Expansion comes before the split, so "@daily" counts as five fields. raw keeps the typed
  // "@daily", while normalized becomes "0 0 * * *".
  const QStringList pieces = expandCronShortcut(trimmed).split(whitespace, Qt::SkipEmptyParts);
  if (pieces.size() != 5) throw ItToolFormatError(QStringLiteral("目前仅支持标准 5 段 Cron：分 时 日 月 周。"));
  CronParsedExpression parsed;
  parsed.raw = trimmed;
  parsed.normalized = pieces.join(u' ');
  for (int i = 0; i < 5; ++i) parsed.fields[i] = pieces[i];
  static const std::vector<std::pair<QString, int>> months{
      {QStringLiteral("JAN"), 1}, {QStringLiteral("FEB"), 2}, {QStringLiteral("MAR"), 3}, {QStringLiteral("APR"), 4},
      {QStringLiteral("MAY"), 5}, {QStringLiteral("JUN"), 6}, {QStringLiteral("JUL"), 7}, {QStringLiteral("AUG"), 8},
      {QStringLiteral("SEP"), 9}, {QStringLiteral("OCT"), 10}, {QStringLiteral("NOV"), 11}, {QStringLiteral("DEC"), 12}};
  static const std::vector<std::pair<QString, int>> days{{QStringLiteral("SUN"), 0}, {QStringLiteral("MON"), 1},
                                                         {QStringLiteral("TUE"), 2}, {QStringLiteral("WED"), 3},
                                                         {QStringLiteral("THU"), 4}, {QStringLiteral("FRI"), 5},
                                                         {QStringLiteral("SAT"), 6}};
  // The order is minute, hour, day of month, month, weekday, and matchesCronExpression relies on
  // these indexes. "?" is accepted only for the two day fields.
  parsed.values[0] = parseCronField(pieces[0], 0, 59);
  parsed.values[1] = parseCronField(pieces[1], 0, 23);
  parsed.values[2] = parseCronField(pieces[2], 1, 31, {.allowQuestion = true});
  parsed.values[3] = parseCronField(pieces[3], 1, 12, {.aliases = months});
  parsed.values[4] = parseCronField(pieces[4], 0, 7, {.aliases = days, .allowQuestion = true, .normalizeSunday = true});
  // Taken from the text, not from the set: "1-31" allows the same days as "*" but still counts as
  // a restriction, which changes how the two day fields combine.
  parsed.dayOfMonthWildcard = isCronWildcard(pieces[2]);
  parsed.dayOfWeekWildcard = isCronWildcard(pieces[4]);
  return parsed;
}

// Minute, hour and month must all match. The day fields combine by the cron rule: if both are
// restricted, either one is enough, so "0 0 13 * 5" runs on each 13th and on each Friday.
bool matchesCronExpression(const CronParsedExpression& expression, qint64 epochSeconds) {
  const tm local = cronLocalFields(epochSeconds);
  if (!expression.values[0].count(local.tm_min) || !expression.values[1].count(local.tm_hour) ||
      !expression.values[3].count(local.tm_mon + 1)) {
    return false;
  }
  const bool dayOfMonth = expression.values[2].count(local.tm_mday) > 0;
  const bool dayOfWeek = expression.values[4].count(local.tm_wday) > 0;  // Sunday 0
  if (expression.dayOfMonthWildcard && expression.dayOfWeekWildcard) return true;
  if (expression.dayOfMonthWildcard) return dayOfWeek;
  if (expression.dayOfWeekWildcard) return dayOfMonth;
  return dayOfMonth || dayOfWeek;
}

// The search starts at the next full minute: at 09:00:30 the first candidate is 09:01:00, so the
// current minute is never listed.
std::vector<qint64> nextCronOccurrences(const CronParsedExpression& expression, qint64 nowEpochMicros) {
  // Rounds down for times before 1970 as well: -1 microsecond becomes second -1, where plain
  // division would give 0.
  const qint64 nowSeconds = nowEpochMicros >= 0 ? nowEpochMicros / 1000000 : -((-nowEpochMicros + 999999) / 1000000);
  // The local minute of now: its local seconds dropped.
  const qint64 start = nowSeconds - cronLocalFields(nowSeconds).tm_sec + 60;
  // 366 days in seconds, enough to meet any yearly date once; it also bounds the search for dates
  // that do not exist, such as 31 February.
  const qint64 end = start + 31622400;
  std::vector<qint64> found;
  // Steps run in epoch time and each candidate is converted to local time anew, so a change of the
  // clock is seen by the match.
  for (qint64 candidate = start; candidate <= end && found.size() < 5; candidate += 60) {
    if (matchesCronExpression(expression, candidate)) found.push_back(candidate);
  }
  return found;
}

QString formatCronOccurrence(qint64 epochSeconds) {
  // tm counts years from 1900 and months from 0, hence the two corrections below.
  const tm local = cronLocalFields(epochSeconds);
  return QString::number(local.tm_year + 1900) + u'-' + detail::twoDigits(local.tm_mon + 1) + u'-' +
         detail::twoDigits(local.tm_mday) + u' ' + detail::twoDigits(local.tm_hour) + u':' + detail::twoDigits(local.tm_min);
}

// Parsing comes first, so an invalid expression throws before the search. The normalized form is
// returned beside the text because applyCronRun records it as the run's detail.
CronToolReport buildCronToolOutput(const QString& trimmedInput, qint64 nowEpochMicros) {
  const CronParsedExpression parsed = parseCronExpression(trimmedInput);
  const std::vector<qint64> occurrences = nextCronOccurrences(parsed, nowEpochMicros);
  QStringList lines{QStringLiteral("Cron 表达式有效"),
                    QStringLiteral("原始输入：") + parsed.raw,
                    QStringLiteral("标准化后：") + parsed.normalized,
                    QString(),
                    QStringLiteral("字段说明"),
                    QStringLiteral("分钟：") + parsed.fields[0],
                    QStringLiteral("小时：") + parsed.fields[1],
                    QStringLiteral("日期：") + parsed.fields[2],
                    QStringLiteral("月份：") + parsed.fields[3],
                    QStringLiteral("星期：") + parsed.fields[4],
                    QString(),
                    QStringLiteral("接下来 5 次执行时间（本地）")};
  if (occurrences.empty()) lines.append(QStringLiteral("- 接下来 366 天内没有匹配到执行时间"));
  for (std::size_t i = 0; i < occurrences.size(); ++i) {
    lines.append(QString::number(i + 1) + QStringLiteral(". ") + formatCronOccurrence(occurrences[i]));
  }
  QString out = lines.join(u'\n');
  qsizetype end = out.size();
  while (end > 0 && out.at(end - 1).isSpace()) --end;
  // Cuts trailing white space from the report; line breaks inside it stay.
  out.truncate(end);
  return {out, parsed.normalized};
}

// True means the input was refused and the record already holds the error, so the caller must not
// start a run. The text must come in trimmed, as only a truly empty one is caught.
bool refuseEmptyCronInput(CronToolTabState& state, const QString& trimmedInput) {
  if (!trimmedInput.isEmpty()) return false;
  state.error = QStringLiteral("请输入 Cron 表达式。");
  state.resultLabel = QStringLiteral("未运行");
  return true;
}

std::optional<QString> applyCronRun(CronToolTabState& state, const QString& trimmedInput,
                                    const ItToolJobOutcome<CronToolReport>& outcome, const QString& now) {
  // Stored before the outcome is checked, so a failed run keeps its input next to the error, while
  // the previous output stays.
  state.input = trimmedInput;
  if (!outcome.value) {
    state.error = outcome.error;
    state.resultLabel = QStringLiteral("解析失败");
    return std::nullopt;
  }
  state.output = outcome.value->output;
  state.error.reset();
  state.resultLabel = QStringLiteral("解析完成");
  state.addRun({now, QStringLiteral("parsed"), outcome.value->normalized});
  return state.resultLabel;
}

// Clears the texts and the error and sets its own label; the list of past runs is not touched.
void clearCronTool(CronToolTabState& state) {
  state.input.clear();
  state.output.clear();
  state.error.reset();
  state.resultLabel = QStringLiteral("已清空");
}

const std::vector<CronToolExample>& cronToolExamples() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const std::vector<CronToolExample> examples{{QStringLiteral("每15分钟"), QStringLiteral("*/15 * * * *")},
                                                     {QStringLiteral("工作日9点"), QStringLiteral("0 9 * * 1-5")},
                                                     {QStringLiteral("每天凌晨2点"), QStringLiteral("0 2 * * *")},
                                                     {QStringLiteral("每周一9:30"), QStringLiteral("30 9 * * 1")}};
  return examples;
}
