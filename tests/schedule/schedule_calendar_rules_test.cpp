/*
 * Checks the rules behind the calendar views: which borders a grid cell draws, how many event
 * lines fit in it, what a day-list row says, when its toggle is off, and which events a month
 * counts. The tests call the functions directly with literal values, and the expected results fix
 * the exact limits.
 */
#include "features/schedule/domain/schedule_calendar_rules.h"
#include "features/schedule/domain/schedule_labels.h"
#include "support/test_support.h"

// The first flag is true only in the first row and the second only in the first column; the other
// two hold for every cell here. With 7 columns, index 7 starts the second row, so only its first
// flag is off.
TEST(ScheduleCalendarRules, GridCellsShareTheirLines) {
  using S = ScheduleGridBorderSides;
  EXPECT_EQ(scheduleGridBorderSides(7, 0), (S{true, true, true, true}));
  EXPECT_EQ(scheduleGridBorderSides(7, 6), (S{true, false, true, true}));
  EXPECT_EQ(scheduleGridBorderSides(7, 7), (S{false, true, true, true}));
  EXPECT_EQ(scheduleGridBorderSides(7, 41), (S{false, false, true, true}));
  EXPECT_EQ(scheduleGridBorderSides(4, 4), (S{false, true, true, true}));
  EXPECT_EQ(scheduleGridBorderSides(4, 3), (S{true, false, true, true}));
}

TEST(ScheduleCalendarRules, CellBodyShowsWhatFitsAndCountsTheRest) {
  struct Case {
    int height;
    int events;
    ScheduleCellBodyPlan plan;
  };
  // A line needs 18 px: 17 gives none, 18 one and 36 two. If there are more events than lines, the
  // last line goes to the count, so 3 events at 36 px give {1, 2}.
  const Case cases[] = {
      {17, 2, {0, 0}},   // no whole line: nothing, not even the overflow line
      {36, 2, {2, 0}},   // both fit
      {36, 3, {1, 2}},   // one preview and "还有2项目..."
      {18, 2, {0, 2}},   // one line: the overflow line alone
      {18, 1, {1, 0}},   //
      {200, 0, {0, 0}},  // an empty day
      {-5, 3, {0, 0}},   //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scheduleCellBodyPlan(c.height, c.events), c.plan) << c.height << " px, " << c.events << " events";
  }
}

TEST(ScheduleCalendarRules, DayListSummaryAndToggle) {
  ScheduleEvent event;
  event.id = "e";
  event.date = "2024-05-03";
  event.time = "09:30";
  event.endTime = "10:00";
  event.reminderAt = "2024-05-03T09:00:00.000";
  event.repeat = ScheduleRepeat::weekly;
  event.owner = "核心小组";
  const QString summary = scheduleListSummary(event);
  EXPECT_TRUE(summary.startsWith(scheduleEventTimeLabel(event) + " / ")) << summary.toStdString();
  EXPECT_TRUE(summary.endsWith(" / 提醒 2024-05-03 09:00 / 每周")) << summary.toStdString();
  EXPECT_FALSE(summary.contains("核心小组")) << "the owner shows for task-due entries only";

  // A reminder that cannot be read drops its part of the summary, label included.
  event.reminderAt = "garbled";
  event.repeat = ScheduleRepeat::none;
  EXPECT_FALSE(scheduleListSummary(event).contains("提醒"));

  ScheduleEvent taskDue = event;
  taskDue.id = "task_due::ws::board::task";
  taskDue.owner = " 默认 / MVP ";
  EXPECT_TRUE(scheduleListSummary(taskDue).endsWith(" / 默认 / MVP")) << scheduleListSummary(taskDue).toStdString();

  // Completed only by its end: not toggleable here; done ones and task-due entries are.
  EXPECT_TRUE(scheduleDayListToggleDisabled(event, true));
  EXPECT_FALSE(scheduleDayListToggleDisabled(event, false));
  event.done = true;
  EXPECT_FALSE(scheduleDayListToggleDisabled(event, true));
  EXPECT_FALSE(scheduleDayListToggleDisabled(taskDue, true));
}

TEST(ScheduleCalendarRules, MonthCountSkipsOtherMonthsAndUnreadableDates) {
  auto on = [](const QString& date) {
    ScheduleEvent e;
    e.date = date;
    return e;
  };
  // Year and month must both match: 2025-05-02 is not counted for May 2024.
  const std::vector<ScheduleEvent> events = {on("2024-05-01"), on("2024-05-31"), on("2024-04-30"), on("2025-05-02"),
                                             on("someday")};
  EXPECT_EQ(scheduleMonthEventCount(events, 2024, 5), 2);
  EXPECT_EQ(scheduleMonthEventCount(events, 2024, 4), 1);
}
