/*
 * Checks what the schedule page shows and how it reacts: the toolbar's layout, moving between
 * dates and views, search, the day view's blocks and chips, filling in repeated events, the detail
 * popover and the menus. Most tests set events through the fixture, act on a real widget and
 * compare the page with the UI state or the controller. Where the page catches up later, the check
 * is retried; where a result must be there at once, it is checked plainly. The clock stands at
 * 2026-03-18 10:30, and dates, tags and the current-time line follow from it.
 */
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/shell/section_card.h"
#include "app/shell/titlebar_regions.h"
#include "features/boards/presentation/boards_ui_state.h"
#include "features/schedule/domain/schedule_labels.h"
#include "features/schedule/presentation/schedule_calendar_grids.h"
#include "schedule/ui/schedule_page_support.h"

namespace {

using namespace schedule_page_test;
using Mode = ScheduleViewMode;

// The window width at which the toolbar's first line is that wide.
void setBandWidth(QMainWindow& window, SchedulePage* page, int width) {
  // The band is narrower than the window by an amount the test doesn't assume, so the window is
  // changed by the difference. With a band of 1100 and a target of 980, it shrinks by 120. Further
  // tries cover a layout that shifts with the new size.
  for (int attempt = 0; attempt < 3 && page->toolbarBand()->width() != width; ++attempt) {
    window.resize(window.width() + width - page->toolbarBand()->width(), window.height());
    QApplication::processEvents();
    (void)QTest::qWaitFor([&] { return page->toolbarBand()->width() == width; }, 1000);
  }
  ASSERT_EQ(page->toolbarBand()->width(), width);
}

// Tests both sides of the limit: at 980 pixels search and switches share one line, at 979 they
// stack.
TEST_F(SchedulePageTest, ToolbarTakesOneBandFrom980Pixels) {
  setBandWidth(window, page, 980);
  EXPECT_EQ(page->toolbarBand()->height(), SchedulePage::singleBandHeight);
  EXPECT_EQ(page->searchRegion()->geometry().width(), 240);
  // QRect::right() is left + width - 1, so 979 is the last pixel of a 980 pixel band and the field
  // touches its right edge.
  EXPECT_EQ(page->searchRegion()->geometry().right(), 979);
  const QRect switches = page->switchesRegion()->geometry();
  // 490 is half of 980. One pixel of slack allows for the whole-number centre of a QRect.
  EXPECT_LE(std::abs(switches.center().x() - 490), 1) << "switches centred";
  EXPECT_LE(std::abs(switches.center().y() - 24), 1) << "both centred in the band";
  EXPECT_LE(std::abs(page->searchRegion()->geometry().center().y() - 24), 1);

  setBandWidth(window, page, 979);
  const QRect search = page->searchRegion()->geometry();
  EXPECT_EQ(search.topLeft(), QPoint(0, 0));
  EXPECT_EQ(search.width(), 979) << "the search field has a line of its own";
  EXPECT_EQ(page->switchesRegion()->geometry().topLeft(), QPoint(0, search.height() + 12));
  // Stacked, the band is exactly as high as its two lines and the 12 pixel gap between them.
  EXPECT_EQ(page->toolbarBand()->height(), search.height() + 12 + page->switchesRegion()->height());

  // The title-bar regions: the toolbar is blank, its controls interactive.
  EXPECT_NE(page->findChild<MacOSTitlebarDoubleClickRegion*>("schedule-toolbar-region"), nullptr);
  for (const char* name : {"schedule-toolbar-search", "schedule-toolbar-view-switches", "schedule-toolbar-nav"}) {
    EXPECT_NE(page->findChild<MacOSTitlebarExclusionRegion*>(name), nullptr) << name;
  }
}

TEST_F(SchedulePageTest, SwitchesAndNavigationMoveTheSelectedDate) {
  EXPECT_TRUE(page->viewSwitch(Mode::month)->isChecked()) << "every start shows the month";
  EXPECT_EQ(page->rangeLabel()->text(), "2026 / 03");
  EXPECT_EQ(page->previousButton()->toolTip(), "上一月");
  EXPECT_EQ(page->nextButton()->accessibleName(), "下一月");
  QStringList switches;
  for (Mode mode : {Mode::year, Mode::month, Mode::week, Mode::day}) switches.append(page->viewSwitch(mode)->text());
  EXPECT_EQ(switches, (QStringList{"年", "月", "周", "日"}));

  // One click and what the toolbar must say after it. The steps build on each other, so their
  // order can't be changed freely.
  struct Step {
    QAbstractButton* button;
    QString label;
    QString previous;
    QString next;
  };
  // The selected date moves from 03-18 to 03-19, then a week on to 03-26. Clicking the week chip
  // again changes nothing. A year back gives 2025, "今天" returns to 2026-03-18, and the last step
  // goes one month back.
  const std::vector<Step> steps = {
      {page->viewSwitch(Mode::day), "2026 / 03 / 18", "上一日", "下一日"},
      {page->nextButton(), "2026 / 03 / 19", "上一日", "下一日"},
      {page->viewSwitch(Mode::week), "2026 / 03 / 16-22", "上一周", "下一周"},
      {page->nextButton(), "2026 / 03 / 23-29", "上一周", "下一周"},
      {page->viewSwitch(Mode::week), "2026 / 03 / 23-29", "上一周", "下一周"},
      {page->viewSwitch(Mode::year), "2026", "上一年", "下一年"},
      {page->previousButton(), "2025", "上一年", "下一年"},
      {page->todayButton(), "2026", "上一年", "下一年"},
      {page->viewSwitch(Mode::month), "2026 / 03", "上一月", "下一月"},
      {page->previousButton(), "2026 / 02", "上一月", "下一月"},
  };
  for (const Step& step : steps) {
    QTest::mouseClick(step.button, Qt::LeftButton);
    EXPECT_EQ(page->rangeLabel()->text(), step.label) << step.button->accessibleName().toStdString();
    EXPECT_EQ(page->previousButton()->toolTip(), step.previous);
    EXPECT_EQ(page->nextButton()->toolTip(), step.next);
  }
  // Stepping by a month keeps the day number where the month has it: 03-18 becomes 02-18.
  EXPECT_EQ(ui().scheduleSelectedDate(), QDate(2026, 2, 18));

  // "今天" in the year view sets the date only.
  QTest::mouseClick(page->viewSwitch(Mode::year), Qt::LeftButton);
  // Moves to 2027 first, so that the button has a date to bring back.
  QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  QTest::mouseClick(page->todayButton(), Qt::LeftButton);
  EXPECT_EQ(ui().scheduleSelectedDate(), today());
  EXPECT_EQ(ui().scheduleViewMode(), Mode::year);
  EXPECT_TRUE(page->viewSwitch(Mode::year)->isChecked());

  // The day is clamped into the month it steps to, and the state outlives the route.
  QTest::mouseClick(page->viewSwitch(Mode::month), Qt::LeftButton);
  // February 2024 has 29 days, so one month on from 01-31 gives 02-29 and not a date in March.
  ui().setScheduleSelectedDate(QDate(2024, 1, 31));
  QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  EXPECT_EQ(ui().scheduleSelectedDate(), QDate(2024, 2, 29));
  controller.setRoute(WorkspaceRoute::boards);
  controller.setRoute(WorkspaceRoute::schedule);
  QTRY_TRUE(page->isVisible());
  EXPECT_EQ(page->rangeLabel()->text(), "2024 / 02");
  EXPECT_TRUE(page->viewSwitch(Mode::month)->isChecked());
}

// Every view chip is a Tab stop of its own, in order, and Enter on one switches to its view.
TEST_F(SchedulePageTest, TabReachesEveryViewChip) {
  // A widget has keyboard focus only while its window is active, so the focus checks below depend
  // on this.
  QApplication::setActiveWindow(&window);
  page->viewSwitch(Mode::year)->setFocus(Qt::TabFocusReason);
  QTRY_TRUE(page->viewSwitch(Mode::year)->hasFocus());
  for (Mode mode : {Mode::month, Mode::week, Mode::day}) {
    // Sent to whichever widget has the focus now, so each Tab goes on from where the last one
    // landed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The cast gives both sides the same pointer type for the comparison.
    QTRY_EQ(QApplication::focusWidget(), static_cast<QWidget*>(page->viewSwitch(mode)));
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(ui().scheduleViewMode(), Mode::day);
  EXPECT_TRUE(page->viewSwitch(Mode::day)->isChecked());
  EXPECT_FALSE(page->viewSwitch(Mode::month)->isChecked());
  // Switching the view leaves the focus on the chip, so going back from the day chip leads to the
  // week chip.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QTRY_EQ(QApplication::focusWidget(), static_cast<QWidget*>(page->viewSwitch(Mode::week)));
}

// One query filters every view: "a" and "c" match it on different days, while "b" shares its day
// with "a" but doesn't match.
TEST_F(SchedulePageTest, SearchFiltersEveryViewAndClears) {
  setEvents({event("a", "2026-03-18", "09:00", "10:00", "设计同步"), event("b", "2026-03-18", "14:00", "15:00", "周会"),
             event("c", "2026-03-20", "09:00", "10:00", "同步复盘")});
  showDay(today());
  EXPECT_EQ(blockIds(), (QStringList{"a", "b"}));
  QLineEdit* search = page->searchField();
  EXPECT_EQ(search->accessibleName(), "搜索日程");
  EXPECT_FALSE(page->clearSearchAction()->isVisible());

  // The query is the trimmed text, so blanks alone filter nothing and don't bring up the clear
  // button either.
  QTest::keyClicks(search, "   ");
  EXPECT_EQ(ui().scheduleSearchQuery(), "") << "blanks are an empty query";
  EXPECT_FALSE(page->clearSearchAction()->isVisible());
  search->clear();
  search->insert(" 同步 ");  // as an input method commits it
  EXPECT_EQ(ui().scheduleSearchQuery(), "同步");
  EXPECT_TRUE(page->clearSearchAction()->isVisible());
  // "c" matches as well but lies on 03-20, outside the day shown.
  EXPECT_EQ(blockIds(), (QStringList{"a"}));
  // The tag counts what is left after filtering, not the two events of the day.
  EXPECT_EQ(page->dayView()->countTag()->text(), "1 项");

  // The week shows the same filtered set.
  QTest::mouseClick(page->viewSwitch(Mode::week), Qt::LeftButton);
  auto* week = qobject_cast<ScheduleDayGridView*>(page->calendarView(Mode::week));
  ASSERT_NE(week, nullptr);
  // Reads the cells afresh on each call, so the same lambda serves before and after the search is
  // cleared. Titles come in cell order, that is by day.
  auto shownTitles = [week] {
    QStringList titles;
    for (ScheduleDayCell* cell : week->cells()) {
      for (const ScheduleEvent& e : cell->model().events) titles.append(e.title);
    }
    return titles;
  };
  EXPECT_EQ(shownTitles(), (QStringList{"设计同步", "同步复盘"}));

  page->clearSearchAction()->trigger();
  EXPECT_EQ(search->text(), "");
  EXPECT_EQ(ui().scheduleSearchQuery(), "");
  EXPECT_FALSE(page->clearSearchAction()->isVisible());
  // Three events and two due tasks. The query had hidden the tasks too, so search covers them as
  // well as events.
  EXPECT_EQ(shownTitles().size(), 5) << "with the two tasks falling due that week";
}

// The events are chosen so that one day holds an all-day chip, overlapping blocks, a block on its
// own and a completed one, with an event on the next day that must stay out.
TEST_F(SchedulePageTest, DayViewShowsChipsColumnsAndTheCurrentTime) {
  ScheduleEvent done = event("done", "2026-03-18", "16:00", "17:00", "已结束");
  done.done = true;
  setEvents({event("long", "2026-03-18", "09:00", "11:00", "评审"), event("short", "2026-03-18", "09:30", "10:00", "站会"),
             event("later", "2026-03-18", "10:30", "12:00", "对齐"), event("allday", "2026-03-18", "", "", "休假"),
             done, event("other", "2026-03-19", "09:00", "10:00", "明天")});
  showDay(today());
  ScheduleDayView* day = page->dayView();
  EXPECT_EQ(day->dateLabel()->text(), "周三  2026-03-18");
  // Four timed events and the all-day one. Completed events count, and the one on 03-19 doesn't.
  EXPECT_EQ(day->countTag()->text(), "5 项");
  EXPECT_TRUE(day->todayTag()->isVisible());
  EXPECT_TRUE(day->createButton()->isVisible());
  EXPECT_FALSE(day->emptyMessage()->isVisible());
  ASSERT_EQ(day->chips().size(), 1);
  EXPECT_EQ(day->chips()[0]->text(), "全天 · 休假");
  EXPECT_EQ(blockIds(), (QStringList{"long", "short", "later", "done"}));
  // Blocks get their size with the layout, which may come after the event list is in place.
  QTRY_TRUE(block("long")->width() > 0);
  // "long" (09:00 to 11:00) overlaps both "short" (09:30 to 10:00) and "later" (10:30 to 12:00),
  // but those two don't overlap each other. Two columns are therefore enough, and both go into
  // column 1.
  EXPECT_EQ(block("long")->layout().totalColumns, 2);
  EXPECT_EQ(block("short")->layout().column, 1);
  EXPECT_EQ(block("later")->layout().column, 1);
  // Nothing else runs at 16:00, so this block has the full width to itself.
  EXPECT_EQ(block("done")->layout().totalColumns, 1);
  EXPECT_TRUE(block("done")->completed());
  EXPECT_EQ(block("short")->x(), block("later")->x());
  // Strictly greater: there is a gap between the columns.
  EXPECT_GT(block("short")->x(), block("long")->x() + block("long")->width());
  // Tall enough for the time line, wide enough for the full label.
  EXPECT_EQ(block("long")->shownTimeText(), "09:00 - 11:00");
  const QRect area = day->timeline()->timelineArea()->rect();
  // The widget must sit exactly where the layout function puts it for the area's present size.
  EXPECT_EQ(block("done")->geometry(),
            scheduleTimelineBlockRect(block("done")->layout(), area.height(), area.width()).toRect());
  // 10:30 is 10 * 60 + 30 = 630 minutes after midnight.
  EXPECT_EQ(day->timeline()->nowMinutes(), 630);
  auto* nowLine = day->timeline()->timelineArea()->findChild<QWidget*>("scheduleNowLine");
  ASSERT_NE(nowLine, nullptr);
  EXPECT_TRUE(nowLine->isVisible());
  EXPECT_NEAR(nowLine->geometry().center().y(), scheduleTimelineTopForMinutes(630, area.height()), 2);

  // Another day: no "今天", no current time.
  QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  EXPECT_EQ(day->dateLabel()->text(), "周四  2026-03-19");
  EXPECT_FALSE(day->todayTag()->isVisible());
  // No value at all for other days, rather than a time that the view would have to ignore.
  EXPECT_FALSE(day->timeline()->nowMinutes().has_value());
  EXPECT_FALSE(nowLine->isVisible());
  EXPECT_TRUE(day->chips().isEmpty());

  // An empty day.
  QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  // 03-20 has neither events nor due tasks. The message takes the timeline's place, while the
  // create button stays.
  EXPECT_TRUE(day->emptyMessage()->isVisible());
  EXPECT_FALSE(day->countTag()->isVisible());
  EXPECT_FALSE(day->timeline()->isVisible());
  EXPECT_TRUE(day->createButton()->isVisible());
}

// Each pair of sizes lies one pixel apart, on either side of a limit at which the text changes.
TEST_F(SchedulePageTest, BlocksShowTimeAndTitleByTheirSize) {
  const ScheduleEvent meeting = event("m", "2026-03-18", "09:00", "10:30", "会");
  struct Case {
    QSize size;
    QString time;
  };
  // Inner size is 2 px less than the block (its border); the time gets 12 px less than that.
  for (const Case& c : std::vector<Case>{{{200, 46}, ""},
                                         {{200, 47}, "09:00 - 10:30"},
                                         {{54, 80}, "..."},
                                         {{55, 80}, "09:00"},
                                         {{110, 80}, "09:00"},
                                         {{111, 80}, "09:00 - 10:30"}}) {
    // Built without a parent, so no timeline lays it out again and the size set here stays. The
    // limits follow from the sizes: a 47 pixel block has 45 inside and shows the time, one of 46
    // doesn't. A width of 55 leaves 55 - 2 - 12 = 41 for the start time, and 111 leaves 97 for the
    // full range.
    ScheduleTimelineBlock block({0, meeting, 1}, false, nullptr);
    block.resize(c.size);
    EXPECT_EQ(block.shownTimeText(), c.time) << c.size.width() << 'x' << c.size.height();
  }
}

// Repeats are stored only as far as the range on show needs them, so moving through the views
// extends the series step by step.
TEST_F(SchedulePageTest, RecurringOccurrencesFillAfterTheFrameForTheVisibleRange) {
  ScheduleEvent standup = event("s", "2024-05-06", "09:00", "09:30", "Standup");
  standup.seriesId = "s";
  standup.repeat = ScheduleRepeat::weekly;
  // The date moves before the series is set, so the first range to fill is May 2024 and not March
  // 2026, on which the fixture opens.
  ui().setScheduleSelectedDate(QDate(2024, 5, 6));
  setEvents({standup});
  QTRY_TRUE(stored("s-r4") != nullptr);
  EXPECT_EQ(stored("s-r4")->date, "2024-06-03") << "the month grid reaches into June";
  // Repeat 5 would fall on 2024-06-10, one day after the last cell of May's grid.
  EXPECT_EQ(stored("s-r5"), nullptr);
  QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  QTRY_TRUE(stored("s-r13") != nullptr);
  EXPECT_EQ(stored("s-r13")->date, "2024-08-05");
  // Repeat 14 would fall on 2024-08-12, again one day past the grid, which ends on 08-11 in the
  // July view.
  EXPECT_EQ(stored("s-r14"), nullptr);
  await(controller.waitForPersistIdle());
  const Json file = readJsonFile(this->file("schedule/events.json"));
  // The first event and 13 repeats, with none stored twice although the ranges of May, June and
  // July overlap.
  EXPECT_EQ(file.size(), 14u);
  EXPECT_EQ(file[13]["id"], "s-r13");

  // The year view ensures the whole year.
  QTest::mouseClick(page->viewSwitch(Mode::year), Qt::LeftButton);
  // Repeat 34 lies 238 days after 05-06, on 12-30. Repeat 35 would fall on 2025-01-06, outside the
  // year.
  QTRY_TRUE(stored("s-r34") != nullptr);
  EXPECT_EQ(stored("s-r34")->date, "2024-12-30");
  EXPECT_EQ(stored("s-r35"), nullptr);
}

// A shell that opens on the schedule builds its month once, with the range's occurrences
// already filled: they are in the cells before any event is processed.
TEST_F(SchedulePageTest, AShellOpeningOnTheScheduleShowsTheFilledRangeInItsFirstBuild) {
  // With no shell left, nothing fills in the series when it is set below, so the repeats found
  // later come from the new shell alone. The pointers are cleared because the page went with its
  // shell.
  delete shell;
  shell = nullptr;
  page = nullptr;
  ScheduleEvent standup = event("s", "2026-03-02", "09:00", "09:30", "Standup");
  standup.seriesId = "s";
  standup.repeat = ScheduleRepeat::weekly;
  setEvents({standup});
  // The route is part of the controller's state and outlives the shell, so the new one opens on
  // the schedule without being told.
  ASSERT_EQ(controller.state().route, WorkspaceRoute::schedule);

  QMainWindow other;
  DesktopShell* opened = putShell(controller, other, {.size = {1400, 900}});
  // Checked without retrying, since a retry would process events and hide a late fill.
  ASSERT_NE(stored("s-r4"), nullptr);
  // Four weeks after 03-02. Repeat 5 would fall on 04-06, a day after the grid's end.
  EXPECT_EQ(stored("s-r4")->date, "2026-03-30");
  EXPECT_EQ(stored("s-r5"), nullptr) << "the month grid ends on 2026-04-05";
  auto* month = qobject_cast<ScheduleDayGridView*>(
      qobject_cast<SchedulePage*>(opened->pageFor(WorkspaceRoute::schedule))->calendarView(Mode::month));
  ASSERT_NE(month, nullptr);
  // Looks for the first event and for a filled one, 21 days later, in the cells themselves: a
  // filled state alone wouldn't prove that the month was built from it.
  for (const auto& [day, id] : {std::pair{QDate(2026, 3, 2), "s"}, std::pair{QDate(2026, 3, 23), "s-r3"}}) {
    const ScheduleDayCell* cell = month->cellFor(day);
    ASSERT_NE(cell, nullptr) << day.toString().toStdString();
    const std::vector<ScheduleEvent>& events = cell->model().events;
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const ScheduleEvent& e) { return e.id == id; }))
        << day.toString().toStdString();
  }
  await(controller.waitForPersistIdle());
  EXPECT_EQ(readJsonFile(file("schedule/events.json")).size(), 5u);
}

// Three events for three cases: no linked task, a linked task that exists and a link to a task
// that doesn't.
TEST_F(SchedulePageTest, PopoverShowsTheEventAndOpensItsTask) {
  ScheduleEvent plain = event("plain", "2026-03-18", "09:00", "10:00", "设计同步", "重要");
  plain.description = "对齐范围";
  plain.reminderAt = "2026-03-18T08:45:00.000";
  ScheduleEvent linked = event("linked", "2026-03-18", "13:00", "14:00", "复盘");
  // The blanks around the id are deliberate: the task must still be found, and the id selected at
  // the end has none.
  linked.linkedTaskId = " task-review ";
  linked.repeat = ScheduleRepeat::weekly;
  linked.seriesId = "linked";
  ScheduleEvent orphan = event("orphan", "2026-03-18", "15:00", "16:00", "旧任务");
  orphan.linkedTaskId = "task-gone";
  setEvents({plain, linked, orphan});
  showDay(today());

  QTest::mouseClick(block("plain"), Qt::LeftButton);
  auto* popover = waitForDialog(&window, "scheduleEventDetailPopover");
  ASSERT_NE(popover, nullptr);
  QStringList rows;
  for (QWidget* row : popover->findChildren<QWidget*>("scheduleDetailRow")) {
    rows.append(row->accessibleName() + "=" + row->findChild<QLabel*>("scheduleDetailValue")->text());
  }
  // Rows appear only for what the event has, so this one, which doesn't repeat, has no row for
  // that. The stored reminder is shown without its "T" and seconds.
  EXPECT_EQ(rows, (QStringList{"日期=2026-03-18", "时间=09:00 - 10:00", "提醒=2026-03-18 08:45", "状态=未完成",
                               "说明=对齐范围"}));
  EXPECT_NE(popover->findChild<StatusPill*>(), nullptr);
  EXPECT_EQ(popover->findChild<StatusPill*>()->text(), scheduleEventTypeLabel("重要"));
  EXPECT_EQ(buttonNames(popover), QStringList{"关闭"}) << "no linked task: only 关闭";
  QTest::mouseClick(findButton(popover, "关闭"), Qt::LeftButton);
  // Waits until the popover is gone, because the next one is looked up by the same object name.
  QTRY_TRUE(window.findChildren<QDialog*>("scheduleEventDetailPopover").isEmpty());

  // A deleted task: the toast, nothing else.
  QTest::mouseClick(block("orphan"), Qt::LeftButton);
  popover = waitForDialog(&window, "scheduleEventDetailPopover");
  ASSERT_NE(popover, nullptr);
  QTest::mouseClick(findButton(popover, "打开任务"), Qt::LeftButton);
  QTRY_EQ(toast(), "关联任务不存在。");
  EXPECT_EQ(controller.state().route, WorkspaceRoute::schedule);

  QTest::mouseClick(block("linked"), Qt::LeftButton);
  popover = waitForDialog(&window, "scheduleEventDetailPopover");
  ASSERT_NE(popover, nullptr);
  QStringList labels;
  for (QWidget* row : popover->findChildren<QWidget*>("scheduleDetailRow")) labels.append(row->accessibleName());
  // This event repeats but has no reminder and no description, so their rows are left out and the
  // one for repetition comes in.
  EXPECT_EQ(labels, (QStringList{"日期", "时间", "重复", "状态"}));
  EXPECT_EQ(buttonNames(popover), (QStringList{"打开任务", "关闭"}));
  QTest::mouseClick(findButton(popover, "打开任务"), Qt::LeftButton);
  QTRY_EQ(controller.state().route, WorkspaceRoute::boards);
  // Opening the task sets three things: the route, the board that holds the task and the selected
  // task.
  EXPECT_EQ(controller.state().activeBoardId, "board-personal");
  EXPECT_EQ(BoardsUiState::of(shell->services()).selectedTaskId(), std::optional<QString>("task-review"));
}

// A due task appears in the calendar as an all-day entry that isn't a stored event, so it offers
// nothing to edit, complete or delete.
TEST_F(SchedulePageTest, TaskDueChipsOpenTheirTaskAndHaveNoMenu) {
  showDay(QDate(2026, 3, 21));  // "更新本周复盘笔记" falls due
  ScheduleDayView* day = page->dayView();
  ASSERT_EQ(day->chips().size(), 1);
  ScheduleAllDayChip* due = day->chips()[0];
  EXPECT_TRUE(isScheduleTaskDueEvent(due->event()));
  EXPECT_EQ(due->text(), "全天 · 更新本周复盘笔记");
  QTest::mouseClick(due, Qt::RightButton);
  QApplication::processEvents();
  // The page may have had no menu yet or may still hold a hidden one; either is fine.
  EXPECT_TRUE(page->openMenu() == nullptr || !page->openMenu()->isVisible()) << "no menu for a task-due entry";

  QTest::mouseClick(due, Qt::LeftButton);
  QTRY_EQ(controller.state().route, WorkspaceRoute::boards);
  // A click goes straight to the task, without the popover that a stored event opens.
  EXPECT_TRUE(window.findChildren<QDialog*>("scheduleEventDetailPopover").isEmpty());
  EXPECT_EQ(BoardsUiState::of(shell->services()).selectedTaskId(), std::optional<QString>("task-review"));
}

// Follows a menu through its possible ends: an action chosen, the menu dismissed, and an action
// chosen after its view has gone.
TEST_F(SchedulePageTest, EventMenuMarksDoneAndDayMenuSelectsTheDay) {
  setEvents({event("a", "2026-03-20", "09:00", "10:00", "评审")});
  showDay(QDate(2026, 3, 20));
  ScheduleTimelineBlock* target = block("a");
  ASSERT_NE(target, nullptr);
  ui().setScheduleSelectedDate(QDate(2026, 3, 20));
  QTest::mouseClick(target, Qt::RightButton, {}, QPoint(5, 5));
  QMenu* menu = shownMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "scheduleEventMenu");
  EXPECT_EQ(actionTexts(menu), (QStringList{"标记为已完成", "编辑日程", "删除日程"}));
  // Opened 8 px right of and below the pointer.
  const QPoint pointer = target->mapTo(&window, QPoint(5, 5));
  EXPECT_EQ(window.mapFromGlobal(menu->pos()), pointer + QPoint(8, 8));
  actionNamed(menu, "标记为已完成")->trigger();
  QTRY_TRUE(stored("a")->done);
  await(controller.waitForPersistIdle());
  EXPECT_EQ(readJsonFile(file("schedule/events.json"))[0]["done"], true);

  // The block is looked up again, as the pointer taken before the change may no longer be the one
  // on show.
  QTRY_TRUE(block("a") != nullptr && block("a")->completed());
  QTest::mouseClick(block("a"), Qt::RightButton, {}, QPoint(5, 5));
  menu = shownMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(actionTexts(menu).first(), "标记为未完成");
  // QPointer turns null when the menu is deleted, which is how the test sees that hiding it also
  // disposes of it.
  QPointer<QMenu> dismissed = menu;
  menu->hide();
  QTRY_TRUE(dismissed.isNull()) << "a dismissed menu goes away and runs nothing";
  EXPECT_TRUE(stored("a")->done);

  // Right-clicking empty time opens the day menu.
  QWidget* area = page->dayView()->timeline()->timelineArea();
  // 20:00 is well clear of the event at 09:00, so the click meets empty time and brings up the
  // day's menu instead of the event's.
  QTest::mouseClick(area, Qt::RightButton, {}, timelinePoint(20 * 60, area->width() - 4));
  menu = shownMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "scheduleDayMenu");
  EXPECT_EQ(actionTexts(menu), QStringList{"新建日程"});
  QPointer<QMenu> dayMenu = menu;
  menu->hide();
  QTRY_TRUE(dayMenu.isNull());

  // A menu answered once its view has gone runs nothing.
  QTest::mouseClick(block("a"), Qt::RightButton, {}, QPoint(5, 5));
  menu = shownMenu();
  ASSERT_NE(menu, nullptr);
  QPointer<QMenu> late = menu;
  // Switching to the week hides the day view while its menu is still there to be answered.
  QTest::mouseClick(page->viewSwitch(ScheduleViewMode::week), Qt::LeftButton);
  EXPECT_FALSE(page->dayView()->isVisible());
  actionNamed(menu, "标记为未完成")->trigger();
  QTRY_TRUE(late.isNull());
  // The action would have cleared the flag. It stays set, so the late choice had no effect.
  EXPECT_TRUE(stored("a")->done);
}

// A screen reader ticks the view chips through their accessible action alone; that switches
// the view as a click does.
TEST_F(SchedulePageTest, ViewChipsSwitchThroughTheirAccessibleAction) {
  // The month comes last because the page starts on it; begun there, the first step would change
  // nothing. The selected date stays 2026-03-18 throughout, so each label is that date in another
  // view.
  const std::vector<std::pair<Mode, QString>> steps = {
      {Mode::day, "2026 / 03 / 18"}, {Mode::week, "2026 / 03 / 16-22"}, {Mode::year, "2026"}, {Mode::month, "2026 / 03"}};
  for (const auto& [mode, label] : steps) {
    QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(page->viewSwitch(mode));
    ASSERT_NE(chip->actionInterface(), nullptr);
    // The action must be announced as well as work, since assistive technology offers only what
    // the interface lists.
    ASSERT_TRUE(chip->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    chip->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(ui().scheduleViewMode(), mode) << chip->text(QAccessible::Name).toStdString();
    EXPECT_EQ(page->rangeLabel()->text(), label);
    QTRY_TRUE(page->calendarView(mode)->isVisible());
    // Exactly one chip is checked after each step, so ticking one also has to untick the one
    // before.
    for (Mode other : {Mode::year, Mode::month, Mode::week, Mode::day}) {
      EXPECT_EQ(page->viewSwitch(other)->isChecked(), other == mode);
    }
  }
}

}  // namespace
