/*
 * Tests how loosely typed task and space records become fixed values, and how they are written
 * back as JSON. The first group feeds single rules, such as completion, due dates, urgency and
 * colour, from tables of inputs and expected results. The second group sends whole records through
 * canReadJson, fromJson, copyWith and toJson, where the same rules act together. There a bad field
 * makes canReadJson return false, while fromJson still builds a record with fallback values. Rules
 * that depend on today get a date argument, a FakeClock or due dates far in the past and future,
 * so the day of the run does not matter.
 */
#include "base/date_time.h"
#include "model/boards/boards_records.h"
#include "support/env_guard.h"
#include "support/fake_clock.h"
#include "support/json_text.h"
#include "support/test_support.h"

#include <ctime>

namespace {

// The status stays planned, so the completed argument alone decides whether the item counts as
// done; when it is left out, the task is open.
TaskItem taskOfPriority(const QString& id, const QString& priority, std::optional<bool> completed = std::nullopt) {
  return TaskItem{.id = id, .status = kTaskStatusPlanned, .priority = priority, .completed = completed};
}

// The completed flag wins over the status whenever it is set: false with "done" is open, and true
// with "planned" is completed. Without a flag the status must equal "done" exactly, with no
// trimming and no change of case.
TEST(TaskRules, Completion) {
  struct Case {
    std::optional<bool> completed;
    QString status;
    bool expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "done", true}, {std::nullopt, "Done", false}, {std::nullopt, " done", false},
      {false, "done", false},       {true, "planned", true},       {std::nullopt, "planned", false},
  };
  for (const Case& c : cases) {
    TaskItem item;
    item.completed = c.completed;
    item.status = c.status;
    EXPECT_EQ(isTaskCompleted(item), c.expected) << c.status.toStdString();
  }
}

TEST(TaskRules, DueDates) {
  struct Case {
    QString text;
    std::optional<QDate> date;
  };
  // Outer spaces are trimmed, but the text must then have four, two and two digits with hyphens.
  // Month and day may overflow and are carried over: 2024 is a leap year, so February 30 is one
  // day past the 29th and becomes March 1. Month 13 becomes January of the next year, month 0 the
  // December before, and day 0 the last day of the month before.
  const std::vector<Case> cases = {
      {" 2026-03-05 ", QDate(2026, 3, 5)},
      {"2026-3-5", std::nullopt},
      {"2026/03/05", std::nullopt},
      {"20260305", std::nullopt},
      {"", std::nullopt},
      {"2026-03-05T10:00", std::nullopt},
      {"2024-02-30", QDate(2024, 3, 1)},
      {"2024-13-01", QDate(2025, 1, 1)},
      {"2024-00-10", QDate(2023, 12, 10)},
      {"2024-03-00", QDate(2024, 2, 29)},
  };
  for (const Case& c : cases) {
    const std::optional<QDateTime> parsed = parseTaskDueDate(c.text);
    // Stops the test on a mismatch, because the comparison below dereferences c.date as soon as
    // the text was parsed.
    ASSERT_EQ(parsed.has_value(), c.date.has_value()) << c.text.toStdString();
    if (parsed) {
      EXPECT_EQ(parsed->date(), *c.date);
      EXPECT_EQ(parsed->time(), QTime(0, 0));
    }
    TaskItem item;
    item.due = c.text;
    EXPECT_EQ(taskHasDueDate(item), c.date.has_value());
  }
}

// The window includes its last day: from June 10, June 13 is three days ahead and counts, June 14
// does not. Overdue tasks count as well, while text that is no date does not.
TEST(TaskRules, DueWithinThreeDaysAndUrgencyPromotion) {
  const QDate today(2026, 6, 10);
  EXPECT_TRUE(isTaskDueWithinThreeDays("2026-06-13", today));
  EXPECT_FALSE(isTaskDueWithinThreeDays("2026-06-14", today));
  EXPECT_TRUE(isTaskDueWithinThreeDays("2026-05-01", today));
  EXPECT_TRUE(isTaskDueWithinThreeDays("2026-06-10", today));
  EXPECT_FALSE(isTaskDueWithinThreeDays("soon", today));

  // Promotion counts from the clock's today.
  const FakeClock clock(QDateTime(today, QTime(23, 59)));
  const QString tomorrow = "2026-06-11";
  const QString nextMonth = "2026-07-11";
  // A high urgency stays high without a due date and with one a month away; a low one is raised
  // when the task is due tomorrow. The result here is either "high" or "low", so "medium" with a
  // distant date and a missing urgency both end as "low".
  EXPECT_EQ(promoteTaskUrgencyByDue(QString("high"), ""), "high");
  EXPECT_EQ(promoteTaskUrgencyByDue(QString(" HIGH "), nextMonth), "high");
  EXPECT_EQ(promoteTaskUrgencyByDue(QString("low"), tomorrow), "high");
  EXPECT_EQ(promoteTaskUrgencyByDue(QString("medium"), nextMonth), "low");
  EXPECT_EQ(promoteTaskUrgencyByDue(std::nullopt, ""), "low");
}

// In a zone whose clocks skip midnight on a change day, that day still is a due date and
// counts from its first moment.
TEST(TaskRules, DueDatesOnADayWithoutMidnight) {
  // Clocks go forward at midnight on the first Sunday of November (2018-11-04 began at 01:00);
  // a rule of its own, so the test needs no time-zone database.
  const LocalZone zone("BRT3BRST,M11.1.0/0,M2.3.0/0");
  const std::optional<QDateTime> parsed = parseTaskDueDate("2018-11-04");
  ASSERT_TRUE(parsed.has_value());
  // Midnight does not exist on this day, so a date-time built from the date and 00:00 would not
  // name a real local moment. The parser has to settle on one that exists, and the time is not
  // compared with 00:00 as in the DueDates test.
  EXPECT_TRUE(parsed->isValid());
  EXPECT_EQ(parsed->date(), QDate(2018, 11, 4));
  TaskItem item;
  item.due = "2018-11-04";
  EXPECT_TRUE(taskHasDueDate(item));

  struct Case {
    QString due;
    QDate today;
    bool within;
  };
  // The limit follows elapsed time in whole days. From November 1 to November 5 there are 4 * 24 -
  // 1 = 95 hours, which is three whole days and so within. From the start of November 4 to
  // November 9 there are 119 hours, which is four whole days and too far.
  const std::vector<Case> cases = {
      {"2018-11-04", QDate(2018, 10, 20), false},
      {"2018-11-04", QDate(2018, 11, 2), true},
      {"2018-11-05", QDate(2018, 11, 1), true},  // four days ahead, but only 95 hours
      {"2018-11-08", QDate(2018, 11, 4), true},
      {"2018-11-09", QDate(2018, 11, 4), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isTaskDueWithinThreeDays(c.due, c.today), c.within)
        << c.due.toStdString() << " from " << c.today.toString(Qt::ISODate).toStdString();
  }
}

// A stored importance or urgency is used if it reads "high" or "low" after trimming and
// lower-casing; other text such as "maybe" falls back to the priority. High priority gives high
// for both, medium gives high importance with low urgency, and low gives low for both.
TEST(TaskRules, ImportanceUrgencyAndQuadrant) {
  struct Case {
    std::optional<QString> importance;
    std::optional<QString> urgency;
    QString priority;
    QString due;
    QString expectedImportance;
    QString expectedUrgency;
    QString quadrant;
  };
  // No fake clock is set in this test, so these dates lie far enough away to be overdue or distant
  // whatever the real date is.
  const QString past = "2000-01-01";
  const QString future = "2999-01-01";
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, "medium", "", "high", "low", "importantNotUrgent"},
      {std::nullopt, std::nullopt, "low", "", "low", "low", "notImportantNotUrgent"},
      {std::nullopt, std::nullopt, "high", "", "high", "high", "importantUrgent"},
      {QString(" LOW "), QString("High"), "high", "", "low", "high", "notImportantUrgent"},
      {QString("maybe"), QString("maybe"), "low", "", "low", "low", "notImportantNotUrgent"},
      // Only an unknown priority looks at the due date.
      {std::nullopt, std::nullopt, "urgent", past, "high", "high", "importantUrgent"},
      {std::nullopt, std::nullopt, "urgent", future, "high", "low", "importantNotUrgent"},
      {std::nullopt, std::nullopt, "urgent", "", "high", "low", "importantNotUrgent"},
      {std::nullopt, std::nullopt, "medium", past, "high", "low", "importantNotUrgent"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalizeTaskImportance(c.importance, c.priority), c.expectedImportance);
    EXPECT_EQ(normalizeTaskUrgency(c.urgency, c.priority, c.due), c.expectedUrgency);
    TaskItem item;
    // The item holds plain strings, so a missing value becomes an empty one. taskQuadrantId must
    // treat that like a missing value to reach the same quadrant as the two functions above.
    item.importance = c.importance.value_or(QString());
    item.urgency = c.urgency.value_or(QString());
    item.priority = c.priority;
    item.due = c.due;
    EXPECT_EQ(taskQuadrantId(item), c.quadrant);
  }
}

TEST(TaskRules, QuadrantOrderAndColour) {
  struct OrderCase {
    const char* json;
    std::optional<qint64> expected;
  };
  // Numbers, and strings that hold one, are rounded to a whole number: 2.5 gives 3. Since -0.4
  // rounds to 0 it is accepted, whereas -1 is refused. Booleans, null, arrays and a value too
  // large for qint64 give no order at all.
  const std::vector<OrderCase> orders = {
      {"3", 3},       {"3.0", 3},          {"\"3\"", 3},           {"\" 3 \"", 3},  {"2.5", 3},
      {"-0.4", 0},    {"-1", std::nullopt}, {"\"-1\"", std::nullopt}, {"\"x\"", std::nullopt},
      {"true", std::nullopt}, {"null", std::nullopt}, {"[1]", std::nullopt}, {"\"+7\"", 7},
      {"1e300", std::nullopt},
  };
  for (const OrderCase& c : orders) EXPECT_EQ(normalizeTaskQuadrantOrder(parseJsonText(c.json)), c.expected) << c.json;

  struct ColourCase {
    std::optional<QString> value;
    QString priority;
    QString expected;
  };
  // Six hex digits are accepted with or without one leading #, and are written in upper case. With
  // eight digits the first two are dropped, so 80FFAA00 becomes #FFAA00. Anything else, including
  // the three-digit form and a double #, takes the colour of the priority, and an unknown priority
  // shares the colour of medium.
  const std::vector<ColourCase> colours = {
      {QString("#abcdef"), "medium", "#ABCDEF"}, {QString("80FFAA00"), "medium", "#FFAA00"},
      {QString("#12345"), "low", "#68BFA1"},     {QString("#GG0000"), "medium", "#6F95E8"},
      {QString(""), "high", "#E78B7D"},          {std::nullopt, "other", "#6F95E8"},
      {QString("#fff"), "high", "#E78B7D"},      {QString(" ##abcdef"), "low", "#68BFA1"},
  };
  for (const ColourCase& c : colours) EXPECT_EQ(normalizeTaskColorHex(c.value, c.priority), c.expected);
}

// Open tasks come first, from high to low priority, and completed ones go last whatever their
// priority. C and E are both high and keep their input order; B is high too but completed, so it
// ends behind the low A.
TEST(TaskRules, SortKeepsInputOrderWithinGroups) {
  const QList<TaskItem> input = {taskOfPriority("A", "low"), taskOfPriority("B", "high", true),
                                 taskOfPriority("C", "high"), taskOfPriority("D", "medium"),
                                 taskOfPriority("E", "high")};
  QStringList ids;
  for (const TaskItem& item : sortTaskItems(input)) ids.append(item.id);
  EXPECT_EQ(ids, QStringList({"C", "E", "D", "A", "B"}));
  // The sort works on a copy; the caller's list keeps its order.
  EXPECT_EQ(input.first().id, "A");
}

TEST(TaskRules, CreatedAtResolution) {
  const qint64 micros = 1'774'087'080'123'456;  // some instant in 2026
  // The expected text is built with the same formatter and in local time, so the test holds in
  // whatever zone it runs. The id counts microseconds, hence the division by 1000.
  const QString fromId = formatTaskTimestamp(QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::LocalTime));
  struct Case {
    std::string json;
    QString expected;
  };
  // A createdAt value is trimmed and wins over the id. Otherwise the digits after "task-" are read
  // as a time, and if that fails the trimmed due text gets " 00:00" appended without being
  // checked, so " bad " gives "bad 00:00". Digits that overflow, or that fit 64 bits but lie too
  // far ahead, count as no time. The last id holds valid digits, but its prefix is not "task-".
  const std::vector<Case> cases = {
      {R"({"id":"task-)" + std::to_string(micros) + R"("})", fromId},
      {R"({"id":"task-abc","due":"2026-03-05"})", "2026-03-05 00:00"},
      {R"({"id":"task-abc"})", ""},
      {R"({"id":"task-1","createdAt":"  2026-01-02 03:04 "})", "2026-01-02 03:04"},
      {R"({"id":"task-99999999999999999999"})", ""},
      {R"({"id":"task-8640000000000000001"})", ""},
      {R"({"id":"x-)" + std::to_string(micros) + R"(","due":" bad "})", "bad 00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolveTaskCreatedAt(Json::parse(c.json)), c.expected) << c.json;
}

TEST(TaskRecords, TaskJsonRoundTripKeepsKeyOrder) {
  const char* stored = R"({
  "id": "task-1",
  "title": "  Write plan ",
  "description": "line one\nline two",
  "status": "planned",
  "priority": "high",
  "importance": "high",
  "urgency": "low",
  "quadrantOrder": 2,
  "completed": false,
  "createdAt": "2026-03-21 10:58",
  "due": "2026-03-25",
  "assignee": "林",
  "tags": [
    "a",
    "b"
  ],
  "colorHex": "#E78B7D"
})";
  const TaskItem item = TaskItem::fromJson(parseJsonText(stored));
  EXPECT_TRUE(TaskItem::canReadJson(parseJsonText(stored)));
  EXPECT_EQ(item.title, "  Write plan ");
  // Comparing text and not parsed values also checks key order and indentation. This works because
  // each stored value is already in its normal form; the title keeps its outer spaces.
  EXPECT_EQ(dumpJson(item.toJson()), stored);

  // Empty optionals are written as null, so the keys stay in the file.
  TaskItem bare = item;
  bare.quadrantOrder.reset();
  bare.completed.reset();
  bare.createdAt.reset();
  const Json written = bare.toJson();
  EXPECT_TRUE(written["quadrantOrder"].is_null());
  EXPECT_TRUE(written["completed"].is_null());
  EXPECT_TRUE(written["createdAt"].is_null());
}

TEST(TaskRecords, TaskJsonReadsLeniently) {
  struct Case {
    const char* json;
    bool readable;
    bool completed;
    QString priority;
    QString importance;
    QString urgency;
  };
  // A missing optional field is fine, but a field of the wrong type or a missing id makes the
  // record unreadable. An unknown priority such as "High" is readable and becomes medium, since
  // this match is case-sensitive. A completed value of "yes" is ignored, so the status decides.
  const std::vector<Case> cases = {
      {R"({"id":"t","title":"x","description":"","status":"done"})", true, true, "medium", "high", "low"},
      {R"({"id":"t","title":"x","description":"","status":"done","completed":false})", true, false, "medium", "high",
       "low"},
      {R"({"id":"t","title":"x","description":"","status":"planned","priority":"High"})", true, false, "medium",
       "high", "low"},
      {R"({"id":"t","title":"x","description":"","status":"planned","priority":"low"})", true, false, "low", "low",
       "low"},
      {R"({"id":"t","title":"x","description":"","status":"planned","priority":"high"})", true, false, "high", "high",
       "high"},
      {R"({"id":"t","title":"x","description":"","status":"planned","completed":"yes"})", false, false, "medium",
       "high", "low"},
      {R"({"id":"t","title":"x","description":"","status":"planned","due":5})", false, false, "medium", "high", "low"},
      {R"({"id":"t","title":"x","description":"","status":"planned","tags":["a",1]})", false, false, "medium", "high",
       "low"},
      {R"({"title":"x","description":"","status":"planned"})", false, false, "medium", "high", "low"},
      {R"([1,2])", false, false, "medium", "high", "low"},
      {R"("text")", false, false, "medium", "high", "low"},
  };
  for (const Case& c : cases) {
    const Json json = parseJsonText(c.json);
    EXPECT_EQ(TaskItem::canReadJson(json), c.readable) << c.json;
    TaskItem item;
    EXPECT_NO_THROW(item = TaskItem::fromJson(json)) << c.json;
    // Reading fills in the flag even when the JSON has none, taking it from the status. The lines
    // below dereference it.
    ASSERT_TRUE(item.completed.has_value());
    EXPECT_EQ(*item.completed, c.completed) << c.json;
    EXPECT_EQ(isTaskCompleted(item), c.completed);
    EXPECT_EQ(item.priority, c.priority) << c.json;
    EXPECT_EQ(item.importance, c.importance) << c.json;
    EXPECT_EQ(item.urgency, c.urgency) << c.json;
  }
}

TEST(TaskRecords, TaskCopyWithRenormalises) {
  TaskItem item = TaskItem::fromJson(parseJsonText(
      R"({"id":"task-1","title":"a","description":"","status":"planned","priority":"low","colorHex":"#112233",
               "assignee":"me","tags":["x"],"createdAt":"2026-01-01 00:00"})"));
  // An empty change set must leave the written form the same, so normalising a second time may not
  // alter a value.
  const TaskItem same = item.copyWith({});
  EXPECT_EQ(dumpJson(same.toJson()), dumpJson(item.toJson()));

  // Reading stored the importance and colour as values of their own, so a later change of priority
  // does not derive them again.
  const TaskItem raised = item.copyWith({.priority = QString("high")});
  EXPECT_EQ(raised.colorHex, "#112233");
  EXPECT_EQ(raised.importance, "low");  // a stored "low" stays
  // An empty colour asks for the default, which is taken from the new priority high and not from
  // the old low.
  const TaskItem recoloured = item.copyWith({.priority = QString("high"), .colorHex = QString("")});
  EXPECT_EQ(recoloured.colorHex, "#E78B7D");
  const TaskItem edited = item.copyWith({.title = QString("b"), .urgency = QString(" HIGH "), .quadrantOrder = 4});
  EXPECT_EQ(edited.title, "b");
  EXPECT_EQ(edited.urgency, "high");
  EXPECT_EQ(edited.quadrantOrder, 4);
  EXPECT_EQ(edited.id, "task-1");
  EXPECT_EQ(edited.assignee, "me");
  EXPECT_EQ(edited.tags, QStringList{"x"});
  EXPECT_EQ(edited.createdAt, QString("2026-01-01 00:00"));
}

TEST(TaskRecords, SpaceColumnsAreNormalised) {
  struct Case {
    const char* columns;  // inserted as "boardColumns", or nothing
    QList<QStringList> expected;
  };
  // Unknown ids and columns left empty are dropped, repeated ids stay, and a board named in no
  // column gets its own at the end. In the first row "x" and the empty column go, b2 keeps both
  // places and b1 is appended.
  const std::vector<Case> cases = {
      {R"([["b2","x"],[],["b2"]])", {{"b2"}, {"b2"}, {"b1"}}},
      {nullptr, {{"b1"}, {"b2"}}},
      {"null", {{"b1"}, {"b2"}}},
      {R"([["b1","b2","b1"]])", {{"b1", "b2", "b1"}}},
      {R"([["zz"],["b2"]])", {{"b2"}, {"b1"}}},
  };
  for (const Case& c : cases) {
    Json json = parseJsonText(R"({"id":"s","name":"S","description":"",
      "boards":[{"id":"b1","name":"B1","focus":"","team":"","tasks":[]},
                {"id":"b2","name":"B2","focus":"","team":"","tasks":[]}]})");
    // A null pointer leaves the key out, while the text "null" stores a JSON null; both give one
    // column per board.
    if (c.columns) json["boardColumns"] = parseJsonText(c.columns);
    EXPECT_TRUE(TaskWorkspace::canReadJson(json));
    EXPECT_EQ(TaskWorkspace::fromJson(json).boardColumns, c.expected) << (c.columns ? c.columns : "<none>");
  }
  Json threeBoards = parseJsonText(R"({"id":"s","name":"S","description":"","boards":[
      {"id":"b1","name":"","focus":"","team":"","tasks":[]},{"id":"b2","name":"","focus":"","team":"","tasks":[]},
      {"id":"b3","name":"","focus":"","team":"","tasks":[]}]})");
  EXPECT_EQ(TaskWorkspace::fromJson(threeBoards).boardColumns, (QList<QStringList>{{"b1"}, {"b2"}, {"b3"}}));
}

TEST(TaskRecords, SpaceJsonRoundTripAndLenientReads) {
  const char* stored = R"({
  "id": "workspace-default",
  "name": "默认空间",
  "description": "",
  "boards": [
    {
      "id": "board-mvp",
      "name": "MVP",
      "focus": "发布",
      "team": "核心",
      "tasks": [
        {
          "id": "task-a",
          "title": "A",
          "description": "",
          "status": "done",
          "priority": "medium",
          "importance": "high",
          "urgency": "low",
          "quadrantOrder": null,
          "completed": true,
          "createdAt": "",
          "due": "",
          "assignee": "",
          "tags": [],
          "colorHex": "#6F95E8"
        }
      ]
    }
  ],
  "boardColumns": [
    [
      "board-mvp"
    ]
  ]
})";
  const TaskWorkspace space = TaskWorkspace::fromJson(parseJsonText(stored));
  EXPECT_EQ(dumpJson(space.toJson()), stored);
  EXPECT_EQ(space.boards.first().copyWith({.name = QString("New")}).focus, "发布");
  EXPECT_EQ(space.copyWith({.boards = QList<TaskBoard>{}}).id, "workspace-default");

  // One wrong value at any of these depths makes the whole space unreadable: a missing or mistyped
  // list, a board without tasks, a task that is a number, or a number among the column ids.
  const std::vector<const char*> unreadable = {
      R"({"id":"s","name":"S","description":""})",
      R"({"id":"s","name":"S","description":"","boards":{}})",
      R"({"id":"s","name":"S","description":"","boards":[{"id":"b","name":"B","focus":"","team":""}]})",
      R"({"id":"s","name":"S","description":"","boards":[{"id":"b","name":"B","focus":"","team":"","tasks":[7]}]})",
      R"({"id":"s","name":"S","description":"","boards":[],"boardColumns":[["a",3]]})",
      R"({"id":1,"name":"S","description":"","boards":[]})",
      R"(null)",
  };
  for (const char* json : unreadable) {
    EXPECT_FALSE(TaskWorkspace::canReadJson(parseJsonText(json))) << json;
    // A caller that skips canReadJson still gets a space and no exception.
    EXPECT_NO_THROW(TaskWorkspace::fromJson(parseJsonText(json))) << json;
  }
}

}  // namespace
