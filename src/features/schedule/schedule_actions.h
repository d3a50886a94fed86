#pragma once

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "app/state/workspace_state.h"

class WorkspaceController;

// A span of calendar days, both ends included.
struct ScheduleDateRange {
  QDate start;
  QDate end;
};

// The controller's schedule operations, reached as ScheduleActions(controller). A series is stored
// as records: a master and one generated event per occurrence ("<key>-r<n>"); an occurrence
// changed on its own (exception) or deleted on its own (tombstone) keeps its id, so it is
// never generated again. Each operation builds new lists, replaces the state once and
// notifies and persists; one with nothing to do leaves the very same state, notifies nobody
// and writes nothing.
class ScheduleActions {
 public:
  explicit ScheduleActions(WorkspaceController& controller) : controller_(controller) {}

  // --- series ------------------------------------------------------------------------------
  // The occurrences of a master: six daily or four weekly without a range, else those whose
  // dates fall in the range; never past a repeatUntil date. Occurrences whose id is in
  // leaveOut are not built.
  static std::vector<ScheduleEvent> buildGeneratedRecurringEvents(
      const ScheduleEvent& event, const std::optional<ScheduleDateRange>& range = std::nullopt,
      const QSet<QString>& leaveOut = {});
  // Adds the occurrences of every master for the range that no event holds the id of yet.
  void ensureRecurringEventsForRange(const QDate& rangeStart, const QDate& rangeEnd);
  void updateEvent(const QString& eventId, ScheduleRecurringEditScope scope, const ScheduleEventDraft& draft);
  void deleteEvent(const QString& eventId, ScheduleRecurringDeleteScope scope = ScheduleRecurringDeleteScope::all);

  // --- single events -----------------------------------------------------------------------
  void createEvent(const ScheduleEventDraft& draft);
  // Only the named event changes; its linked task is completed or reopened with it.
  void toggleEventDone(bool done, const QString& eventId);
  // A master or single event takes its series along; an occurrence becomes an exception.
  void moveEventToDate(const QString& date, const QString& eventId);
  void markEventReminderNotified(const QString& eventId, const QString& instant);

  // --- categories --------------------------------------------------------------------------
  void createCategory(const QString& name, const QString& color);
  // Renames in place; events of the old name (in any letter case) take the new one.
  void updateCategory(const QString& color, const QString& newName, const QString& currentName);
  // Removes the entry and every event whose type is exactly that name.
  void deleteCategory(const QString& name);

  // The schedule files that did not read cleanly at the load and are held unwritten: from now
  // on they are written from what the schedule holds (the copies kept at the load stay).
  void startFilesAnew();

 private:
  friend class ScheduleSeriesEdit;

  static QString seriesKey(const ScheduleEvent& event);
  static int periodDays(const ScheduleEvent& event);
  static QString shiftReminderAt(const ScheduleEvent& event, const QString& newDate, const QString& newTime);
  static QString shiftEventEndDate(const ScheduleEvent& event, const QString& newDate);
  static std::optional<QDateTime> eventStartDateTime(const ScheduleEvent& event);
  static std::pair<int, int> timePartsFromString(const QString& time);
  static std::optional<QDateTime> reminderDateTimeFromString(const QString& text);
  static QString normalizeReminderAt(const QString& text);
  static QString normalizeOwner(const QString& text);

  const WorkspaceState& state() const;
  // The list it made the state's.
  SharedList<ScheduleEvent> commitEvents(std::vector<ScheduleEvent> events);

  WorkspaceController& controller_;
};
