/*
 * Drives the calendar's month, week and year views with synthetic clicks, keys, drags and
 * accessibility calls, and checks what they show and ask for. The fixture stores five events in a
 * WorkspaceController, and a test puts its view into a shared host widget through show(), which
 * syncs it from that state. Requests such as selecting a day end in FakeHost's lists, while
 * ticking and dropping change the controller's events and reach schedule/events.json. The fake
 * never syncs a view, so a test that wants a rebuild calls sync() itself. The file is read only
 * after waitForPersistIdle(), once saving has finished.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>

#include "app/state/workspace_controller.h"
#include "features/schedule/presentation/schedule_calendar_grids.h"
#include "features/schedule/schedule_actions.h"
#include "model/schedule/schedule_dates.h"
#include "support/data_root_fixture.h"
#include "support/records.h"
#include "support/screen_reader_on.h"
#include "support/widget_lookup.h"

namespace {

ScheduleEvent gridEvent(const QString& id, const QString& date, const QString& time = "10:00") {
  ScheduleEvent e = makeEvent(id, date, time, "23:00");
  e.title = "日程 " + id;
  return e;
}

// The lists keep call order, so comparing a whole list catches a repeated request as well as a
// missing one. They hold dates and ids, not events, and so stay valid when a view is rebuilt. The
// overrides with empty bodies leave no trace, and no test here checks them.
struct FakeHost : ScheduleViewHost {
  QList<QDate> selected;
  QList<QString> details;
  QList<QDate> quickAdds;
  QList<QDate> dayMenus;
  void selectScheduleDate(const QDate& date) override { selected.append(date); }
  void showEventDetails(QWidget*, const ScheduleEvent& e) override { details.append(e.id); }
  void editEvent(QWidget*, const ScheduleEvent&) override {}
  void createEventOn(QWidget*, const QDate&) override {}
  void createEventAtSlot(QWidget*, const QDate&, const ScheduleMinuteInterval&) override {}
  void quickAddEventOn(QWidget*, const QDate& date) override { quickAdds.append(date); }
  void showDayMenu(QWidget*, const QDate& date, const QPoint&) override { dayMenus.append(date); }
  QList<QString> eventMenus;
  void showEventMenu(QWidget*, const ScheduleEvent& e, const QPoint&) override { eventMenus.append(e.id); }
};

// A missing root or label gives a null QString, which compares equal to "", so an expected ""
// holds for an absent label as well as a blank one.
QString labelText(QWidget* root, const char* name) {
  auto* label = root ? root->findChild<QLabel*>(name) : nullptr;
  return label ? label->text() : QString();
}

class CalendarGridsTest : public DataRootTest {
 protected:
  // The load is awaited before the state is replaced, so its result cannot overwrite the test's
  // events. The clock stands at 10 July 2024, the day inputs() passes as today. The first save
  // ends before a test acts, so a later one comes from the test's own change.
  void SetUp() override {
    setClock(QDateTime(QDate(2024, 7, 10), QTime(8, 0)));
    await(controller.load());
    // Three events share 3 July to fill one cell, d has 20 July to itself for dragging, and aug
    // lies outside July but still inside the July month grid, which runs to 11 August.
    controller.replaceState(controller.state().copyWith(
        {.workspaces = makeSharedList<TaskWorkspace>({}),
         .events = makeSharedList<ScheduleEvent>({gridEvent("a", "2024-07-03"), gridEvent("b", "2024-07-03", "11:00"),
                                                  gridEvent("c", "2024-07-03", "12:00"), gridEvent("d", "2024-07-20"),
                                                  gridEvent("aug", "2024-08-01")})}));
    controller.notifyAndPersist();
    await(controller.waitForPersistIdle());
    host.resize(1200, 800);
    host.show();
  }
  void TearDown() override { await(controller.waitForPersistIdle()); }
  // Carries the address of the controller's state, not a copy, and is built afresh for each
  // sync(). Today stays 10 July whatever day is selected.
  ScheduleViewInputs inputs(const QDate& selected) const {
    return {&controller.state(), selected, QDate(2024, 7, 10), ScheduleEventFilter{}};
  }
  // The pointer leads into the current event list, which a state change can replace. Callers
  // therefore look the event up again for each check, and a polled check sees the newest state.
  const ScheduleEvent* stored(const QString& id) const {
    for (const ScheduleEvent& e : *controller.state().events) {
      if (e.id == id) return &e;
    }
    return nullptr;
  }
  // The tests create views with new, and host deletes them as their parent. setParent() hides a
  // widget, so show() has to come after it. Processing events at the end lets pending layout work
  // finish before a test reads cell heights or clicks on a cell.
  template <typename View>
  View* show(View* view, const QDate& selected) {
    view->setParent(&host);
    view->setGeometry(0, 0, 1200, 800);
    view->sync(inputs(selected));
    view->show();
    QApplication::processEvents();
    return view;
  }
  // Delivers a drag of the preview's event onto a cell, as a drop would arrive.
  static bool dropOn(ScheduleDayCell* cell, QMimeData* data) {
    const QPoint at = cell->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &enter);
    // Qt gives a drop only to a target that accepted the drag's enter, so a refused enter counts
    // as a refused drop. Both events are sent, not posted, so the answer is known on return.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &drop);
    return drop.isAccepted();
  }

  WorkspaceController controller;
  QWidget host;
  FakeHost fake;
};

// July 2024 has no June days before it in the grid: of the 42 cells, index 30 is 31 July, index 31
// is 1 August and index 41 is 11 August. 10 July is both selected and today, so its colour shows
// which of the two has priority.
TEST_F(CalendarGridsTest, MonthGridStartsOnTheMondayAndGreysTheNeighbours) {
  auto* month = show(new ScheduleDayGridView(ScheduleDayCellKind::month, fake, controller), QDate(2024, 7, 10));
  ASSERT_EQ(month->cells().size(), 42u);
  EXPECT_EQ(month->cells().front()->model().day, QDate(2024, 7, 1)) << "1 July 2024 is a Monday";
  EXPECT_EQ(month->cells().front()->objectName(), "schedule-day-cell-2024-07-01");
  EXPECT_FALSE(month->cells().back()->model().inMonth);
  EXPECT_EQ(month->cells().back()->model().day, QDate(2024, 8, 11));
  ASSERT_EQ(month->weekdayHeaders().size(), 7u);
  EXPECT_EQ(month->weekdayHeaders().front()->text(), "周一");
  EXPECT_TRUE(month->cellFor(QDate(2024, 7, 10))->model().selected);
  EXPECT_TRUE(month->cellFor(QDate(2024, 7, 10))->model().today);
  EXPECT_EQ(month->cellFor(QDate(2024, 7, 10))->backgroundColor(), QColor(0xE8, 0xF0, 0xFC)) << "selected wins";

  // Each cell shows what fits of its events and counts the rest.
  for (ScheduleDayCell* cell : month->cells()) {
    // The expected numbers come from the body's real height, so the check does not depend on
    // fonts. Days without events go through it too, with a count of 0.
    const ScheduleCellBodyPlan plan =
        scheduleCellBodyPlan(cell->findChild<QWidget*>("scheduleCellBody")->height(), int(cell->model().events.size()));
    EXPECT_EQ(int(cell->previews().size()), plan.previews) << cell->objectName().toStdString();
    EXPECT_EQ(cell->overflowLabel() != nullptr, plan.overflow > 0);
  }
  ScheduleDayCell* busy = month->cellFor(QDate(2024, 7, 3));
  EXPECT_EQ(busy->previews().front()->objectName(), "schedule-preview-a");

  // A short cell: one line left for three events.
  busy->resize(busy->width(), busy->height() - busy->findChild<QWidget*>("scheduleCellBody")->height() + 20);
  QApplication::processEvents();
  EXPECT_TRUE(busy->previews().empty());
  ASSERT_NE(busy->overflowLabel(), nullptr);
  EXPECT_EQ(busy->overflowLabel()->text(), "还有3项目...");
}

// 3 July 2024 is a Wednesday, so its week starts on Monday 1 July. 2 July has no events; 3 July
// has a, b and c.
TEST_F(CalendarGridsTest, TapSelectsAndListsTheDayWhoseChecksMarkEventsDone) {
  auto* week = show(new ScheduleDayGridView(ScheduleDayCellKind::week, fake, controller), QDate(2024, 7, 3));
  ASSERT_EQ(week->cells().size(), 7u);
  EXPECT_EQ(week->cells().front()->model().day, QDate(2024, 7, 1));

  QTest::mouseClick(week->cellFor(QDate(2024, 7, 2)), Qt::LeftButton);
  QTRY_EQ(fake.selected, QList<QDate>{QDate(2024, 7, 2)});
  EXPECT_EQ(visibleDialog("scheduleDayListPopover"), nullptr) << "a day without events only selects";

  QTest::mouseClick(week->cellFor(QDate(2024, 7, 3)), Qt::LeftButton);
  QDialog* popover = nullptr;
  QTRY_TRUE((popover = visibleDialog("scheduleDayListPopover")) != nullptr);
  EXPECT_EQ(labelText(popover, "scheduleDayListCount"), "共 3 条日程");
  auto checks = popover->findChildren<QCheckBox*>("scheduleDayListCheck");
  ASSERT_EQ(checks.size(), 3);
  EXPECT_EQ(checks[0]->accessibleName(), "标记为已完成");
  QTest::mouseClick(checks[0], Qt::LeftButton, {}, QPoint(6, checks[0]->height() / 2));
  QTRY_TRUE(stored("a")->done);
  // The same check box is read after the state has changed, so the popover has to update its row
  // in place and not build the list again.
  EXPECT_EQ(checks[0]->accessibleName(), "标记为未完成");
  EXPECT_TRUE(checks[0]->isEnabled()) << "a row ticked here can be unticked again";
  await(controller.waitForPersistIdle());
  EXPECT_TRUE(readFileText(file("schedule/events.json")).contains("\"done\": true"));

  // A row opens its details once the popover has closed.
  auto rows = popover->findChildren<QFrame*>("scheduleDayListRow");
  QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(20, 10));
  QTRY_TRUE(visibleDialog("scheduleDayListPopover") == nullptr);
  QTRY_EQ(fake.details, QList<QString>{"b"});
}

// The keyboard walks the day cells (Tab in day order, the arrows by day and by week), and
// Enter or Space acts as a click; the focus stays on its day when the cells are built again.
TEST_F(CalendarGridsTest, KeyboardWalksTheDaysAndActsAsAClick) {
  // QApplication::focusWidget() is null while none of the application's windows is active, so host
  // is activated before the focus moves.
  QApplication::setActiveWindow(&host);
  auto* month = show(new ScheduleDayGridView(ScheduleDayCellKind::month, fake, controller), QDate(2024, 7, 10));
  // Without the focus on a day cell this gives an invalid QDate, which equals none of the expected
  // days.
  auto focusedDay = [] {
    auto* cell = qobject_cast<ScheduleDayCell*>(QApplication::focusWidget());
    return cell ? cell->model().day : QDate();
  };
  ScheduleDayCell* start = month->cellFor(QDate(2024, 7, 2));
  EXPECT_EQ(start->focusPolicy(), Qt::StrongFocus);
  start->setFocus(Qt::TabFocusReason);
  QTRY_EQ(focusedDay(), QDate(2024, 7, 2));
  struct Step {
    Qt::Key key;
    QDate day;
  };
  // From 2 July, Right goes to 3, Down adds a week to reach 10, Left goes to 9 and Up returns to
  // 2. Tab goes to 3, as 2 July has no previews to stop at. The last Up would lead to 26 June,
  // before the first cell, so the focus stays.
  const std::vector<Step> steps = {{Qt::Key_Right, QDate(2024, 7, 3)}, {Qt::Key_Down, QDate(2024, 7, 10)},
                                   {Qt::Key_Left, QDate(2024, 7, 9)},  {Qt::Key_Up, QDate(2024, 7, 2)},
                                   {Qt::Key_Tab, QDate(2024, 7, 3)},   {Qt::Key_Up, QDate(2024, 7, 3)}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.day.toString(Qt::ISODate).toStdString());
    QTest::keyClick(QApplication::focusWidget(), step.key);
    QTRY_EQ(focusedDay(), step.day);
  }
  EXPECT_EQ(fake.selected, QList<QDate>{}) << "moving only moves the focus";

  // A rebuild (as a selection brings) keeps the keyboard on its day.
  month->sync(inputs(QDate(2024, 7, 3)));
  QTRY_EQ(focusedDay(), QDate(2024, 7, 3));
  EXPECT_NE(QApplication::focusWidget(), nullptr);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  QTRY_EQ(focusedDay(), QDate(2024, 7, 2));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTRY_EQ(fake.selected, QList<QDate>{QDate(2024, 7, 2)});
  EXPECT_EQ(visibleDialog("scheduleDayListPopover"), nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTRY_EQ(focusedDay(), QDate(2024, 7, 3));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QDialog* popover = nullptr;
  QTRY_TRUE((popover = visibleDialog("scheduleDayListPopover")) != nullptr);
  EXPECT_EQ(fake.selected.back(), QDate(2024, 7, 3));
  EXPECT_EQ(labelText(popover, "scheduleDayListCount"), "共 3 条日程");
  popover->reject();
  QTRY_TRUE(visibleDialog("scheduleDayListPopover") == nullptr);
}

// An event's preview is a Tab stop after its day, and acts for readers and keys as for a pointer:
// Press, Enter and Space show the details as a click does; ShowMenu, the menu key and a
// secondary click open the event menu, which a task-due entry has none of.
TEST_F(CalendarGridsTest, PreviewsTakeTheKeyboardAndActForReaders) {
  ScreenReaderOn reader;
  QApplication::setActiveWindow(&host);
  auto* month = show(new ScheduleDayGridView(ScheduleDayCellKind::month, fake, controller), QDate(2024, 7, 10));
  ScheduleDayCell* busy = month->cellFor(QDate(2024, 7, 3));
  QTRY_EQ(busy->previews().size(), 3u);
  ScheduleMonthEventPreview* first = busy->previews().front();
  const QString press = QAccessibleActionInterface::pressAction();
  const QString showMenu = QAccessibleActionInterface::showMenuAction();
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(first);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->text(QAccessible::Name), "日程 a");
  EXPECT_TRUE(face->state().focusable);
  ASSERT_NE(face->actionInterface(), nullptr);
  const QStringList actions = face->actionInterface()->actionNames();
  EXPECT_TRUE(actions.contains(press) && actions.contains(showMenu)) << actions.join(u',').toStdString();
  face->actionInterface()->doAction(press);
  QTRY_EQ(fake.details, QList<QString>{"a"});
  // Checked without waiting, so the menu request has to arrive within the call; the details
  // request above may come later.
  face->actionInterface()->doAction(showMenu);
  EXPECT_EQ(fake.eventMenus, QList<QString>{"a"});
  QTest::mousePress(busy->previews()[1], Qt::RightButton);
  EXPECT_EQ(fake.eventMenus, (QList<QString>{"a", "b"}));

  // Tab: the day, its previews in order, then the next day; Shift+Tab comes back.
  busy->setFocus(Qt::TabFocusReason);
  QTRY_TRUE(busy->hasFocus());
  for (ScheduleMonthEventPreview* preview : busy->previews()) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_EQ(QApplication::focusWidget(), static_cast<QWidget*>(preview));
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTRY_EQ(QApplication::focusWidget(), static_cast<QWidget*>(month->cellFor(QDate(2024, 7, 4))));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QTRY_EQ(QApplication::focusWidget(), static_cast<QWidget*>(busy->previews().back()));

  // Shift+Tab has left the focus on c, the last preview. Enter and Space each add one c to the
  // details, and the menu key and Shift+F10 each add one c to the menus.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTRY_EQ(fake.details, (QList<QString>{"a", "c"}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QTRY_EQ(fake.details, (QList<QString>{"a", "c", "c"}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Menu);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(fake.eventMenus, (QList<QString>{"a", "b", "c", "c"}));

  // A rebuild (as a selection brings) keeps the keyboard on the event.
  month->sync(inputs(QDate(2024, 7, 3)));
  // Matched by event id, not by pointer: the sync may have replaced the previews, so busy and
  // first are not used from here on. The focus can also be elsewhere while polling, hence the cast
  // test.
  QTRY_TRUE(qobject_cast<ScheduleMonthEventPreview*>(QApplication::focusWidget()) &&
            qobject_cast<ScheduleMonthEventPreview*>(QApplication::focusWidget())->event().id == "c");

  // Only the id differs in kind from the other events. Although host is its parent, this local
  // object is destroyed first and leaves host's list of children, so host does not delete it a
  // second time.
  ScheduleMonthEventPreview due(gridEvent("task_due::ws::board::task", "2024-07-03"), &host);
  QAccessibleInterface* dueFace = QAccessible::queryAccessibleInterface(&due);
  EXPECT_FALSE(dueFace->actionInterface()->actionNames().contains(showMenu));
  dueFace->actionInterface()->doAction(showMenu);
  QTest::mousePress(&due, Qt::RightButton);
  EXPECT_EQ(fake.eventMenus.size(), 4);
}

// 2 August is a day of the next month that the July grid also shows. The exact selected list means
// that a double click selects its day once, not once per press.
TEST_F(CalendarGridsTest, DoubleTapQuickAddsAndSecondaryClickOpensTheDayMenu) {
  auto* month = show(new ScheduleDayGridView(ScheduleDayCellKind::month, fake, controller), QDate(2024, 7, 10));
  ScheduleDayCell* grey = month->cellFor(QDate(2024, 8, 2));
  QTest::mouseDClick(grey, Qt::LeftButton);
  QTRY_EQ(fake.quickAdds, QList<QDate>{QDate(2024, 8, 2)});
  EXPECT_EQ(fake.selected, QList<QDate>{QDate(2024, 8, 2)});
  QTest::mousePress(grey, Qt::RightButton);
  EXPECT_EQ(fake.dayMenus, QList<QDate>{QDate(2024, 8, 2)});
}

TEST_F(CalendarGridsTest, DroppingAnEventMovesItToTheDay) {
  auto* month = show(new ScheduleDayGridView(ScheduleDayCellKind::month, fake, controller), QDate(2024, 7, 10));
  ScheduleMonthEventPreview* preview = month->cellFor(QDate(2024, 7, 20))->previews().front();
  ASSERT_EQ(preview->event().id, "d");

  // Over its own day: accepted, but no target look, and the drop only selects the day.
  ScheduleDayCell* own = month->cellFor(QDate(2024, 7, 20));
  std::unique_ptr<QMimeData> data(preview->dragMimeData({5, 5}));
  // Sent apart from dropOn() so the highlight can be read between enter and drop; dropOn() then
  // sends an enter of its own.
  QDragEnterEvent enter(own->rect().center(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(own, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_FALSE(own->dropHighlighted());
  ASSERT_TRUE(dropOn(own, data.get()));
  EXPECT_EQ(stored("d")->date, "2024-07-20");
  EXPECT_EQ(fake.selected.back(), QDate(2024, 7, 20));

  ScheduleDayCell* target = month->cellFor(QDate(2024, 7, 25));
  QDragEnterEvent over(target->rect().center(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &over);
  EXPECT_TRUE(target->dropHighlighted());
  ASSERT_TRUE(dropOn(target, data.get()));
  // Only the date is waited for; the selection is read once, so it has to be in place by then.
  QTRY_EQ(stored("d")->date, QString("2024-07-25"));
  EXPECT_EQ(fake.selected.back(), QDate(2024, 7, 25));
  await(controller.waitForPersistIdle());
  EXPECT_TRUE(readFileText(file("schedule/events.json")).contains("2024-07-25"));
}

TEST_F(CalendarGridsTest, DropsFromElsewhereAndTaskDueEntriesAreRefused) {
  auto* month = show(new ScheduleDayGridView(ScheduleDayCellKind::month, fake, controller), QDate(2024, 7, 10));
  ScheduleDayCell* target = month->cellFor(QDate(2024, 7, 25));
  // Passing both values to one arg() call fills %1 and %2 in a single pass. The returned
  // unique_ptr lives to the end of the calling expression, which is long enough for dropOn() to
  // use the data.
  auto payload = [](const QString& id, const QString& window) {
    auto* data = new QMimeData;
    data->setData(kScheduleEventMimeType, QStringLiteral(R"({"id":"%1","date":"2024-07-20","window":"%2"})")
                                              .arg(id, window)
                                              .toUtf8());
    return std::unique_ptr<QMimeData>(data);
  };
  // The window is named by its address as a decimal number. The task_due payload uses the right
  // one, so its refusal comes from the id and not from the window.
  const QString here = QString::number(reinterpret_cast<quintptr>(target->window()));
  EXPECT_FALSE(dropOn(target, payload("d", "12345").get())) << "another window's drag";
  EXPECT_FALSE(dropOn(target, payload("task_due::ws::board::task", here).get()));
  QMimeData plain;
  plain.setText("d");
  EXPECT_FALSE(dropOn(target, &plain));
  EXPECT_EQ(stored("d")->date, "2024-07-20");
  EXPECT_TRUE(fake.selected.isEmpty());
}

// monthCards() is indexed from 0, so [6] is July, while dayCell() counts months from 1. It takes a
// month and a date because two cards can show the same day, as July's and August's do with 1
// August. July's 4 are a, b, c and d.
TEST_F(CalendarGridsTest, YearCardsCountTheirOwnMonthAndOpenAnyDay) {
  auto* year = show(new ScheduleYearView(fake, controller), QDate(2024, 7, 10));
  ASSERT_EQ(year->monthCards().size(), 12u);
  EXPECT_EQ(labelText(year->monthCards()[6], "scheduleYearMonthCount"), "4 项");
  EXPECT_EQ(labelText(year->monthCards()[7], "scheduleYearMonthCount"), "1 项")
      << "1 August also shows in July's card but counts for August only";
  EXPECT_EQ(labelText(year->monthCards()[0], "scheduleYearMonthCount"), "") << "no count for an empty month";

  // Unlike the week view, where a day without events is only selected, the year view opens the
  // list for it as well.
  QWidget* empty = year->dayCell(7, QDate(2024, 7, 11));
  ASSERT_NE(empty, nullptr);
  QTest::mouseClick(empty, Qt::LeftButton);
  QDialog* popover = nullptr;
  QTRY_TRUE((popover = visibleDialog("scheduleDayListPopover")) != nullptr);
  EXPECT_EQ(labelText(popover, "scheduleDayListEmpty"), "当天暂无日程");
  EXPECT_EQ(fake.selected, QList<QDate>{QDate(2024, 7, 11)});
  popover->reject();
  QTRY_TRUE(visibleDialog("scheduleDayListPopover") == nullptr);

  // A grey January day after December's card belongs to the year after.
  QWidget* january = year->dayCell(12, QDate(2025, 1, 3));
  ASSERT_NE(january, nullptr);
  QTest::mouseClick(january, Qt::LeftButton);
  QTRY_TRUE((popover = visibleDialog("scheduleDayListPopover")) != nullptr);
  EXPECT_EQ(fake.selected.back(), QDate(2025, 1, 3));
  popover->reject();
  QTRY_TRUE(visibleDialog("scheduleDayListPopover") == nullptr);
}

// The year's day cells take the keyboard too: the arrows move inside a month's card, Enter
// opens the day as a click does, and a rebuild keeps the focus on its day.
TEST_F(CalendarGridsTest, YearDaysTakeTheKeyboard) {
  QApplication::setActiveWindow(&host);
  auto* year = show(new ScheduleYearView(fake, controller), QDate(2024, 7, 10));
  QWidget* start = year->dayCell(7, QDate(2024, 7, 10));
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->focusPolicy(), Qt::StrongFocus);
  start->setFocus(Qt::TabFocusReason);
  QTRY_TRUE(start->hasFocus());
  QTest::keyClick(start, Qt::Key_Down);
  QTRY_TRUE(year->dayCell(7, QDate(2024, 7, 17))->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  QTRY_TRUE(year->dayCell(7, QDate(2024, 7, 16))->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTRY_TRUE(year->dayCell(7, QDate(2024, 7, 17))->hasFocus());
  EXPECT_EQ(fake.selected, QList<QDate>{});

  year->sync(inputs(QDate(2024, 7, 17)));
  // The cell is looked up again on each poll and tested for null first, since the rebuild may
  // replace the cells; start is not used after it.
  QTRY_TRUE(year->dayCell(7, QDate(2024, 7, 17)) && year->dayCell(7, QDate(2024, 7, 17))->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QDialog* popover = nullptr;
  QTRY_TRUE((popover = visibleDialog("scheduleDayListPopover")) != nullptr);
  EXPECT_EQ(fake.selected, QList<QDate>{QDate(2024, 7, 17)});
  popover->reject();
  QTRY_TRUE(visibleDialog("scheduleDayListPopover") == nullptr);
}

}  // namespace
