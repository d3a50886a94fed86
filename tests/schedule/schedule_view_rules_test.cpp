/*
 * Checks the date arithmetic and the layout geometry behind the year, month, week and day views.
 * The date half covers stepping, clamping, labels and visible ranges. The layout half follows an
 * event through the day view: overlapping events are assigned columns, a column and its total
 * become a rectangle on the timeline, and the width decides how much of the time is written. The
 * last test places a menu inside the window. All inputs are fixed values, so no test relies on the
 * current date or on another test.
 */
#include "features/schedule/domain/schedule_labels.h"
#include "features/schedule/domain/schedule_view_rules.h"
#include "schedule/print_qt.h"
#include "support/test_support.h"

namespace {

using Mode = ScheduleViewMode;

// Designated initializers must follow the declaration order of the struct's members. All events
// share one date, so overlaps depend on their times alone.
ScheduleEvent timed(const QString& id, const QString& start, const QString& end) {
  return ScheduleEvent{.id = id, .date = "2024-05-08", .time = start, .endTime = end, .title = id, .type = "待办"};
}

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// A step in month or year mode keeps the day number if the target month has it and otherwise takes
// that month's last day.
TEST(ScheduleViewRules, SteppingClampsTheDayIntoTheMonth) {
  struct Case {
    Mode mode;
    QDate from;
    int delta;
    QDate expected;
  };
  // From 31 January one month on is 29 February in 2024 but 28 February in 2023. 29 February moved
  // by a year in either direction becomes the 28th. Week steps are seven days and day steps one,
  // and these need no clamping.
  const std::vector<Case> cases = {
      {Mode::month, d(2023, 1, 31), 1, d(2023, 2, 28)},
      {Mode::month, d(2024, 1, 31), 1, d(2024, 2, 29)},
      {Mode::month, d(2024, 3, 31), -1, d(2024, 2, 29)},
      {Mode::month, d(2024, 12, 15), 1, d(2025, 1, 15)},
      {Mode::month, d(2024, 1, 31), -1, d(2023, 12, 31)},
      {Mode::year, d(2024, 2, 29), 1, d(2025, 2, 28)},
      {Mode::year, d(2024, 2, 29), -1, d(2023, 2, 28)},
      {Mode::year, d(2024, 7, 9), 1, d(2025, 7, 9)},
      // Across the spring and autumn clock changes: calendar days, never 24-hour spans.
      {Mode::week, d(2024, 3, 28), 1, d(2024, 4, 4)},
      {Mode::week, d(2024, 11, 1), -1, d(2024, 10, 25)},
      {Mode::day, d(2024, 3, 31), 1, d(2024, 4, 1)},
      {Mode::day, d(2024, 3, 1), -1, d(2024, 2, 29)},
  };
  for (const Case& c : cases) {
    // The cases have no names, so a failure prints mode, start date and delta instead.
    EXPECT_EQ(shiftScheduleSelectedDate(c.mode, c.from, c.delta), c.expected)
        << scheduleViewModeText(c.mode).toStdString() << ' ' << c.from.toString(Qt::ISODate).toStdString()
        << ' ' << c.delta;
  }
}

// The month is normalised first and the day is then limited to what that month offers. This
// differs from the recurrence builder, where a date text of 2024-04-31 rolls over into May.
TEST(ScheduleViewRules, SafeDateCarriesMonthsIntoTheNeighbouringYears) {
  EXPECT_EQ(scheduleSafeDate(2024, 0, 31), d(2023, 12, 31));
  EXPECT_EQ(scheduleSafeDate(2024, 13, 31), d(2025, 1, 31));
  // Month 0 is December of the year before, so -11 lies twelve months before January 2024. In the
  // same way, 25 lies twenty-four months after it.
  EXPECT_EQ(scheduleSafeDate(2024, -11, 5), d(2023, 1, 5));
  EXPECT_EQ(scheduleSafeDate(2024, 25, 5), d(2026, 1, 5));
  EXPECT_EQ(scheduleSafeDate(2023, 2, 30), d(2023, 2, 28));
  EXPECT_EQ(scheduleSafeDate(2024, 4, 31), d(2024, 4, 30));
  // The lower limit applies too: day 0 becomes the first and does not fall back into March.
  EXPECT_EQ(scheduleSafeDate(2024, 4, 0), d(2024, 4, 1));
}

TEST(ScheduleViewRules, LabelsTooltipsAndRangesPerMode) {
  struct Case {
    Mode mode;
    QString label;
    QString previous;
    QString next;
    ScheduleVisibleRange range;
    QString text;
  };
  const QDate date(2024, 5, 8);
  // Ranges include both ends, and weeks run from Monday to Sunday. 1 May 2024 is a Wednesday, so
  // the month grid starts on Monday 29 April and ends 41 days later on 9 June. In day mode both
  // ends are the same date.
  const std::vector<Case> cases = {
      {Mode::year, "2024", "上一年", "下一年", {d(2024, 1, 1), d(2024, 12, 31)}, "ScheduleViewMode.year"},
      {Mode::month, "2024 / 05", "上一月", "下一月", {d(2024, 4, 29), d(2024, 6, 9)}, "ScheduleViewMode.month"},
      {Mode::week, "2024 / 05 / 06-12", "上一周", "下一周", {d(2024, 5, 6), d(2024, 5, 12)}, "ScheduleViewMode.week"},
      {Mode::day, "2024 / 05 / 08", "上一日", "下一日", {date, date}, "ScheduleViewMode.day"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(scheduleActiveRangeLabel(c.mode, date), c.label);
    EXPECT_EQ(schedulePreviousTooltip(c.mode), c.previous);
    EXPECT_EQ(scheduleNextTooltip(c.mode), c.next);
    EXPECT_EQ(scheduleVisibleRange(c.mode, date), c.range);
    EXPECT_EQ(scheduleViewModeText(c.mode), c.text);
  }
  // The month grid always spans 42 days, neighbouring months included.
  const ScheduleVisibleRange july = scheduleVisibleRange(Mode::month, d(2024, 7, 6));
  // 1 July 2024 is a Monday, so the grid has no leading days from June and all its extra days
  // follow the month.
  EXPECT_EQ(july.first, d(2024, 7, 1));
  EXPECT_EQ(july.first.daysTo(july.last), 41);
  // A week that crosses a month boundary writes out both dates; within one month the short form
  // "06-12" is enough.
  EXPECT_EQ(scheduleActiveRangeLabel(Mode::week, d(2024, 5, 1)), "2024 / 04 / 29 - 2024 / 05 / 05");
}

// Each event has its own column total, so a crowded hour does not narrow events that merely share
// the day.
TEST(ScheduleViewRules, OverlapColumnsDependOnDirectOverlapsOnly) {
  struct Case {
    const char* name;
    std::vector<ScheduleEvent> events;
    // id:column/totalColumns in the order of the records
    QStringList expected;
  };
  // Touching is not overlapping: an event starting at 10:00 may reuse a column freed at 10:00. In
  // the four-event case b takes column 0 and a column 1; at 10:00 c takes over column 0, and d
  // gets column 2 because a still holds 1. So a, c and d have three columns, while b, which meets
  // only a, has two. Results come in layout order, which is why b precedes a there.
  const std::vector<Case> cases = {
      {"one long, two short",
       {timed("a", "09:00", "11:00"), timed("b", "09:30", "10:00"), timed("c", "10:30", "12:00")},
       {"a:0/2", "b:1/2", "c:1/2"}},
      {"a third starts as two end",
       {timed("a", "09:00", "10:00"), timed("b", "09:00", "10:00"), timed("c", "10:00", "11:00")},
       {"a:0/2", "b:1/2", "c:0/1"}},
      // Equal starts go shortest first, so the hour event takes column 0 and the long one 1.
      {"a long one beside three",
       {timed("a", "09:00", "12:00"), timed("b", "09:00", "10:00"), timed("c", "10:00", "11:00"),
        timed("d", "10:00", "11:00")},
       {"b:0/2", "a:1/3", "c:0/3", "d:2/3"}},
      {"none", {}, {}},
      {"apart", {timed("a", "08:00", "09:00"), timed("b", "13:00", "14:00")}, {"a:0/1", "b:0/1"}},
  };
  for (const Case& c : cases) {
    QStringList got;
    for (const ScheduleDayTimedLayout& layout : buildScheduleDayTimedLayouts(c.events)) {
      got.append(QStringLiteral("%1:%2/%3").arg(layout.event.id).arg(layout.column).arg(layout.totalColumns));
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(ScheduleViewRules, BlocksStandOnTheScale) {
  // 1032 px high: 1020 px for 1020 minutes, one pixel a minute from 06:00.
  const double height = 1032;
  // The defaults describe an event alone in a 320 px wide timeline. Margins of 10 px on each side
  // leave it 300 px.
  const auto rect = [&](const ScheduleEvent& e, int column = 0, int columns = 1, double width = 320) {
    return scheduleTimelineBlockRect({column, e, columns}, height, width);
  };
  // 09:00 is 180 minutes after 06:00, hence top 180, and the hour is 60 px high.
  EXPECT_EQ(rect(timed("a", "09:00", "10:00")), QRectF(10, 180, 300, 60));
  // An event under half an hour is drawn as high as a half-hour one, so it stays readable.
  EXPECT_EQ(rect(timed("short", "09:00", "09:10")).height(), rect(timed("half", "09:00", "09:30")).height());
  // A start before 06:00 is pinned to the top edge instead of getting a negative position.
  EXPECT_EQ(rect(timed("early", "05:00", "05:30")).top(), 0);
  // 22:30 is 990 minutes after 06:00. The scale ends 12 px above the bottom, and a late block may
  // run into that strip.
  const QRectF late = rect(timed("late", "22:30", "23:59"));
  EXPECT_EQ(late.top(), 990);
  EXPECT_GT(late.bottom(), height - 12) << "reaches below the 23:00 line";
  // Never below 30 px however small the timeline.
  EXPECT_EQ(scheduleTimelineBlockRect({0, timed("a", "09:00", "09:30"), 1}, 100, 320).height(), 30);
  // Two columns of 146 px, three of (320 - 20 - 16) / 3, 8 px apart.
  EXPECT_EQ(rect(timed("a", "09:00", "10:00"), 1, 2), QRectF(164, 180, 146, 60));
  const QRectF third = rect(timed("a", "09:00", "10:00"), 2, 3);
  // The thirds are not exact in binary, so these comparisons allow for rounding.
  EXPECT_DOUBLE_EQ(third.width(), 284.0 / 3);
  EXPECT_DOUBLE_EQ(third.left(), 10 + 2 * (284.0 / 3 + 8));
  // Minutes since midnight from 06:00 to 23:00: 1020 minutes in half-hour steps, counting both
  // ends, make 35 marks.
  EXPECT_EQ(scheduleTimelineMarks().size(), 35u);
  EXPECT_EQ(scheduleTimelineMarks().front(), 360);
  EXPECT_EQ(scheduleTimelineMarks().back(), 1380);
}

// The label has three stages by width: dots, start time, then start and end. An all-day event has
// no longer form, so its label stays the same from the second stage on.
TEST(ScheduleViewRules, CompactTimeLabelByWidth) {
  const ScheduleEvent meeting = timed("a", "09:00", "10:30");
  ScheduleEvent allDay = meeting;
  allDay.allDay = true;
  struct Case {
    double width;
    QString meeting;
    QString allDay;
  };
  // The limits belong to the smaller stage: exactly 40 still shows dots and exactly 96 still shows
  // just the start, as the half-pixel steps beyond them prove.
  for (const Case& c : std::vector<Case>{{0, "...", "..."},
                                         {40, "...", "..."},
                                         {40.5, "09:00", "全天"},
                                         {96, "09:00", "全天"},
                                         {96.5, "09:00 - 10:30", "全天"},
                                         {300, "09:00 - 10:30", "全天"}}) {
    EXPECT_EQ(compactDayTimelineTimeLabel(meeting, c.width), c.meeting) << c.width;
    EXPECT_EQ(compactDayTimelineTimeLabel(allDay, c.width), c.allDay) << c.width;
  }
}

// The menu's corner sits 8 px right of and below the pointer, kept between 0 and one pixel short
// of the window's size.
TEST(ScheduleViewRules, MenusOpenBelowRightOfThePointerInsideTheWindow) {
  const QSize window(800, 600);
  struct Case {
    QPoint pointer;
    ScheduleMenuAnchor anchor;
  };
  // For the pointer at 100, 50 the corner is 108, 58, leaving 692 and 542 px of the window. At
  // 795, 597 it is held at 799, 599 instead of 803, 605. The third number is the larger of the
  // remaining width and left plus one: at left 508 just 292 px remain, so it is 509. The fourth is
  // simply the remaining height.
  for (const Case& c : std::vector<Case>{{{100, 50}, {108, 58, 692, 542}},
                                         {{795, 597}, {799, 599, 800, 1}},
                                         {{-20, -30}, {0, 0, 800, 600}},
                                         {{500, 0}, {508, 8, 509, 592}}}) {
    EXPECT_EQ(scheduleMenuAnchor(c.pointer, window), c.anchor) << c.pointer.x() << ',' << c.pointer.y();
  }
}

}  // namespace
