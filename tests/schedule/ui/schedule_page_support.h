/*
 * Shared ground for the schedule page tests: a fixture that loads a controller, puts a shell in a
 * window and opens the schedule page, with helpers for clicks, menus and sample events. Tests
 * change events through the controller and the view through the UI state, then look up events,
 * blocks and menus afresh. The lookups return null when nothing matches, so a test can poll them
 * until the page has caught up.
 */
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

#include "app/desktop/desktop_shell.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_seed.h"
#include "features/schedule/presentation/schedule_day_view.h"
#include "features/schedule/presentation/schedule_page.h"
#include "features/schedule/presentation/schedule_ui_state.h"
#include "features/schedule/schedule_actions.h"
#include "model/boards/boards_seed.h"
#include "model/schedule/schedule_dates.h"
#include "support/data_root_fixture.h"
#include "support/dialog_waits.h"
#include "support/shell_window.h"
#include "support/widget_lookup.h"

namespace schedule_page_test {

inline QStringList buttonNames(QWidget* root) {
  QStringList names;
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    // Asks whether the button would show if root did, so buttons hidden inside root are left out
    // whatever the state of root itself.
    if (button->isVisibleTo(root)) names.append(button->accessibleName());
  }
  return names;
}

// A double click as the window system delivers it: press, release, then a second press that
// arrives as a press and a double click, and its release.
inline void doubleClick(QWidget* widget, const QPoint& position) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, position);
  QTest::mousePress(widget, Qt::LeftButton, {}, position);
  QTest::mouseDClick(widget, Qt::LeftButton, {}, position);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, position);
}

inline QStringList actionTexts(QMenu* menu) {
  QStringList out;
  for (QAction* action : menu->actions()) out.append(action->text());
  return out;
}

// Matches the whole text and returns null if no action has it.
inline QAction* actionNamed(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// An empty start makes an all-day event. Fields not named here keep their defaults, so a test sets
// done, seriesId or repeat itself.
inline ScheduleEvent event(const QString& id, const QString& date, const QString& start, const QString& end,
                           const QString& title, const QString& type = "待办") {
  return ScheduleEvent{.id = id,
                       .date = date,
                       .time = start,
                       .endTime = end,
                       .title = title,
                       .type = type,
                       .allDay = start.isEmpty(),
                       .createdAt = date + " 08:00",
                       .updatedAt = date + " 08:00"};
}

// A shell on the schedule route at 1400 x 900, with the schedule's clock at Wednesday
// 2026-03-18 10:30 and the sample board spaces.
class SchedulePageTest : public DataRootTest {
 protected:
  static QDate today() { return QDate(2026, 3, 18); }

  // The order matters: the clock is set before anything is loaded, and the sample data replaces
  // the loaded state before the shell is built on it. The event list starts empty, so tests can
  // count the records in the file exactly.
  void SetUp() override {
    setClock(QDateTime(today(), QTime(10, 30)));
    await(controller.load());
    controller.replaceState(controller.state().copyWith({.workspaces = makeSharedList(buildSampleWorkspaces()),
                                                         .events = makeSharedList(std::vector<ScheduleEvent>{})}));
    controller.notifyAndPersist();
    await(controller.waitForPersistIdle());
    shell = showShell(controller, window, {.size = {1400, 900}, .route = WorkspaceRoute::schedule});
    page = qobject_cast<SchedulePage*>(shell->pageFor(WorkspaceRoute::schedule));
    ASSERT_NE(page, nullptr);
    QTRY_TRUE(page->isVisible());
  }
  // Lets pending writes finish before the controller and the test's data go away.
  void TearDown() override { await(controller.waitForPersistIdle()); }

  // Replaces the whole list and waits until it is written. With a shell open, repeats of a series
  // may be added to it afterwards.
  void setEvents(std::vector<ScheduleEvent> events) {
    controller.replaceState(controller.state().copyWith({.events = makeSharedList(std::move(events))}));
    controller.notifyAndPersist();
    await(controller.waitForPersistIdle());
  }
  // Needs a live shell, since the UI state is found through its services.
  ScheduleUiState& ui() { return ScheduleUiState::of(shell->services()); }
  void showDay(const QDate& date) {
    ui().setScheduleViewMode(ScheduleViewMode::day);
    ui().setScheduleSelectedDate(date);
    // Lets the page react to the new mode and date before the test looks at it.
    QApplication::processEvents();
  }
  QString toast() const {
    QWidget* widget = shell->services().toast().toastWidget();
    // A hidden toast counts as none, so text left from an earlier one can't satisfy a check.
    return widget && widget->isVisible() ? shell->services().toast().text() : QString();
  }
  // Cancelled occurrences are found too. The pointer is good only while the state keeps this list.
  const ScheduleEvent* stored(const QString& id) const {
    for (const ScheduleEvent& e : *controller.state().events) {
      if (e.id == id) return &e;
    }
    return nullptr;
  }
  // Finds timed events of the day on show. All-day events are chips and have no block.
  ScheduleTimelineBlock* block(const QString& id) const {
    for (ScheduleTimelineBlock* b : page->dayView()->timeline()->blocks()) {
      if (b->event().id == id) return b;
    }
    return nullptr;
  }
  QStringList blockIds() const {
    QStringList ids;
    for (ScheduleTimelineBlock* b : page->dayView()->timeline()->blocks()) ids.append(b->event().id);
    return ids;
  }
  // The menu a view opened last, once it shows.
  QMenu* shownMenu() const {
    QMenu* menu = nullptr;
    (void)QTest::qWaitFor([&] { return (menu = page->openMenu()) && menu->isVisible(); }, 5000);
    // After a timeout the menu may still be null or hidden; both give null.
    return menu && menu->isVisible() ? menu : nullptr;
  }
  // A point of the timeline (in its own coordinates) at that minute of the day.
  QPoint timelinePoint(int minutes, int x = 4) const {
    QWidget* area = page->dayView()->timeline()->timelineArea();
    // The extra pixel keeps the point inside the slot that begins at that minute, where rounding
    // could have put it just above the line.
    return QPoint(x, int(std::lround(scheduleTimelineTopForMinutes(minutes, area->height()))) + 1);
  }

  // Declared before the window, so it is destroyed after it and outlives the widgets that use it.
  WorkspaceController controller;
  QMainWindow window;
  // Null until SetUp. The page belongs to the shell, so a test that deletes the shell must reset
  // both pointers.
  DesktopShell* shell = nullptr;
  SchedulePage* page = nullptr;
};

}  // namespace schedule_page_test
