#pragma once

#include <QDate>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>
#include <vector>

#include "model/schedule/schedule_event.h"

// What the schedule page derives for its toolbar, its visible range, the day timeline and
// its context menus. Pure: no widgets, no state.

// In the order of the view switches.
enum class ScheduleViewMode { year, month, week, day };
// "ScheduleViewMode.month".
QString scheduleViewModeText(ScheduleViewMode mode);

// --- navigation ------------------------------------------------------------------------------
// The date of that year and month (month 0 and 13 run into the neighbouring years) with the
// day clamped into the month.
QDate scheduleSafeDate(int year, int month, int day);
// One step of the view away from the date: a day, seven days, a month or a year.
QDate shiftScheduleSelectedDate(ScheduleViewMode mode, const QDate& date, int delta);
QString scheduleActiveRangeLabel(ScheduleViewMode mode, const QDate& date);
QString schedulePreviousTooltip(ScheduleViewMode mode);
QString scheduleNextTooltip(ScheduleViewMode mode);

// The days a view shows, both ends included: the day, its week, the 42 days of the month
// grid, or the whole year.
struct ScheduleVisibleRange {
  QDate first;
  QDate last;
  bool operator==(const ScheduleVisibleRange&) const = default;
};
ScheduleVisibleRange scheduleVisibleRange(ScheduleViewMode mode, const QDate& date);

// --- day timeline ------------------------------------------------------------------------------
// 06:00 to 23:00 in steps of half an hour.
std::vector<int> scheduleTimelineMarks();

// One timed event of a day and the column it stands in among those it overlaps.
struct ScheduleDayTimedLayout {
  int column = 0;
  ScheduleEvent event;
  int totalColumns = 1;
};
// One record per event, in the order given; an event's column count depends only on the
// events that overlap it directly.
std::vector<ScheduleDayTimedLayout> buildScheduleDayTimedLayouts(const std::vector<ScheduleEvent>& timed);

// Where a block stands on a timeline of that height and width; it may reach below the timeline.
QRectF scheduleTimelineBlockRect(const ScheduleDayTimedLayout& layout, double height, double width);
// A block shows its time line above the title only when its inner height exceeds this.
inline constexpr double kScheduleBlockTimeLineMinInnerHeight = 44;
// The time a block shows in that width: "...", the start time, or the full time label.
QString compactDayTimelineTimeLabel(const ScheduleEvent& event, double availableWidth);

// --- context menus -----------------------------------------------------------------------------
// Where a menu opened at a pointer (window coordinates) goes in an overlay of that size: the
// point 8 px right of and below the pointer, kept inside the overlay; the menu grows
// rightwards and downwards from it.
struct ScheduleMenuAnchor {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const ScheduleMenuAnchor&) const = default;
};
ScheduleMenuAnchor scheduleMenuAnchor(const QPoint& pointer, const QSize& overlay);
