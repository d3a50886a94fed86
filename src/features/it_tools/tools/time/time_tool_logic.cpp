/*
 * Turns free text or six adjustment fields into one moment, a count of microseconds since
 * 1970-01-01 UTC, and turns that moment back into field texts and a report. refreshTimeTool picks
 * the reader by source, writes the outcome into the tab record and turns a thrown error into the
 * record's error text. UTC fields come from day arithmetic done here, while local ones go through
 * localtime_r and mktime and so follow the process's time zone.
 */
#include "features/it_tools/tools/time/time_tool_logic.h"

#include <QRegularExpression>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "features/it_tools/domain/it_tool_text.h"

namespace {

constexpr qint64 kTimeToolMicrosPerSecond = 1000000;
// The widest moment the tool shows: ±8.64e15 ms around the epoch.
constexpr qint64 kTimeToolMaxMillis = 8640000000000000;

// Rounds down where C++ division rounds toward zero: -1 by 1000 gives -1, not 0. This keeps
// remainders non-negative for moments before 1970. The divisor must be positive.
qint64 timeToolFloorDiv(qint64 value, qint64 by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }

// Days since 1970-01-01 of a proleptic Gregorian date (any month and day, rolling over).
qint64 timeToolDaysFromCivil(qint64 year, qint64 month, qint64 day) {
  // The year takes the carry first, while month still holds its original value. Month 13 becomes
  // month 1 of the next year, and month 0 becomes month 12 of the year before.
  year += timeToolFloorDiv(month - 1, 12);
  month = (month - 1) - timeToolFloorDiv(month - 1, 12) * 12 + 1;
  // Years are counted from March, so a leap day falls at the end of its year and January and
  // February belong to the previous one.
  year -= month <= 2;
  const qint64 era = timeToolFloorDiv(year, 400);
  const qint64 yoe = year - era * 400;
  const qint64 doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days, and 719468 moves day 0 to 1970-01-01. That date gives era
  // 4 and day 135080 of the era: 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The inverse of timeToolDaysFromCivil; it sets only year, month and day and leaves the clock
// fields of out untouched.
void timeToolCivilFromDays(qint64 days, TimeToolDateTime& out) {
  days += 719468;
  const qint64 era = timeToolFloorDiv(days, 146097);
  const qint64 doe = days - era * 146097;
  // Takes out the leap days passed so far before dividing by 365. Day 135080 gives (135080 - 92 +
  // 3 - 0) / 365 = 369, the March-based year 1969 of era 4.
  const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const qint64 mp = (5 * doy + 2) / 153;
  out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  out.year = yoe + era * 400 + (out.month <= 2);
}

void checkTimeToolRange(qint64 epochMicros) {
  if (timeToolFloorDiv(epochMicros, 1000) > kTimeToolMaxMillis || timeToolFloorDiv(epochMicros, 1000) < -kTimeToolMaxMillis) {
    throw ItToolFormatError(QStringLiteral("时间超出可表示的范围（±8.64e15 毫秒）。"), "RangeError");
  }
}

[[noreturn]] void unrecognisedTimeInput() { throw ItToolFormatError(QStringLiteral("无法识别这个时间输入。")); }

QString timeToolPadded(qint64 value, int width) { return QStringLiteral("%1").arg(value, width, 10, QChar(u'0')); }

// The sign is written before the padding, so year -5 reads -0005 and the digits keep their width
// of four.
QString timeToolYearText(qint64 year) { return year < 0 ? u'-' + timeToolPadded(-year, 4) : timeToolPadded(year, 4); }

QString timeToolIsoText(const TimeToolDateTime& time) {
  QString out = timeToolYearText(time.year) + u'-' + timeToolPadded(time.month, 2) + u'-' + timeToolPadded(time.day, 2) + u'T' +
                timeToolPadded(time.hour, 2) + u':' + timeToolPadded(time.minute, 2) + u':' + timeToolPadded(time.second, 2) + u'.';
  // Whole milliseconds get three digits, anything finer gets six: 250000 gives .250 and 250001
  // gives .250001. No zone is added; the caller appends Z for UTC.
  out += time.micros % 1000 == 0 ? timeToolPadded(time.micros / 1000, 3) : timeToolPadded(time.micros, 6);
  return out;
}

// ISO 8601: the date with or without hyphens, an optional time (minutes and seconds optional,
// colons optional), a fraction and a zone. None when the text is no such date or names a day
// or time that does not exist.
std::optional<qint64> parseIsoTimeToolInput(const QString& text) {
  // The year may have up to six digits but gives some back when the hyphens are missing:
  // 20260413T153045 matches only with 2026 as the year.
  static const QRegularExpression iso(QStringLiteral(
      "^([+-]?\\d{4,6})-?(\\d{2})-?(\\d{2})"
      "(?:[T ](\\d{2})(?::?(\\d{2})(?::?(\\d{2}))?)?(?:[.,](\\d+))?)?"
      " ?(?:([Zz])|([+-])(\\d{2})(?::?(\\d{2}))?)?$"));
  const QRegularExpressionMatch m = iso.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const qint64 year = m.captured(1).toLongLong();
  const int month = m.captured(2).toInt();
  const int day = m.captured(3).toInt();
  const int hour = m.captured(4).toInt();
  const int minute = m.captured(5).toInt();
  const int second = m.captured(6).toInt();
  // Padding and cutting to six digits makes any fraction microseconds: "5" becomes 500000, and
  // "1234567" becomes 123456 without rounding.
  const int micros = (m.captured(7) + QStringLiteral("000000")).left(6).toInt();
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  TimeToolDateTime check;
  // The day's upper limit depends on the month, so the date is converted to days and back:
  // 2026-02-30 returns as March 2 and is refused.
  timeToolCivilFromDays(timeToolDaysFromCivil(year, month, day), check);
  if (check.day != day || check.month != month) return std::nullopt;
  const bool zoned = m.capturedLength(8) > 0 || m.capturedLength(9) > 0;
  if (!zoned) {
    try {
      return timeToolLocalMoment(year, month, day, hour, minute, second, true) + micros;
    } catch (const ItToolFormatError&) {
      return std::nullopt;  // a local time the zone skips
    }
  }
  qint64 offsetMinutes = 0;
  if (m.capturedLength(9) > 0) {
    offsetMinutes = m.captured(10).toInt() * 60 + m.captured(11).toInt();
    if (m.captured(9) == QLatin1String("-")) offsetMinutes = -offsetMinutes;
  }
  // Local time minus offset is UTC: 15:30:45+08:00 has an offset of 480 minutes and gives
  // 07:30:45. The negative offset set above is therefore added.
  const qint64 seconds = timeToolDaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
  return seconds * kTimeToolMicrosPerSecond + micros;
}

}  // namespace

TimeToolDateTime timeToolUtcFields(qint64 epochMicros) {
  TimeToolDateTime out;
  // Flooring at both steps keeps each part in range before 1970: -1 microsecond is second -1 with
  // 999999 micros, on day -1 at 23:59:59.
  const qint64 seconds = timeToolFloorDiv(epochMicros, kTimeToolMicrosPerSecond);
  out.micros = static_cast<int>(epochMicros - seconds * kTimeToolMicrosPerSecond);
  const qint64 days = timeToolFloorDiv(seconds, 86400);
  const qint64 rest = seconds - days * 86400;
  timeToolCivilFromDays(days, out);
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest / 60 % 60);
  out.second = static_cast<int>(rest % 60);
  return out;
}

TimeToolDateTime timeToolLocalFields(qint64 epochMicros) {
  const qint64 seconds = timeToolFloorDiv(epochMicros, kTimeToolMicrosPerSecond);
  const time_t at = static_cast<time_t>(seconds);
  tm local{};
  // When the C library cannot convert the moment, the caller gets UTC fields instead of an error.
  if (!localtime_r(&at, &local)) return timeToolUtcFields(epochMicros);
  TimeToolDateTime out;
  out.year = qint64(local.tm_year) + 1900;
  out.month = local.tm_mon + 1;
  out.day = local.tm_mday;
  out.hour = local.tm_hour;
  out.minute = local.tm_min;
  out.second = local.tm_sec;
  out.micros = static_cast<int>(epochMicros - seconds * kTimeToolMicrosPerSecond);
  return out;
}

qint64 timeToolLocalMoment(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second, bool strict,
                           const QString& invalidMessage) {
  // Months first, so the year stays in the C library's int range check below.
  year += timeToolFloorDiv(month - 1, 12);
  const qint64 monthIndex = (month - 1) - timeToolFloorDiv(month - 1, 12) * 12;
  // These limits make the narrowing casts to int below lossless.
  if (year - 1900 > std::numeric_limits<int>::max() || year - 1900 < std::numeric_limits<int>::min() ||
      std::abs(day) > 1'000'000'000 || std::abs(hour) > 1'000'000'000 || std::abs(minute) > 1'000'000'000 ||
      std::abs(second) > 1'000'000'000) {
    throw ItToolFormatError(QStringLiteral("时间超出可表示的范围（±8.64e15 毫秒）。"), "RangeError");
  }
  tm fields{};
  fields.tm_year = static_cast<int>(year - 1900);
  fields.tm_mon = static_cast<int>(monthIndex);
  fields.tm_mday = static_cast<int>(day);
  fields.tm_hour = static_cast<int>(hour);
  fields.tm_min = static_cast<int>(minute);
  fields.tm_sec = static_cast<int>(second);
  // A negative value lets mktime work out whether daylight saving time applies at that moment.
  fields.tm_isdst = -1;
  // mktime returns -1 both on failure and for the last second before the epoch, so errno is
  // cleared first and tells the two apart.
  errno = 0;
  const time_t at = mktime(&fields);
  if (at == static_cast<time_t>(-1) && errno != 0) {
    throw ItToolFormatError(QStringLiteral("时间超出可表示的范围（±8.64e15 毫秒）。"), "RangeError");
  }
  const qint64 micros = qint64(at) * kTimeToolMicrosPerSecond;
  checkTimeToolRange(micros);
  if (strict) {
    // Reading the moment back exposes what mktime changed: February 30 comes back in March, and an
    // hour skipped by a clock change comes back shifted. The month needs its own range test,
    // because its carry has already gone into year.
    const TimeToolDateTime built = timeToolLocalFields(micros);
    if (built.year != year || built.month != monthIndex + 1 || built.day != day || built.hour != hour ||
        built.minute != minute || built.second != second || month < 1 || month > 12) {
      throw ItToolFormatError(invalidMessage.isEmpty() ? QStringLiteral("请输入有效的时间。") : invalidMessage);
    }
  }
  return micros;
}

// Rewrites Chinese, slash and dot dates to the hyphen form parseLocalizedTimeToolInput expects:
// 2026年4月13日 15时30分45秒 becomes 2026-4-13 15:30:45, the doubled space after the day collapsing to
// one.
QString normalizeTimeToolInput(const QString& text) {
  QString out = text;
  out.replace(u'年', u'-').replace(u'月', u'-').replace(u'日', u' ').replace(u'号', u' ');
  out.replace(u'时', u':').replace(u'分', u':').remove(u'秒');
  out.replace(u'/', u'-').replace(u'.', u'-').replace(u'T', u' ');
  static const QRegularExpression whitespace(QStringLiteral("\\s+"));
  out.replace(whitespace, QStringLiteral(" "));
  return out.trimmed();
}

// None means the text has another shape, so the caller may try further; a text of the right shape
// with an impossible date throws instead. Missing time parts are captured empty and count as 0.
std::optional<qint64> parseLocalizedTimeToolInput(const QString& text) {
  static const QRegularExpression localized(
      QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:\\s+(\\d{1,2})(?::(\\d{1,2}))?(?::(\\d{1,2}))?)?$"));
  const QRegularExpressionMatch m = localized.match(text);
  if (!m.hasMatch()) return std::nullopt;
  return timeToolLocalMoment(m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong(),
                             m.captured(4).toLongLong(), m.captured(5).toLongLong(), m.captured(6).toLongLong(), true,
                             QStringLiteral("请输入有效的时间。"));
}

qint64 parseTimeToolInput(const QString& text) {
  const QString trimmed = text.trimmed();
  static const QRegularExpression digits(QStringLiteral("^\\d+$"));
  static const QRegularExpression timestamp(QStringLiteral("^-?\\d+$"));
  // Has to come before the timestamp test, which would also match: 20260413 is read as a local
  // date, not as Unix seconds. Being non-strict, these forms roll over.
  if (digits.match(trimmed).hasMatch() && (trimmed.size() == 14 || trimmed.size() == 8)) {
    const auto part = [&](int from, int length) { return trimmed.mid(from, length).toLongLong(); };
    if (trimmed.size() == 14) return timeToolLocalMoment(part(0, 4), part(4, 2), part(6, 2), part(8, 2), part(10, 2), part(12, 2));
    return timeToolLocalMoment(part(0, 4), part(4, 2), part(6, 2), 0, 0, 0);
  }
  if (timestamp.match(trimmed).hasMatch()) {
    bool ok = false;
    const qint64 number = trimmed.toLongLong(&ok);
    if (!ok) throw ItToolFormatError(QStringLiteral("数字超出整数范围：") + trimmed, "RangeError");
    // Short numbers count as seconds, others as milliseconds: 1776065445 is multiplied to
    // 1776065445000, while a 13-digit value is taken as it stands. The limit below also keeps the
    // last multiplication inside qint64.
    const bool seconds = trimmed.size() < 13 && number < 1'000'000'000'000 && number > -1'000'000'000'000;
    const qint64 millis = seconds ? number * 1000 : number;
    if (millis > kTimeToolMaxMillis || millis < -kTimeToolMaxMillis) {
      throw ItToolFormatError(QStringLiteral("时间戳超出可表示的范围（±8.64e15 毫秒）。"), "RangeError");
    }
    return millis * 1000;
  }
  if (const std::optional<qint64> iso = parseIsoTimeToolInput(trimmed)) return *iso;
  const QString normalized = normalizeTimeToolInput(trimmed);
  if (const std::optional<qint64> localized = parseLocalizedTimeToolInput(normalized)) return *localized;
  // A second ISO attempt catches zoned texts that only needed their separators changed, such as
  // 2026/04/13 15:30:45+08:00, which the localized pattern refuses because of the zone.
  if (const std::optional<qint64> iso = parseIsoTimeToolInput(normalized)) return *iso;
  unrecognisedTimeInput();
}

qint64 parseTimeToolField(const QString& text, const QString& label, std::optional<qint64> min, std::optional<qint64> max,
                          std::optional<qint64> defaultValue) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    if (defaultValue) return *defaultValue;
    throw ItToolFormatError(QStringLiteral("请输入") + label + QStringLiteral("。"));
  }
  // With the shape checked first, a failed conversion below can only mean a number too large for
  // qint64. Both bounds are inclusive.
  static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
  if (!integer.match(trimmed).hasMatch()) throw ItToolFormatError(label + QStringLiteral("必须是数字。"));
  bool ok = false;
  const qint64 value = trimmed.toLongLong(&ok);
  if (!ok) throw ItToolFormatError(QStringLiteral("数字超出整数范围：") + trimmed, "RangeError");
  if (min && value < *min) throw ItToolFormatError(label + QStringLiteral("不能小于") + QString::number(*min) + QStringLiteral("。"));
  if (max && value > *max) throw ItToolFormatError(label + QStringLiteral("不能大于") + QString::number(*max) + QStringLiteral("。"));
  return value;
}

// Empty time fields count as 0, so a date alone means midnight, while year, month and day are
// required. The limit of 31 ignores the month; the strict call refuses dates such as February 30.
qint64 buildTimeToolLocalMomentFromFields(const std::array<QString, 6>& fields) {
  const qint64 year = parseTimeToolField(fields[0], QStringLiteral("年份"));
  const qint64 month = parseTimeToolField(fields[1], QStringLiteral("月份"), 1, 12);
  const qint64 day = parseTimeToolField(fields[2], QStringLiteral("日期"), 1, 31);
  const qint64 hour = parseTimeToolField(fields[3], QStringLiteral("小时"), 0, 23, 0);
  const qint64 minute = parseTimeToolField(fields[4], QStringLiteral("分钟"), 0, 59, 0);
  const qint64 second = parseTimeToolField(fields[5], QStringLiteral("秒"), 0, 59, 0);
  return timeToolLocalMoment(year, month, day, hour, minute, second, true, QStringLiteral("请输入有效的年月日时分秒。"));
}

// Fractions of a second are lost here, so a moment rebuilt from these texts starts on the whole
// second.
std::array<QString, 6> timeToolEditorTexts(qint64 epochMicros) {
  const TimeToolDateTime local = timeToolLocalFields(epochMicros);
  return {QString::number(local.year), timeToolPadded(local.month, 2), timeToolPadded(local.day, 2),
          timeToolPadded(local.hour, 2),       timeToolPadded(local.minute, 2), timeToolPadded(local.second, 2)};
}

QString formatTimeToolDateTime(const TimeToolDateTime& time, const QString& separator) {
  return timeToolYearText(time.year) + separator + timeToolPadded(time.month, 2) + separator + timeToolPadded(time.day, 2) + u' ' +
         formatTimeToolClock(time);
}

QString formatTimeToolDate(const TimeToolDateTime& time) {
  return timeToolYearText(time.year) + u'-' + timeToolPadded(time.month, 2) + u'-' + timeToolPadded(time.day, 2);
}

QString formatTimeToolClock(const TimeToolDateTime& time) {
  return timeToolPadded(time.hour, 2) + u':' + timeToolPadded(time.minute, 2) + u':' + timeToolPadded(time.second, 2);
}

// Floors, so a moment 1 microsecond before the epoch belongs to millisecond -1.
qint64 timeToolUnixMillis(qint64 epochMicros) { return timeToolFloorDiv(epochMicros, 1000); }

qint64 timeToolUnixSeconds(qint64 epochMicros) { return timeToolUnixMillis(epochMicros) / 1000; }

QString buildTimeToolOutput(qint64 epochMicros) {
  const TimeToolDateTime local = timeToolLocalFields(epochMicros);
  const TimeToolDateTime utc = timeToolUtcFields(epochMicros);
  return QStringList{QStringLiteral("本地时间：") + formatTimeToolDateTime(local),
                     QStringLiteral("UTC 时间：") + formatTimeToolDateTime(utc),
                     QStringLiteral("本地 ISO：") + timeToolIsoText(local),
                     QStringLiteral("UTC ISO：") + timeToolIsoText(utc) + u'Z',
                     QStringLiteral("日志格式：") + formatTimeToolDateTime(local, QStringLiteral("/")),
                     QStringLiteral("日期：") + formatTimeToolDate(local),
                     QStringLiteral("时间：") + formatTimeToolClock(local),
                     QStringLiteral("Unix 秒（10位）：") + QString::number(timeToolUnixSeconds(epochMicros)),
                     QStringLiteral("Unix 毫秒（13位）：") + QString::number(timeToolUnixMillis(epochMicros))}
      .join(u'\n');
}

namespace {

// The order is year to second, the same as in timeToolEditorTexts and the editors' arrays;
// changing one means changing all.
void setTimeToolStateFields(TimeToolTabState& state, const std::array<QString, 6>& texts) {
  state.year = texts[0];
  state.month = texts[1];
  state.day = texts[2];
  state.hour = texts[3];
  state.minute = texts[4];
  state.second = texts[5];
}

std::array<QString, 6> trimmedTimeToolFields(const std::array<QString, 6>& fields) {
  std::array<QString, 6> out;
  for (std::size_t i = 0; i < fields.size(); ++i) out[i] = fields[i].trimmed();
  return out;
}

}  // namespace

bool refreshTimeTool(TimeToolTabState& state, const QString& freeText, const std::array<QString, 6>& editorFields,
                     TimeToolRefreshSource source) {
  const QString trimmed = freeText.trimmed();
  try {
    qint64 moment = 0;
    bool fieldsRewritten = false;
    if (source == TimeToolRefreshSource::editor) {
      // The texts are stored trimmed but not reformatted, so a "4" typed as month does not turn
      // into "04" during typing.
      setTimeToolStateFields(state, trimmedTimeToolFields(editorFields));
      moment = buildTimeToolLocalMomentFromFields(editorFields);
    } else if (trimmed.isEmpty()) {
      // An emptied input is no error: the report is cleared, while the six fields in the record
      // stay as they were.
      state.input.clear();
      state.output.clear();
      state.error.reset();
      state.resultLabel = QStringLiteral("未运行");
      return false;
    } else {
      moment = parseTimeToolInput(trimmed);
      // Runs only after the parse succeeded, so a text that cannot be read does not overwrite the
      // fields.
      setTimeToolStateFields(state, timeToolEditorTexts(moment));
      fieldsRewritten = true;
    }
    state.input = trimmed;
    state.output = buildTimeToolOutput(moment);
    state.error.reset();
    state.resultLabel = source == TimeToolRefreshSource::input ? QStringLiteral("已自动解析") : QStringLiteral("已按调整更新");
    return fieldsRewritten;
  } catch (const std::exception& error) {
    // On failure the record keeps what the user typed in both places, and the previous output is
    // left in place beside the error.
    setTimeToolStateFields(state, trimmedTimeToolFields(editorFields));
    state.input = trimmed;
    state.error = QString::fromUtf8(error.what());
    state.resultLabel = QStringLiteral("解析失败");
    return false;
  }
}

void prepareTimeToolLoad(TimeToolTabState& state) {
  if (!state.year.isEmpty() || !state.month.isEmpty() || !state.day.isEmpty() || state.input.trimmed().isEmpty()) return;
  try {
    const qint64 moment = parseTimeToolInput(state.input);
    setTimeToolStateFields(state, timeToolEditorTexts(moment));
    // A stored report is kept; only a missing one is built from the parsed moment. The label is
    // likewise replaced only when it still says the tool has not run.
    if (state.output.trimmed().isEmpty()) state.output = buildTimeToolOutput(moment);
    state.error.reset();
    if (state.resultLabel == QStringLiteral("未运行")) state.resultLabel = QStringLiteral("已自动解析");
  } catch (const std::exception&) {
    // An unreadable stored input stays as it is.
  }
}

void clearTimeTool(TimeToolTabState& state) {
  state.input.clear();
  state.output.clear();
  // The empty braces make an array of six empty strings, which clears every field.
  setTimeToolStateFields(state, {});
  state.error.reset();
  state.resultLabel = QStringLiteral("未运行");
}
