#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

#include "features/schedule/domain/schedule_queries.h"
#include "model/schedule/schedule_event.h"

// Grids, timeline geometry and the texts the schedule writes on screen.

struct ScheduleTimeOfDay {
  int hour = 9;
  int minute = 0;
  bool operator==(const ScheduleTimeOfDay&) const = default;
};

// --- day timeline: 06:00 to 23:00 over the height less 12 px -----------------------------------
// The timeline's first and last minute of the day.
inline constexpr int kScheduleTimelineStart = 6 * 60;
inline constexpr int kScheduleTimelineEnd = 23 * 60;
double scheduleTimelineTopForMinutes(int minutes, double height);
double scheduleTimelineEventHeight(const ScheduleEvent& event, double height);
// A one-hour slot on the quarter hour nearest the offset; 22:00 to 23:00 at the very end.
ScheduleMinuteInterval scheduleTimelineSlotForOffset(double offset, double height);
int currentTimeMinutes();

// --- grids ---------------------------------------------------------------------------------------
// Monday to Sunday of the date's week.
std::vector<QDate> scheduleWeekDays(const QDate& date);
// 42 days from the Monday on or before the first of the date's month.
std::vector<QDate> scheduleCalendarDays(const QDate& date);

// --- labels --------------------------------------------------------------------------------------
QString formatScheduleDate(const QDate& date);
QString scheduleWeekdayLabel(const QDate& date);
QString selectedScheduleDateLabel(const QDate& date);
QString scheduleDayViewLabel(const QDate& date);
QString scheduleMonthViewLabel(const QDate& date);
QString scheduleYearViewLabel(const QDate& date);
// "2024 / 04 / 29 - 2024 / 05 / 05", or "2024 / 05 / 06-12" within one month.
QString scheduleWeekRangeLabel(const std::vector<QDate>& dates);
QString formatScheduleReminderDateTime(const QDateTime& instant);
QString formatTimeOfDay24(const ScheduleTimeOfDay& time);
ScheduleTimeOfDay scheduleTimeOfDayFromString(const QString& text);
QString scheduleEventTimeLabel(const ScheduleEvent& event);
QString scheduleRepeatLabel(const QString& repeat);
QString scheduleEventTypeLabel(const QString& type);
QColor scheduleEventTone(const QString& type);
