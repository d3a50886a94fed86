/*
 * Reads schedule texts and real moments into wall-clock values and writes such values back as
 * text. Reading tries the plain date form first and the full pattern second; both build the date
 * by the same carrying rule, so the two paths agree. The current time enters through scheduleNow
 * alone, and today's date and the timestamp are derived from it.
 */
#include "model/schedule/schedule_dates.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "base/clock.h"
#include "base/date_time.h"

namespace {

constexpr qint64 kMsPerDay = 86'400'000;

// The defaults stand for midnight without a zone. msecsOfDay stays below kMsPerDay, because whole
// days are moved into date; "Z" sets zoned with an offset of 0.
struct ParsedText {
  QDate date;
  qint64 msecsOfDay = 0;
  bool zoned = false;
  qint64 offsetSeconds = 0;
};

// A day or month beyond its range carries over, as in "2024-02-30" for 1 March.
QDate carriedDate(int year, int month, int day) {
  // Counting from 1 January keeps addMonths from shortening the day in a shorter month: 1 January
  // 2024 plus 1 month plus 29 days is 1 March. Zero steps back, so "2024-00-10" is 10 December
  // 2023.
  const QDate first(year == 0 ? -1 : year, 1, 1);  // QDate has no year 0
  return first.isValid() ? first.addMonths(month - 1).addDays(day - 1) : QDate();
}

// "yyyy-MM-dd" without the pattern match: the form nearly every stored date has.
std::optional<QDate> plainDate(const QString& text) {
  if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') {
    return std::nullopt;
  }
  int digits[8];
  int n = 0;
  for (const int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    digits[n++] = c - u'0';
  }
  const QDate date = carriedDate(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
                                 digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]);
  return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<ParsedText> parseText(const QString& text) {
  if (const std::optional<QDate> date = plainDate(text)) {
    return ParsedText{*date};
  }
  static const QRegularExpression pattern(QStringLiteral(
      R"(^\s*([+-]?\d{4,6})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?\s*$)"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) {
    return std::nullopt;
  }
  ParsedText out;
  out.date = carriedDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!out.date.isValid()) {
    return std::nullopt;
  }
  const qint64 hour = m.captured(4).toInt();
  const qint64 minute = m.captured(5).toInt();
  const qint64 second = m.captured(6).toInt();
  // Brings the fraction to three digits without rounding: "5" gives 500 ms, "1239" gives 123 ms.
  const qint64 msec = m.capturedLength(7) > 0 ? (m.captured(7) + QStringLiteral("00")).left(3).toInt() : 0;
  const qint64 total = ((hour * 60 + minute) * 60 + second) * 1000 + msec;
  // Hours past 23 move the date on: 25:30 is 91,800,000 ms, which is one day and 5,400,000 ms, so
  // 01:30 on the next day.
  out.date = out.date.addDays(total / kMsPerDay);
  out.msecsOfDay = total % kMsPerDay;
  if (!out.date.isValid()) {
    return std::nullopt;
  }
  const QString zone = m.captured(8);
  if (!zone.isEmpty()) {
    out.zoned = true;
    if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) != 0) {
      // "-05:30" becomes "0530", 330 minutes and then -19800 seconds; "+08" has no minute digits
      // and gives 28800.
      const QString digits = QString(zone.mid(1)).remove(u':');
      const int minutes = digits.left(2).toInt() * 60 + (digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0);
      out.offsetSeconds = (zone.startsWith(u'-') ? -60 : 60) * minutes;
    }
  }
  return out;
}

}  // namespace

std::optional<QDate> scheduleDateFromString(const QString& text) {
  const std::optional<ParsedText> parsed = parseText(text);
  if (!parsed) {
    return std::nullopt;
  }
  return parsed->date;
}

std::optional<QDateTime> scheduleWallClockFromString(const QString& text) {
  const std::optional<ParsedText> parsed = parseText(text);
  if (!parsed) {
    return std::nullopt;
  }
  const QDateTime fields(parsed->date, QTime(0, 0).addMSecs(static_cast<int>(parsed->msecsOfDay)), Qt::UTC);
  if (!parsed->zoned) {
    return fields;
  }
  // Subtracting the offset gives the real UTC moment: 08:00 at "+08:00" is 00:00 UTC, which is
  // then turned into local fields.
  return scheduleWallClock(fields.addSecs(-parsed->offsetSeconds));
}

// Pass real moments only. A wall-clock value is also marked Qt::UTC, so it would be taken for a
// UTC time and shifted by the local offset again.
QDateTime scheduleWallClock(const QDateTime& value) {
  const QDateTime local = value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
  return QDateTime(local.date(), local.time(), Qt::UTC);
}

QDateTime scheduleWallClock(const QDate& date, int minuteOfDay) {
  // Minutes outside the day carry into the date: 1500 is 01:00 on the next day.
  return QDateTime(date, QTime(0, 0), Qt::UTC).addSecs(static_cast<qint64>(minuteOfDay) * 60);
}

QString formatScheduleWallClock(const QDateTime& wallClock) {
  const QTime time = wallClock.time();
  return formatTaskDate(wallClock.date()) + u'T' + detail::twoDigits(time.hour()) + u':' +
         detail::twoDigits(time.minute()) + u':' + detail::twoDigits(time.second()) + u'.' +
         QStringLiteral("%1").arg(time.msec(), 3, 10, QChar(u'0'));
}

QDateTime scheduleNow() { return currentLocalDateTime(); }

QDate scheduleToday() { return scheduleWallClock(scheduleNow()).date(); }

QString scheduleNowTimestamp() { return formatTaskTimestamp(scheduleWallClock(scheduleNow())); }
