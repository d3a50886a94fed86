#include "base/date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "base/clock.h"
#include "base/local_wall_time.h"

QString detail::twoDigits(int value) {
  const QString text = QString::number(value);
  return text.size() >= 2 ? text : QString(2 - text.size(), u'0') + text;
}

QString formatTaskDate(const QDate& value) {
  return QString::number(value.year()) + u'-' + detail::twoDigits(value.month()) + u'-' +
         detail::twoDigits(value.day());
}

QString formatTaskDate(const QDateTime& value) { return formatTaskDate(value.date()); }

namespace {
QString taskTimestampOf(const QDate& date, const QTime& time) {
  return formatTaskDate(date) + u' ' + detail::twoDigits(time.hour()) + u':' + detail::twoDigits(time.minute());
}
}  // namespace

QString formatTaskTimestamp(const QDateTime& value) { return taskTimestampOf(value.date(), value.time()); }

QString todayTaskDate() { return formatTaskDate(currentLocalDate()); }

QString currentTimestamp() {
  const LocalWallTime now = currentLocalWallTime();
  return taskTimestampOf(now.date, now.time);
}

QString formatIso8601(const QDateTime& value) {
  QString year = QString::number(value.date().year());
  if (year.size() < 4) {
    year = QString(4 - year.size(), u'0') + year;
  }
  const QTime time = value.time();
  QString out = year + u'-' + detail::twoDigits(value.date().month()) + u'-' +
                detail::twoDigits(value.date().day()) + u'T' + detail::twoDigits(time.hour()) + u':' +
                detail::twoDigits(time.minute()) + u':' + detail::twoDigits(time.second()) + u'.' +
                QStringLiteral("%1").arg(time.msec(), 3, 10, QChar(u'0'));
  if (value.timeSpec() == Qt::UTC) {
    out += u'Z';
  }
  return out;
}

QString currentIso8601Local() { return formatIso8601(currentLocalDateTime()); }

QString currentIso8601Utc() { return formatIso8601(currentUtcDateTime()); }

namespace {
struct Iso8601Parts {
  QDate date;
  QTime time;
  QString zone;
};

std::optional<Iso8601Parts> matchIso8601(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^\s*([+-]?\d{4,6})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?\s*$)"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) {
    return std::nullopt;
  }
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid()) {
    return std::nullopt;
  }
  int msec = 0;
  if (m.capturedLength(7) > 0) {
    msec = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
  }
  const int hour = m.capturedLength(4) ? m.captured(4).toInt() : 0;
  const int minute = m.capturedLength(5) ? m.captured(5).toInt() : 0;
  const int second = m.capturedLength(6) ? m.captured(6).toInt() : 0;
  const QTime time(hour, minute, second, msec);
  if (!time.isValid()) {
    return std::nullopt;
  }
  return Iso8601Parts{date, time, m.captured(8)};
}

// A value with a zone designator, as UTC.
QDateTime zonedToUtc(const Iso8601Parts& parts) {
  if (parts.zone.compare(QLatin1String("z"), Qt::CaseInsensitive) == 0) {
    return QDateTime(parts.date, parts.time, Qt::UTC);
  }
  const QString digits = QString(parts.zone.mid(1)).remove(u':');
  const int offsetMinutes = digits.left(2).toInt() * 60 + (digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0);
  const int sign = parts.zone.startsWith(u'-') ? -1 : 1;
  return QDateTime(parts.date, parts.time, QTimeZone(sign * offsetMinutes * 60)).toUTC();
}
}  // namespace

std::optional<QDateTime> parseIso8601(const QString& text) {
  const std::optional<Iso8601Parts> parts = matchIso8601(text);
  if (!parts) {
    return std::nullopt;
  }
  if (parts->zone.isEmpty()) {
    return QDateTime(parts->date, parts->time, Qt::LocalTime);
  }
  return zonedToUtc(*parts);
}

std::optional<QString> iso8601TimestampLabel(const QString& text) {
  const std::optional<Iso8601Parts> parts = matchIso8601(text);
  if (!parts) {
    return std::nullopt;
  }
  if (parts->zone.isEmpty()) {
    return taskTimestampOf(parts->date, parts->time);
  }
  return formatTaskTimestamp(zonedToUtc(*parts));
}
