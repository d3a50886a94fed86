#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// Dates and times of the schedule. Texts are read leniently: an ISO-8601 date, optionally
// followed by "T" or a blank and hh:mm[:ss[.fraction]], optionally a zone ("Z", "+08", "+08:00");
// a day, month or hour beyond its range carries over ("2024-02-30" is 1 March).
//
// Arithmetic runs on wall-clock values: a QDateTime in Qt::UTC whose fields are the local
// calendar date and clock time. Adding whole days to one never meets a daylight-saving change,
// so a series or a shifted reminder keeps its clock time across one.

// The calendar date a text names, as written (a zone does not move it to another day).
std::optional<QDate> scheduleDateFromString(const QString& text);
// The local wall-clock value of a text; a zoned text is first converted to local time.
std::optional<QDateTime> scheduleWallClockFromString(const QString& text);
// The wall-clock value of any date-time (local, UTC or zoned), as local time.
QDateTime scheduleWallClock(const QDateTime& value);
QDateTime scheduleWallClock(const QDate& date, int minuteOfDay);
// "2024-05-06T08:45:00.000": ISO local date-time text of a wall-clock value.
QString formatScheduleWallClock(const QDateTime& wallClock);

// The current local time, on the program's clock.
QDateTime scheduleNow();
QDate scheduleToday();
QString scheduleNowTimestamp();
