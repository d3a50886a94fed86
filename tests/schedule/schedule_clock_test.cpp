/*
 * Checks that schedule dates, reminder scans and log timestamps follow one replaceable clock. The
 * fixture sets the clock, starts the log and loads a controller; the test then creates an event,
 * moves the clock and compares what the parts report. The clock has to be set before the event is
 * created, since the event's date and creation time come from it.
 */
#include "app/diagnostics/diagnostic_log.h"
#include "app/state/workspace_controller.h"
#include "features/schedule/domain/schedule_queries.h"
#include "features/schedule/domain/schedule_reminders.h"
#include "features/schedule/schedule_actions.h"
#include "model/schedule/schedule_dates.h"
#include "support/data_root_fixture.h"

namespace {

// The schedule's today, the reminders and the diagnostics log read one clock: set once, it
// moves all three together.
class ScheduleClockTest : public DataRootTest {
 protected:
  ScheduleClockTest() : clock_(setClock(QDateTime(QDate(2024, 5, 3), QTime(8, 59, 30)))) {
    startLog(true);
    await(controller_.load());
    // Starts from an empty list so that onlyEvent() can take the front item as the one the test
    // created.
    controller_.replaceState(controller_.state().copyWith({.events = makeSharedList(std::vector<ScheduleEvent>{})}));
  }
  // Pending saves must finish before the members and the base fixture are destroyed.
  ~ScheduleClockTest() override { await(controller_.waitForPersistIdle()); }

  const ScheduleEvent& onlyEvent() const { return controller_.state().events->front(); }
  bool reminderDue() const { return !scanScheduleReminders(*controller_.state().events, scheduleNow()).due.empty(); }
  // The "ts" of a record logged now.
  std::string loggedAt() {
    DiagnosticLog::state(QStringLiteral("clock.probe"));
    return logRecordsNamed("clock.probe").back()["ts"].get<std::string>();
  }

  // Declared first because members are initialised in this order: the clock is set before the
  // controller is built.
  FakeClock& clock_;
  WorkspaceController controller_;
  ScheduleActions schedule_{controller_};
};

TEST_F(ScheduleClockTest, TodayRemindersAndLogTimestampsMoveTogether) {
  // A blank date is today; the reminder is due at 09:00.
  schedule_.createEvent({.title = "周会", .time = "10:00", .reminderAt = "2024-05-03 09:00"});
  ASSERT_EQ(controller_.state().events->size(), 1u);
  EXPECT_EQ(scheduleToday(), QDate(2024, 5, 3));
  EXPECT_EQ(onlyEvent().date, "2024-05-03");
  EXPECT_EQ(onlyEvent().createdAt, "2024-05-03 08:59");
  EXPECT_FALSE(reminderDue());
  EXPECT_EQ(loggedAt(), "2024-05-03T08:59:30.000");

  clock_.advance(std::chrono::seconds(30));
  EXPECT_TRUE(reminderDue()) << "due at 09:00 by the same clock";
  EXPECT_EQ(loggedAt(), "2024-05-03T09:00:00.000");
  schedule_.markEventReminderNotified(onlyEvent().id, formatScheduleWallClock(scheduleWallClock(scheduleNow())));
  EXPECT_EQ(onlyEvent().reminderNotifiedAt, "2024-05-03T09:00:00.000");
  EXPECT_FALSE(reminderDue()) << "delivered";

  // A quarter second past midnight: the day changes and the log keeps the 250 milliseconds.
  clock_.set(QDateTime(QDate(2024, 5, 4), QTime(0, 0, 0, 250)));
  EXPECT_EQ(scheduleToday(), QDate(2024, 5, 4));
  EXPECT_EQ(
      scheduleEventsForDate(controller_.state().events, controller_.state().workspaces, scheduleToday(), {}).size(), 0u)
      << "yesterday's meeting is not today's";
  EXPECT_EQ(loggedAt(), "2024-05-04T00:00:00.250");
}

}  // namespace
