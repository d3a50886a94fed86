#include "features/notes/infrastructure/notes_dates.h"

#include <QHash>

#include "base/clock.h"
#include "base/date_time.h"

namespace notes_fs {

QDateTime parseStoredDateTime(const QString& text) {
  if (auto parsed = parseIso8601(text)) {
    return *parsed;
  }
  const QStringList parts = text.trimmed().split(u' ');
  if (parts.size() == 2) {
    if (auto parsed = parseIso8601(parts[0] + u'T' + parts[1] + QStringLiteral(":00"))) {
      return *parsed;
    }
  }
  return currentLocalDateTime();
}

QString formatStoredDateTime(const QDateTime& value, int microseconds) {
  QString text = formatIso8601(value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime());
  if (microseconds % 1000 != 0) {
    text += QStringLiteral("%1").arg(microseconds % 1000, 3, 10, QChar(u'0'));
  }
  return text;
}

QString currentStoredDateTime() {
  const qint64 micros = currentEpochMicros();
  return formatStoredDateTime(QDateTime::fromMSecsSinceEpoch(micros / 1000), static_cast<int>(micros % 1000));
}

QString storedDateLabel(const QString& text) {
  if (auto label = iso8601TimestampLabel(text)) {
    return *label;
  }
  const QStringList parts = text.trimmed().split(u' ');
  if (parts.size() == 2) {
    if (auto label = iso8601TimestampLabel(parts[0] + u'T' + parts[1] + QStringLiteral(":00"))) {
      return *label;
    }
  }
  return currentTimestamp();
}

QString localTimestampLabel(qint64 msecsSinceEpoch) {
  // The zone lookup behind local time takes a process-wide lock; the offset is cached per
  // quarter hour (zones change their offset only on such boundaries).
  constexpr qint64 kBucketMs = 15 * 60 * 1000;
  const qint64 bucket = msecsSinceEpoch >= 0 ? msecsSinceEpoch / kBucketMs : (msecsSinceEpoch - kBucketMs + 1) / kBucketMs;
  thread_local QHash<qint64, int> offsets;
  auto it = offsets.constFind(bucket);
  if (it == offsets.constEnd()) {
    if (offsets.size() > 4096) {
      offsets.clear();
    }
    it = offsets.insert(bucket, QDateTime::fromMSecsSinceEpoch(bucket * kBucketMs).offsetFromUtc());
  }
  return formatTaskTimestamp(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch + qint64(*it) * 1000, Qt::UTC));
}

QString localTimestampLabel(const struct timespec& time) {
  return localTimestampLabel(static_cast<qint64>(time.tv_sec) * 1000 + time.tv_nsec / 1000000);
}

QString trashedAtLabel(const Json& map, const QString& fallbackLabel) {
  const QString stored = readJsonTrimmed(map, "trashedAt");
  return stored.isEmpty() ? fallbackLabel : storedDateLabel(stored);
}

}  // namespace notes_fs
