#pragma once

#include <QDateTime>
#include <QString>
#include <ctime>

#include "base/json_value.h"

// The stored dates of the notes tree (sidecars, trash meta files) and their display labels.
namespace notes_fs {

// The date-time of a stored date, a display label or anything close; now when unreadable.
QDateTime parseStoredDateTime(const QString& text);
// ISO-8601 local time without zone, milliseconds, plus microseconds when they are not zero.
QString formatStoredDateTime(const QDateTime& value, int microseconds = 0);
QString currentStoredDateTime();
// The display label of a stored date: formatTaskTimestamp(parseStoredDateTime(text)), faster.
QString storedDateLabel(const QString& text);
// The display label of a moment (milliseconds since the epoch) in local time.
QString localTimestampLabel(qint64 msecsSinceEpoch);
QString localTimestampLabel(const struct timespec& time);
// Label of the map's "trashedAt" when it is a non-blank text, else the fallback label.
QString trashedAtLabel(const Json& map, const QString& fallbackLabel);

}  // namespace notes_fs
