/*
 * Turns schedule edits into new event and category lists and hands them to the workspace
 * controller. Occurrences are derived from a master record and carry ids built from the series key
 * and a number; those ids decide what is already present, so a changed or deleted occurrence keeps
 * its slot occupied. Edits and deletions find the target, its key and its master, then choose a
 * branch by scope, and ScheduleSeriesEdit covers the case where a master leaves its own series.
 * Range requests fill in missing occurrences and remember the resulting list per thread, so
 * repeating the same request ends early.
 */
#include "features/schedule/schedule_actions.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>

#include "app/state/workspace_controller.h"
#include "app/storage/module_file_guard.h"
#include "app/storage/storage_fs.h"
#include "base/date_time.h"
#include "base/shared_string_list.h"
#include "base/unique_clock.h"
#include "features/boards/boards_actions.h"
#include "features/schedule/infrastructure/schedule_module_storage.h"

namespace {

using Events = std::vector<ScheduleEvent>;

QString newEventId() { return makeTimeId(QStringLiteral("event-")); }

QString todayText() { return formatTaskDate(scheduleToday()); }

// Gives a position, not an iterator, because callers copy the list and then change the same
// position in the copy. With duplicate ids the first one wins.
std::optional<size_t> findEvent(const Events& events, const QString& id) {
  const auto it = std::find_if(events.begin(), events.end(), [&](const ScheduleEvent& e) { return e.id == id; });
  return it == events.end() ? std::nullopt : std::optional<size_t>(static_cast<size_t>(it - events.begin()));
}

// Exceptions, done occurrences and tombstones outlive a regeneration of their series.
bool isPlainOccurrence(const ScheduleEvent& event) {
  // Ticking an occurrence also sets its exception flag, so one that is ticked and then unticked
  // still does not count as plain and survives regeneration.
  return event.generated && !event.recurrenceException && !event.done && !event.cancelled;
}

// n of an occurrence id "<key>-r<n>", or nothing for any other id.
std::optional<int> occurrenceNumber(const QString& id, const QString& key) {
  const QString prefix = key + QStringLiteral("-r");
  if (!id.startsWith(prefix) || id.size() == prefix.size()) {
    return std::nullopt;
  }
  bool ok = false;
  const int n = id.mid(prefix.size()).toInt(&ok);
  // Printing the number again must give the same text, so each slot has one spelling: for key
  // "event-5", "event-5-r3" yields 3, while "event-5-r03", "event-5-r+3" and "event-5-r0" yield
  // nothing.
  return ok && n >= 1 && QString::number(n) == id.mid(prefix.size()) ? std::optional<int>(n) : std::nullopt;
}

QSet<QString> idsOf(const Events& events) {
  QSet<QString> ids;
  ids.reserve(static_cast<qsizetype>(events.size()));
  for (const ScheduleEvent& event : events) {
    ids.insert(event.id);
  }
  return ids;
}

// The events list last known to hold every occurrence of a range. Lists never change in place, so
// the same list asked for the same range again has nothing to add; a weak pointer never takes a
// newer list at a freed one's address for it.
struct FilledRange {
  std::weak_ptr<const Events> events;
  QDate start;
  QDate end;

  bool covers(const SharedList<ScheduleEvent>& list, const QDate& from, const QDate& to) const {
    // The test for a null list comes first because an expired weak pointer locks to null as well
    // and would otherwise compare equal to it.
    return list && events.lock() == list && start == from && end == to;
  }
};

FilledRange& lastFilledRange() {
  // Kept outside ScheduleActions because those objects are light wrappers around a controller; the
  // memory has to outlast them. It is separate for each thread and needs no lock.
  thread_local FilledRange filled;
  return filled;
}

// Appends the occurrences whose ids no event holds yet.
void appendMissing(Events& events, const Events& occurrences) {
  // The ids are collected once, before anything is appended. That suffices because the occurrences
  // passed in come from one master and have distinct numbers.
  const QSet<QString> taken = idsOf(events);
  for (const ScheduleEvent& occurrence : occurrences) {
    if (!taken.contains(occurrence.id)) {
      events.push_back(occurrence);
    }
  }
}

}  // namespace

// The series operations that rebuild a whole list: split, detach the first and move on.
class ScheduleSeriesEdit {
 public:
  using Actions = ScheduleActions;

  // The master at `targetIndex` gives up its first date: the series restarts one period later
  // under a new key (or at the first date no kept occurrence holds). Exceptions, done
  // occurrences and tombstones after the new start are re-keyed into the new series so each
  // keeps its own date; kept ones before it leave the series (tombstones go, the rest become
  // single events). The new series keeps the old end. `replacement` takes the master's place.
  static Events moveSeriesOn(const Events& events, size_t targetIndex, const std::optional<ScheduleEvent>& replacement,
                             const QString& now) {
    const ScheduleEvent& target = events[targetIndex];
    const QString key = Actions::seriesKey(target);
    const int period = Actions::periodDays(target);
    // Dereferenced without a check: the caller must have made sure that the target's date parses,
    // as updateEvent and deleteEvent do before they call.
    const QDate start = *scheduleDateFromString(target.date);
    const std::optional<QDate> until = scheduleDateFromString(target.repeatUntil);
    // The slot numbers that cannot become the new start, since an exception, done occurrence or
    // tombstone already stands for them.
    QSet<int> kept;
    for (const ScheduleEvent& event : events) {
      if (event.generated && !isPlainOccurrence(event) && Actions::seriesKey(event) == key) {
        if (const std::optional<int> n = occurrenceNumber(event.id, key)) kept.insert(*n);
      }
    }
    // Looks for the lowest free number. A weekly master on 2 March with r1 and r2 kept gives first
    // = 3, so the new series starts on 23 March. Number 0 would be the old master itself.
    int first = 1;
    while (kept.contains(first)) {
      ++first;
    }
    const QDate masterDate = start.addDays(static_cast<qint64>(first) * period);
    // False when the old end leaves no room for a new start. No series is created then, and the
    // kept occurrences all take the single-event branch below.
    const bool hasMaster = !until || masterDate <= *until;
    const QString newKey = newEventId();

    Events out;
    out.reserve(events.size() + 8);
    for (size_t i = 0; i < events.size(); ++i) {
      if (i == targetIndex) {
        if (replacement) out.push_back(*replacement);
        continue;
      }
      ScheduleEvent event = events[i];
      if (!event.generated || Actions::seriesKey(event) != key) {
        out.push_back(std::move(event));
        continue;
      }
      // Plain occurrences of the old key are dropped here; the new master builds its own at the
      // end.
      if (isPlainOccurrence(event)) continue;
      const std::optional<int> n = occurrenceNumber(event.id, key);
      // Numbers are counted from the new start, so the date of the slot stays the same: with first
      // = 3, old r5 becomes r2, which is five periods after the old start and two after the new
      // one.
      if (hasMaster && n && *n > first) {
        event.id = newKey + QStringLiteral("-r") + QString::number(*n - first);
        event.seriesId = newKey;
        out.push_back(std::move(event));
      } else if (!event.cancelled) {
        // Turns the record into an independent event. Its id stays, but its series id becomes that
        // same id, so later operations on the old or new key no longer reach it.
        event.generated = false;
        event.recurrenceException = false;
        event.repeat = ScheduleRepeat::none;
        event.repeatUntil = QString();
        event.seriesId = event.id;
        event.updatedAt = now;
        out.push_back(std::move(event));
      }
    }
    if (hasMaster) {
      ScheduleEvent master = target;
      master.id = newKey;
      master.seriesId = newKey;
      master.date = formatTaskDate(masterDate);
      // The shifts measure from the old master, so they take `target` and not `master`, whose date
      // has already been replaced while its end and reminder have not.
      master.endDate = Actions::shiftEventEndDate(target, master.date);
      master.reminderAt = Actions::shiftReminderAt(target, master.date, target.time);
      master.reminderNotifiedAt = QString();
      master.generated = false;
      master.cancelled = false;
      master.recurrenceException = false;
      master.updatedAt = now;
      out.push_back(master);
      // Re-keyed exceptions and tombstones are already in `out` under their new ids, so their
      // slots are skipped instead of being filled a second time.
      appendMissing(out, Actions::buildGeneratedRecurringEvents(master));
    }
    return sortScheduleEvents(std::move(out));
  }
};

const WorkspaceState& ScheduleActions::state() const { return controller_.state(); }

// Returns the very list object now in the state. ensureRecurringEventsForRange remembers it by
// pointer, so an equal copy would not do.
SharedList<ScheduleEvent> ScheduleActions::commitEvents(Events events) {
  SharedList<ScheduleEvent> committed = makeSharedList(std::move(events));
  controller_.replaceState(state().copyWith({.events = committed}));
  controller_.notifyAndPersist();
  return committed;
}

// --- pure helpers ----------------------------------------------------------------------------

QString ScheduleActions::seriesKey(const ScheduleEvent& event) {
  const QString series = event.seriesId.trimmed();
  return series.isEmpty() ? event.id : event.seriesId;
}

// Whatever is not weekly counts as one day, including no repetition at all; callers rule that case
// out before they use the result.
int ScheduleActions::periodDays(const ScheduleEvent& event) { return event.repeat == ScheduleRepeat::weekly ? 7 : 1; }

std::pair<int, int> ScheduleActions::timePartsFromString(const QString& time) {
  const int minutes = detail::scheduleMinutesFromTime(time);
  return {minutes / 60, minutes % 60};
}

// An all-day event starts at midnight here, whatever its time text says, so reminder distances are
// measured from the beginning of the day. A date that does not parse gives no start, and
// shiftReminderAt then drops the reminder.
std::optional<QDateTime> ScheduleActions::eventStartDateTime(const ScheduleEvent& event) {
  const std::optional<QDate> date = scheduleDateFromString(event.date);
  if (!date) {
    return std::nullopt;
  }
  const auto [hour, minute] = event.allDay ? std::pair<int, int>(0, 0) : timePartsFromString(event.time);
  return scheduleWallClock(*date, hour * 60 + minute);
}

std::optional<QDateTime> ScheduleActions::reminderDateTimeFromString(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  return scheduleWallClockFromString(trimmed);
}

// Text that cannot be read as a date and time becomes empty, which the other methods treat as no
// reminder.
QString ScheduleActions::normalizeReminderAt(const QString& text) {
  const std::optional<QDateTime> value = reminderDateTimeFromString(text);
  return value ? formatScheduleWallClock(*value) : QString();
}

// The name "you" in any letter case, with or without blanks around it, is stored as an empty
// owner.
QString ScheduleActions::normalizeOwner(const QString& text) {
  const QString owner = text.trimmed();
  return owner.compare(QLatin1String("you"), Qt::CaseInsensitive) == 0 ? QString() : owner;
}

// Keeps the distance between start and reminder. An event on 10 March at 09:00 with a reminder at
// 08:30 has a distance of minus 30 minutes; moved to 12 March it is reminded at 08:30 that day. An
// unreadable reminder, old date or new date gives an empty result. `event` must still hold its old
// date.
QString ScheduleActions::shiftReminderAt(const ScheduleEvent& event, const QString& newDate, const QString& newTime) {
  const std::optional<QDateTime> reminder = reminderDateTimeFromString(event.reminderAt);
  if (!reminder) {
    return QString();
  }
  const std::optional<QDateTime> start = eventStartDateTime(event);
  const std::optional<QDate> date = scheduleDateFromString(newDate);
  if (!start || !date) {
    return QString();
  }
  const auto [hour, minute] = event.allDay ? std::pair<int, int>(0, 0) : timePartsFromString(newTime);
  // Wall-clock values: a reminder a day ahead keeps its clock time across a daylight-saving change.
  return formatScheduleWallClock(scheduleWallClock(*date, hour * 60 + minute).addMSecs(start->msecsTo(*reminder)));
}

// Keeps the number of days covered: 3 to 5 March moved to 10 March ends on 12 March. An end before
// the start counts as a span of zero. If a date does not parse, the old end is only normalized
// against the new date.
QString ScheduleActions::shiftEventEndDate(const ScheduleEvent& event, const QString& newDate) {
  const std::optional<QDate> date = scheduleDateFromString(newDate);
  const std::optional<QDate> start = scheduleDateFromString(event.date);
  const std::optional<QDate> end = scheduleDateFromString(normalizeScheduleEventEndDate(event.endDate, event.date));
  if (!date || !start || !end) {
    return normalizeScheduleEventEndDate(event.endDate, newDate);
  }
  return formatTaskDate(date->addDays(std::max<qint64>(0, start->daysTo(*end))));
}

std::vector<ScheduleEvent> ScheduleActions::buildGeneratedRecurringEvents(const ScheduleEvent& event,
                                                                          const std::optional<ScheduleDateRange>& range,
                                                                          const QSet<QString>& leaveOut) {
  // Generated records carry the repeat setting copied from their master, so this check keeps them
  // from starting series of their own.
  if (event.generated || event.repeat == ScheduleRepeat::none) {
    return {};
  }
  const std::optional<QDate> start = scheduleDateFromString(event.date);
  if (!start) {
    return {};
  }
  const qint64 period = periodDays(event);
  // Numbering starts at 1 because the master stands for number 0 on its own date. The ids
  // therefore depend on the master's date and period, not on the range asked for, and overlapping
  // ranges produce the same ids.
  qint64 first = 1;
  qint64 last = event.repeat == ScheduleRepeat::daily ? 6 : 4;
  if (range) {
    if (!range->start.isValid() || !range->end.isValid() || range->end < *start) {
      return {};
    }
    const qint64 toStart = start->daysTo(range->start);
    // Rounds up to the first date on or after the range start, and the line for `last` rounds down
    // to the final one inside it. A weekly master on 1 March asked for 10 to 31 March has (9 + 6)
    // / 7 = 2 and 30 / 7 = 4, giving 15, 22 and 29 March.
    first = toStart <= 0 ? 1 : std::max<qint64>(1, (toStart + period - 1) / period);
    last = start->daysTo(range->end) / period;
  }
  if (const std::optional<QDate> until = scheduleDateFromString(event.repeatUntil)) {
    // The end day itself is included. An end before the start brings `last` to zero or below, so
    // nothing is built; an end that does not parse sets no limit.
    last = std::min(last, start->daysTo(*until) / period);
  }
  if (last < first) {
    return {};
  }
  const QString key = seriesKey(event);
  std::vector<ScheduleEvent> out;
  // With ids to leave out, the count would overstate the result, often by a lot, so the vector
  // grows as needed.
  if (leaveOut.isEmpty()) {
    out.reserve(static_cast<size_t>(last - first + 1));
  }
  for (qint64 n = first; n <= last; ++n) {
    QString id = key + QStringLiteral("-r") + QString::number(n);
    if (leaveOut.contains(id)) {
      continue;
    }
    // Starts as a full copy, so title, type, owner, repeat settings and linked task follow the
    // master. Dates and reminder are then shifted from the master itself, not from the previous
    // occurrence, and delivery and completion start fresh.
    ScheduleEvent occurrence = event;
    occurrence.id = std::move(id);
    occurrence.seriesId = key;
    occurrence.date = formatTaskDate(start->addDays(n * period));
    occurrence.endDate = shiftEventEndDate(event, occurrence.date);
    occurrence.reminderAt = shiftReminderAt(event, occurrence.date, event.time);
    occurrence.reminderNotifiedAt = QString();
    occurrence.generated = true;
    occurrence.done = false;
    out.push_back(std::move(occurrence));
  }
  return out;
}

// --- series ----------------------------------------------------------------------------------

void ScheduleActions::ensureRecurringEventsForRange(const QDate& rangeStart, const QDate& rangeEnd) {
  if (!rangeStart.isValid() || !rangeEnd.isValid() || rangeEnd < rangeStart) {
    return;
  }
  if (lastFilledRange().covers(state().events, rangeStart, rangeEnd)) {
    return;
  }
  // Refers into the state's present list, so it must not be read after commitEvents has replaced
  // that list.
  const Events& events = listItems(state().events);
  QSet<QString> taken = idsOf(events);
  Events collected;
  for (const ScheduleEvent& event : events) {
    if (event.generated || event.repeat == ScheduleRepeat::none) continue;
    // Occurrences an event already holds the id of are not even built: most of the range is
    // usually there.
    for (ScheduleEvent& occurrence :
         buildGeneratedRecurringEvents(event, ScheduleDateRange{rangeStart, rangeEnd}, taken)) {
      // Ids found for one master count as taken for the next, so two masters sharing a key cannot
      // add the same id twice.
      taken.insert(occurrence.id);
      collected.push_back(std::move(occurrence));
    }
  }
  if (collected.empty()) {
    // Nothing was missing, so the current list is remembered without a commit: nobody is notified,
    // and asking again for this range returns at the top.
    lastFilledRange() = {state().events, rangeStart, rangeEnd};
    return;
  }
  Events next;
  next.reserve(events.size() + collected.size());
  next.insert(next.end(), events.begin(), events.end());
  next.insert(next.end(), std::make_move_iterator(collected.begin()), std::make_move_iterator(collected.end()));
  // The committed list is remembered, not the one that was read. Any later commit of events puts
  // another list in the state, which makes the memory miss and the range be checked again.
  lastFilledRange() = {commitEvents(sortScheduleEvents(std::move(next))), rangeStart, rangeEnd};
}

// Applies the draft to a copy of the base record first, then stores it along one of four paths: an
// exception for one occurrence, a split into two series, a master detached from its series, or a
// rebuild of the whole series. A blank title or unknown id changes nothing.
void ScheduleActions::updateEvent(const QString& eventId, ScheduleRecurringEditScope scope,
                                  const ScheduleEventDraft& draft) {
  const QString title = draft.title.trimmed();
  const Events& events = listItems(state().events);
  const std::optional<size_t> targetIndex = findEvent(events, eventId);
  if (title.isEmpty() || !targetIndex) {
    return;
  }
  const ScheduleEvent& target = events[*targetIndex];
  const QString key = seriesKey(target);
  const auto master = std::find_if(events.begin(), events.end(), [&](const ScheduleEvent& e) {
    return !e.generated && (e.id == key || e.seriesId == key);
  });
  const bool hasMaster = master != events.end();
  // Without a master this is one past the last event; it is used only where hasMaster holds.
  const size_t masterIndex = static_cast<size_t>(master - events.begin());
  // Editing the whole series from one of its occurrences changes the master's record, so the id
  // that the series key rests on is kept. In the other cases the named event is its own base.
  const size_t baseIndex =
      target.generated && scope == ScheduleRecurringEditScope::all && hasMaster ? masterIndex : *targetIndex;
  const ScheduleEvent& base = events[baseIndex];
  const QString now = scheduleNowTimestamp();

  // The copy carries over what the draft does not set here, such as id, series id, linked task,
  // creation time and repeatUntil.
  ScheduleEvent edited = base;
  edited.title = title;
  edited.date = draft.date.trimmed().isEmpty() ? todayText() : draft.date.trimmed();
  edited.time = normalizeScheduleEventTime(draft.time, draft.allDay);
  // Needs the new date, so it has to follow the assignment of edited.date.
  edited.endDate = normalizeScheduleEventEndDate(draft.endDate, edited.date);
  edited.endTime = normalizeScheduleEventEndTime(draft.endTime, draft.allDay, draft.time);
  edited.repeat = normalizeScheduleEventRepeat(draft.repeat);
  edited.type = normalizeScheduleEventType(draft.type);
  edited.owner = normalizeOwner(draft.owner);
  edited.description = draft.description.trimmed();
  edited.reminderAt = normalizeReminderAt(draft.reminderAt);
  // An unchanged reminder stays delivered; a changed one fires again.
  edited.reminderNotifiedAt = edited.reminderAt == base.reminderAt.trimmed() ? base.reminderNotifiedAt : QString();
  edited.done = draft.done;
  edited.autoCompleteWhenPastEnd = draft.autoCompleteWhenPastEnd;
  edited.allDay = draft.allDay;
  edited.updatedAt = now;

  // At most one of these three holds. What remains goes to the last branch: single events, edits
  // of the whole series, and "this and future" on a master, where the future is the whole series.
  const bool exception = target.generated && scope == ScheduleRecurringEditScope::thisOccurrence;
  const bool split = target.generated && scope == ScheduleRecurringEditScope::thisAndFuture && hasMaster;
  const bool detach =
      !target.generated && target.repeat != ScheduleRepeat::none && scope == ScheduleRecurringEditScope::thisOccurrence;

  if (exception) {
    // The record stays generated under its old id, which keeps the slot taken, while the exception
    // flag protects it when the whole series is rebuilt.
    edited.repeat = ScheduleRepeat::none;
    edited.repeatUntil = QString();
    edited.generated = true;
    edited.cancelled = false;
    edited.recurrenceException = true;
    Events next = events;
    next[*targetIndex] = edited;
    commitEvents(sortScheduleEvents(std::move(next)));
    return;
  }
  if (split) {
    const std::optional<QDate> targetDate = scheduleDateFromString(target.date);
    if (!targetDate) return;
    const ScheduleEvent& oldMaster = events[masterIndex];
    ScheduleEvent newMaster = edited;
    // A fresh id gives the later part its own key, so its numbering begins again at r1 without
    // meeting the ids of the earlier part.
    newMaster.id = newEventId();
    newMaster.seriesId = newMaster.id;
    newMaster.generated = false;
    newMaster.cancelled = false;
    newMaster.recurrenceException = false;
    // The later part keeps the series' end; without it a series cut short would grow back.
    newMaster.repeatUntil = oldMaster.repeatUntil;
    Events next;
    next.reserve(events.size() + 8);
    // Splitting at 15 March ends the old master on 14 March, so later range requests cannot refill
    // the removed part. Occurrences dated from the target on go even if they are exceptions, done
    // or tombstones; an exception moved to an earlier date stays.
    for (size_t i = 0; i < events.size(); ++i) {
      const ScheduleEvent& event = events[i];
      if (i == masterIndex) {
        ScheduleEvent ended = event;
        ended.repeatUntil = formatTaskDate(targetDate->addDays(-1));
        ended.updatedAt = now;
        next.push_back(std::move(ended));
      } else if (!(event.generated && seriesKey(event) == key && event.date >= target.date)) {
        next.push_back(event);
      }
    }
    next.push_back(newMaster);
    // Inserted without looking for taken ids, because the new key was created just above.
    const Events occurrences = buildGeneratedRecurringEvents(newMaster);
    next.insert(next.end(), occurrences.begin(), occurrences.end());
    commitEvents(sortScheduleEvents(std::move(next)));
    return;
  }
  if (detach) {
    // moveSeriesOn relies on this check.
    if (!scheduleDateFromString(target.date)) return;
    // The detached event keeps its id while the series continues under a new key, so later edits
    // of one do not touch the other.
    edited.repeat = ScheduleRepeat::none;
    edited.repeatUntil = QString();
    edited.cancelled = false;
    commitEvents(ScheduleSeriesEdit::moveSeriesOn(events, *targetIndex, edited, now));
    return;
  }
  // The whole series (or a single event): plain occurrences are generated anew from the edit.
  edited.cancelled = false;
  Events next;
  next.reserve(events.size() + 8);
  // Kept exceptions, done occurrences and tombstones pass through, and appendMissing then leaves
  // their slots alone. If the edit turns repetition off, nothing is generated and just those kept
  // records remain beside the event.
  for (size_t i = 0; i < events.size(); ++i) {
    if (i == baseIndex) {
      next.push_back(edited);
    } else if (!(isPlainOccurrence(events[i]) && seriesKey(events[i]) == key)) {
      next.push_back(events[i]);
    }
  }
  appendMissing(next, buildGeneratedRecurringEvents(edited));
  commitEvents(sortScheduleEvents(std::move(next)));
}

// Chooses between three results: removing records, leaving a tombstone, or moving the series past
// its first date. An unknown id changes nothing.
void ScheduleActions::deleteEvent(const QString& eventId, ScheduleRecurringDeleteScope scope) {
  const Events& events = listItems(state().events);
  const std::optional<size_t> targetIndex = findEvent(events, eventId);
  if (!targetIndex) {
    return;
  }
  const ScheduleEvent& target = events[*targetIndex];
  const QString key = seriesKey(target);
  const auto master = std::find_if(events.begin(), events.end(), [&](const ScheduleEvent& e) {
    return !e.generated && (e.id == key || e.seriesId == key);
  });
  const QString now = scheduleNowTimestamp();
  const auto inSeries = [&](const ScheduleEvent& e) { return e.generated && seriesKey(e) == key; };
  // Removes the target along with whatever `drop` accepts. The list is not sorted again, since
  // removal leaves the order of the rest as it was.
  const auto dropping = [&](auto drop) {
    Events next;
    next.reserve(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
      if (i != *targetIndex && !drop(events[i])) next.push_back(events[i]);
    }
    commitEvents(std::move(next));
  };

  if (target.generated && scope != ScheduleRecurringDeleteScope::all) {
    // Without a master there is no series to cut short, so "this and future" then falls back to a
    // tombstone for the one occurrence.
    if (scope == ScheduleRecurringDeleteScope::thisAndFuture && master != events.end()) {
      const std::optional<QDate> targetDate = scheduleDateFromString(target.date);
      if (!targetDate) return;
      Events next;
      next.reserve(events.size());
      for (auto it = events.begin(); it != events.end(); ++it) {
        if (it == master) {
          ScheduleEvent ended = *it;
          // Without the earlier end, the next range request would generate the removed occurrences
          // again.
          ended.repeatUntil = formatTaskDate(targetDate->addDays(-1));
          ended.updatedAt = now;
          next.push_back(std::move(ended));
        } else if (!(inSeries(*it) && it->date >= target.date)) {
          next.push_back(*it);
        }
      }
      commitEvents(sortScheduleEvents(std::move(next)));
      return;
    }
    // A tombstone keeps the occurrence from being generated again.
    Events next = events;
    next[*targetIndex].cancelled = true;
    next[*targetIndex].recurrenceException = true;
    next[*targetIndex].updatedAt = now;
    commitEvents(std::move(next));
    return;
  }
  if (scope != ScheduleRecurringDeleteScope::thisOccurrence) {
    // The id test catches the master when the deletion starts from an occurrence. Exceptions and
    // tombstones go too: with the master gone, nothing is left that could regenerate them.
    dropping([&](const ScheduleEvent& e) { return e.id == key || inSeries(e); });
    return;
  }
  if (target.repeat == ScheduleRepeat::none) {
    // An event that no longer repeats may still have exceptions or done occurrences from its time
    // as a series; they go with it.
    dropping(inSeries);
    return;
  }
  if (!scheduleDateFromString(target.date)) {
    return;
  }
  // No replacement: the master's date disappears and the series restarts at its next free slot.
  commitEvents(ScheduleSeriesEdit::moveSeriesOn(events, *targetIndex, std::nullopt, now));
}

// --- single events ---------------------------------------------------------------------------

void ScheduleActions::createEvent(const ScheduleEventDraft& draft) {
  const QString title = draft.title.trimmed();
  if (title.isEmpty()) {
    return;
  }
  ScheduleEvent event;
  event.id = newEventId();
  // The event is its own series from the start, so its occurrences are named after its id even if
  // it begins to repeat only later.
  event.seriesId = event.id;
  event.linkedTaskId = draft.linkedTaskId.trimmed();
  event.reminderAt = normalizeReminderAt(draft.reminderAt);
  event.date = draft.date.trimmed().isEmpty() ? todayText() : draft.date.trimmed();
  event.time = normalizeScheduleEventTime(draft.time, draft.allDay);
  event.endDate = normalizeScheduleEventEndDate(draft.endDate, event.date);
  event.endTime = normalizeScheduleEventEndTime(draft.endTime, draft.allDay, draft.time);
  event.repeat = normalizeScheduleEventRepeat(draft.repeat);
  event.title = title;
  event.type = normalizeScheduleEventType(draft.type);
  event.owner = normalizeOwner(draft.owner);
  event.autoCompleteWhenPastEnd = draft.autoCompleteWhenPastEnd;
  event.description = draft.description.trimmed();
  event.allDay = draft.allDay;
  event.createdAt = scheduleNowTimestamp();
  event.updatedAt = event.createdAt;
  Events next = listItems(state().events);
  next.push_back(event);
  // The id is new, so no existing event can hold one of these occurrence ids.
  const Events occurrences = buildGeneratedRecurringEvents(event);
  next.insert(next.end(), occurrences.begin(), occurrences.end());
  commitEvents(sortScheduleEvents(std::move(next)));
}

void ScheduleActions::toggleEventDone(bool done, const QString& eventId) {
  const Events& events = listItems(state().events);
  const std::optional<size_t> index = findEvent(events, eventId);
  if (!index) {
    return;
  }
  Events next = events;
  ScheduleEvent& event = next[*index];
  event.done = done;
  // A ticked occurrence becomes an exception and remains one when it is unticked. The flag of a
  // master or single event is left as it was.
  event.recurrenceException = event.generated || event.recurrenceException;
  event.updatedAt = scheduleNowTimestamp();
  const QString taskId = event.linkedTaskId.trimmed();
  WorkspaceStateChanges changes;
  changes.events = makeSharedList(sortScheduleEvents(std::move(next)));
  if (!taskId.isEmpty()) {
    // The task change travels in the same state replacement as the event, so listeners do not see
    // one without the other.
    changes.workspaces = BoardsActions::applyTaskCompletionToWorkspaces(state().workspaces, done, taskId);
  }
  controller_.replaceState(state().copyWith(changes));
  controller_.notifyAndPersist();
}

void ScheduleActions::moveEventToDate(const QString& date, const QString& eventId) {
  const QString targetDate = date.trimmed().isEmpty() ? todayText() : date.trimmed();
  const Events& events = listItems(state().events);
  const std::optional<size_t> index = findEvent(events, eventId);
  // A text that names no day would take the event out of every view.
  if (!index || !scheduleDateFromString(targetDate)) {
    return;
  }
  const ScheduleEvent& moved = events[*index];
  const QString key = seriesKey(moved);
  ScheduleEvent copy = moved;
  copy.date = targetDate;
  // Both shifts need the old date as their reference and therefore read from `moved`, not from
  // `copy`.
  copy.endDate = shiftEventEndDate(moved, targetDate);
  copy.reminderAt = shiftReminderAt(moved, targetDate, moved.time);
  // The reminder now lies at another time, so an earlier delivery no longer counts for it.
  copy.reminderNotifiedAt = QString();
  copy.recurrenceException = moved.generated || moved.recurrenceException;
  copy.updatedAt = scheduleNowTimestamp();
  Events next;
  next.reserve(events.size() + 8);
  // Moving an occurrence leaves the other records alone. Moving a master discards its generated
  // records, including exceptions, done ones and tombstones, unlike a whole-series edit in
  // updateEvent, and starts again from the new date. repeatUntil does not move along, so a later
  // start shortens a series that has an end.
  for (size_t i = 0; i < events.size(); ++i) {
    if (i == *index) {
      next.push_back(copy);
    } else if (moved.generated || !(events[i].generated && seriesKey(events[i]) == key)) {
      next.push_back(events[i]);
    }
  }
  if (!moved.generated) {
    appendMissing(next, buildGeneratedRecurringEvents(copy));
  }
  commitEvents(sortScheduleEvents(std::move(next)));
}

void ScheduleActions::markEventReminderNotified(const QString& eventId, const QString& instant) {
  // An instant that cannot be read becomes empty, and the event is then left unmarked.
  const QString notified = normalizeReminderAt(instant);
  const Events& events = listItems(state().events);
  const std::optional<size_t> index = findEvent(events, eventId);
  if (notified.isEmpty() || !index) {
    return;
  }
  Events next = events;
  // The exception flag is not set: a delivered reminder alone does not protect an occurrence from
  // being regenerated.
  next[*index].reminderNotifiedAt = notified;
  next[*index].updatedAt = scheduleNowTimestamp();
  commitEvents(sortScheduleEvents(std::move(next)));
}

// --- categories ------------------------------------------------------------------------------

void ScheduleActions::createCategory(const QString& name, const QString& color) {
  const QString normalized = normalizeScheduleCategoryName(name);
  if (normalized.isEmpty()) {
    return;
  }
  const QStringList current = toStringList(state().scheduleCategories);
  // The new entry is added first and the whole list normalized afterwards; if that gives back the
  // current list, the addition had no effect and nothing is stored.
  const QStringList next =
      normalizeScheduleCategories(current + QStringList{buildScheduleCategoryEntry(normalized, color)});
  if (next == current) {
    return;
  }
  controller_.replaceState(
      state().copyWith({.scheduleCategories = makeSharedList(std::vector<QString>(next.begin(), next.end()))}));
  controller_.notifyAndPersist();
}

// All three parameters are strings, so a swapped order compiles: the color comes first, then the
// new name, then the current one.
void ScheduleActions::updateCategory(const QString& color, const QString& newName, const QString& currentName) {
  const QString name = normalizeScheduleCategoryName(newName);
  const QString current = normalizeScheduleCategoryName(currentName);
  const QStringList entries = toStringList(state().scheduleCategories);
  if (name.isEmpty() || current.isEmpty() || !scheduleCategoryEntryForName(entries, current)) {
    return;
  }
  QStringList renamed;
  for (const QString& entry : entries) {
    const bool match = scheduleCategoryEntryName(entry).toLower() == current.toLower();
    renamed.append(match ? buildScheduleCategoryEntry(name, color) : entry);
  }
  renamed = normalizeScheduleCategories(renamed);
  Events events = listItems(state().events);
  bool eventsChanged = false;
  for (ScheduleEvent& event : events) {
    // Events already spelled exactly like the new name are skipped. Renaming "work" to "Work"
    // changes the events typed "work" but does not count those typed "Work" as changes.
    if (event.type.toLower() == current.toLower() && event.type != name) {
      event.type = name;
      eventsChanged = true;
    }
  }
  if (renamed == entries && !eventsChanged) {
    return;
  }
  WorkspaceStateChanges changes;
  changes.scheduleCategories = makeSharedList(std::vector<QString>(renamed.begin(), renamed.end()));
  // When just the color changed, the event list stays the same object, so the remembered range
  // remains valid.
  if (eventsChanged) changes.events = makeSharedList(std::move(events));
  controller_.replaceState(state().copyWith(changes));
  controller_.notifyAndPersist();
}

void ScheduleActions::deleteCategory(const QString& name) {
  const QString normalized = normalizeScheduleCategoryName(name);
  if (normalized.isEmpty()) {
    return;
  }
  const std::vector<QString>& entries = listItems(state().scheduleCategories);
  std::vector<QString> keptEntries;
  for (const QString& entry : entries) {
    if (scheduleCategoryEntryName(entry).toLower() != normalized.toLower()) keptEntries.push_back(entry);
  }
  const Events& events = listItems(state().events);
  Events keptEvents;
  keptEvents.reserve(events.size());
  // Each record is judged by its own type, so an exception that was given another category stays
  // even when its master goes.
  for (const ScheduleEvent& event : events) {
    // Exactly this name: a rename reaches every letter case, a deletion only its own.
    if (event.type != normalized) keptEvents.push_back(event);
  }
  // Both loops can only leave items out, so equal sizes mean equal lists.
  if (keptEntries.size() == entries.size() && keptEvents.size() == events.size()) {
    return;
  }
  WorkspaceStateChanges changes;
  if (keptEntries.size() != entries.size()) changes.scheduleCategories = makeSharedList(std::move(keptEntries));
  if (keptEvents.size() != events.size()) changes.events = makeSharedList(std::move(keptEvents));
  controller_.replaceState(state().copyWith(changes));
  controller_.notifyAndPersist();
}

void ScheduleActions::startFilesAnew() {
  const QString root = controller_.state().storage.path;
  // The holds are released before the state is replaced and persisted, so the write that follows
  // is not kept back by them.
  ModuleFileGuard::releaseHeld(ScheduleModuleStorage::eventsFile(root));
  ModuleFileGuard::releaseHeld(ScheduleModuleStorage::categoriesFile(root));
  // New list objects: the store writes both files now, not only after the next change.
  WorkspaceState next = controller_.state();
  // Same contents in a new object. The remembered range no longer matches it, so the next range
  // request checks the events once more.
  next.events = makeSharedList(listItems(next.events));
  next.scheduleCategories = toSharedList(toStringList(next.scheduleCategories));
  controller_.replaceState(std::move(next));
  controller_.notifyAndPersist();
}
