#pragma once

#include <QString>

// Which events of a series an edit or a deletion of one of its events reaches; the scope
// dialogs return one of these.
enum class ScheduleRecurringEditScope { thisOccurrence, thisAndFuture, all };
enum class ScheduleRecurringDeleteScope { thisOccurrence, thisAndFuture, all };

// "ScheduleRecurringEditScope.thisOccurrence" and the like: the type's name, a dot, the value's.
QString toString(ScheduleRecurringEditScope scope);
QString toString(ScheduleRecurringDeleteScope scope);

// The values the event editor hands over. Texts are taken as typed and normalised by the
// operation; linkedTaskId is read by createEvent only, done by updateEvent only.
struct ScheduleEventDraft {
  QString title;
  QString date;
  QString time;
  QString endDate;
  QString endTime;
  bool allDay = false;
  QString repeat;
  QString type;
  QString owner;
  QString description;
  QString reminderAt;
  bool done = false;
  bool autoCompleteWhenPastEnd = false;
  QString linkedTaskId;
};
