/*
 * Checks what the schedule views ask of events: which are visible or completed, what falls on a
 * day, how busy it is, and how times, grids and labels are shown. Completion depends on the time,
 * so tests fix the clock or pass a reference. Board tasks with a due date join the events when the
 * filter asks for them. A randomised comparison ties the day queries to a plain walk over the
 * visible list.
 */
#include <QRandomGenerator>
#include <cmath>
#include <functional>
#include <tuple>

#include "features/schedule/domain/schedule_labels.h"
#include "features/schedule/domain/schedule_queries.h"
#include "schedule/print_qt.h"
#include "support/fake_clock.h"
#include "support/records.h"
#include "support/test_support.h"

namespace {

ScheduleEvent timed(const QString& id, const QString& date, const QString& start, const QString& end) {
  return makeEvent(id, date, start, end);
}

ScheduleEvent allDay(const QString& id, const QString& date) {
  ScheduleEvent e = timed(id, date, "", "");
  e.allDay = true;
  return e;
}

QDateTime at(int day, int hour, int minute, int second = 0) {
  return QDateTime(QDate(2024, 5, day), QTime(hour, minute, second));
}

class ClockTest : public ::testing::Test {
 protected:
  void setNow(const QDateTime& now) { clock_.set(now); }

  // Built anew for each test. Noon on the 6th lies after the morning events and before the
  // afternoon ones, so both states occur.
  FakeClock clock_{at(6, 12, 0)};
};

TEST(ScheduleQueries, CompletionAndEndMinute) {
  ScheduleEvent meeting = timed("a", "2024-05-06", "09:00", "10:00");
  meeting.autoCompleteWhenPastEnd = true;
  ScheduleEvent trip = timed("b", "2024-05-06", "09:00", "08:00");
  trip.endDate = "2024-05-08";
  trip.autoCompleteWhenPastEnd = true;
  ScheduleEvent holiday = allDay("c", "2024-05-06");
  holiday.endDate = "2024-05-09";
  holiday.autoCompleteWhenPastEnd = true;
  ScheduleEvent manual = timed("d", "2024-05-06", "09:00", "10:00");
  ScheduleEvent done = manual;
  done.done = true;
  ScheduleEvent undated = meeting;
  undated.date = "bald";
  struct Case {
    const char* name;
    const ScheduleEvent& event;
    QDateTime reference;
    bool completed;
  };
  // The event is over at its end minute: 09:59:59 is still open and 10:00:00 is completed. A later
  // end date does not postpone completion, so trip and holiday are both over at 00:00 on the 7th.
  // The UTC reference names the same instant as 10:00 local time and must give the same answer.
  const std::vector<Case> cases = {
      {"at 09:59", meeting, at(6, 9, 59, 59), false},
      {"at 10:00:00", meeting, at(6, 10, 0), true},
      {"a later end date ends at the next midnight", trip, at(6, 23, 59), false},
      {"... and from it on", trip, at(7, 0, 0), true},
      {"all-day, whatever its end date", holiday, at(7, 0, 0), true},
      {"all-day, the evening before", holiday, at(6, 23, 59), false},
      {"no auto-completion", manual, at(20, 0, 0), false},
      {"done", done, at(1, 0, 0), true},
      {"no date", undated, at(20, 0, 0), false},
      {"a zoned reference", meeting, at(6, 10, 0).toUTC(), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scheduleEventIsCompleted(c.event, c.reference), c.completed) << c.name;
  }

  ScheduleEvent noEnd = timed("e", "2024-05-06", "9:5", "");
  ScheduleEvent badEnd = timed("f", "2024-05-06", "10:00", "25:00");
  EXPECT_EQ(scheduleEventEndMinutes(trip), 1440);
  EXPECT_EQ(scheduleEventEndMinutes(meeting), 600);
  // 9:5 is 9 * 60 + 5 = 545, and a missing end adds 60, giving 605. The all-day event has no start
  // time and reads as 540, the 09:00 default.
  EXPECT_EQ(scheduleEventStartMinutes(noEnd), 545);
  EXPECT_EQ(scheduleEventEndMinutes(noEnd), 605);
  EXPECT_EQ(scheduleEventEndMinutes(badEnd), 540);
  EXPECT_EQ(scheduleEventStartMinutes(holiday), 540);
}

TaskItem task(const QString& id, const QString& due, bool completed = false) {
  return TaskItem{.id = id,
                  .title = "任务 " + id,
                  .description = "说明",
                  .status = completed ? "done" : "planned",
                  .createdAt = "2024-05-01 08:00",
                  .due = due};
}

SharedList<TaskWorkspace> spaces() {
  TaskWorkspace space;
  space.id = "w";
  space.name = "产品";
  // Four kinds of due date: t1 is padded but readable, t2 lacks two-digit parts and is not, t3 is
  // readable on a finished task, t4 is blank. Only t1 and t3 become entries.
  space.boards = {TaskBoard{"b", "路线图", {}, {}, {task("t1", " 2024-05-06 "), task("t2", "2024-5-6"),
                                                       task("t3", "2024-05-06", true), task("t4", "")}}};
  return makeSharedList(std::vector<TaskWorkspace>{space});
}

// The counts must be those of the visible list, type by type.
void expectCountsOfTheList(const SharedList<ScheduleEvent>& events, const SharedList<TaskWorkspace>& boards,
                           const ScheduleEventFilter& filter, const char* when) {
  // Both functions get the same arguments, so a filter rule changed in just one of them shows up
  // here.
  const std::vector<ScheduleEvent> visible = visibleScheduleEvents(events, boards, filter);
  QHash<QString, int> byType;
  for (const ScheduleEvent& e : visible) ++byType[e.type];
  const ScheduleVisibleCounts counts = visibleScheduleEventCounts(events, boards, filter);
  EXPECT_EQ(counts.total, int(visible.size())) << when;
  EXPECT_TRUE(counts.byType == byType) << when;
}

TEST_F(ClockTest, VisibleEventsAndTaskDueEntries) {
  ScheduleEvent past = timed("past", "2024-05-06", "08:00", "09:00");
  past.autoCompleteWhenPastEnd = true;
  ScheduleEvent tomb = timed("tomb", "2024-05-06", "10:00", "11:00");
  tomb.generated = tomb.cancelled = tomb.recurrenceException = true;
  ScheduleEvent work = timed("work", "2024-05-06", "13:00", "14:00");
  work.type = "Work";
  work.owner = "王";
  const SharedList<ScheduleEvent> events = makeSharedList(std::vector<ScheduleEvent>{past, tomb, work});
  struct Case {
    const char* name;
    ScheduleEventFilter filter;
    QStringList expected;
  };
  // At noon, past has been over since 09:00 and counts as completed. The category must match
  // letter for letter, while the search text is trimmed. A category filter also removes the
  // task-due entries, but a search reaches them through the space and board names.
  const std::vector<Case> cases = {
      {"all", {}, {"past", "work"}},
      {"hide completed", {.showCompleted = false}, {"work"}},
      {"category exactly", {.categoryFilter = "Work"}, {"work"}},
      {"category in another case", {.categoryFilter = "work"}, {}},
      {"search in the owner", {.search = " 王 "}, {"work"}},
      {"task-due entries", {.includeTaskDueItems = true},
       {"past", "work", "task_due::w::b::t1", "task_due::w::b::t3"}},
      {"task-due, completed hidden", {.showCompleted = false, .includeTaskDueItems = true},
       {"work", "task_due::w::b::t1"}},
      {"task-due only under all", {.categoryFilter = "待办", .includeTaskDueItems = true}, {"past"}},
      {"task-due found by space and board", {.search = "产品 / 路线", .includeTaskDueItems = true},
       {"task_due::w::b::t1", "task_due::w::b::t3"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(idsOf(visibleScheduleEvents(events, spaces(), c.filter)), c.expected) << c.name;
    expectCountsOfTheList(events, spaces(), c.filter, c.name);
  }

  const ScheduleEvent entry = visibleScheduleEvents({}, spaces(), {.includeTaskDueItems = true}).front();
  EXPECT_EQ(entry.date, "2024-05-06");
  EXPECT_EQ(entry.owner, "产品 / 路线图");
  EXPECT_EQ(entry.type, "task_due");
  EXPECT_TRUE(entry.allDay);
  EXPECT_EQ(entry.createdAt, "2024-05-01 08:00");
  EXPECT_TRUE(isScheduleTaskDueEvent(entry));
  EXPECT_EQ(scheduleTaskDueEventLink(entry), (ScheduleTaskDueLink{"b", "t1", "w"}));
  ScheduleEvent odd = entry;
  // The id text goes workspace, board, task, unlike the arguments. A board id with the separator
  // in it gives task_due::w::b::x::t1, one part too many to split, so no link is returned.
  odd.id = scheduleTaskDueEventId("b::x", "t1", "w");
  EXPECT_FALSE(scheduleTaskDueEventLink(odd).has_value());
  EXPECT_FALSE(scheduleTaskDueEventLink(past).has_value());
}

// The per-day answers come from an index; they must be exactly those of a walk over every
// event and task for every filter, also after the lists or the clock change.
TEST_F(ClockTest, DayQueriesAnswerExactlyAsTheWalk) {
  QRandomGenerator random(20240506);
  static const char* const kTypes[] = {"待办", "Work", "重要"};
  std::vector<ScheduleEvent> list;
  for (int i = 0; i < 400; ++i) {
    // Offsets 0 to 39 end on 9 June, the last day of the 42-day grid for May 2024, so the
    // generated dates all lie on days that are compared.
    const QString date = formatScheduleDate(QDate(2024, 5, 1).addDays(random.bounded(40)));
    ScheduleEvent e = random.bounded(6) == 0 ? allDay(QString::number(i), date)
                                             : timed(QString::number(i), date,
                                                     QStringLiteral("%1:%2").arg(random.bounded(7, 22)).arg(
                                                         random.bounded(2) ? "00" : "30"),
                                                     "23:00");
    e.type = kTypes[random.bounded(3)];
    e.done = random.bounded(5) == 0;
    e.autoCompleteWhenPastEnd = random.bounded(2) == 0;
    e.cancelled = random.bounded(10) == 0;
    e.title = random.bounded(4) == 0 ? "周会" : "评审";
    if (random.bounded(8) == 0) e.date = date + " ";  // not the day's text: shows on no day
    list.push_back(e);
  }
  SharedList<ScheduleEvent> events = makeSharedList(list);
  SharedList<TaskWorkspace> boards = spaces();
  // The slow reference answer: filter the whole list, keep the day's exact date text, then sort.
  // It captures events and boards by reference, so it reads the new lists after they are
  // reassigned below.
  const auto walk = [&](const QDate& day, const ScheduleEventFilter& filter) {
    std::vector<ScheduleEvent> onDay;
    for (const ScheduleEvent& e : visibleScheduleEvents(events, boards, filter)) {
      if (e.date == formatScheduleDate(day)) onDay.push_back(e);
    }
    return idsOf(sortScheduleEvents(onDay));
  };
  const std::vector<ScheduleEventFilter> filters = {
      {}, {.showCompleted = false}, {.search = "周", .includeTaskDueItems = true},
      {.categoryFilter = "Work"}, {.showCompleted = false, .includeTaskDueItems = true}};
  const auto compareMonth = [&](const char* when) {
    for (const ScheduleEventFilter& filter : filters) {
      expectCountsOfTheList(events, boards, filter, when);
      for (const QDate& day : scheduleCalendarDays(QDate(2024, 5, 1))) {
        const ScheduleEventFilter f = filter;
        std::vector<ScheduleEvent> answer = scheduleEventsForDate(events, boards, day, f);
        // The ids are compared in order, so sorting counts too. ASSERT_EQ returns from this lambda
        // alone; the later stages still run after a mismatch.
        ASSERT_EQ(idsOf(answer), walk(day, f)) << when << ' ' << day.toString().toStdString();
      }
    }
  };
  compareMonth("first");
  // The lists stay the same while the clock moves two weeks on. Auto-completing events that ended
  // meanwhile are now completed, so answers kept from the first pass would be wrong where
  // completed items are hidden.
  setNow(at(20, 12, 0));
  compareMonth("later clock");
  list.erase(list.begin(), list.begin() + 50);
  events = makeSharedList(list);
  compareMonth("changed list");
  // A board task moved to another day and one added: the days answer from the new tasks.
  std::vector<TaskWorkspace> changed = listItems(boards);
  changed[0].boards[0].tasks[0].due = "2024-05-09";
  changed[0].boards[0].tasks.push_back(task("t5", "2024-05-20"));
  boards = makeSharedList(changed);
  compareMonth("changed boards");
}

TEST(ScheduleQueries, FreeSlotsConflictsBusyMinutesAndLoad) {
  const auto day = [](std::vector<std::pair<const char*, const char*>> spans) {
    std::vector<ScheduleEvent> out;
    for (const auto& [start, end] : spans) out.push_back(timed(start, "2024-05-06", start, end));
    return out;
  };
  using Slots = std::vector<ScheduleMinuteInterval>;
  struct Case {
    const char* name;
    std::vector<ScheduleEvent> events;
    Slots free;
    int conflicts;
    int busy;
    QString load;
  };
  // The working day runs from 480 to 1260, 08:00 to 21:00. Free slots under 30 minutes are
  // dropped: 08:10 to 20:40 leaves 10 and 20 minutes, so none. Busy time is the union of the
  // spans, so the overlap gives 120 minutes and not 150, and time before 08:00 counts too. The
  // load turns to 忙碌 at 180 minutes and 很满 at 360, but a conflict gives 很满 even at 120. An all-day
  // event fills 1440 minutes and conflicts with the timed one.
  const std::vector<Case> cases = {
      {"empty", {}, {{480, 1260}}, 0, 0, "空闲"},
      {"overlapping", day({{"09:00", "10:00"}, {"09:30", "11:00"}}), {{480, 540}, {660, 1260}}, 1, 120, "很满"},
      {"gaps under 30 minutes", day({{"08:10", "20:40"}}), {}, 0, 750, "很满"},
      {"before the working day", day({{"06:00", "07:30"}}), {{480, 1260}}, 0, 90, "较轻"},
      {"touching", day({{"10:00", "11:00"}, {"11:00", "12:00"}}), {{480, 600}, {720, 1260}}, 0, 120, "较轻"},
      {"exactly 180", day({{"09:00", "12:00"}}), {{480, 540}, {720, 1260}}, 0, 180, "忙碌"},
      {"exactly 360", day({{"09:00", "12:00"}, {"13:00", "16:00"}}), {{480, 540}, {720, 780}, {960, 1260}}, 0, 360,
       "很满"},
      {"all day", {allDay("x", "2024-05-06"), timed("y", "2024-05-06", "09:00", "10:00")}, {}, 1, 1440, "很满"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scheduleFreeSlotsForDay(c.events), c.free) << c.name;
    EXPECT_EQ(static_cast<int>(scheduleConflictPairsForDay(c.events).size()), c.conflicts) << c.name;
    EXPECT_EQ(scheduleBusyMinutesForDay(c.events), c.busy) << c.name;
    EXPECT_EQ(scheduleLoadLabel(c.events), c.load) << c.name;
  }
  EXPECT_EQ(scheduleLoadColor({}), QColor("#6C7C8F"));
  EXPECT_EQ(scheduleLoadColor(day({{"09:00", "10:00"}})), QColor("#1D7F88"));
  EXPECT_EQ(scheduleLoadColor(day({{"09:00", "12:00"}})), QColor("#C48A2D"));
  EXPECT_EQ(scheduleLoadColor(day({{"09:00", "16:00"}})), QColor("#C16455"));
  const auto pairs = scheduleConflictPairsForDay(day({{"09:00", "10:00"}, {"09:30", "11:00"}}));
  EXPECT_EQ(pairs[0].first.id, "09:00");
  EXPECT_EQ(pairs[0].second.id, "09:30");
}

TEST(ScheduleLabels, TimelineGeometry) {
  // The scale covers 360 to 1380, 06:00 to 23:00, and leaves 12 px of the height unused. At 1032
  // px that is 1020 px for 1020 minutes, so 870 lands at 510. Minutes outside are clamped: 1440 is
  // placed as 1380.
  EXPECT_DOUBLE_EQ(scheduleTimelineTopForMinutes(360, 1032), 0);
  EXPECT_DOUBLE_EQ(scheduleTimelineTopForMinutes(870, 1032), 510);
  EXPECT_DOUBLE_EQ(scheduleTimelineTopForMinutes(1440, 1032), 1020);
  EXPECT_DOUBLE_EQ(scheduleTimelineTopForMinutes(0, 1032), 0);
  // Ten minutes would be 10 px, so the minimum of 30 applies. At 522 px a minute takes half a
  // pixel, and two hours take 60.
  EXPECT_DOUBLE_EQ(scheduleTimelineEventHeight(timed("a", "2024-05-06", "09:00", "09:10"), 1032), 30);
  EXPECT_DOUBLE_EQ(scheduleTimelineEventHeight(timed("a", "2024-05-06", "09:00", "11:00"), 1032), 120);
  EXPECT_DOUBLE_EQ(scheduleTimelineEventHeight(timed("a", "2024-05-06", "09:00", "11:00"), 522), 60);
  struct Case {
    double offset;
    double height;
    ScheduleMinuteInterval slot;
  };
  // An offset snaps to the nearest quarter hour and gives a one-hour slot: 7.4 stays at 360, 8
  // goes to 375. Near the end, 995 gives 1350 and the slot is cut to 30 minutes. Offset 1000 would
  // snap to 1365 with 15 minutes left, and the last full hour is given instead. Offsets outside
  // the scale are clamped, and not-a-number counts as the top.
  const std::vector<Case> cases = {
      {0, 1032, {360, 420}},      {187, 1032, {540, 600}},    {-50, 1032, {360, 420}},
      {995, 1032, {1350, 1380}},  {1000, 1032, {1320, 1380}}, {1019, 1032, {1320, 1380}},
      {5000, 1032, {1320, 1380}}, {7.4, 1032, {360, 420}},    {8, 1032, {375, 435}},
      // 12 px or less: one pixel of timeline, no division by zero or a negative height.
      {0, 12, {360, 420}},        {5, 12, {1320, 1380}},      {5, 0, {1320, 1380}},
      {5, -40, {1320, 1380}},     {std::nan(""), 1032, {360, 420}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scheduleTimelineSlotForOffset(c.offset, c.height), c.slot) << c.offset << " of " << c.height;
  }
  for (const double height : {12.0, 0.0, -40.0}) {
    EXPECT_DOUBLE_EQ(scheduleTimelineTopForMinutes(1380, height), 1);
    EXPECT_DOUBLE_EQ(scheduleTimelineEventHeight(timed("a", "2024-05-06", "09:00", "11:00"), height), 30);
  }
}

TEST(ScheduleLabels, GridsAndTexts) {
  // Weeks start on Monday. 1 May 2024 is a Wednesday, so its week reaches back into April and the
  // label writes out both dates; the week within May is shortened to its last day.
  const std::vector<QDate> week = scheduleWeekDays(QDate(2024, 5, 1));
  EXPECT_EQ(week.front(), QDate(2024, 4, 29));
  EXPECT_EQ(week.back(), QDate(2024, 5, 5));
  EXPECT_EQ(scheduleWeekRangeLabel(week), "2024 / 04 / 29 - 2024 / 05 / 05");
  EXPECT_EQ(scheduleWeekRangeLabel(scheduleWeekDays(QDate(2024, 5, 12))), "2024 / 05 / 06-12");
  EXPECT_EQ(scheduleWeekRangeLabel({}), "");
  // September 2024 starts on a Sunday, so its six-week grid begins six days earlier. April 2024
  // starts on a Monday and gets no leading days.
  const std::vector<QDate> month = scheduleCalendarDays(QDate(2024, 9, 17));
  ASSERT_EQ(month.size(), 42u);
  EXPECT_EQ(month.front(), QDate(2024, 8, 26));
  EXPECT_EQ(month.back(), QDate(2024, 10, 6));
  EXPECT_EQ(scheduleCalendarDays(QDate(2024, 4, 30)).front(), QDate(2024, 4, 1));

  EXPECT_EQ(scheduleWeekdayLabel(QDate(2024, 5, 6)), "周一");
  EXPECT_EQ(scheduleWeekdayLabel(QDate(2024, 5, 12)), "周日");
  EXPECT_EQ(selectedScheduleDateLabel(QDate(2024, 5, 8)), "周三  2024-05-08");
  EXPECT_EQ(scheduleDayViewLabel(QDate(2024, 5, 8)), "2024 / 05 / 08");
  EXPECT_EQ(scheduleMonthViewLabel(QDate(2024, 5, 8)), "2024 / 05");
  EXPECT_EQ(scheduleYearViewLabel(QDate(2024, 5, 8)), "2024");
  // The two formats treat early years differently: the plain date does not pad 987, the reminder
  // text does.
  EXPECT_EQ(formatScheduleDate(QDate(987, 1, 2)), "987-01-02");
  EXPECT_EQ(formatScheduleReminderDateTime(QDateTime(QDate(987, 1, 2), QTime(7, 5))), "0987-01-02 07:05");
  EXPECT_EQ(formatTimeOfDay24({7, 5}), "07:05");
  EXPECT_EQ(scheduleTimeOfDayFromString("9:5"), (ScheduleTimeOfDay{9, 5}));
  EXPECT_EQ(scheduleTimeOfDayFromString("24:00"), (ScheduleTimeOfDay{9, 0}));

  // A blank end on another day repeats the start time, giving 22:00 on both sides. On the same day
  // a blank or equal end shows the start alone.
  ScheduleEvent span = timed("a", "2024-05-06", "22:00", "");
  span.endDate = "2024-05-07";
  ScheduleEvent spanEnd = span;
  spanEnd.endTime = " 01:00 ";
  struct Case {
    ScheduleEvent event;
    QString label;
  };
  const std::vector<Case> times = {
      {allDay("a", "2024-05-06"), "全天"},
      {timed("a", "2024-05-06", "09:00", ""), "09:00"},
      {timed("a", "2024-05-06", "09:00", "09:00"), "09:00"},
      {timed("a", "2024-05-06", "09:00", " 10:30 "), "09:00 - 10:30"},
      {span, "2024-05-06 22:00 - 2024-05-07 22:00"},
      {spanEnd, "2024-05-06 22:00 - 2024-05-07 01:00"},
  };
  for (const Case& c : times) EXPECT_EQ(scheduleEventTimeLabel(c.event), c.label) << c.label.toStdString();

  EXPECT_EQ(scheduleRepeatLabel(" Daily"), "每天");
  EXPECT_EQ(scheduleRepeatLabel("weekly"), "每周");
  EXPECT_EQ(scheduleRepeatLabel("monthly"), "");
  // Unlike the repeat labels above, types are matched with their case: focus becomes 专注, but Focus
  // is shown as it is with the default tone.
  const std::vector<std::tuple<QString, QString, QString>> types = {
      {"task_due", "任务", "#2F7E74"}, {"待办", "待办", "#2D68C4"}, {"重要", "重要", "#C48A2D"},
      {"紧急", "紧急", "#C63B3B"},     {"focus", "专注", "#1D7F88"}, {"sync", "同步", "#C48A2D"},
      {"personal", "个人", "#C16455"}, {"review", "评审", "#2D68C4"}, {" 项目 ", "项目", "#2D68C4"},
      {"  ", "评审", "#2D68C4"},       {"Focus", "Focus", "#2D68C4"},
  };
  for (const auto& [type, label, tone] : types) {
    EXPECT_EQ(scheduleEventTypeLabel(type), label) << type.toStdString();
    EXPECT_EQ(scheduleEventTone(type), QColor(tone)) << type.toStdString();
  }
}

TEST(ScheduleDates, LenientReading) {
  // Parts out of range roll over instead of failing: 30 February 2024 is 1 March, month 13 is
  // January of the next year, and 24:00 is the next day. An offset does not shift the written day.
  const std::vector<std::pair<QString, std::optional<QDate>>> dates = {
      {"2024-05-06", QDate(2024, 5, 6)},
      {" 2024-05-06T23:30 ", QDate(2024, 5, 6)},
      {"2024-05-06 23:30:10.5+08:00", QDate(2024, 5, 6)},
      {"2024-02-30", QDate(2024, 3, 1)},
      {"2024-13-01", QDate(2025, 1, 1)},
      {"2024-05-06T24:00", QDate(2024, 5, 7)},
      {"2024-5-6", std::nullopt},
      {"", std::nullopt},
      {"06.05.2024", std::nullopt},
  };
  for (const auto& [text, date] : dates) EXPECT_EQ(scheduleDateFromString(text), date) << text.toStdString();
  EXPECT_EQ(formatScheduleWallClock(*scheduleWallClockFromString("2024-05-06 08:45")), "2024-05-06T08:45:00.000");
  EXPECT_EQ(formatScheduleWallClock(*scheduleWallClockFromString("2024-05-06T08:45:01.2345")),
            "2024-05-06T08:45:01.234");
}

}  // namespace
