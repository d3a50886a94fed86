/*
 * Checks when a reminder is due, how a list of events is scanned for due reminders, and which id,
 * title and body a notification gets. Due checks and scans compare against one fixed moment
 * instead of the system clock, so results do not depend on when the tests run. The notification id
 * is tested in both directions: built from an event, then taken apart again to find the event's
 * id.
 */
#include "features/schedule/domain/schedule_reminders.h"
#include "support/records.h"
#include "support/test_support.h"

namespace {

// Without the third argument the delivery stamp is empty, which stands for a reminder that was not
// delivered yet.
ScheduleEvent reminded(const QString& id, const QString& reminderAt, const QString& notifiedAt = {}) {
  ScheduleEvent e = makeEvent(id, "2024-05-01");
  e.title = "周会";
  e.reminderAt = reminderAt;
  e.reminderNotifiedAt = notifiedAt;
  return e;
}

// Ten seconds past the hour leaves room on both sides: 09:00:00 is past, 09:00:10 is the exact
// boundary and 09:00:11 is still ahead.
const QDateTime now(QDate(2024, 5, 1), QTime(9, 0, 10));

struct DueCase {
  const char* name;
  std::function<void(ScheduleEvent&)> change;
  bool due;
};

}  // namespace

TEST(ScheduleReminders, WhichRemindersAreDue) {
  // A delivery counts when it is not older than the reminder: a stamp of 09:00:05 silences the
  // 09:00:00 reminder, while one from the previous day does not, so a moved reminder fires again.
  // An unreadable delivery stamp counts as no delivery, but an unreadable reminder is not due at
  // all.
  const std::vector<DueCase> cases = {
      {"reached, never delivered", [](ScheduleEvent&) {}, true},
      {"reached this very second", [](ScheduleEvent& e) { e.reminderAt = "2024-05-01T09:00:10.000"; }, true},
      {"in the future", [](ScheduleEvent& e) { e.reminderAt = "2024-05-01T09:00:11.000"; }, false},
      {"done", [](ScheduleEvent& e) { e.done = true; }, false},
      {"cancelled occurrence", [](ScheduleEvent& e) { e.cancelled = true; }, false},
      {"auto-completed past its end",
       [](ScheduleEvent& e) {
         // The end at 09:00 is ten seconds before now, so the event counts as completed although
         // its done flag was not set.
         e.autoCompleteWhenPastEnd = true;
         e.endTime = "09:00";
         e.time = "08:00";
       },
       false},
      {"auto-complete not yet reached", [](ScheduleEvent& e) { e.autoCompleteWhenPastEnd = true; }, true},
      {"delivered after the reminder", [](ScheduleEvent& e) { e.reminderNotifiedAt = "2024-05-01T09:00:05.000"; }, false},
      {"delivered for an older reminder", [](ScheduleEvent& e) { e.reminderNotifiedAt = "2024-04-30T09:00:00.000"; },
       true},
      {"unreadable delivery", [](ScheduleEvent& e) { e.reminderNotifiedAt = "soon"; }, true},
      {"no reminder", [](ScheduleEvent& e) { e.reminderAt.clear(); }, false},
      {"unreadable reminder", [](ScheduleEvent& e) { e.reminderAt = "later"; }, false},
  };
  for (const DueCase& c : cases) {
    // The unedited event is due, so every false result comes from the case's own change.
    ScheduleEvent event = reminded("e", "2024-05-01T09:00:00.000");
    c.change(event);
    EXPECT_EQ(scheduleReminderIsDue(event, now), c.due) << c.name;
  }
}

TEST(ScheduleReminders, ScanCountsAndOrdersEarliestFirst) {
  ScheduleEvent cancelled = reminded("c", "2024-05-01T08:00:00.000");
  cancelled.cancelled = true;
  // "late" stands before "early" in the input, so the expected order can only come from sorting by
  // reminder time.
  const std::vector<ScheduleEvent> events = {reminded("late", "2024-05-01T08:59:00.000"),
                                             reminded("future", "2024-05-02T08:00:00.000"), cancelled,
                                             reminded("early", "2024-05-01T07:30:00.000"), reminded("none", "")};
  const ScheduleReminderScan scan = scanScheduleReminders(events, now);
  // The total covers all five inputs, the reminder count covers late, future and early, and the
  // due list drops the future one.
  EXPECT_EQ(scan.total, 5);
  EXPECT_EQ(scan.reminderCount, 3) << "cancelled and reminder-less events do not count";
  ASSERT_EQ(scan.due.size(), 2u);
  EXPECT_EQ(scan.due[0].id, "early");
  EXPECT_EQ(scan.due[1].id, "late");
}

TEST(ScheduleReminders, NotificationTexts) {
  ScheduleEvent event = reminded("ev-1", "2024-05-01T09:00:00.000");
  event.owner = " You ";
  // The id joins event id, reminder time and last delivery with "::". The last part is empty here
  // but its separator stays, so moving or delivering a reminder produces a different id.
  EXPECT_EQ(scheduleReminderNotificationId(event), "ev-1::2024-05-01T09:00:00.000::");
  EXPECT_EQ(scheduleReminderNotificationTitle(event), "日程提醒：周会");
  EXPECT_EQ(scheduleReminderNotificationBody(event), "2024-05-01 09:00") << "the owner \"you\" shows nothing";

  event.owner = " 核心小组 / 发布 ";
  // A linked task switches the title from the schedule prefix to the task prefix.
  event.linkedTaskId = "task-1";
  event.reminderNotifiedAt = "2024-04-30T09:00:00.000";
  EXPECT_EQ(scheduleReminderNotificationId(event), "ev-1::2024-05-01T09:00:00.000::2024-04-30T09:00:00.000");
  EXPECT_EQ(scheduleReminderNotificationTitle(event), "任务提醒：周会");
  // Blanks around the owner are trimmed while those inside stay. The owner takes the first line
  // and the time, cut to minutes, the second.
  EXPECT_EQ(scheduleReminderNotificationBody(event), "核心小组 / 发布\n2024-05-01 09:00");

  // With an unreadable time the body loses its second line together with the line break.
  event.reminderAt = "garbled";
  EXPECT_EQ(scheduleReminderNotificationBody(event), "核心小组 / 发布");
}

// The event id is the trimmed text before the first "::", or the whole text if there is no
// separator. An empty first part gives an empty id.
TEST(ScheduleReminders, EventIdOfANotification) {
  EXPECT_EQ(scheduleEventIdOfReminderNotification(" ev-1 ::2024-05-01T09:00:00.000::"), "ev-1");
  EXPECT_EQ(scheduleEventIdOfReminderNotification("ev-2"), "ev-2");
  EXPECT_EQ(scheduleEventIdOfReminderNotification("::x::y"), "");
}
