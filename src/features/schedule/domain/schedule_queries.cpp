#include "features/schedule/domain/schedule_queries.h"

#include <QHash>
#include <algorithm>
#include <iterator>
#include <limits>

#include "base/date_time.h"

namespace {

constexpr int kWorkStart = 8 * 60;
constexpr int kWorkEnd = 21 * 60;
constexpr int kMinimumSlot = 30;
const QString kTaskDuePrefix = QStringLiteral("task_due::");
const QString kAllCategories = QStringLiteral("all");

// The start minute without the pattern match for the usual "HH:mm"; anything else takes the
// general reader, so both give the same answer.
int startMinutes(const QString& time) {
  if (time.size() == 5 && time[2] == u':') {
    const auto digit = [&](int i) { return time[i] >= u'0' && time[i] <= u'9' ? time[i].unicode() - u'0' : -1; };
    const int h1 = digit(0), h2 = digit(1), m1 = digit(3), m2 = digit(4);
    if (h1 >= 0 && h2 >= 0 && m1 >= 0 && m2 >= 0 && h1 * 10 + h2 < 24 && m1 * 10 + m2 < 60) {
      return (h1 * 10 + h2) * 60 + m1 * 10 + m2;
    }
  }
  return detail::scheduleMinutesFromTime(time);
}

bool matchesQuery(const QString& query, const QString& title, const QString& owner, const QString& description) {
  return query.isEmpty() || title.toLower().contains(query) || owner.toLower().contains(query) ||
         description.toLower().contains(query);
}

// Milliseconds of a wall-clock value since 1970-01-01 00:00 by calendar days alone.
qint64 wallClockMillis(const QDate& date, int minuteOfDay) {
  static const qint64 epochDay = QDate(1970, 1, 1).toJulianDay();
  return (date.toJulianDay() - epochDay) * 86'400'000 + static_cast<qint64>(minuteOfDay) * 60'000;
}

// The wall-clock instant at which an event counts as completed; never for open events
// without auto-completion, always for done ones.
qint64 completesAt(const ScheduleEvent& event) {
  if (event.done) {
    return std::numeric_limits<qint64>::min();
  }
  if (!event.autoCompleteWhenPastEnd) {
    return std::numeric_limits<qint64>::max();
  }
  const std::optional<QDate> date = scheduleDateFromString(event.date);
  if (!date) {
    return std::numeric_limits<qint64>::max();
  }
  const int endMinute = event.allDay ? 1440 : scheduleEventEndMinutes(event);
  return wallClockMillis(*date, endMinute);
}

qint64 referenceMillis(const QDateTime& reference) {
  const QDateTime wallClock = scheduleWallClock(reference);
  return wallClockMillis(wallClock.date(), 0) + wallClock.time().msecsSinceStartOfDay();
}

// Merged [start, end) intervals sorted by start; touching ones join.
std::vector<ScheduleMinuteInterval> mergeIntervals(std::vector<ScheduleMinuteInterval> intervals) {
  std::stable_sort(intervals.begin(), intervals.end(),
                   [](const ScheduleMinuteInterval& a, const ScheduleMinuteInterval& b) { return a.start < b.start; });
  std::vector<ScheduleMinuteInterval> merged;
  for (const ScheduleMinuteInterval& interval : intervals) {
    if (!merged.empty() && interval.start <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, interval.end);
    } else {
      merged.push_back(interval);
    }
  }
  return merged;
}

bool anyAllDay(const std::vector<ScheduleEvent>& events) {
  return std::any_of(events.begin(), events.end(), [](const ScheduleEvent& e) { return e.allDay; });
}

// --- the per-day index -------------------------------------------------------------------------

constexpr qint64 kNotYetKnown = std::numeric_limits<qint64>::min() + 1;
constexpr int kMinuteNotYetKnown = std::numeric_limits<int>::min();

struct IndexEntry {
  const ScheduleEvent* event;
  size_t position;  // in the walk's candidate order: stored events, then task-due entries
  // Worked out the first time the entry's day is asked for.
  int minute = kMinuteNotYetKnown;
  qint64 completes = kNotYetKnown;
};

IndexEntry indexEntry(const ScheduleEvent& event, size_t position) { return {&event, position}; }

// Entries by their date text. A text in the form formatScheduleDate writes for years 1000 to
// 9999 is held under its Julian day, so a day is found without writing its text; any other
// text (it can only match a day outside those years) is held as it is.
template <typename Bucket>
class DayBuckets {
 public:
  Bucket& at(const QString& text) {
    if (const std::optional<qint64> day = canonicalDay(text)) {
      return byDay_[*day];
    }
    return byText_[text];
  }
  Bucket* find(const QDate& day) {
    if (day.year() >= 1000 && day.year() <= 9999) {
      const auto it = byDay_.find(day.toJulianDay());
      return it == byDay_.end() ? nullptr : &*it;
    }
    if (byText_.isEmpty()) return nullptr;
    const auto it = byText_.find(formatTaskDate(day));
    return it == byText_.end() ? nullptr : &*it;
  }

 private:
  static std::optional<qint64> canonicalDay(const QString& text) {
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-' || text[0] == u'0') return std::nullopt;
    int value[3] = {0, 0, 0};
    for (int i = 0, part = 0; i < 10; ++i) {
      if (i == 4 || i == 7) {
        ++part;
        continue;
      }
      const char16_t c = text[i].unicode();
      if (c < u'0' || c > u'9') return std::nullopt;
      value[part] = value[part] * 10 + (c - u'0');
    }
    if (!QDate::isValid(value[0], value[1], value[2])) return std::nullopt;
    return QDate(value[0], value[1], value[2]).toJulianDay();
  }

  QHash<qint64, Bucket> byDay_;
  QHash<QString, Bucket> byText_;
};

// Everything of the filter that decides, apart from the clock, whether an event shows.
bool passesStatic(const ScheduleEvent& event, const QString& query, const ScheduleEventFilter& filter) {
  return !event.cancelled && (filter.categoryFilter == kAllCategories || filter.categoryFilter == event.type) &&
         matchesQuery(query, event.title, event.owner, event.description);
}

bool wantsTaskDue(const ScheduleEventFilter& filter) {
  return filter.includeTaskDueItems && filter.categoryFilter == kAllCategories;
}

// The board tasks whose task-due entry passes the filter. Such an entry is never cancelled and
// completes only when its task does, so this test is the whole of whether it shows.
template <typename Visit>
void forEachShownTaskDue(const SharedList<TaskWorkspace>& workspaces, const QString& query,
                         const ScheduleEventFilter& filter, Visit&& visit) {
  // Many tasks share a due text, and reading one costs a pattern match and a local-time lookup.
  QHash<QString, bool> dueTexts;
  const auto hasDueDate = [&](const TaskItem& task) {
    const auto known = dueTexts.constFind(task.due);
    return known != dueTexts.cend() ? *known : *dueTexts.insert(task.due, taskHasDueDate(task));
  };
  for (const TaskWorkspace& space : listItems(workspaces)) {
    for (const TaskBoard& board : space.boards) {
      const QString owner = space.name + QStringLiteral(" / ") + board.name;
      for (const TaskItem& task : board.tasks) {
        if (hasDueDate(task) && (filter.showCompleted || !isTaskCompleted(task)) &&
            matchesQuery(query, task.title, owner, task.description)) {
          visit(space, board, task);
        }
      }
    }
  }
}

std::vector<ScheduleEvent> taskDueEntries(const SharedList<TaskWorkspace>& workspaces, const QString& query,
                                          const ScheduleEventFilter& filter) {
  std::vector<ScheduleEvent> out;
  forEachShownTaskDue(workspaces, query, filter,
                      [&](const TaskWorkspace& space, const TaskBoard& board, const TaskItem& task) {
                        out.push_back(scheduleTaskDueEvent(space, board, task));
                      });
  return out;
}

// Stored events that pass the filter, in list order. The clock is read once: each local-time
// reading costs a look at the zone file.
template <typename Visit>
void forEachShownStored(const SharedList<ScheduleEvent>& events, const QString& query,
                        const ScheduleEventFilter& filter, Visit&& visit) {
  const qint64 now = filter.showCompleted ? 0 : referenceMillis(scheduleNow());
  for (const ScheduleEvent& event : listItems(events)) {
    if (passesStatic(event, query, filter) && (filter.showCompleted || now < completesAt(event))) {
      visit(event);
    }
  }
}

bool sameFilter(const ScheduleEventFilter& a, const ScheduleEventFilter& b) {
  return a.search == b.search && a.showCompleted == b.showCompleted && a.categoryFilter == b.categoryFilter &&
         a.includeTaskDueItems == b.includeTaskDueItems;
}

// One index per thread for the stored events and one for the task-due entries, so a change
// of the events leaves the board tasks' index standing. Each keeps its list alive, so an
// address is never mistaken for a newer list.
struct StoredIndex {
  SharedList<ScheduleEvent> events;
  ScheduleEventFilter filter;
  DayBuckets<std::vector<IndexEntry>> buckets;
};

// The board tasks of one due day; their entries are made the first time the day is asked for,
// since only the shown days' tasks are ever looked at.
struct TaskDueDay {
  struct Source {
    const TaskWorkspace* space;
    const TaskBoard* board;
    const TaskItem* task;
    size_t position;  // counts from 0 here, after the stored events
  };
  std::vector<Source> sources;
  std::vector<ScheduleEvent> events;
  std::vector<IndexEntry> entries;
  bool made = false;

  std::vector<IndexEntry>& madeEntries() {
    if (!made) {
      made = true;
      events.reserve(sources.size());
      entries.reserve(sources.size());
      for (const Source& source : sources) {
        events.push_back(scheduleTaskDueEvent(*source.space, *source.board, *source.task));
        entries.push_back(indexEntry(events.back(), source.position));
      }
    }
    return entries;
  }
};

struct TaskDueIndex {
  SharedList<TaskWorkspace> workspaces;
  ScheduleEventFilter filter;
  DayBuckets<TaskDueDay> buckets;
};

StoredIndex& storedIndex(const SharedList<ScheduleEvent>& events, const ScheduleEventFilter& filter) {
  thread_local StoredIndex index;
  if (index.events && index.events == events && sameFilter(index.filter, filter)) {
    return index;
  }
  index = StoredIndex{events, filter, {}};
  const QString query = filter.search.trimmed().toLower();
  const bool everything = query.isEmpty() && filter.categoryFilter == kAllCategories;
  const std::vector<ScheduleEvent>& items = listItems(events);
  for (size_t i = 0; i < items.size(); ++i) {
    if (everything ? !items[i].cancelled : passesStatic(items[i], query, filter)) {
      index.buckets.at(items[i].date).push_back(indexEntry(items[i], i));
    }
  }
  return index;
}

TaskDueIndex& taskDueIndex(const SharedList<TaskWorkspace>& workspaces, const ScheduleEventFilter& filter) {
  thread_local TaskDueIndex index;
  thread_local bool built = false;
  if (built && index.workspaces == workspaces && sameFilter(index.filter, filter)) {
    return index;
  }
  built = true;
  index = TaskDueIndex{workspaces, filter, {}};
  if (wantsTaskDue(filter)) {
    size_t position = 0;
    forEachShownTaskDue(workspaces, filter.search.trimmed().toLower(), filter,
                        [&](const TaskWorkspace& space, const TaskBoard& board, const TaskItem& task) {
                          // The entry's date is the due text trimmed, as scheduleTaskDueEvent writes it.
                          index.buckets.at(task.due.trimmed()).sources.push_back({&space, &board, &task, position++});
                        });
  }
  return index;
}

}  // namespace

// --- event facts ---------------------------------------------------------------------------------

int scheduleEventStartMinutes(const ScheduleEvent& event) { return startMinutes(event.time); }

int scheduleEventEndMinutes(const ScheduleEvent& event) {
  const QString endText = event.endDate.trimmed().isEmpty() ? event.date : event.endDate;
  const std::optional<QDate> start = scheduleDateFromString(event.date);
  const std::optional<QDate> end = scheduleDateFromString(endText);
  if (start && end && *end > *start) {
    return 1440;
  }
  if (!event.endTime.trimmed().isEmpty()) {
    return startMinutes(event.endTime);
  }
  return scheduleEventStartMinutes(event) + 60;
}

bool scheduleEventIsCompleted(const ScheduleEvent& event, const QDateTime& reference) {
  return referenceMillis(reference) >= completesAt(event);
}

bool scheduleEventHasLinkedTask(const ScheduleEvent& event) { return !event.linkedTaskId.trimmed().isEmpty(); }

bool isScheduleTaskDueEvent(const ScheduleEvent& event) { return event.id.startsWith(kTaskDuePrefix); }

QString scheduleTaskDueEventId(const QString& boardId, const QString& taskId, const QString& workspaceId) {
  return kTaskDuePrefix + workspaceId + QStringLiteral("::") + boardId + QStringLiteral("::") + taskId;
}

std::optional<ScheduleTaskDueLink> scheduleTaskDueEventLink(const ScheduleEvent& event) {
  if (!isScheduleTaskDueEvent(event)) {
    return std::nullopt;
  }
  const QStringList parts = event.id.split(QStringLiteral("::"));
  if (parts.size() != 4) {
    return std::nullopt;
  }
  return ScheduleTaskDueLink{parts[2], parts[3], parts[1]};
}

ScheduleEvent scheduleTaskDueEvent(const TaskWorkspace& space, const TaskBoard& board, const TaskItem& task) {
  ScheduleEvent entry;
  entry.id = scheduleTaskDueEventId(board.id, task.id, space.id);
  entry.date = task.due.trimmed();
  entry.title = task.title;
  entry.type = QStringLiteral("task_due");
  entry.owner = space.name + QStringLiteral(" / ") + board.name;
  entry.done = isTaskCompleted(task);
  entry.description = task.description;
  entry.allDay = true;
  entry.createdAt = task.createdAt.value_or(QString());
  entry.updatedAt = entry.createdAt;
  return entry;
}

// --- event lists ---------------------------------------------------------------------------------

std::vector<ScheduleEvent> visibleScheduleEvents(const SharedList<ScheduleEvent>& events,
                                                 const SharedList<TaskWorkspace>& workspaces,
                                                 const ScheduleEventFilter& filter) {
  const QString query = filter.search.trimmed().toLower();
  // Only what shows is copied: with years of events, a full copy first cost more than the filter.
  std::vector<ScheduleEvent> visible;
  forEachShownStored(events, query, filter, [&](const ScheduleEvent& event) { visible.push_back(event); });
  if (wantsTaskDue(filter)) {
    std::vector<ScheduleEvent> taskDue = taskDueEntries(workspaces, query, filter);
    std::move(taskDue.begin(), taskDue.end(), std::back_inserter(visible));
  }
  return visible;
}

ScheduleVisibleCounts visibleScheduleEventCounts(const SharedList<ScheduleEvent>& events,
                                                 const SharedList<TaskWorkspace>& workspaces,
                                                 const ScheduleEventFilter& filter) {
  const QString query = filter.search.trimmed().toLower();
  ScheduleVisibleCounts counts;
  forEachShownStored(events, query, filter, [&](const ScheduleEvent& event) {
    ++counts.total;
    ++counts.byType[event.type];
  });
  if (wantsTaskDue(filter)) {
    int taskDue = 0;
    forEachShownTaskDue(workspaces, query, filter,
                        [&](const TaskWorkspace&, const TaskBoard&, const TaskItem&) { ++taskDue; });
    if (taskDue > 0) {
      counts.total += taskDue;
      counts.byType[QStringLiteral("task_due")] += taskDue;
    }
  }
  return counts;
}

std::vector<ScheduleEvent> scheduleEventsForDate(const SharedList<ScheduleEvent>& events,
                                                 const SharedList<TaskWorkspace>& workspaces, const QDate& date,
                                                 const ScheduleEventFilter& filter) {
  std::vector<IndexEntry>* stored = storedIndex(events, filter).buckets.find(date);
  TaskDueDay* taskDueDay = taskDueIndex(workspaces, filter).buckets.find(date);
  std::vector<IndexEntry>* taskDue = taskDueDay ? &taskDueDay->madeEntries() : nullptr;
  std::optional<qint64> now;  // the clock is read only for a day that holds an event completing by itself
  const auto shows = [&](IndexEntry& entry) {
    if (entry.minute == kMinuteNotYetKnown) {
      entry.minute = entry.event->allDay ? -1 : startMinutes(entry.event->time);
    }
    if (filter.showCompleted) return true;
    if (entry.completes == kNotYetKnown) entry.completes = completesAt(*entry.event);
    if (entry.completes == std::numeric_limits<qint64>::max()) return true;
    if (entry.completes == std::numeric_limits<qint64>::min()) return false;
    // Judged against the clock of this call, so the index never goes stale.
    if (!now) now = referenceMillis(scheduleNow());
    return *now < entry.completes;
  };
  std::vector<IndexEntry> entries;
  entries.reserve((stored ? stored->size() : 0) + (taskDue ? taskDue->size() : 0));
  if (stored) {
    for (IndexEntry& entry : *stored) {
      if (shows(entry)) entries.push_back(entry);
    }
  }
  if (taskDue) {
    const size_t offset = listItems(events).size();
    for (IndexEntry& entry : *taskDue) {
      if (shows(entry)) {
        entries.push_back(entry);
        entries.back().position += offset;
      }
    }
  }
  // One date: the schedule order comes down to done, all-day first (minute -1), start minute
  // and position.
  std::sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
    return std::tie(a.event->done, a.minute, a.position) < std::tie(b.event->done, b.minute, b.position);
  });
  std::vector<ScheduleEvent> out;
  out.reserve(entries.size());
  for (const IndexEntry& entry : entries) {
    out.push_back(*entry.event);
  }
  return out;
}

// --- one day's events ----------------------------------------------------------------------------

std::vector<ScheduleMinuteInterval> scheduleFreeSlotsForDay(const std::vector<ScheduleEvent>& events) {
  const ScheduleMinuteInterval window{kWorkStart, kWorkEnd};
  if (events.empty()) {
    return {window};
  }
  if (anyAllDay(events)) {
    return {};
  }
  std::vector<ScheduleMinuteInterval> busy;
  for (const ScheduleEvent& event : events) {
    const int start = scheduleEventStartMinutes(event);
    const int end = scheduleEventEndMinutes(event);
    if (end <= kWorkStart || start >= kWorkEnd) continue;
    busy.push_back({std::clamp(start, kWorkStart, kWorkEnd), std::clamp(end, kWorkStart, kWorkEnd)});
  }
  if (busy.empty()) {
    return {window};
  }
  std::vector<ScheduleMinuteInterval> slots;
  int cursor = kWorkStart;
  for (const ScheduleMinuteInterval& interval : mergeIntervals(std::move(busy))) {
    if (interval.start - cursor >= kMinimumSlot) {
      slots.push_back({cursor, interval.start});
    }
    cursor = std::max(cursor, interval.end);
  }
  if (kWorkEnd - cursor >= kMinimumSlot) {
    slots.push_back({cursor, kWorkEnd});
  }
  return slots;
}

std::vector<ScheduleConflictPair> scheduleConflictPairsForDay(const std::vector<ScheduleEvent>& events) {
  std::vector<ScheduleMinuteInterval> spans;
  spans.reserve(events.size());
  for (const ScheduleEvent& event : events) {
    spans.push_back({scheduleEventStartMinutes(event), scheduleEventEndMinutes(event)});
  }
  std::vector<ScheduleConflictPair> pairs;
  for (size_t i = 0; i < events.size(); ++i) {
    for (size_t j = i + 1; j < events.size(); ++j) {
      const bool overlap = spans[i].start < spans[j].end && spans[j].start < spans[i].end;
      if (events[i].allDay || events[j].allDay || overlap) {
        pairs.push_back({events[i], events[j]});
      }
    }
  }
  return pairs;
}

int scheduleBusyMinutesForDay(const std::vector<ScheduleEvent>& events) {
  if (anyAllDay(events)) {
    return 1440;
  }
  std::vector<ScheduleMinuteInterval> spans;
  for (const ScheduleEvent& event : events) {
    spans.push_back({scheduleEventStartMinutes(event), scheduleEventEndMinutes(event)});
  }
  int total = 0;
  for (const ScheduleMinuteInterval& interval : mergeIntervals(std::move(spans))) {
    total += interval.end - interval.start;
  }
  return total;
}

namespace {
enum class Load { idle, light, busy, full };

Load dayLoad(const std::vector<ScheduleEvent>& events) {
  if (events.empty()) return Load::idle;
  const int busy = scheduleBusyMinutesForDay(events);
  if (anyAllDay(events) || busy >= 360 || !scheduleConflictPairsForDay(events).empty()) return Load::full;
  return busy < 180 ? Load::light : Load::busy;
}
}  // namespace

QString scheduleLoadLabel(const std::vector<ScheduleEvent>& events) {
  switch (dayLoad(events)) {
    case Load::idle:
      return QStringLiteral("空闲");
    case Load::light:
      return QStringLiteral("较轻");
    case Load::busy:
      return QStringLiteral("忙碌");
    case Load::full:
      break;
  }
  return QStringLiteral("很满");
}

QColor scheduleLoadColor(const std::vector<ScheduleEvent>& events) {
  switch (dayLoad(events)) {
    case Load::idle:
      return QColor(0x6C, 0x7C, 0x8F);
    case Load::light:
      return QColor(0x1D, 0x7F, 0x88);
    case Load::busy:
      return QColor(0xC4, 0x8A, 0x2D);
    case Load::full:
      break;
  }
  return QColor(0xC1, 0x64, 0x55);
}
