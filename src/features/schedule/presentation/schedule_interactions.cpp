/*
 * Picks the time slot a quick add offers for a day and hands it to a callback.
 */
#include "features/schedule/presentation/schedule_interactions.h"

ScheduleMinuteInterval scheduleQuickAddSlot(const WorkspaceState& state, const QDate& date, const QString& searchText,
                                            bool showCompleted, const QString& categoryFilter) {
  ScheduleEventFilter filter;
  filter.search = searchText;
  filter.showCompleted = showCompleted;
  filter.categoryFilter = categoryFilter;
  // Fixed to false whatever the page's preference says, so due entries never take up a slot.
  filter.includeTaskDueItems = false;
  const std::vector<ScheduleEvent> events = scheduleEventsForDate(state.events, state.workspaces, date, filter);
  const std::vector<ScheduleMinuteInterval> free = scheduleFreeSlotsForDay(events);
  if (free.empty()) {
    // A full day still gets a proposal, 540 to 600, so callers need no empty case.
    return {9 * 60, 10 * 60};
  }
  return free.front();
}

void quickAddScheduleEventForDate(const WorkspaceState& state, QDate date, QString searchText, bool showCompleted,
                                  QString categoryFilter, const ScheduleOpenSlot& openSlot) {
  const ScheduleMinuteInterval slot = scheduleQuickAddSlot(state, date, searchText, showCompleted, categoryFilter);
  // Calling an empty std::function would throw.
  if (openSlot) {
    openSlot(date, slot.start, slot.end);
  }
}
