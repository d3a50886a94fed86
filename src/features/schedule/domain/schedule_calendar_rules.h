#pragma once

#include <QString>
#include <vector>

#include "model/schedule/schedule_event.h"

// Layout rules of the week, month and year calendars, free of widgets.

// The sides a grid cell draws so that neighbours share one line: right and bottom always,
// top in the first row, left in the first column.
struct ScheduleGridBorderSides {
  bool top = false;
  bool left = false;
  bool right = true;
  bool bottom = true;
  bool operator==(const ScheduleGridBorderSides&) const = default;
};
ScheduleGridBorderSides scheduleGridBorderSides(int columns, int index);

// What a day cell's body shows at a height: previews of the first events and, when they do
// not all fit, an overflow line for the rest.
inline constexpr int kScheduleCellLineHeight = 18;
struct ScheduleCellBodyPlan {
  int previews = 0;
  // Events left to the "还有 n 项目..." line; 0 for no line.
  int overflow = 0;
  bool operator==(const ScheduleCellBodyPlan&) const = default;
};
ScheduleCellBodyPlan scheduleCellBodyPlan(int bodyHeight, int eventCount);

// The second line of a day-list row: time, owner of a task-due entry, reminder, repeat.
QString scheduleListSummary(const ScheduleEvent& event);

// An event that counts as completed only because its end has passed cannot be ticked off in
// the day list; task-due entries always can.
bool scheduleDayListToggleDisabled(const ScheduleEvent& event, bool shownCompleted);

// Events among the visible ones whose date falls in that month.
int scheduleMonthEventCount(const std::vector<ScheduleEvent>& visible, int year, int month);
