#pragma once

#include <QString>
#include <vector>

#include "base/json_value.h"

// How an event repeats; stored as "none", "daily" or "weekly".
enum class ScheduleRepeat { none, daily, weekly };

QString toStorageName(ScheduleRepeat repeat);

// One calendar entry: a single event, the master of a series, a generated occurrence, an
// occurrence changed on its own (exception) or deleted on its own (tombstone). Built with
// aggregate initialisation (no normalisation) or read with fromJson (normalised); a changed
// record is a copy with fields assigned, createdAt always carried over.
struct ScheduleEvent {
  QString id;
  QString seriesId;
  QString linkedTaskId;
  QString reminderAt;          // ISO local date-time, empty for none
  QString reminderNotifiedAt;  // ISO local date-time, empty while not delivered
  QString date;                // "yyyy-MM-dd"
  QString time;                // "HH:mm", empty for all-day events
  QString endDate;
  QString endTime;
  ScheduleRepeat repeat = ScheduleRepeat::none;
  QString repeatUntil;
  bool generated = false;
  bool cancelled = false;
  bool recurrenceException = false;
  QString title;
  QString type;  // category name, or "task_due"
  QString owner;
  bool done = false;
  bool autoCompleteWhenPastEnd = false;
  QString description;
  bool allDay = false;
  QString createdAt;  // "yyyy-MM-dd HH:mm"
  QString updatedAt;

  // All 23 keys in field order, values as held.
  Json toJson() const;
  // Lenient: never throws; a value of the wrong kind counts as absent, then every field is
  // normalised. Use canReadJson first where an unreadable record must be noticed.
  static ScheduleEvent fromJson(const Json& json);
  // False for a non-object, a missing or non-text id or title, or any field holding a value
  // of the wrong kind (null counts as absent).
  static bool canReadJson(const Json& json);
};

// Editor input and stored values all pass through these; an absent text is a null QString.
QString normalizeScheduleEventTime(const QString& value, bool allDay = false);
QString normalizeScheduleEventEndDate(const QString& endDate, const QString& startDate);
QString normalizeScheduleEventEndTime(const QString& endTime, bool allDay, const QString& startTime);
ScheduleRepeat normalizeScheduleEventRepeat(const QString& value);
QString normalizeScheduleEventType(const QString& value);

// A new list in schedule order: start date, open before done, all-day before timed, start
// minute, then input position.
std::vector<ScheduleEvent> sortScheduleEvents(const std::vector<ScheduleEvent>& events);
// The same, reusing the records of a list the caller no longer needs instead of copying them.
std::vector<ScheduleEvent> sortScheduleEvents(std::vector<ScheduleEvent>&& events);

namespace detail {
// Minutes since midnight of a start time normalised as timed ("09:00" when invalid).
int scheduleMinutesFromTime(const QString& time);
// "HH:mm" of a minute count clamped to 0..1439.
QString scheduleTimeFromMinutes(int minutes);
// The start date at midnight as wall-clock milliseconds since the epoch; 0 when it does not parse.
qint64 scheduleEventDateValue(const ScheduleEvent& event);
// -1 for all-day events, else the start minute.
int scheduleEventTimeValue(const ScheduleEvent& event);
}  // namespace detail
