/*
 * Fixes how a schedule event is read from JSON, written back, cleaned up and sorted. Reading goes
 * through ScheduleEvent::fromJson, which fills defaults and normalises fields, while canReadJson
 * separately tells whether a record is well formed. The rule tests call the time and date helpers
 * directly, and the last test covers the list order. Some defaults depend on today's date, so
 * those expected values come from the same date functions instead of literals.
 */
#include <QDate>

#include "base/date_time.h"
#include "model/schedule/schedule_records.h"
#include "support/fake_clock.h"
#include "support/json_text.h"
#include "support/test_support.h"

namespace {

QString dateAfter(int days) { return formatTaskDate(currentLocalDate().addDays(days)); }

// Key order, two-space indentation and unescaped Chinese text are all part of the expected output,
// because the round trip compares the whole string. Moving a key here makes the test fail.
const char* const kStoredEvent = R"({
  "id": "event-1774090683123456-r2",
  "seriesId": "event-1774090683123456",
  "linkedTaskId": "task-1774090600000000",
  "reminderAt": "2026-03-21T09:45:00.000",
  "reminderNotifiedAt": "",
  "date": "2026-03-21",
  "time": "10:00",
  "endDate": "2026-03-21",
  "endTime": "11:30",
  "repeat": "weekly",
  "repeatUntil": "2026-06-30",
  "generated": true,
  "cancelled": false,
  "recurrenceException": true,
  "title": "周会 \"复盘\"",
  "type": "工作",
  "owner": "李雷",
  "done": false,
  "autoCompleteWhenPastEnd": true,
  "description": "第一行\n第二行",
  "allDay": false,
  "createdAt": "2026-03-14 08:00",
  "updatedAt": "2026-03-20 17:42"
})";

TEST(ScheduleEventJson, StoredEventRoundTripsByteForByte) {
  const ScheduleEvent event = ScheduleEvent::fromJson(parseJsonText(kStoredEvent));
  EXPECT_EQ(event.repeat, ScheduleRepeat::weekly);
  EXPECT_EQ(event.title, QStringLiteral("周会 \"复盘\""));
  EXPECT_TRUE(event.generated && event.recurrenceException && event.autoCompleteWhenPastEnd);
  EXPECT_EQ(dumpJson(event.toJson()), std::string(kStoredEvent));
}

TEST(ScheduleEventJson, MinimalRecordGetsDefaults) {
  // Only id and title are given. The date falls back to today and the time to 09:00, the end is
  // one hour later, and createdAt is joined from the resulting date and start time. updatedAt then
  // equals createdAt.
  const ScheduleEvent event = ScheduleEvent::fromJson(parseJsonText(R"({"id": "e1", "title": "Call"})"));
  const QString today = todayTaskDate();
  EXPECT_EQ(event.date, today);
  EXPECT_EQ(event.time, "09:00");
  EXPECT_EQ(event.endDate, today);
  EXPECT_EQ(event.endTime, "10:00");
  EXPECT_EQ(event.repeat, ScheduleRepeat::none);
  EXPECT_EQ(event.type, QStringLiteral("待办"));
  EXPECT_EQ(event.owner, "");
  EXPECT_FALSE(event.generated || event.cancelled || event.recurrenceException || event.done ||
               event.autoCompleteWhenPastEnd || event.allDay);
  EXPECT_EQ(event.createdAt, today + " 09:00");
  EXPECT_EQ(event.updatedAt, event.createdAt);
}

TEST(ScheduleEventJson, FieldsAreNormalisedOnRead) {
  struct Case {
    const char* json;
    const char* field;
    QString expected;
  };
  const QString today = todayTaskDate();
  // Each row names one input and the one output field it checks. A missing or unreadable start
  // becomes 09:00; an end not after the start becomes start plus 60 minutes, capped at 23:59, so
  // 23:30 gives 23:59 and not 24:30. End dates are compared by the day as written: an offset such
  // as +05:00 does not shift it. A blank date stays blank, while null counts as absent and gives
  // today.
  const std::vector<Case> cases = {
      {R"({"allDay": true, "time": "10:00", "endTime": "11:00", "date": "2026-01-02"})", "time", ""},
      {R"({"allDay": true, "time": "10:00", "endTime": "11:00", "date": "2026-01-02"})", "endTime", ""},
      {R"({"allDay": true, "time": "10:00", "date": "2026-01-02"})", "createdAt", "2026-01-02 00:00"},
      {R"({"time": "9:5", "date": "2026-01-02"})", "createdAt", "2026-01-02 09:05"},
      {R"({"time": "bad", "date": "2026-01-02"})", "createdAt", "2026-01-02 09:00"},
      {R"({"createdAt": "  ", "updatedAt": " 2026-01-03 10:00 "})", "createdAt", ""},
      {R"({"createdAt": "  ", "updatedAt": " 2026-01-03 10:00 "})", "updatedAt", "2026-01-03 10:00"},
      {R"({"time": "9:5"})", "time", "09:05"},
      {R"({"time": " 08:30 "})", "time", "08:30"},
      {R"({"time": "24:00"})", "time", "09:00"},
      {R"({"time": "9:60"})", "time", "09:00"},
      {R"({"time": "9.30"})", "time", "09:00"},
      {R"({"time": "ab:cd"})", "time", "09:00"},
      {R"({"time": "10:00", "endTime": "10:00"})", "endTime", "11:00"},
      {R"({"time": "10:00", "endTime": "09:30"})", "endTime", "11:00"},
      {R"({"time": "23:30"})", "endTime", "23:59"},
      {R"({"time": "23:00", "endTime": "22:00"})", "endTime", "23:59"},
      {R"({"time": "bogus", "endTime": "9:45"})", "endTime", "09:45"},
      {R"({"date": "2026-03-10", "endDate": "2026-03-09"})", "endDate", "2026-03-10"},
      {R"({"date": "2026-03-10", "endDate": "  "})", "endDate", "2026-03-10"},
      {R"({"date": "2026-03-10", "endDate": "soon"})", "endDate", "2026-03-10"},
      {R"({"date": "2026-03-10", "endDate": "2026-03-12T18:00"})", "endDate", "2026-03-12"},
      {R"({"date": "2026-03-10", "endDate": "2026-03-12T23:30:00Z"})", "endDate", "2026-03-12"},
      {R"({"date": "2026-03-10", "endDate": "2026-03-12T01:30:00+05:00"})", "endDate", "2026-03-12"},
      {R"({"date": "2026-03-12T01:30+05:00", "endDate": "2026-03-11T23:00"})", "endDate", "2026-03-12T01:30+05:00"},
      {R"({"date": " ", "endDate": "2026-03-12"})", "date", ""},
      {R"({"date": " "})", "endDate", today},
      {R"({"date": null})", "date", today},
      {R"({"repeat": " Weekly "})", "repeat", "weekly"},
      {R"({"repeat": "DAILY"})", "repeat", "daily"},
      {R"({"repeat": "monthly"})", "repeat", "none"},
      {R"({"type": "Focus"})", "type", "待办"},
      {R"({"type": "SYNC"})", "type", "重要"},
      {R"({"type": "Personal"})", "type", "紧急"},
      {R"({"type": "review"})", "type", "待办"},
      {R"({"type": "Task_Due"})", "type", "task_due"},
      {R"({"type": "工作::#123456"})", "type", "工作"},
      {R"({"type": "Work"})", "type", "Work"},
      {R"({"type": "  "})", "type", "待办"},
      {R"({"owner": "YOU"})", "owner", ""},
      {R"({"owner": " 韩梅梅 "})", "owner", "韩梅梅"},
      {R"({"description": "  text \n"})", "description", "text"},
      {R"({"seriesId": " s-1 ", "reminderAt": " 2026-01-01T08:00:00.000 "})", "seriesId", "s-1"},
      {R"({"seriesId": " s-1 ", "reminderAt": " 2026-01-01T08:00:00.000 "})", "reminderAt",
       "2026-01-01T08:00:00.000"},
  };
  for (const Case& c : cases) {
    Json json = parseJsonText(c.json);
    json["id"] = " e ";
    json["title"] = " t ";
    // Writing the event back lets every row compare text, including repeat, which is an enum in
    // memory.
    const Json written = ScheduleEvent::fromJson(json).toJson();
    EXPECT_EQ(fromJsonString(written[c.field]), c.expected) << c.json << " -> " << c.field;
    EXPECT_EQ(fromJsonString(written["id"]), " e ");  // id and title are kept as stored
    EXPECT_EQ(fromJsonString(written["title"]), " t ");
  }
}

// fromJson accepts every value here without throwing, even an array or null, so a caller that must
// notice damage has to ask canReadJson. Null for an optional member is fine, but a missing id or
// title, or a member of the wrong kind, makes the record count as not readable.
TEST(ScheduleEventJson, MalformedRecordsReadLenientlyAndAreFlagged) {
  struct Case {
    const char* json;
    bool readable;
  };
  const std::vector<Case> cases = {
      {R"({"id": "a", "title": "b"})", true},
      {R"({"id": "a", "title": "b", "owner": null, "done": null})", true},
      {R"({"id": "a"})", false},
      {R"({"title": "b"})", false},
      {R"({"id": 5, "title": "b"})", false},
      {R"({"id": "a", "title": "b", "time": 930})", false},
      {R"({"id": "a", "title": "b", "done": "yes"})", false},
      {R"({"id": "a", "title": "b", "repeat": ["daily"]})", false},
      {R"([1, 2])", false},
      {R"("text")", false},
      {R"(null)", false},
  };
  for (const Case& c : cases) {
    const Json json = parseJsonText(c.json);
    EXPECT_EQ(ScheduleEvent::canReadJson(json), c.readable) << c.json;
    ScheduleEvent event;
    EXPECT_NO_THROW(event = ScheduleEvent::fromJson(json)) << c.json;
    EXPECT_EQ(event.time, "09:00") << c.json;  // wrong kinds count as absent
    EXPECT_FALSE(event.done) << c.json;
  }
}

TEST(ScheduleEventRules, EndTimeAndMinutes) {
  struct Case {
    QString end;
    bool allDay;
    QString start;
    QString expected;
  };
  // The columns are end, all-day, start and expected end. A blank start counts as 09:00, so the
  // first row gives 10:00. Both 25:00 rows end one hour after their start, and all-day clears the
  // end even when it is valid.
  const std::vector<Case> cases = {
      {"", false, "", "10:00"},        {"12:15", false, "08:00", "12:15"}, {"7:5", false, "07:00", "07:05"},
      {"08:00", false, "08:00", "09:00"}, {"", false, "23:30", "23:59"}, {"25:00", false, "08:00", "09:00"},
      {"25:00", false, "09:00", "10:00"}, {"12:00", true, "08:00", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalizeScheduleEventEndTime(c.end, c.allDay, c.start), c.expected) << c.end.toStdString();
  }
  // Minutes count from midnight: 1:02 is 62 and unreadable text is 540, which is 09:00. The way
  // back clamps to the day, so -5 gives 00:00 and 5000 gives 23:59.
  EXPECT_EQ(detail::scheduleMinutesFromTime("1:02"), 62);
  EXPECT_EQ(detail::scheduleMinutesFromTime("nope"), 540);
  EXPECT_EQ(detail::scheduleTimeFromMinutes(-5), "00:00");
  EXPECT_EQ(detail::scheduleTimeFromMinutes(5000), "23:59");
  EXPECT_EQ(detail::scheduleTimeFromMinutes(605), "10:05");
  const FakeClock clock(QDateTime(QDate(2026, 3, 21), QTime(23, 59, 59)));   // no midnight between the readings
  EXPECT_EQ(normalizeScheduleEventEndDate(dateAfter(3), ""), dateAfter(3));  // blank start means today
  EXPECT_EQ(normalizeScheduleEventEndDate(dateAfter(-3), " "), todayTaskDate());
  // The end date is passed first, the start second. A start that cannot be read is returned as it
  // is, even when the end is a valid date.
  EXPECT_EQ(normalizeScheduleEventEndDate("", "not a date"), "not a date");
  EXPECT_EQ(normalizeScheduleEventEndDate("2026-05-01", "not a date"), "not a date");
}

// The two flags at the end are allDay, then done. Fields not passed keep the defaults of the
// struct.
ScheduleEvent event(const QString& id, const QString& date, const QString& time, bool allDay, bool done) {
  return ScheduleEvent{.id = id, .date = date, .time = time, .done = done, .allDay = allDay};
}

TEST(SortScheduleEvents, OrdersByDateStateKindStartAndInputPosition) {
  // The list is shuffled so that the sorting steps show. Undated events come first and order by
  // start, 08:00 before 12:00. Within 2026-03-02 open events precede done ones, and all-day
  // precedes timed in each group. 9:5 is read as 545 minutes and sorts before 14:00, which a text
  // comparison would reverse. The twins tie on everything but their ids and keep their input
  // order.
  const std::vector<ScheduleEvent> input = {
      event("done-timed", "2026-03-02", "08:00", false, true),
      event("open-timed-late", "2026-03-02", "14:00", false, false),
      event("next-day", "2026-03-03", "07:00", false, false),
      event("done-allday", "2026-03-02", "", true, true),
      event("open-timed-early", "2026-03-02", "9:5", false, false),
      event("open-allday", "2026-03-02", "", true, false),
      event("blank-date", "", "12:00", false, false),
      event("twin-a", "2026-03-01", "10:00", false, false),
      event("twin-b", "2026-03-01", "10:00", false, false),
      event("garbage-date", "someday", "08:00", false, false),
  };
  const std::vector<ScheduleEvent> sorted = sortScheduleEvents(input);
  QStringList ids;
  for (const ScheduleEvent& e : sorted) {
    ids.append(e.id);
  }
  EXPECT_EQ(ids, (QStringList{"garbage-date", "blank-date", "twin-a", "twin-b", "open-allday", "open-timed-early",
                              "open-timed-late", "done-allday", "done-timed", "next-day"}));
  EXPECT_EQ(input.front().id, "done-timed");  // the input is left as it was
}

}  // namespace
