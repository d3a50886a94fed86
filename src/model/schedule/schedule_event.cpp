/*
 * Converts events to and from JSON, brings stored values into one normal form and puts lists into
 * schedule order. Some normalised fields depend on others, so fromJson takes the all-day flag,
 * date and start time before the values derived from them. Clock texts share one parser and one
 * default, 09:00, which keeps the stored text, the minute arithmetic and the sort order in
 * agreement. Sorting works out its keys once per event and then rearranges the records themselves.
 */
#include "model/schedule/schedule_event.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

#include "base/date_time.h"
#include "model/schedule/schedule_category.h"
#include "model/schedule/schedule_dates.h"

namespace {

// Together with kBoolKeys this names the 23 keys that toJson writes. A new field needs an entry in
// one of the two lists, or canReadJson will not notice a value of the wrong kind, and fromJson
// will replace it with a default.
constexpr const char* kTextKeys[] = {"id",   "seriesId", "linkedTaskId", "reminderAt", "reminderNotifiedAt", "date",
                                     "time", "endDate",  "endTime",      "repeat",     "repeatUntil",        "title",
                                     "type", "owner",    "description",  "createdAt",  "updatedAt"};
constexpr const char* kBoolKeys[] = {"generated", "cancelled", "recurrenceException", "done", "autoCompleteWhenPastEnd",
                                     "allDay"};

// Must agree with the 9 * 60 fallback in scheduleMinutesFromTime.
QString defaultStart() { return QStringLiteral("09:00"); }

// A text value, or nothing when the key is absent, null or holds another kind of value.
std::optional<QString> optionalText(const Json& json, const char* key) {
  const Json* value = jsonField(json, key);
  // Absent and empty stay distinct for the caller: in fromJson a missing date becomes today, while
  // a stored empty date stays empty.
  if (!value || !value->is_string()) {
    return std::nullopt;
  }
  return fromJsonString(*value);
}

QString trimmedText(const Json& json, const char* key) { return optionalText(json, key).value_or(QString()).trimmed(); }

// Hour and minute of a valid "h:m" text (one or two digits each), else nothing.
std::optional<std::pair<int, int>> parseClockTime(const QString& text) {
  // The pattern must cover the whole text, so "09:00:00" or a text with blanks around it does not
  // match; callers trim first.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,2}):([0-9]{1,2})")));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) {
    return std::nullopt;
  }
  const int hour = match.captured(1).toInt();
  const int minute = match.captured(2).toInt();
  // Two digits can still be out of range: "24:00" and "12:60" are refused, not carried over as the
  // date texts are.
  if (hour > 23 || minute > 59) {
    return std::nullopt;
  }
  return std::make_pair(hour, minute);
}

}  // namespace

QString toStorageName(ScheduleRepeat repeat) {
  // Without a default branch, a compiler that checks switches can point out a new repeat value
  // left unhandled here. Each name must also be known to normalizeScheduleEventRepeat, or it reads
  // back as none.
  switch (repeat) {
    case ScheduleRepeat::daily:
      return QStringLiteral("daily");
    case ScheduleRepeat::weekly:
      return QStringLiteral("weekly");
    case ScheduleRepeat::none:
      break;
  }
  return QStringLiteral("none");
}

Json ScheduleEvent::toJson() const {
  Json json = Json::object();
  // The leading "::" is needed because the member toJson hides the free functions of that name.
  json["id"] = ::toJson(id);
  json["seriesId"] = ::toJson(seriesId);
  json["linkedTaskId"] = ::toJson(linkedTaskId);
  json["reminderAt"] = ::toJson(reminderAt);
  json["reminderNotifiedAt"] = ::toJson(reminderNotifiedAt);
  json["date"] = ::toJson(date);
  json["time"] = ::toJson(time);
  json["endDate"] = ::toJson(endDate);
  json["endTime"] = ::toJson(endTime);
  json["repeat"] = ::toJson(toStorageName(repeat));
  json["repeatUntil"] = ::toJson(repeatUntil);
  json["generated"] = generated;
  json["cancelled"] = cancelled;
  json["recurrenceException"] = recurrenceException;
  json["title"] = ::toJson(title);
  json["type"] = ::toJson(type);
  json["owner"] = ::toJson(owner);
  json["done"] = done;
  json["autoCompleteWhenPastEnd"] = autoCompleteWhenPastEnd;
  json["description"] = ::toJson(description);
  json["allDay"] = allDay;
  json["createdAt"] = ::toJson(createdAt);
  json["updatedAt"] = ::toJson(updatedAt);
  return json;
}

bool ScheduleEvent::canReadJson(const Json& json) {
  if (!json.is_object()) {
    return false;
  }
  // These two keys get the stricter test: null is refused here, though the loop over kTextKeys
  // would accept it.
  for (const char* key : {"id", "title"}) {
    const Json* value = jsonField(json, key);
    if (!value || !value->is_string()) {
      return false;
    }
  }
  for (const char* key : kTextKeys) {
    const Json* value = jsonField(json, key);
    if (value && !value->is_null() && !value->is_string()) {
      return false;
    }
  }
  for (const char* key : kBoolKeys) {
    const Json* value = jsonField(json, key);
    if (value && !value->is_null() && !value->is_boolean()) {
      return false;
    }
  }
  return true;
}

ScheduleEvent ScheduleEvent::fromJson(const Json& json) {
  ScheduleEvent event;
  // Read first, since the creation time, start time and end time below depend on it.
  event.allDay = readJsonBool(json, "allDay", false);
  const std::optional<QString> storedDate = optionalText(json, "date");
  event.date = storedDate ? storedDate->trimmed() : todayTaskDate();
  const QString owner = trimmedText(json, "owner");
  // An owner stored as "you" in any letter case is turned into an absent owner; other names are
  // kept as trimmed.
  event.owner = owner.compare(QLatin1String("you"), Qt::CaseInsensitive) == 0 ? QString() : owner;

  const std::optional<QString> storedTime = optionalText(json, "time");
  const std::optional<QString> storedCreatedAt = optionalText(json, "createdAt");
  // Without a stored creation time one is made from the start: date "2024-05-06" and time "9:5"
  // give "2024-05-06 09:05", and an all-day event gets 00:00. A stored empty text counts as
  // present and stays empty.
  if (storedCreatedAt) {
    event.createdAt = storedCreatedAt->trimmed();
  } else if (event.allDay) {
    event.createdAt = event.date + QStringLiteral(" 00:00");
  } else {
    event.createdAt = event.date + u' ' + normalizeScheduleEventTime(storedTime.value_or(QString()));
  }

  event.id = optionalText(json, "id").value_or(QString());
  event.title = optionalText(json, "title").value_or(QString());
  event.seriesId = trimmedText(json, "seriesId");
  event.linkedTaskId = trimmedText(json, "linkedTaskId");
  event.reminderAt = trimmedText(json, "reminderAt");
  event.reminderNotifiedAt = trimmedText(json, "reminderNotifiedAt");
  event.repeatUntil = trimmedText(json, "repeatUntil");
  event.description = trimmedText(json, "description");

  event.time = normalizeScheduleEventTime(storedTime.value_or(QString()), event.allDay);
  event.endDate = normalizeScheduleEventEndDate(optionalText(json, "endDate").value_or(QString()), event.date);
  // The raw start text can be passed on, because the minute conversion normalises it in the same
  // way as event.time.
  event.endTime = normalizeScheduleEventEndTime(optionalText(json, "endTime").value_or(QString()), event.allDay,
                                                storedTime.value_or(QString()));
  event.repeat = normalizeScheduleEventRepeat(optionalText(json, "repeat").value_or(QString()));

  event.generated = readJsonBool(json, "generated", false);
  event.cancelled = readJsonBool(json, "cancelled", false);
  event.recurrenceException = readJsonBool(json, "recurrenceException", false);
  event.done = readJsonBool(json, "done", false);
  event.autoCompleteWhenPastEnd = readJsonBool(json, "autoCompleteWhenPastEnd", false);

  event.type = normalizeScheduleEventType(optionalText(json, "type").value_or(QString()));
  const std::optional<QString> storedUpdatedAt = optionalText(json, "updatedAt");
  // Must come after createdAt is settled, which is the fallback for a missing change time.
  event.updatedAt = storedUpdatedAt ? storedUpdatedAt->trimmed() : event.createdAt;
  return event;
}

// Gives a timed event a two-digit "HH:mm" in every case: "9:5" becomes "09:05", while blank or
// unreadable text becomes the default start.
QString normalizeScheduleEventTime(const QString& value, bool allDay) {
  if (allDay) {
    return QString();
  }
  const QString text = value.trimmed();
  if (text.isEmpty()) {
    return defaultStart();
  }
  const auto clock = parseClockTime(text);
  if (!clock) {
    return defaultStart();
  }
  return detail::twoDigits(clock->first) + u':' + detail::twoDigits(clock->second);
}

QString normalizeScheduleEventEndDate(const QString& endDate, const QString& startDate) {
  // The start date is the lower bound and the fallback. It is returned trimmed but otherwise as
  // written, even when it does not parse.
  const QString reference = startDate.trimmed().isEmpty() ? todayTaskDate() : startDate.trimmed();
  const QString end = endDate.trimmed();
  if (end.isEmpty()) {
    return reference;
  }
  const std::optional<QDate> endValue = scheduleDateFromString(end);
  const std::optional<QDate> referenceValue = scheduleDateFromString(reference);
  if (!endValue || !referenceValue || *endValue < *referenceValue) {
    return reference;
  }
  // A usable end date is rewritten from its parsed value, so "2024-02-30" is stored as 1 March. An
  // end equal to the start is kept.
  return formatTaskDate(*endValue);
}

QString normalizeScheduleEventEndTime(const QString& endTime, bool allDay, const QString& startTime) {
  if (allDay) {
    return QString();
  }
  const int start = detail::scheduleMinutesFromTime(startTime);
  if (!endTime.trimmed().isEmpty()) {
    const QString end = normalizeScheduleEventTime(endTime);
    // The end must be strictly later than the start: with a start of 10:00, "10:00" is dropped and
    // the result is 11:00.
    if (detail::scheduleMinutesFromTime(end) > start) {
      return end;
    }
  }
  // The clamp in scheduleTimeFromMinutes keeps this within the day: a start of 23:30 gives 1410 +
  // 60 = 1470, cut to 1439, so "23:59".
  return detail::scheduleTimeFromMinutes(start + 60);
}

ScheduleRepeat normalizeScheduleEventRepeat(const QString& value) {
  const QString text = value.trimmed().toLower();
  if (text == QLatin1String("daily")) {
    return ScheduleRepeat::daily;
  }
  if (text == QLatin1String("weekly")) {
    return ScheduleRepeat::weekly;
  }
  return ScheduleRepeat::none;
}

// Maps the four legacy names onto the default categories and gives "task_due" one spelling
// whatever its letter case. The comparisons use a lower-case copy, so any other name keeps its own
// letters.
QString normalizeScheduleEventType(const QString& value) {
  const QString name = normalizeScheduleCategoryName(value);
  if (name.isEmpty()) {
    return QStringLiteral("待办");
  }
  const QString lower = name.toLower();
  if (lower == QLatin1String("task_due")) {
    return QStringLiteral("task_due");
  }
  if (lower == QLatin1String("focus") || lower == QLatin1String("review")) {
    return QStringLiteral("待办");
  }
  if (lower == QLatin1String("sync")) {
    return QStringLiteral("重要");
  }
  if (lower == QLatin1String("personal")) {
    return QStringLiteral("紧急");
  }
  return name;
}

std::vector<ScheduleEvent> sortScheduleEvents(const std::vector<ScheduleEvent>& events) {
  // The explicit temporary selects the overload that takes an rvalue; passing events itself would
  // call this function again without end.
  return sortScheduleEvents(std::vector<ScheduleEvent>(events));
}

std::vector<ScheduleEvent> sortScheduleEvents(std::vector<ScheduleEvent>&& events) {
  // The sort moves these small keys instead of whole events, and dates and times are parsed once
  // per event, not in each comparison.
  struct Keyed {
    qint64 date;
    bool done;
    bool timed;
    int minute;
    std::size_t position;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    const ScheduleEvent& event = events[i];
    keyed.push_back(
        {detail::scheduleEventDateValue(event), event.done, !event.allDay, detail::scheduleEventTimeValue(event), i});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // false sorts before true, which puts open events before done ones and all-day events before
    // timed ones. The position is unique, so equal events keep their input order although
    // std::sort is not stable.
    return std::tie(a.date, a.done, a.timed, a.minute, a.position) <
           std::tie(b.date, b.done, b.timed, b.minute, b.position);
  });
  // Each record moves to its place along the cycles of the order, inside the list itself: with
  // thousands of records a second list costs more in fresh memory than the moves do.
  std::vector<ScheduleEvent> sorted = std::move(events);
  std::vector<bool> placed(sorted.size(), false);
  for (std::size_t start = 0; start < sorted.size(); ++start) {
    if (placed[start]) {
      continue;
    }
    // keyed[i].position names the record that belongs in slot i. Taking out the first record
    // leaves a gap, each step fills the gap from its source, and the held record closes the cycle.
    // With A, B, C and positions 2, 0, 1, A is held, C goes to slot 0, B to slot 2 and A to slot
    // 1, giving C, A, B.
    ScheduleEvent held = std::move(sorted[start]);
    std::size_t at = start;
    while (keyed[at].position != start) {
      sorted[at] = std::move(sorted[keyed[at].position]);
      placed[at] = true;
      at = keyed[at].position;
    }
    sorted[at] = std::move(held);
    placed[at] = true;
  }
  return sorted;
}

namespace detail {

int scheduleMinutesFromTime(const QString& time) {
  // Normalising first means blank or invalid text counts as 09:00, or 540; "9:5" gives 545.
  const auto clock = parseClockTime(normalizeScheduleEventTime(time));
  return clock ? clock->first * 60 + clock->second : 9 * 60;
}

QString scheduleTimeFromMinutes(int minutes) {
  const int clamped = std::clamp(minutes, 0, 1439);
  return twoDigits(clamped / 60) + u':' + twoDigits(clamped % 60);
}

qint64 scheduleEventDateValue(const ScheduleEvent& event) {
  const std::optional<QDate> parsed = scheduleDateFromString(event.date);
  // Midnights on the wall clock lie exact multiples of 86,400,000 ms apart, with no
  // daylight-saving hour between them. An unreadable date sorts as 1 January 1970.
  return parsed ? scheduleWallClock(*parsed, 0).toMSecsSinceEpoch() : 0;
}

int scheduleEventTimeValue(const ScheduleEvent& event) {
  return event.allDay ? -1 : scheduleMinutesFromTime(event.time);
}

}  // namespace detail
