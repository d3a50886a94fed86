/*
 * Turns grid positions, cell heights and events into plain values that a calendar view can draw
 * from. The functions keep no state and can be called in any order. Dates, times and repeat texts
 * are read and worded by the shared schedule helpers.
 */
#include "features/schedule/domain/schedule_calendar_rules.h"

#include <QStringList>
#include <algorithm>

#include "features/schedule/domain/schedule_labels.h"
#include "features/schedule/domain/schedule_queries.h"
#include "model/schedule/schedule_dates.h"

ScheduleGridBorderSides scheduleGridBorderSides(int columns, int index) {
  const int safeColumns = std::max(1, columns);
  // In 7 columns, index 7 opens the second row: left is drawn, top is not.
  return {index / safeColumns == 0, index % safeColumns == 0, true, true};
}

ScheduleCellBodyPlan scheduleCellBodyPlan(int bodyHeight, int eventCount) {
  const int lines = std::max(0, bodyHeight) / kScheduleCellLineHeight;
  if (eventCount <= 0 || lines < 1) {
    return {};
  }
  // The overflow text takes one line itself: 5 events at height 60 have 60 / 18 = 3 lines, giving
  // 2 previews and 3 left over.
  if (eventCount > lines) {
    return {lines - 1, eventCount - (lines - 1)};
  }
  return {eventCount, 0};
}

QString scheduleListSummary(const ScheduleEvent& event) {
  QStringList parts{scheduleEventTimeLabel(event)};
  if (isScheduleTaskDueEvent(event) && !event.owner.trimmed().isEmpty()) {
    parts.append(event.owner.trimmed());
  }
  const QString reminderText = event.reminderAt.trimmed();
  if (!reminderText.isEmpty()) {
    if (const std::optional<QDateTime> reminder = scheduleWallClockFromString(reminderText)) {
      parts.append(QStringLiteral("提醒 ") + formatScheduleReminderDateTime(*reminder));
    }
  }
  const QString repeat = scheduleRepeatLabel(toStorageName(event.repeat));
  if (!repeat.isEmpty()) {
    parts.append(repeat);
  }
  return parts.join(QStringLiteral(" / "));
}

bool scheduleDayListToggleDisabled(const ScheduleEvent& event, bool shownCompleted) {
  return !isScheduleTaskDueEvent(event) && shownCompleted && !event.done;
}

int scheduleMonthEventCount(const std::vector<ScheduleEvent>& visible, int year, int month) {
  int count = 0;
  for (const ScheduleEvent& event : visible) {
    const std::optional<QDate> date = scheduleDateFromString(event.date);
    // An event whose date can't be read counts towards no month.
    count += date && date->year() == year && date->month() == month ? 1 : 0;
  }
  return count;
}
