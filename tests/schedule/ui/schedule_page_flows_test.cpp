/*
 * Drives the schedule page by mouse and keyboard through the event editor and its scope dialogs,
 * then checks both the controller's state and schedule/events.json. Saving goes on after the click
 * returns, so a flow first polls the state for the result, then waits for the controller's writes
 * to finish before it reads the file. The editor is reached from the day view, its menus, the
 * quick create tiles and the task menu of a board. The fixture and its helpers come from
 * schedule_page_support.h.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/diagnostics/detached_task.h"
#include "app/shell/quick_create_registry.h"
#include "features/boards/presentation/board_cards.h"
#include "features/boards/presentation/boards_page.h"
#include "features/schedule/presentation/schedule_dialogs.h"
#include "schedule/ui/schedule_page_support.h"

// The page's controls open the event dialogs and what they save reaches the files.
namespace {

using namespace schedule_page_test;
using Mode = ScheduleViewMode;

// Adds two lookups to the shared fixture: the open editor, and an event by its title, for events
// whose id is made up on saving and so can't be known beforehand.
class SchedulePageFlowsTest : public SchedulePageTest {
 protected:
  ScheduleEventEditorDialog* editor() {
    return waitForDialog<ScheduleEventEditorDialog>(&window, "scheduleEventEditorDialog");
  }
  // Returns the first match or null. The pointer reaches into the list the current state holds, so
  // look the event up again after a change instead of keeping it.
  const ScheduleEvent* titled(const QString& title) const {
    for (const ScheduleEvent& e : *controller.state().events) {
      if (e.title == title) return &e;
    }
    return nullptr;
  }
};

// 2024-05-06 is a Monday, and the month grid shows six weeks from Monday, here 2024-04-29 to
// 2024-06-09. That range decides how many weekly occurrences are stored.
TEST_F(SchedulePageFlowsTest, AWeeklyStandupFromNewEventFillsAsTheMonthsStep) {
  ui().setScheduleSelectedDate(QDate(2024, 5, 6));
  showDay(QDate(2024, 5, 6));
  QTest::mouseClick(page->dayView()->createButton(), Qt::LeftButton);
  ScheduleEventEditorDialog* dialog = editor();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "新建日程");
  // The button starts the editor at 09:00 of the selected day, while a double click on an empty
  // day (next test) takes the first free slot.
  EXPECT_EQ(dialog->startButton()->text(), "开始：2024-05-06 09:00");
  dialog->titleInput()->setText("Standup");
  // From the keyboard, as a person picks it: "不重复", "每天", "每周".
  QTest::keyClick(dialog->repeatList(), Qt::Key_Down);
  QTest::keyClick(dialog->repeatList(), Qt::Key_Down);
  ASSERT_EQ(dialog->repeatList()->currentText(), "每周");
  QTest::mouseClick(findButton(dialog, "创建"), Qt::LeftButton);
  QTRY_TRUE(titled("Standup") != nullptr);
  // The id is copied, since the state's list changes as more occurrences are filled in.
  const QString id = titled("Standup")->id;
  await(controller.waitForPersistIdle());
  // The local variable is already in scope in its own initializer, so the fixture's file() has to
  // be reached through this.
  Json file = readJsonFile(this->file("schedule/events.json"));
  // The new event and four repeats: 05-13, 05-20, 05-27 and 06-03. The first event carries its own
  // id as seriesId, and the repeats are named by that id with -r1 to -r4.
  ASSERT_EQ(file.size(), 5u);
  EXPECT_EQ(file[0]["seriesId"], id.toStdString());
  EXPECT_EQ(file[0]["repeat"], "weekly");
  EXPECT_EQ(file[4]["id"], (id + "-r4").toStdString());
  EXPECT_EQ(file[4]["date"], "2024-06-03");
  EXPECT_EQ(ui().scheduleSelectedDate(), QDate(2024, 5, 6));
  // The day view shows the selected day alone, so the four repeats add no blocks.
  QTRY_EQ(blockIds(), QStringList{id});

  QTest::mouseClick(page->viewSwitch(Mode::month), Qt::LeftButton);
  QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  QTest::mouseClick(page->nextButton(), Qt::LeftButton);
  EXPECT_EQ(page->rangeLabel()->text(), "2024 / 07");
  // July's grid runs from 2024-07-01 to 2024-08-11. Repeat 13 falls 91 days after 05-06, on 08-05,
  // and is the last one inside.
  QTRY_TRUE(stored(id + "-r13") != nullptr);
  await(controller.waitForPersistIdle());
  file = readJsonFile(this->file("schedule/events.json"));
  ASSERT_EQ(file.size(), 14u);
  // The file keeps the series in date order without gaps: index n holds repeat n, which lies 7 * n
  // days after the first, so n = 1 gives 2024-05-13.
  for (int n = 1; n <= 13; ++n) {
    EXPECT_EQ(file[n]["id"], QStringLiteral("%1-r%2").arg(id).arg(n).toStdString());
    EXPECT_EQ(file[n]["date"], QDate(2024, 5, 6).addDays(7 * n).toString("yyyy-MM-dd").toStdString());
  }
}

// Covers three targets of a double click: empty timeline, an event's block and the message of an
// empty day.
TEST_F(SchedulePageFlowsTest, DoubleClicksOpenTheEditorAtTheSlotOrOnTheEvent) {
  setEvents({event("a", "2026-03-18", "09:00", "10:00", "评审")});
  showDay(today());
  QWidget* area = page->dayView()->timeline()->timelineArea();
  struct Case {
    int minutes;
    QString start;
    QString end;
  };
  // The slot is the full hour that contains the point: 22:50 gives 22:00 to 23:00 and isn't
  // rounded up to 23:00. Both times are clear of the 09:00 event, so the click meets empty
  // timeline.
  for (const Case& c : std::vector<Case>{{22 * 60 + 50, "22:00", "23:00"}, {6 * 60, "06:00", "07:00"}}) {
    doubleClick(area, timelinePoint(c.minutes, area->width() - 6));
    ScheduleEventEditorDialog* dialog = editor();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "新建日程");
    EXPECT_EQ(dialog->startButton()->text(), "开始：2026-03-18 " + c.start);
    EXPECT_EQ(dialog->endButton()->text(), "结束：2026-03-18 " + c.end);
    dialog->reject();
    // The dialog must be gone before the next round, which looks for an editor by the same object
    // name.
    QTRY_TRUE(window.findChildren<QDialog*>("scheduleEventEditorDialog").isEmpty());
  }

  // On a block: the editor of that event, and no popover.
  doubleClick(block("a"), QPoint(8, 8));
  EXPECT_FALSE(page->dayView()->tapPending()) << "neither click of a double click opens the popover";
  ScheduleEventEditorDialog* dialog = editor();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "编辑日程");
  EXPECT_EQ(dialog->titleInput()->text(), "评审");
  dialog->titleInput()->setText("评审会");
  QTest::mouseClick(findButton(dialog, "保存"), Qt::LeftButton);
  // The event is looked up anew at each try, so the check sees the list as it is after the save.
  QTRY_EQ(stored("a")->title, "评审会");
  // Checked only after the save, so a popover that opened late would be found as well.
  EXPECT_TRUE(window.findChildren<QDialog*>("scheduleEventDetailPopover").isEmpty());
  await(controller.waitForPersistIdle());
  EXPECT_EQ(readJsonFile(file("schedule/events.json"))[0]["title"], "评审会");

  // An empty day: the editor on the first free slot.
  showDay(today().addDays(1));
  ASSERT_TRUE(page->dayView()->emptyMessage()->isVisible());
  doubleClick(page->dayView()->emptyMessage(), QPoint(20, 20));
  dialog = editor();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->startButton()->text(), "开始：2026-03-19 08:00");
  dialog->reject();
}

TEST_F(SchedulePageFlowsTest, MenusEditAndDeleteThroughTheScopeDialogs) {
  ScheduleEvent daily = event("d", "2026-03-18", "08:00", "08:30", "晨会");
  // An event whose seriesId is its own id is the first of its series. Its repeats are filled in
  // once the page shows a range that holds them.
  daily.seriesId = "d";
  daily.repeat = ScheduleRepeat::daily;
  setEvents({daily});
  showDay(today().addDays(1));
  QTRY_TRUE(block("d-r1") != nullptr);

  // Edit this occurrence from the event menu; the scope dialog dismissed saves nothing.
  const auto before = controller.state().events;
  QTest::mouseClick(block("d-r1"), Qt::RightButton, {}, QPoint(6, 6));
  QMenu* menu = shownMenu();
  ASSERT_NE(menu, nullptr);
  actionNamed(menu, "编辑日程")->trigger();
  ScheduleEventEditorDialog* dialog = editor();
  ASSERT_NE(dialog, nullptr);
  dialog->titleInput()->setText("改期晨会");
  QTest::mouseClick(findButton(dialog, "保存"), Qt::LeftButton);
  QDialog* scope = waitForDialog(&window, "scheduleEditScopeDialog");
  ASSERT_NE(scope, nullptr);
  scope->reject();
  QTRY_TRUE(window.findChildren<QDialog*>("scheduleEditScopeDialog").isEmpty());
  // Dismissing the scope dialog drops the edit, although the editor had already been confirmed.
  EXPECT_EQ(controller.state().events, before);

  // The same edit again, now from a double click. Both ways end in the same scope dialog.
  doubleClick(block("d-r1"), QPoint(6, 6));
  dialog = editor();
  ASSERT_NE(dialog, nullptr);
  dialog->titleInput()->setText("改期晨会");
  QTest::mouseClick(findButton(dialog, "保存"), Qt::LeftButton);
  scope = waitForDialog(&window, "scheduleEditScopeDialog");
  ASSERT_NE(scope, nullptr);
  QTest::mouseClick(findButton(scope, "只修改这一次"), Qt::LeftButton);
  QTRY_EQ(stored("d-r1")->title, "改期晨会");
  // Changing one occurrence marks it as an exception and leaves the first event of the series with
  // its old title.
  EXPECT_TRUE(stored("d-r1")->recurrenceException);
  EXPECT_EQ(stored("d")->title, "晨会");

  // Delete the next day's occurrence alone.
  showDay(today().addDays(2));
  QTRY_TRUE(block("d-r2") != nullptr);
  QTest::mouseClick(block("d-r2"), Qt::RightButton, {}, QPoint(6, 6));
  menu = shownMenu();
  ASSERT_NE(menu, nullptr);
  actionNamed(menu, "删除日程")->trigger();
  scope = waitForDialog(&window, "scheduleDeleteScopeDialog");
  ASSERT_NE(scope, nullptr);
  QTest::mouseClick(findButton(scope, "仅本次"), Qt::LeftButton);
  // Deleting one occurrence keeps its record with cancelled set. Only its block leaves the view.
  QTRY_TRUE(stored("d-r2")->cancelled);
  QTRY_TRUE(block("d-r2") == nullptr);
  await(controller.waitForPersistIdle());
  const Json file = readJsonFile(this->file("schedule/events.json"));
  // Index 2 follows the first event and d-r1, so the cancelled record keeps its place in the file.
  EXPECT_EQ(file[2]["id"], "d-r2");
  EXPECT_EQ(file[2]["cancelled"], true);

  // The day menu proposes the day's first free slot; the deleted occurrence blocks nothing.
  QWidget* area = page->dayView()->timeline()->timelineArea();
  // The click is at 15:00, yet the editor opens at 08:00, the time of the cancelled occurrence:
  // the menu goes by free time and not by the pointer.
  QTest::mouseClick(area, Qt::RightButton, {}, timelinePoint(15 * 60));
  menu = shownMenu();
  ASSERT_NE(menu, nullptr);
  actionNamed(menu, "新建日程")->trigger();
  dialog = editor();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->startButton()->text(), "开始：2026-03-20 08:00");
  dialog->reject();
}

TEST_F(SchedulePageFlowsTest, QuickCreateTileOpensTheEditorOnTheSelectedDay) {
  // A day other than the clock's 2026-03-18, so that the start checked below tells the selected
  // day from today.
  ui().setScheduleSelectedDate(QDate(2026, 4, 2));
  controller.setRoute(WorkspaceRoute::overview);
  QApplication::processEvents();
  std::function<QCoro::Task<void>(ShellServices&, QWidget*)> action;
  for (const QuickCreateTileView& tile : quickCreateTiles(controller.state())) {
    if (tile.tile == QuickCreateTile::scheduleEvent) {
      EXPECT_EQ(tile.title, "新建日程");
      EXPECT_EQ(tile.subtitle, "默认从今天开始");
      // Copied out of the loop. It stays empty if no such tile is offered, which the assertion
      // after the loop catches.
      action = tile.action;
    }
  }
  ASSERT_TRUE(action);
  QWidget* overview = shell->pageFor(WorkspaceRoute::overview);
  // Started without waiting for its end, because the test itself has to fill in and confirm the
  // editor.
  startDetached(action(shell->services(), overview));
  ScheduleEventEditorDialog* dialog = editor();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->startButton()->text(), "开始：2026-04-02 09:00");
  dialog->titleInput()->setText("发布");
  QTest::mouseClick(findButton(dialog, "创建"), Qt::LeftButton);
  QTRY_TRUE(titled("发布") != nullptr);
  EXPECT_EQ(titled("发布")->date, "2026-04-02");
  // Creating from a tile leaves the user on the overview.
  EXPECT_EQ(controller.state().route, WorkspaceRoute::overview);
}

TEST_F(SchedulePageFlowsTest, ScheduleTaskFromTheBoardsTaskMenu) {
  controller.setRoute(WorkspaceRoute::boards);
  auto* boards = qobject_cast<BoardsPage*>(shell->pageFor(WorkspaceRoute::boards));
  ASSERT_NE(boards, nullptr);
  QTRY_TRUE(boards->isVisible() && boards->cardFor("board-personal") != nullptr);
  BoardTaskListView* list = boards->cardFor("board-personal")->taskList();
  // Makes sure that row 0, whose menu is pressed next, is the expected task.
  ASSERT_EQ(list->shownTaskIds(), QStringList{"task-review"});
  // The press alone opens the menu; no release is sent.
  QTest::mousePress(list, Qt::LeftButton, {}, list->menuRect(0).center());
  QMenu* menu = list->openMenu();
  ASSERT_TRUE(menu && menu->isVisible());
  actionNamed(menu, "排入日程")->trigger();
  ScheduleEventEditorDialog* dialog = editor();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "排入日程");
  EXPECT_EQ(dialog->titleInput()->text(), "更新本周复盘笔记");
  QTest::mouseClick(findButton(dialog, "创建"), Qt::LeftButton);
  QTRY_TRUE(titled("更新本周复盘笔记") != nullptr);
  // A copy, so the checks don't depend on the list staying in place during the waits below.
  const ScheduleEvent scheduled = *titled("更新本周复盘笔记");
  EXPECT_EQ(scheduled.linkedTaskId, "task-review");
  EXPECT_EQ(scheduled.owner, "默认 / 每周复盘");
  // The editor was confirmed unchanged, so the date is its own proposal: the day on which the task
  // falls due.
  EXPECT_EQ(scheduled.date, "2026-03-21");
  QTRY_EQ(toast(), "已将“更新本周复盘笔记”排入日程。");
  EXPECT_EQ(ui().scheduleSelectedDate(), QDate(2026, 3, 21)) << "the schedule opens on that day next";
  EXPECT_EQ(controller.state().route, WorkspaceRoute::boards);
  await(controller.waitForPersistIdle());
  const Json file = readJsonFile(this->file("schedule/events.json"));
  // The task's due entry in the calendar isn't stored as an event, so the file holds just the
  // scheduled one.
  ASSERT_EQ(file.size(), 1u);
  EXPECT_EQ(file[0]["linkedTaskId"], "task-review");
  EXPECT_EQ(file[0]["owner"], "默认 / 每周复盘");
}

}  // namespace
