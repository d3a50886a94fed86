#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "base/shared_list.h"
#include "model/boards/boards_records.h"
#include "model/schedule/schedule_dates.h"
#include "model/schedule/schedule_event.h"

// The questions every schedule view asks: which events show, which fall on a day, when they
// start, end and count as completed, and how loaded a day is. Minutes are minutes of the day,
// 0 at midnight; 1440 is the midnight that ends the day.

struct ScheduleMinuteInterval {
  int start = 0;
  int end = 0;
  bool operator==(const ScheduleMinuteInterval&) const = default;
};

struct ScheduleConflictPair {
  ScheduleEvent first;
  ScheduleEvent second;
};

// The board task behind a task-due entry.
struct ScheduleTaskDueLink {
  QString boardId;
  QString taskId;
  QString workspaceId;
  bool operator==(const ScheduleTaskDueLink&) const = default;
};

// --- event facts ---------------------------------------------------------------------------
// The start time read as a timed start: blank or malformed (all-day events too) is 09:00.
int scheduleEventStartMinutes(const ScheduleEvent& event);
// 1440 when the event ends on a later day; else its end time, or one hour after the start.
int scheduleEventEndMinutes(const ScheduleEvent& event);
// Done, or auto-completed once the reference instant reaches the end (the next midnight for
// all-day events).
bool scheduleEventIsCompleted(const ScheduleEvent& event, const QDateTime& reference = scheduleNow());
bool scheduleEventHasLinkedTask(const ScheduleEvent& event);
bool isScheduleTaskDueEvent(const ScheduleEvent& event);
QString scheduleTaskDueEventId(const QString& boardId, const QString& taskId, const QString& workspaceId);
std::optional<ScheduleTaskDueLink> scheduleTaskDueEventLink(const ScheduleEvent& event);
// The read-only all-day entry that stands for a board task with a due date; never stored.
ScheduleEvent scheduleTaskDueEvent(const TaskWorkspace& space, const TaskBoard& board, const TaskItem& task);

// --- event lists -----------------------------------------------------------------------------
// The filters of the schedule page; categoryFilter is "all" or a category name.
struct ScheduleEventFilter {
  QString search;
  bool showCompleted = true;
  QString categoryFilter = QStringLiteral("all");
  bool includeTaskDueItems = false;
};

// Stored events, then (when wanted and the filter is "all") the task-due entries, that pass
// the filter; tombstones never show.
std::vector<ScheduleEvent> visibleScheduleEvents(const SharedList<ScheduleEvent>& events,
                                                 const SharedList<TaskWorkspace>& workspaces,
                                                 const ScheduleEventFilter& filter);
// How many of visibleScheduleEvents there would be, by their type text as held; nothing copied.
struct ScheduleVisibleCounts {
  int total = 0;
  QHash<QString, int> byType;
};
ScheduleVisibleCounts visibleScheduleEventCounts(const SharedList<ScheduleEvent>& events,
                                                 const SharedList<TaskWorkspace>& workspaces,
                                                 const ScheduleEventFilter& filter);
// The visible events whose date text is the day's, in schedule order. The views ask once per
// shown day: the answers come from an index built once per events list, board-space list and
// filter (lists compared by identity); completion is judged against the clock at each call.
std::vector<ScheduleEvent> scheduleEventsForDate(const SharedList<ScheduleEvent>& events,
                                                 const SharedList<TaskWorkspace>& workspaces, const QDate& date,
                                                 const ScheduleEventFilter& filter);

// --- one day's events --------------------------------------------------------------------------
// Gaps of 30 minutes or more between 08:00 and 21:00; none when an event lasts all day.
std::vector<ScheduleMinuteInterval> scheduleFreeSlotsForDay(const std::vector<ScheduleEvent>& events);
std::vector<ScheduleConflictPair> scheduleConflictPairsForDay(const std::vector<ScheduleEvent>& events);
int scheduleBusyMinutesForDay(const std::vector<ScheduleEvent>& events);
// "空闲", "较轻", "忙碌" or "很满", and its colour.
QString scheduleLoadLabel(const std::vector<ScheduleEvent>& events);
QColor scheduleLoadColor(const std::vector<ScheduleEvent>& events);
