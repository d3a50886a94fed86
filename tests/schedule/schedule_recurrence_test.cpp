/*
 * Exercises the expansion of a repeating master event into its later occurrences. The tests build
 * a valid master, change a few fields and pass it to Actions::buildGeneratedRecurringEvents, with
 * or without a date range. The returned events are then compared by id, date, copied fields,
 * reminder and end date. Nothing is shared between tests except the small builders at the top, and
 * the daylight saving test first fixes the local time zone because its results depend on it.
 */
#include <functional>

#include "features/schedule/schedule_actions.h"
#include "schedule/print_qt.h"
#include "support/env_guard.h"
#include "support/records.h"
#include "support/test_support.h"

namespace {

using Actions = ScheduleActions;

// The baseline passes every check on its own: it has a date, a time span and fixed creation and
// update stamps. A test therefore needs to change just the field it is about. The id "m" matters,
// since it becomes the prefix of occurrence ids such as "m-r1".
ScheduleEvent master(const QString& date, ScheduleRepeat repeat) {
  ScheduleEvent e = makeEvent("m", date, "09:00", "10:00");
  e.repeat = repeat;
  e.title = "晨会";
  e.createdAt = "2024-05-01 08:00";
  e.updatedAt = "2024-05-02 08:00";
  return e;
}

// Joins id and date into one string per event, as in "m-r1@2024-05-07", and keeps the input order.
// One list comparison then covers the count, order, numbering and dates together.
QStringList describe(const std::vector<ScheduleEvent>& events) {
  QStringList out;
  for (const ScheduleEvent& e : events) out.append(e.id + u'@' + e.date);
  return out;
}

QDate d(const char* text) { return QDate::fromString(QString::fromLatin1(text), Qt::ISODate); }

// The occurrence number counts repeat steps from the master's date, so a range selects among
// occurrences without renumbering them. The master's own day is not part of the result.
TEST(ScheduleRecurrence, OccurrencesFollowRepeatEndAndRange) {
  struct Case {
    const char* name;
    ScheduleRepeat repeat;
    std::function<void(ScheduleEvent&)> edit;
    // An empty optional leaves the length to the builder's own horizon: six daily or four weekly
    // occurrences in the cases below.
    std::optional<ScheduleDateRange> range;
    QStringList expected;
  };
  // Cases without a change still need a callable here, because calling an empty std::function
  // throws.
  const auto none = [](ScheduleEvent&) {};
  // Range ends and repeatUntil are inclusive: daily from 6 May until 9 May gives r1 to r3. Weekly
  // dates are 13, 20 and 27 May, so a range of 16 to 26 May leaves 20 May, still called r2. An
  // unreadable repeatUntil sets no limit, whereas an unreadable start date yields nothing. A start
  // of 2024-04-31 rolls over to 1 May, which puts r1 on 8 May.
  const std::vector<Case> cases = {
      {"daily, no range", ScheduleRepeat::daily, none, {},
       {"m-r1@2024-05-07", "m-r2@2024-05-08", "m-r3@2024-05-09", "m-r4@2024-05-10", "m-r5@2024-05-11",
        "m-r6@2024-05-12"}},
      {"weekly, no range", ScheduleRepeat::weekly, none, {},
       {"m-r1@2024-05-13", "m-r2@2024-05-20", "m-r3@2024-05-27", "m-r4@2024-06-03"}},
      {"until D+3", ScheduleRepeat::daily, [](ScheduleEvent& e) { e.repeatUntil = "2024-05-09"; }, {},
       {"m-r1@2024-05-07", "m-r2@2024-05-08", "m-r3@2024-05-09"}},
      {"until D", ScheduleRepeat::daily, [](ScheduleEvent& e) { e.repeatUntil = "2024-05-06"; }, {}, {}},
      {"until before D", ScheduleRepeat::daily, [](ScheduleEvent& e) { e.repeatUntil = "2024-05-01"; }, {}, {}},
      {"until no date", ScheduleRepeat::daily, [](ScheduleEvent& e) { e.repeatUntil = "bald"; }, {},
       {"m-r1@2024-05-07", "m-r2@2024-05-08", "m-r3@2024-05-09", "m-r4@2024-05-10", "m-r5@2024-05-11",
        "m-r6@2024-05-12"}},
      {"weekly, range D+10..D+20", ScheduleRepeat::weekly, none, ScheduleDateRange{d("2024-05-16"), d("2024-05-26")},
       {"m-r2@2024-05-20"}},
      {"range ending before D", ScheduleRepeat::weekly, none, ScheduleDateRange{d("2024-04-01"), d("2024-05-05")}, {}},
      {"range starting before D", ScheduleRepeat::weekly, none,
       ScheduleDateRange{d("2024-04-01"), d("2024-05-20")}, {"m-r1@2024-05-13", "m-r2@2024-05-20"}},
      {"range beyond the end", ScheduleRepeat::daily, [](ScheduleEvent& e) { e.repeatUntil = "2024-05-08"; },
       ScheduleDateRange{d("2024-05-01"), d("2024-05-31")}, {"m-r1@2024-05-07", "m-r2@2024-05-08"}},
      {"key from seriesId", ScheduleRepeat::weekly, [](ScheduleEvent& e) { e.seriesId = "k"; },
       ScheduleDateRange{d("2024-05-13"), d("2024-05-13")}, {"k-r1@2024-05-13"}},
      {"key from id when seriesId blank", ScheduleRepeat::weekly, [](ScheduleEvent& e) { e.seriesId = " "; },
       ScheduleDateRange{d("2024-05-13"), d("2024-05-13")}, {"m-r1@2024-05-13"}},
      {"month carried over", ScheduleRepeat::weekly, [](ScheduleEvent& e) { e.date = "2024-04-31"; },
       ScheduleDateRange{d("2024-05-08"), d("2024-05-08")}, {"m-r1@2024-05-08"}},
      {"generated event", ScheduleRepeat::daily, [](ScheduleEvent& e) { e.generated = true; }, {}, {}},
      {"repeat none", ScheduleRepeat::none, none, {}, {}},
      {"no date", ScheduleRepeat::daily, [](ScheduleEvent& e) { e.date = "soon"; }, {}, {}},
  };
  for (const Case& c : cases) {
    // Each case gets a new master, so one edit cannot leak into the next.
    ScheduleEvent m = master("2024-05-06", c.repeat);
    c.edit(m);
    EXPECT_EQ(describe(Actions::buildGeneratedRecurringEvents(m, c.range)), c.expected) << c.name;
  }
}

// Occurrences inherit the schedule, owner and stamps of the master, but state belonging to one
// particular day starts afresh.
TEST(ScheduleRecurrence, OccurrencesCopyTheMasterAsPlainGeneratedEvents) {
  ScheduleEvent m = master("2024-05-06", ScheduleRepeat::daily);
  // Done and the delivery stamp are set on purpose: with their defaults, a builder that copied
  // them blindly would still pass.
  m.done = true;
  m.reminderNotifiedAt = "2024-05-06T08:45:00.000";
  m.owner = "王";
  const std::vector<ScheduleEvent> occurrences = Actions::buildGeneratedRecurringEvents(m);
  // Stops the test if the list has the wrong size; the loop below would pass without checking
  // anything on an empty list.
  ASSERT_EQ(occurrences.size(), 6u);
  for (const ScheduleEvent& o : occurrences) {
    EXPECT_EQ(o.seriesId, "m");
    EXPECT_TRUE(o.generated);
    EXPECT_FALSE(o.done);
    EXPECT_FALSE(o.recurrenceException);
    EXPECT_EQ(o.reminderNotifiedAt, "");
    // The repeat rule stays on the copy. It is the generated flag that keeps an occurrence from
    // being expanded again, as the "generated event" case above shows.
    EXPECT_EQ(o.repeat, ScheduleRepeat::daily);
    EXPECT_EQ(o.time, "09:00");
    EXPECT_EQ(o.endTime, "10:00");
    EXPECT_EQ(o.owner, "王");
    EXPECT_EQ(o.createdAt, "2024-05-01 08:00");
    EXPECT_EQ(o.updatedAt, "2024-05-02 08:00");
  }
}

// Reminder and end date keep their distance in days from the event's date, and the reminder also
// keeps its clock time.
TEST(ScheduleRecurrence, RemindersAndEndDatesMoveWithEachOccurrence) {
  struct Case {
    const char* name;
    std::function<void(ScheduleEvent&)> edit;
    QStringList reminders;  // of r1 and r2
    QStringList endDates;
  };
  // In the two-day span the master runs 6 to 7 May with a reminder on the evening of 5 May, so r1
  // on 7 May ends on 8 May and reminds on 6 May. Accepted reminders come out in one format, with a
  // "T" and milliseconds, even if the input had a blank and no seconds. An unreadable reminder
  // becomes empty rather than being copied.
  const std::vector<Case> cases = {
      {"15 minutes before", [](ScheduleEvent& e) { e.reminderAt = "2024-05-06T08:45:00.000"; },
       {"2024-05-07T08:45:00.000", "2024-05-08T08:45:00.000"}, {"2024-05-07", "2024-05-08"}},
      {"blank separator and zone-less minutes", [](ScheduleEvent& e) { e.reminderAt = "2024-05-06 08:45"; },
       {"2024-05-07T08:45:00.000", "2024-05-08T08:45:00.000"}, {"2024-05-07", "2024-05-08"}},
      {"all-day at 08:00",
       [](ScheduleEvent& e) {
         e.allDay = true;
         // An all-day event has no clock times, so the shifted reminder must come from reminderAt
         // alone.
         e.time = e.endTime = "";
         e.reminderAt = "2024-05-06T08:00:00.000";
       },
       {"2024-05-07T08:00:00.000", "2024-05-08T08:00:00.000"}, {"2024-05-07", "2024-05-08"}},
      {"no valid reminder", [](ScheduleEvent& e) { e.reminderAt = "morgen"; }, {"", ""}, {"2024-05-07", "2024-05-08"}},
      {"two-day span",
       [](ScheduleEvent& e) {
         e.endDate = "2024-05-07";
         e.reminderAt = "2024-05-05T20:00:00.000";
       },
       {"2024-05-06T20:00:00.000", "2024-05-07T20:00:00.000"}, {"2024-05-08", "2024-05-09"}},
  };
  for (const Case& c : cases) {
    ScheduleEvent m = master("2024-05-06", ScheduleRepeat::daily);
    c.edit(m);
    const std::vector<ScheduleEvent> o = Actions::buildGeneratedRecurringEvents(m);
    // Guards the indexing below; a failure here ends the whole test, including the remaining
    // cases.
    ASSERT_GE(o.size(), 2u) << c.name;
    EXPECT_EQ(QStringList({o[0].reminderAt, o[1].reminderAt}), c.reminders) << c.name;
    EXPECT_EQ(QStringList({o[0].endDate, o[1].endDate}), c.endDates) << c.name;
  }
}

// Calendar days, not 24-hour steps: a series across the spring and autumn changes keeps its
// dates, and a reminder the evening before keeps its clock time.
TEST(ScheduleRecurrence, DaylightSavingChangesShiftNeitherDatesNorReminders) {
  // A POSIX zone rule: one hour ahead of UTC in winter and two in summer, changing on the last
  // Sundays of March and October. In 2024 those are 31 March and 27 October. It has to be in force
  // before any local time is computed.
  const LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // Proves that the zone took effect. In a zone without clock changes the checks below would pass
  // even for a builder that adds 24-hour spans.
  ASSERT_EQ(QDateTime(QDate(2024, 4, 1), QTime(12, 0)).offsetFromUtc(), 7200);
  ASSERT_EQ(QDateTime(QDate(2024, 3, 30), QTime(12, 0)).offsetFromUtc(), 3600);

  // Times shortly after midnight make an hour's drift visible, and the series runs straight across
  // 31 March.
  ScheduleEvent daily = master("2024-03-28", ScheduleRepeat::daily);
  daily.time = "00:30";
  daily.endTime = "01:30";
  daily.reminderAt = "2024-03-28T00:15:00.000";
  const std::vector<ScheduleEvent> week = Actions::buildGeneratedRecurringEvents(daily);
  EXPECT_EQ(describe(week), QStringList({"m-r1@2024-03-29", "m-r2@2024-03-30", "m-r3@2024-03-31", "m-r4@2024-04-01",
                                         "m-r5@2024-04-02", "m-r6@2024-04-03"}));
  EXPECT_EQ(week[2].reminderAt, "2024-03-31T00:15:00.000");
  // The first reminder after the change. Adding 96 hours to 28 March 00:15 would give 01:15 here.
  EXPECT_EQ(week[3].reminderAt, "2024-04-01T00:15:00.000");

  // The reminder lies before the spring change and its copy after it; a step of 168 hours would
  // move it to 21:00.
  ScheduleEvent weekly = master("2024-03-31", ScheduleRepeat::weekly);
  weekly.reminderAt = "2024-03-30T20:00:00.000";
  EXPECT_EQ(Actions::buildGeneratedRecurringEvents(weekly)[0].reminderAt, "2024-04-06T20:00:00.000");

  // The opposite direction: the week contains a 25-hour day, so 168 hours would land at 19:00, and
  // midnight of 21 October would reach just 23:00 on the 27th.
  ScheduleEvent autumn = master("2024-10-21", ScheduleRepeat::weekly);
  autumn.reminderAt = "2024-10-20T20:00:00.000";
  const std::vector<ScheduleEvent> after = Actions::buildGeneratedRecurringEvents(autumn);
  EXPECT_EQ(after[0].date, "2024-10-28");
  EXPECT_EQ(after[0].reminderAt, "2024-10-27T20:00:00.000");
}

}  // namespace
