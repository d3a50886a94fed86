/*
 * Runs the schedule operations on a real workspace controller over a data root on disk and
 * compares the resulting event list, or the saved JSON, with what is expected. A test builds its
 * events with the small helpers below, puts them in place with setEvents, calls an operation and
 * reads the list back as short texts from describe. The clock stands at 2024-05-06 08:00, so
 * default dates and time stamps are fixed values. Saving runs in the background, so a test must
 * wait for it to be idle before it looks at a file.
 */
#include <QRegularExpression>
#include <QSignalSpy>
#include <functional>

#include "app/state/workspace_controller.h"
#include "features/schedule/schedule_actions.h"
#include "schedule/print_qt.h"
#include "support/data_root_fixture.h"
#include "support/records.h"

namespace {

using Actions = ScheduleActions;
using Edit = ScheduleRecurringEditScope;
using Delete = ScheduleRecurringDeleteScope;

// Both stamps lie five days before the test clock, so a test can tell an event that was touched
// (2024-05-06 08:00) from one that was left alone (2024-05-01 08:00).
ScheduleEvent single(const QString& id, const QString& date, const QString& time = "11:00") {
  ScheduleEvent e = makeEvent(id, date, time, normalizeScheduleEventEndTime("", false, time));
  e.createdAt = e.updatedAt = "2024-05-01 08:00";
  return e;
}

// A master "m" on the date and its default occurrences.
std::vector<ScheduleEvent> series(ScheduleRepeat repeat, const QString& date = "2024-05-06",
                                  const QString& until = "") {
  // The master starts at 09:00 and single events by default at 11:00, which decides their order
  // when they share a date. The expected lists depend on it.
  ScheduleEvent m = single("m", date, "09:00");
  m.repeat = repeat;
  m.repeatUntil = until;
  std::vector<ScheduleEvent> out{m};
  // The occurrences come from the code under test, so their number follows its defaults: without
  // an end, six for a daily series (m-r1 on 05-07 to m-r6 on 05-12) and four for a weekly one
  // (05-13 to 06-03). The master stays at the front.
  for (const ScheduleEvent& o : Actions::buildGeneratedRecurringEvents(m)) out.push_back(o);
  return out;
}

// Works on its own copy, so a fixture can be reused. An id that is not in the list changes nothing
// and raises no error, so a mistyped id shows only in the later comparison.
std::vector<ScheduleEvent> with(std::vector<ScheduleEvent> events, const QString& id,
                                const std::function<void(ScheduleEvent&)>& change) {
  for (ScheduleEvent& e : events) {
    if (e.id == id) change(e);
  }
  return events;
}

std::vector<ScheduleEvent> without(std::vector<ScheduleEvent> events, const QString& id) {
  std::erase_if(events, [&](const ScheduleEvent& e) { return e.id == id; });
  return events;
}

// Sets the flag as well as a title, because the flag is what shields the occurrence when the
// series is rebuilt. It shows as x in the described list.
void makeException(ScheduleEvent& e) {
  e.recurrenceException = true;
  e.title = "改过";
}

// "id@MM-DD" and flags: g generated, x exception, c cancelled, d done, ~MM-DD a master's end.
// New ids ("event-<micros>") read as N.
QStringList describe(const std::vector<ScheduleEvent>& events) {
  // Only the part with the digits is replaced, so an occurrence of a new series keeps its number:
  // "event-1715-r2" reads as "N-r2". Two new series in one list would both read as N.
  static const QRegularExpression newId(QStringLiteral("event-[0-9]+"));
  QStringList out;
  for (const ScheduleEvent& e : events) {
    // The id is copied first because replace changes the string in place. mid(5) drops the year:
    // "2024-05-09" becomes "05-09".
    QString text = QString(e.id).replace(newId, "N") + u'@' + e.date.mid(5);
    if (e.generated) text += u'g';
    if (e.recurrenceException) text += u'x';
    if (e.cancelled) text += u'c';
    if (e.done) text += u'd';
    // The end is printed for events that are not generated only. An end carried by an occurrence
    // therefore never shows up in an expected list.
    if (!e.generated && !e.repeatUntil.isEmpty()) text += u'~' + e.repeatUntil.mid(5);
    out.append(text);
  }
  return out;
}

// The pointer leads into the list held by that state. Look the event up again after an operation,
// since the operation may put another list in its place. An unknown id gives nullptr.
const ScheduleEvent* findEvent(const WorkspaceState& state, const QString& id) {
  for (const ScheduleEvent& e : listItems(state.events)) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

// The blanks around the title are deliberate: the saved title must come out trimmed. The default
// "daily" matches the daily fixtures, so an edit changes the date and time but not the rhythm
// unless a test asks for it.
ScheduleEventDraft draft(const QString& date, const QString& repeat = "daily") {
  return ScheduleEventDraft{.title = " 新 ", .date = date, .time = "14:00", .endTime = "15:00", .repeat = repeat};
}

class ScheduleActionsTest : public DataRootTest {
 protected:
  ScheduleActionsTest() {
    // The clock is set before loading, so nothing done through the controller sees the real time.
    setClock(QDateTime(QDate(2024, 5, 6), QTime(8, 0)));
    await(controller_.load());
    await(controller_.persist());
  }
  // This body runs before controller_ and the base fixture are destroyed, so writes still under
  // way end while the controller and its data root exist.
  ~ScheduleActionsTest() override { await(controller_.waitForPersistIdle()); }

  // Replaces events, boards and categories together. A call that leaves out the last two empties
  // the boards and sets the single default category, so nothing in these lists leaks from one
  // table case into the next.
  void setEvents(std::vector<ScheduleEvent> events, std::vector<TaskWorkspace> spaces = {},
                 std::vector<QString> categories = {"待办::#2D68C4"}) {
    // The events are sorted here because the fixtures append in any order, while the expected
    // lists are in schedule order.
    controller_.replaceState(controller_.state().copyWith({.workspaces = makeSharedList(std::move(spaces)),
                                                           .events = makeSharedList(sortScheduleEvents(events)),
                                                           .scheduleCategories = makeSharedList(categories)}));
    controller_.notifyAndPersist();
    // Waiting here settles the files, so a stamp taken afterwards changes only through what the
    // test does next.
    await(controller_.waitForPersistIdle());
  }
  const WorkspaceState& state() const { return controller_.state(); }
  QStringList listed() const { return describe(listItems(state().events)); }
  // Each call makes a new object over the same controller. What has to last from one operation to
  // the next must therefore not depend on a single ScheduleActions object.
  Actions schedule() { return ScheduleActions(controller_); }
  Json eventsFile() {
    // Without the wait the file could still hold the content from before the last operation.
    await(controller_.waitForPersistIdle());
    return readJsonFile(file("schedule/events.json"));
  }

  WorkspaceController controller_;
};

// The fixture of the scope tables: a daily series on 05-06 whose fifth occurrence was edited
// on its own, and a single event on 05-08.
std::vector<ScheduleEvent> scopeFixture() {
  std::vector<ScheduleEvent> events = with(series(ScheduleRepeat::daily), "m-r5", makeException);
  events.push_back(single("s", "2024-05-08"));
  return events;
}

TEST_F(ScheduleActionsTest, EveryCaseOfUpdateEvent) {
  struct Case {
    const char* name;
    std::vector<ScheduleEvent> events;
    QString id;
    Edit scope;
    ScheduleEventDraft values;
    QStringList expected;
  };
  // The draft starts at 14:00, which explains the order on shared dates: a moved occurrence comes
  // after "s" (11:00), and m-r4 after the untouched m-r5 (09:00). With scope all, the draft's date
  // becomes the master's. From 05-07 the fifth occurrence would fall on 05-12, but the edited m-r5
  // holds that id on 05-11, so 05-12 stays empty. A split ends the old master the day before,
  // 05-08, and drops the later exception. In the last case the series restarts on 05-07, so the
  // exception on 05-11 becomes N-r4.
  const std::vector<Case> cases = {
      {"occurrence alone: exception", scopeFixture(), "m-r3", Edit::thisOccurrence, draft("2024-05-09"),
       {"m@05-06", "m-r1@05-07g", "m-r2@05-08g", "s@05-08", "m-r3@05-09gx", "m-r4@05-10g", "m-r5@05-11gx",
        "m-r6@05-12g"}},
      {"occurrence and later: split", scopeFixture(), "m-r3", Edit::thisAndFuture, draft("2024-05-09"),
       {"m@05-06~05-08", "m-r1@05-07g", "m-r2@05-08g", "s@05-08", "N@05-09", "N-r1@05-10g", "N-r2@05-11g",
        "N-r3@05-12g", "N-r4@05-13g", "N-r5@05-14g", "N-r6@05-15g"}},
      {"occurrence, all: the master moves, the exception blocks its id", scopeFixture(), "m-r3", Edit::all,
       draft("2024-05-07"),
       {"m@05-07", "s@05-08", "m-r1@05-08g", "m-r2@05-09g", "m-r3@05-10g", "m-r5@05-11gx", "m-r4@05-11g",
        "m-r6@05-13g"}},
      {"master, all", scopeFixture(), "m", Edit::all, draft("2024-05-07"),
       {"m@05-07", "s@05-08", "m-r1@05-08g", "m-r2@05-09g", "m-r3@05-10g", "m-r5@05-11gx", "m-r4@05-11g",
        "m-r6@05-13g"}},
      {"master, this and later", scopeFixture(), "m", Edit::thisAndFuture, draft("2024-05-06", "none"),
       {"m@05-06", "s@05-08", "m-r5@05-11gx"}},
      {"occurrence and later without master: whole", without(scopeFixture(), "m"), "m-r3", Edit::thisAndFuture,
       draft("2024-05-09"), {"s@05-08", "m-r3@05-09g", "m-r5@05-11gx"}},
      {"single event becomes a master", scopeFixture(), "s", Edit::thisOccurrence, draft("2024-05-08", "weekly"),
       {"m@05-06", "m-r1@05-07g", "m-r2@05-08g", "s@05-08", "m-r3@05-09g", "m-r4@05-10g", "m-r5@05-11gx",
        "m-r6@05-12g", "s-r1@05-15g", "s-r2@05-22g", "s-r3@05-29g", "s-r4@06-05g"}},
      {"master alone: detach the first", scopeFixture(), "m", Edit::thisOccurrence, draft("2024-05-06"),
       {"m@05-06", "N@05-07", "N-r1@05-08g", "s@05-08", "N-r2@05-09g", "N-r3@05-10g", "N-r4@05-11gx",
        "N-r5@05-12g", "N-r6@05-13g"}},
  };
  for (const Case& c : cases) {
    // Each case starts from its own events, so the order of the cases does not matter.
    setEvents(c.events);
    schedule().updateEvent(c.id, c.scope, c.values);
    EXPECT_EQ(listed(), c.expected) << c.name;
  }
}

TEST_F(ScheduleActionsTest, EditedValuesAreNormalisedAndTheReminderFiresAgainOnlyWhenChanged) {
  // The event gets a reminder that has already fired and a task link. The draft names no task, so
  // the link can survive the edit only if it is taken over from the old event.
  setEvents(with(series(ScheduleRepeat::daily), "m", [](ScheduleEvent& e) {
    e.reminderAt = "2024-05-06T08:45:00.000";
    e.reminderNotifiedAt = "2024-05-06T08:45:01.000";
    e.linkedTaskId = "task-1";
  }));
  // The values are untidy on purpose: no date, mixed case, outer blanks, and an end of 13:00
  // before the start of 14:00, which comes out as 15:00. The reminder is written differently but
  // means the same moment as the stored one, so the mark that it fired has to stay.
  ScheduleEventDraft values = draft("", "Weekly");
  values.owner = " YOU ";
  values.type = "SYNC";
  values.endTime = "13:00";
  values.reminderAt = "2024-05-06 08:45";
  values.description = "  议程 ";
  // Editing the master alone takes it out of the series. That is why repeat ends up as none
  // although the draft says weekly.
  schedule().updateEvent("m", Edit::thisOccurrence, values);
  const ScheduleEvent* m = findEvent(state(), "m");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->title, "新");
  EXPECT_EQ(m->date, "2024-05-06");  // blank: today by the clock
  EXPECT_EQ(m->endTime, "15:00");    // not after the start
  EXPECT_EQ(m->type, "重要");
  EXPECT_EQ(m->owner, "");
  EXPECT_EQ(m->description, "议程");
  EXPECT_EQ(m->repeat, ScheduleRepeat::none);
  EXPECT_EQ(m->linkedTaskId, "task-1");
  EXPECT_EQ(m->reminderNotifiedAt, "2024-05-06T08:45:01.000");
  EXPECT_EQ(m->updatedAt, "2024-05-06 08:00");
  EXPECT_EQ(m->createdAt, "2024-05-01 08:00");

  // Moving the reminder from 08:45 to 08:30 is a real change, so the delivery mark is cleared and
  // it can fire again.
  values.reminderAt = "2024-05-06T08:30";
  schedule().updateEvent("m", Edit::all, values);
  EXPECT_EQ(findEvent(state(), "m")->reminderAt, "2024-05-06T08:30:00.000");
  EXPECT_EQ(findEvent(state(), "m")->reminderNotifiedAt, "");
}

TEST_F(ScheduleActionsTest, EveryCaseOfDeleteEvent) {
  struct Case {
    const char* name;
    std::vector<ScheduleEvent> events;
    QString id;
    Delete scope;
    QStringList expected;
  };
  // A deleted occurrence stays in the list as a cancelled exception, because its id has to keep
  // the date from being generated again. Deleting it with the later ones needs no such mark: the
  // master's end moves to 05-08, and even the edited m-r5 goes. Without a master there is no end
  // to set, so only the one occurrence is cancelled. Scope all also removes exceptions, whereas an
  // edit of the whole series keeps them. When the master alone goes, the next date, 05-07 or 05-13
  // for weekly, becomes the new master.
  const std::vector<Case> cases = {
      {"occurrence alone: tombstone", scopeFixture(), "m-r3", Delete::thisOccurrence,
       {"m@05-06", "m-r1@05-07g", "m-r2@05-08g", "s@05-08", "m-r3@05-09gxc", "m-r4@05-10g", "m-r5@05-11gx",
        "m-r6@05-12g"}},
      {"occurrence and later: cut", scopeFixture(), "m-r3", Delete::thisAndFuture,
       {"m@05-06~05-08", "m-r1@05-07g", "m-r2@05-08g", "s@05-08"}},
      {"occurrence and later without master: tombstone", without(scopeFixture(), "m"), "m-r3", Delete::thisAndFuture,
       {"m-r1@05-07g", "m-r2@05-08g", "s@05-08", "m-r3@05-09gxc", "m-r4@05-10g", "m-r5@05-11gx", "m-r6@05-12g"}},
      {"occurrence, all", scopeFixture(), "m-r3", Delete::all, {"s@05-08"}},
      {"master and later", scopeFixture(), "m", Delete::thisAndFuture, {"s@05-08"}},
      {"single event", scopeFixture(), "s", Delete::thisOccurrence,
       {"m@05-06", "m-r1@05-07g", "m-r2@05-08g", "m-r3@05-09g", "m-r4@05-10g", "m-r5@05-11gx", "m-r6@05-12g"}},
      {"master alone: the series moves on", scopeFixture(), "m", Delete::thisOccurrence,
       {"N@05-07", "N-r1@05-08g", "s@05-08", "N-r2@05-09g", "N-r3@05-10g", "N-r4@05-11gx", "N-r5@05-12g",
        "N-r6@05-13g"}},
      {"weekly master alone", series(ScheduleRepeat::weekly), "m", Delete::thisOccurrence,
       {"N@05-13", "N-r1@05-20g", "N-r2@05-27g", "N-r3@06-03g", "N-r4@06-10g"}},
  };
  for (const Case& c : cases) {
    setEvents(c.events);
    ScheduleActions(controller_).deleteEvent(c.id, c.scope);
    EXPECT_EQ(listed(), c.expected) << c.name;
  }
  setEvents(scopeFixture());
  ScheduleActions(controller_).deleteEvent("m-r2");  // the forwarder's scope is "all"
  EXPECT_EQ(listed(), QStringList({"s@05-08"}));
}

// Editing or deleting the first date alone restarts the series one period later; what the
// user changed on later dates stays, re-keyed into the new series on its own date.
TEST_F(ScheduleActionsTest, MovingTheSeriesOnKeepsExceptionsDoneMarksAndTombstones) {
  std::vector<ScheduleEvent> events = series(ScheduleRepeat::daily, "2024-05-06", "2024-05-20");
  events = with(events, "m-r2", [](ScheduleEvent& e) {
    makeException(e);
    // The end date moves along, so the event does not end before it starts. The date is also the
    // last day of the series, so the moved event and a regular occurrence will share it.
    e.date = e.endDate = "2024-05-20";
  });
  events = with(events, "m-r3", [](ScheduleEvent& e) { e.cancelled = e.recurrenceException = true; });
  events = with(events, "m-r4", [](ScheduleEvent& e) { e.done = true; });
  for (const bool editing : {true, false}) {
    setEvents(events);
    if (editing) {
      schedule().updateEvent("m", Edit::thisOccurrence, draft("2024-05-06", "daily"));
    } else {
      schedule().deleteEvent("m", Delete::thisOccurrence);
    }
    // With the start one day later, each number drops by one. The moved occurrence is keyed by the
    // date it stood for and not by the one it shows: m-r2 belonged to 05-08, so it becomes N-r1
    // and stays on 05-20.
    QStringList expected = {"N@05-07~05-20", "N-r2@05-09gxc", "N-r3@05-10gd", "N-r4@05-11g",
                            "N-r5@05-12g",   "N-r6@05-13g",   "N-r1@05-20gx"};
    if (editing) expected.prepend("m@05-06");
    // Filling the range goes on to N-r13, as 05-07 plus 13 days is 05-20, the last day. N-r14
    // would fall on 05-21, past the end. The 05-08 stays empty because N-r1 is already in use.
    EXPECT_EQ(listed(), expected) << editing;
    // Filling the month brings back neither the deleted date nor the one moved away.
    schedule().ensureRecurringEventsForRange(QDate(2024, 5, 1), QDate(2024, 5, 31));
    EXPECT_EQ(listed().filter("@05-09"), QStringList({"N-r2@05-09gxc"})) << editing;
    EXPECT_EQ(listed().filter("@05-08"), QStringList()) << editing;
    EXPECT_TRUE(listed().contains("N-r13@05-20g")) << editing;
    EXPECT_FALSE(listed().join(',').contains("N-r14")) << editing;
  }

  // A first date that was itself changed: the series starts after it, the done one stays a
  // single event, the deleted one goes.
  events = series(ScheduleRepeat::daily);
  // Here 05-07 is cancelled and 05-08 done, so 05-09 is the first untouched date and becomes the
  // new master. The edited occurrence on 05-10 is one day after it and is re-keyed from m-r4 to
  // N-r1.
  events = with(events, "m-r1", [](ScheduleEvent& e) { e.cancelled = e.recurrenceException = true; });
  events = with(events, "m-r2", [](ScheduleEvent& e) { e.done = true; });
  events = with(events, "m-r4", makeException);
  setEvents(events);
  schedule().deleteEvent("m", Delete::thisOccurrence);
  EXPECT_EQ(listed(), QStringList({"m-r2@05-08d", "N@05-09", "N-r1@05-10gx", "N-r2@05-11g", "N-r3@05-12g",
                                   "N-r4@05-13g", "N-r5@05-14g", "N-r6@05-15g"}));
}

TEST_F(ScheduleActionsTest, ANewSeriesKeepsTheOldEnd) {
  // The end on 05-10 passes to the new series, which therefore gets two occurrences after 05-08
  // and not the usual six. The old master ends on 05-07.
  setEvents(series(ScheduleRepeat::daily, "2024-05-06", "2024-05-10"));
  schedule().updateEvent("m-r2", Edit::thisAndFuture, draft("2024-05-08"));
  EXPECT_EQ(listed(), QStringList({"m@05-06~05-07", "m-r1@05-07g", "N@05-08~05-10", "N-r1@05-09g", "N-r2@05-10g"}));

  // Cut short with "this and later", then the first date edited alone: no growing back.
  setEvents(series(ScheduleRepeat::daily));
  // The cut sets the end to 05-08. The series restarted on 05-07 must inherit it, or filling the
  // range up to the end of June would bring the deleted dates back.
  schedule().deleteEvent("m-r3", Delete::thisAndFuture);
  schedule().updateEvent("m", Edit::thisOccurrence, draft("2024-05-06"));
  EXPECT_EQ(listed(), QStringList({"m@05-06", "N@05-07~05-08", "N-r1@05-08g"}));
  schedule().ensureRecurringEventsForRange(QDate(2024, 5, 1), QDate(2024, 6, 30));
  EXPECT_EQ(listed(), QStringList({"m@05-06", "N@05-07~05-08", "N-r1@05-08g"}));

  // Nothing left after the first date: no new master past the end.
  setEvents(series(ScheduleRepeat::weekly, "2024-05-06", "2024-05-12"));
  schedule().deleteEvent("m", Delete::thisOccurrence);
  EXPECT_EQ(listed(), QStringList());
}

// The store writes what the operations build: a weekly stand-up through its life.
TEST_F(ScheduleActionsTest, AWeeklySeriesOnDisk) {
  setEvents({});
  ScheduleActions(controller_)
      .createEvent({.title = "Standup", .date = "2024-05-06", .time = "09:00", .endTime = "09:30", .repeat = "weekly"});
  Json file = eventsFile();
  // The master and its four default weekly occurrences.
  ASSERT_EQ(file.size(), 5u);
  const QString id = fromJsonString(file[0]["id"]);
  EXPECT_TRUE(id.startsWith("event-"));
  EXPECT_EQ(fromJsonString(file[0]["seriesId"]), id);
  EXPECT_EQ(file[0]["type"], "待办");
  EXPECT_EQ(file[0]["endTime"], "09:30");
  EXPECT_EQ(file[0]["repeat"], "weekly");
  EXPECT_EQ(file[0]["createdAt"], "2024-05-06 08:00");
  // Compared as a vector, so both the set of keys and their order in the file are fixed. A field
  // added to the stored event has to be added here at its place as well.
  const std::vector<std::string> keys = {"id", "seriesId", "linkedTaskId", "reminderAt", "reminderNotifiedAt", "date",
                                         "time", "endDate", "endTime", "repeat", "repeatUntil", "generated",
                                         "cancelled", "recurrenceException", "title", "type", "owner", "done",
                                         "autoCompleteWhenPastEnd", "description", "allDay", "createdAt", "updatedAt"};
  // Captures file by reference, so after each reload the same lambda reads the new content. The
  // generated id is replaced by K to make the lists comparable.
  const auto idsOnDisk = [&] {
    QStringList out;
    for (const Json& e : file) out.append(QString(fromJsonString(e["id"])).replace(id, "K") + u'@' +
                                          fromJsonString(e["date"]).mid(5));
    return out;
  };
  for (const Json& e : file) {
    std::vector<std::string> written;
    for (auto it = e.begin(); it != e.end(); ++it) written.push_back(it.key());
    EXPECT_EQ(written, keys);
  }
  EXPECT_EQ(idsOnDisk(), QStringList({"K@05-06", "K-r1@05-13", "K-r2@05-20", "K-r3@05-27", "K-r4@06-03"}));

  // Two more months of the month view.
  schedule().ensureRecurringEventsForRange(QDate(2024, 6, 3), QDate(2024, 8, 11));
  file = eventsFile();
  QStringList expected = {"K@05-06"};
  for (int n = 1; n <= 13; ++n) {
    expected.append(QStringLiteral("K-r%1@%2").arg(n).arg(QDate(2024, 5, 6).addDays(7 * n).toString("MM-dd")));
  }
  EXPECT_EQ(idsOnDisk(), expected);

  ScheduleActions(controller_).deleteEvent(id + "-r2", Delete::thisOccurrence);
  file = eventsFile();
  EXPECT_EQ(file[2]["id"], (id + "-r2").toStdString());
  EXPECT_EQ(file[2]["cancelled"], true);
  // this-> is needed because the local variable file hides the fixture's method of that name. The
  // save has already finished inside eventsFile, so the stamp is final.
  const FileStamp afterDelete = fileStamp(this->file("schedule/events.json"));
  QSignalSpy changed(&controller_, &WorkspaceController::changed);
  // The range covers the date just deleted. No signal and an unchanged file show that the
  // cancelled entry counts as present and that a fill which adds nothing does not save.
  schedule().ensureRecurringEventsForRange(QDate(2024, 5, 1), QDate(2024, 8, 11));
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(fileStamp(this->file("schedule/events.json")), afterDelete);

  schedule().updateEvent(id + "-r3", Edit::thisAndFuture,
                         {.title = "Standup", .date = "2024-05-27", .time = "09:15", .endTime = "09:45",
                          .repeat = "weekly"});
  file = eventsFile();
  EXPECT_EQ(file[0]["repeatUntil"], "2024-05-26");
  EXPECT_EQ(idsOnDisk().mid(0, 3), QStringList({"K@05-06", "K-r1@05-13", "K-r2@05-20"}));
  EXPECT_EQ(file[2]["cancelled"], true);
  // Three entries of the old series, with the cancelled one before the split kept, plus the new
  // master and its four occurrences. The dates filled in up to August belonged to the old series
  // and are gone.
  ASSERT_EQ(file.size(), 8u);
  EXPECT_EQ(file[3]["date"], "2024-05-27");
  EXPECT_EQ(file[3]["time"], "09:15");
  EXPECT_EQ(file[3]["seriesId"], file[3]["id"]);
  EXPECT_EQ(file[3]["repeatUntil"], "");
}

TEST_F(ScheduleActionsTest, CreateEventNormalisesItsInput) {
  struct Case {
    const char* name;
    ScheduleEventDraft values;
    QStringList expected;
    std::function<void(const ScheduleEvent&)> check;
  };
  // An empty expected list means that nothing was created. Repeat names count regardless of case
  // and outer blanks, a reminder that cannot be read becomes empty rather than blocking the event,
  // and an all-day event loses its 10:00 start.
  const std::vector<Case> cases = {
      {"blank title", {.title = "  ", .date = "2024-05-08"}, {}, {}},
      {"blank date is today", {.title = "A"}, {"N@05-06"},
       [](const ScheduleEvent& e) {
         EXPECT_EQ(e.time, "09:00");
         EXPECT_EQ(e.endTime, "10:00");
         EXPECT_EQ(e.type, "待办");
       }},
      {"daily", {.title = "A", .date = "2024-05-08", .repeat = " DAILY "},
       {"N@05-08", "N-r1@05-09g", "N-r2@05-10g", "N-r3@05-11g", "N-r4@05-12g", "N-r5@05-13g", "N-r6@05-14g"}, {}},
      {"weekly", {.title = "A", .date = "2024-05-08", .repeat = "weekly"},
       {"N@05-08", "N-r1@05-15g", "N-r2@05-22g", "N-r3@05-29g", "N-r4@06-05g"}, {}},
      {"reminder that is no date, owner You", {.title = "A", .date = "2024-05-08", .owner = "You", .reminderAt = "x"},
       {"N@05-08"},
       [](const ScheduleEvent& e) {
         EXPECT_EQ(e.reminderAt, "");
         EXPECT_EQ(e.owner, "");
       }},
      {"all day, linked, zoned reminder",
       {.title = " A ", .date = "2024-05-08", .time = "10:00", .allDay = true, .type = "Personal",
        .reminderAt = "2024-05-08T06:00:00Z", .linkedTaskId = " task-1 "},
       {"N@05-08"},
       [](const ScheduleEvent& e) {
         EXPECT_EQ(e.time, "");
         EXPECT_EQ(e.endTime, "");
         EXPECT_EQ(e.title, "A");
         EXPECT_EQ(e.type, "紧急");
         EXPECT_EQ(e.linkedTaskId, "task-1");
         // The expected text is worked out from 06:00 UTC with the wall clock helpers instead of
         // being written out as a fixed local time.
         EXPECT_EQ(e.reminderAt, formatScheduleWallClock(scheduleWallClock(
                                     QDateTime(QDate(2024, 5, 8), QTime(6, 0), Qt::UTC))));
       }},
  };
  for (const Case& c : cases) {
    setEvents({});
    schedule().createEvent(c.values);
    EXPECT_EQ(listed(), c.expected) << c.name;
    // An empty function means there is nothing more to check. The front entry is the earliest one,
    // which is the created event itself and not an occurrence.
    if (c.check && !listItems(state().events).empty()) c.check(listItems(state().events).front());
  }
}

// The names "w" and "b" and the task's title make up the folder path that the test below watches,
// so changing them means changing that path too.
TaskWorkspace boardWith(QList<TaskItem> tasks) {
  TaskWorkspace space;
  space.id = "w";
  space.name = "w";
  space.boards = {TaskBoard{"b", "b", {}, {}, tasks}};
  space.boardColumns = normalizeTaskBoardColumns({}, space.boards);
  return space;
}

TEST_F(ScheduleActionsTest, DoneFollowsOnlyTheNamedEventAndItsTask) {
  TaskItem task;
  task.id = "task-1";
  task.title = "写计划";
  task.status = "done";
  task.priority = "medium";
  std::vector<ScheduleEvent> events = series(ScheduleRepeat::daily);
  ScheduleEvent a = single("a", "2024-05-07");
  // The blanks around the id check that the link is compared trimmed. Event b points to the same
  // task but must keep its own done mark when a is toggled.
  a.linkedTaskId = " task-1 ";
  ScheduleEvent b = single("b", "2024-05-08");
  b.linkedTaskId = "task-1";
  b.done = true;
  events.push_back(a);
  events.push_back(b);
  setEvents(events, {boardWith({task})});
  const FileStamp taskFile = fileStamp(file("boards/w/b/写计划/content.txt"));
  // Stops the test if there is no stamp for the task's file, since the comparison after the toggle
  // would then say nothing about a rewrite.
  ASSERT_NE(taskFile, FileStamp{});

  schedule().toggleEventDone(false, "a");
  EXPECT_FALSE(findEvent(state(), "a")->done);
  EXPECT_TRUE(findEvent(state(), "b")->done);
  const TaskItem& reopened = listItems(state().workspaces).front().boards.front().tasks.front();
  EXPECT_FALSE(isTaskCompleted(reopened));
  EXPECT_EQ(reopened.status, "planned");
  await(controller_.waitForPersistIdle());
  EXPECT_NE(fileStamp(file("boards/w/b/写计划/content.txt")), taskFile);

  schedule().toggleEventDone(true, "a");
  EXPECT_EQ(listItems(state().workspaces).front().boards.front().tasks.front().status, "done");

  // Holding the list allows a check that toggling an event without a task does not replace the
  // boards.
  const SharedList<TaskWorkspace> spaces = state().workspaces;
  // Marking a single occurrence as done also makes it an exception, hence "gxd". This lets it
  // outlast the whole-series edit below, and its id must not be generated a second time.
  schedule().toggleEventDone(true, "m-r2");
  EXPECT_EQ(state().workspaces, spaces);  // no linked task: the boards stay the same list
  EXPECT_TRUE(listed().contains("m-r2@05-08gxd"));
  EXPECT_TRUE(listed().contains("m-r3@05-09g"));
  EXPECT_TRUE(listed().contains("m@05-06"));
  // A later whole-series edit leaves the done occurrence in place.
  schedule().updateEvent("m", Edit::all, draft("2024-05-06"));
  EXPECT_TRUE(listed().contains("m-r2@05-08gxd"));
  EXPECT_EQ(listed().filter("m-r2").size(), 1);
}

TEST_F(ScheduleActionsTest, MovesTakeRemindersSpansAndSeriesAlong) {
  std::vector<ScheduleEvent> events = series(ScheduleRepeat::daily);
  ScheduleEvent trip = single("trip", "2024-05-07", "10:00");
  trip.endDate = "2024-05-08";
  trip.reminderAt = "2024-05-07T09:45:00.000";
  trip.reminderNotifiedAt = "2024-05-07T09:45:02.000";
  events.push_back(trip);
  setEvents(events);

  // Moving by 13 days carries the end date and the reminder along by the same distance: 05-08
  // becomes 05-21. The reminder's delivery mark is cleared because it now lies at a new time. An
  // event outside a series gets no exception flag.
  schedule().moveEventToDate("2024-05-20", "trip");
  const ScheduleEvent* moved = findEvent(state(), "trip");
  EXPECT_EQ(moved->date, "2024-05-20");
  EXPECT_EQ(moved->endDate, "2024-05-21");
  EXPECT_EQ(moved->reminderAt, "2024-05-20T09:45:00.000");
  EXPECT_EQ(moved->reminderNotifiedAt, "");
  EXPECT_FALSE(moved->recurrenceException);

  schedule().moveEventToDate("2024-05-30", "m-r2");
  EXPECT_TRUE(listed().contains("m-r2@05-30gx"));
  schedule().ensureRecurringEventsForRange(QDate(2024, 5, 1), QDate(2024, 5, 10));
  EXPECT_TRUE(listed().filter("@05-08").isEmpty());

  // Moving the master shifts the whole series by three days. Unlike an edit with scope all, it
  // also takes in the occurrence moved before: m-r2 leaves 05-30 and is a plain occurrence on
  // 05-11 again.
  schedule().moveEventToDate(" 2024-05-09 ", "m");
  EXPECT_EQ(listed(), QStringList({"m@05-09", "m-r1@05-10g", "m-r2@05-11g", "m-r3@05-12g", "m-r4@05-13g",
                                   "m-r5@05-14g", "m-r6@05-15g", "trip@05-20"}));
  // A blank date means today by the test clock.
  schedule().moveEventToDate("", "trip");
  EXPECT_EQ(findEvent(state(), "trip")->date, "2024-05-06");
}

TEST_F(ScheduleActionsTest, CategoriesRenameAndDeleteTheirEvents) {
  ScheduleEvent upper = single("upper", "2024-05-07");
  upper.type = "Work";
  ScheduleEvent lower = single("lower", "2024-05-08");
  lower.type = "work";
  ScheduleEvent other = single("other", "2024-05-09");
  other.type = "工作";
  const std::vector<QString> categories = {"待办::#2D68C4", "Work::#123456", "工作::#3B8C5A"};

  // Creating compares names without regard to case, so "work" meets the existing "Work" and the
  // list stays as it was, colour included. A new name is trimmed and its colour put in capitals.
  setEvents({upper, lower, other}, {}, categories);
  schedule().createCategory("work", "#FFFFFF");
  EXPECT_EQ(listItems(state().scheduleCategories), categories);
  schedule().createCategory(" 项目 ", "#abcdef");
  EXPECT_EQ(listItems(state().scheduleCategories).back(), "项目::#ABCDEF");

  setEvents({upper, lower, other}, {}, categories);
  // Deleting matches the type exactly: the event typed "work" stays. Renaming below ignores case
  // and takes both events along.
  schedule().deleteCategory("Work");
  EXPECT_EQ(listItems(state().scheduleCategories), std::vector<QString>({"待办::#2D68C4", "工作::#3B8C5A"}));
  EXPECT_EQ(listed(), QStringList({"lower@05-08", "other@05-09"}));

  setEvents({upper, lower, other}, {}, categories);
  const QString updatedAt = upper.updatedAt;
  // The arguments are the colour, the new name and the old name, in that order. The entry keeps
  // its place in the list, and the renamed events keep their updatedAt.
  schedule().updateCategory("#00ff00", "Job", "WORK");
  EXPECT_EQ(listItems(state().scheduleCategories),
            std::vector<QString>({"待办::#2D68C4", "Job::#00FF00", "工作::#3B8C5A"}));
  EXPECT_EQ(findEvent(state(), "upper")->type, "Job");
  EXPECT_EQ(findEvent(state(), "lower")->type, "Job");
  EXPECT_EQ(findEvent(state(), "lower")->updatedAt, updatedAt);

  schedule().updateCategory("#3B8C5A", "项目", "工作");
  EXPECT_EQ(listItems(state().scheduleCategories)[2], "项目::#3B8C5A");
  EXPECT_EQ(findEvent(state(), "other")->type, "项目");
}

TEST_F(ScheduleActionsTest, ReminderDeliveryIsRecorded) {
  setEvents({single("a", "2024-05-07")});
  // updatedAt takes the time of the clock, not the delivery time that is passed in.
  schedule().markEventReminderNotified("a", "2024-05-07 10:45:03");
  EXPECT_EQ(findEvent(state(), "a")->reminderNotifiedAt, "2024-05-07T10:45:03.000");
  EXPECT_EQ(findEvent(state(), "a")->updatedAt, "2024-05-06 08:00");
}

// A range once filled is filled again whenever the list is another one, even one that was
// shown before the fill, and for another range of the same list.
TEST_F(ScheduleActionsTest, ARangeIsFilledAgainForAnotherList) {
  // Only the master is kept, so every occurrence seen later must come from filling the range.
  const std::vector<ScheduleEvent> master = {series(ScheduleRepeat::weekly).front()};
  setEvents(master);
  const SharedList<ScheduleEvent> before = state().events;
  schedule().ensureRecurringEventsForRange(QDate(2024, 5, 1), QDate(2024, 6, 10));
  EXPECT_EQ(listed(),
            QStringList({"m@05-06", "m-r1@05-13g", "m-r2@05-20g", "m-r3@05-27g", "m-r4@06-03g", "m-r5@06-10g"}));

  // Puts back the very list from before the fill. A memory of the range alone would take it as
  // done and leave the occurrences out.
  controller_.replaceState(state().copyWith({.events = before}));
  schedule().ensureRecurringEventsForRange(QDate(2024, 5, 1), QDate(2024, 6, 10));
  EXPECT_EQ(listed().size(), 6);
  setEvents(master);
  schedule().ensureRecurringEventsForRange(QDate(2024, 5, 1), QDate(2024, 6, 10));
  EXPECT_EQ(listed().size(), 6);
  // The same list with a later range: the weekly dates in it are 06-03 to 06-24, so m-r7 is the
  // last, as the next falls on 07-01.
  schedule().ensureRecurringEventsForRange(QDate(2024, 6, 1), QDate(2024, 6, 30));
  EXPECT_EQ(listed().last(), "m-r7@06-24g");
}

TEST_F(ScheduleActionsTest, CallsWithNothingToDoKeepTheVeryStateAndWriteNothing) {
  std::vector<ScheduleEvent> events = series(ScheduleRepeat::weekly);
  events.push_back(single("s", "2024-05-08"));
  setEvents(events, {}, {"待办::#2D68C4", "Work::#123456"});
  // Fills the range beforehand, so that the case that fills it again really has nothing to add.
  schedule().ensureRecurringEventsForRange(QDate(2024, 5, 1), QDate(2024, 6, 10));
  await(controller_.waitForPersistIdle());
  struct Case {
    const char* name;
    std::function<void(Actions)> run;
  };
  const std::vector<Case> cases = {
      {"create with a blank title", [](Actions a) { a.createEvent({.title = " ", .date = "2024-05-08"}); }},
      {"update with a blank title", [](Actions a) { a.updateEvent("s", Edit::all, {.title = "\t"}); }},
      {"update of an unknown id", [](Actions a) { a.updateEvent("nope", Edit::all, draft("2024-05-08")); }},
      {"delete of an unknown id", [](Actions a) { a.deleteEvent("nope", Delete::all); }},
      {"fill the same range again", [](Actions a) { a.ensureRecurringEventsForRange({2024, 5, 1}, {2024, 6, 10}); }},
      {"fill a range ending before its start", [](Actions a) { a.ensureRecurringEventsForRange({2024, 7, 1}, {2024, 6, 1}); }},
      {"done of an unknown id", [](Actions a) { a.toggleEventDone(true, "nope"); }},
      {"move of an unknown id", [](Actions a) { a.moveEventToDate("2024-05-09", "nope"); }},
      {"move to a text that is no date", [](Actions a) { a.moveEventToDate("bald", "s"); }},
      {"reminder delivered at no date", [](Actions a) { a.markEventReminderNotified("s", "gestern"); }},
      {"reminder of an unknown id", [](Actions a) { a.markEventReminderNotified("nope", "2024-05-06T08:00"); }},
      {"create an existing category", [](Actions a) { a.createCategory("WORK", "#000000"); }},
      {"create a blank category", [](Actions a) { a.createCategory(" ::#000000", "#000000"); }},
      {"rename an unknown category", [](Actions a) { a.updateCategory("#000000", "X", "nope"); }},
      {"rename to a blank name", [](Actions a) { a.updateCategory("#000000", " ", "Work"); }},
      {"rename to itself", [](Actions a) { a.updateCategory("#123456", "Work", "Work"); }},
      {"delete an unknown category", [](Actions a) { a.deleteCategory("nope"); }},
  };
  const FileStamp stamp = fileStamp(file("schedule/events.json"));
  for (const Case& c : cases) {
    // The copy keeps the old lists at hand, so each field can be compared afterwards. A new spy
    // for each case makes the count belong to that case alone.
    const WorkspaceState before = state();
    QSignalSpy changed(&controller_, &WorkspaceController::changed);
    c.run(schedule());
    EXPECT_EQ(changed.count(), 0) << c.name;
    // Checked at once and without waiting, so a save that was merely started would be noticed as
    // well.
    EXPECT_TRUE(controller_.isPersistIdle()) << c.name;
    for (WorkspaceStateField field : WorkspaceState::fields()) {
      EXPECT_TRUE(WorkspaceState::sameField(field, before, state())) << c.name;
    }
  }
  EXPECT_EQ(fileStamp(file("schedule/events.json")), stamp);
}

}  // namespace
