/*
 * Runs the schedule's categories pane inside a real shell window and checks its counts, filter,
 * switches and the create, rename and delete dialogs. The fixture stores four events in three
 * categories, opens the schedule route and takes the pane from the shell. Tests then act on tiles
 * and dialogs through pickMenu() and fillEditor(), and compare the outcome in the controller's
 * state, the shared ScheduleUiState, the toast and the saved files. The pane follows state changes
 * with a delay, so most tile checks poll.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "app/desktop/desktop_shell.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_seed.h"
#include "features/schedule/presentation/schedule_categories_pane.h"
#include "features/schedule/presentation/schedule_ui_state.h"
#include "features/schedule/schedule_actions.h"
#include "model/boards/boards_seed.h"
#include "model/schedule/schedule_dates.h"
#include "support/data_root_fixture.h"
#include "support/records.h"
#include "support/shell_window.h"
#include "support/typing.h"
#include "support/widget_lookup.h"

namespace {

// The type holds a category's label without its colour, which is how an event and a stored
// "label::#colour" entry belong together.
ScheduleEvent typedEvent(const QString& id, const QString& type, const QString& title, bool done = false) {
  ScheduleEvent e = makeEvent(id, "2024-05-03");
  e.title = title;
  e.type = type;
  e.done = done;
  return e;
}

class CategoriesPaneTest : public DataRootTest {
 protected:
  // The state is replaced after the load and saved before the shell is built, so the pane starts
  // from the test's data. Without workspaces there are no task-due entries, and the four tiles
  // awaited at the end are the one for all events and three categories.
  void SetUp() override {
    setClock(QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
    await(controller.load());
    PreferenceProfile preferences = controller.state().preferences;
    preferences.desktopNotify = false;
    controller.replaceState(controller.state().copyWith(
        {.preferences = preferences,
         .workspaces = makeSharedList<TaskWorkspace>({}),
         .events =
             makeSharedList<ScheduleEvent>({typedEvent("a", "待办", "写周报"), typedEvent("b", "会议", "周会"),
                                            typedEvent("c", "会议", "评审", true), typedEvent("d", "学习", "读书")}),
         .scheduleCategories = makeSharedList<QString>({"待办::#2D68C4", "会议::#1D7F88", "学习::#C48A2D"})}));
    controller.notifyAndPersist();
    await(controller.waitForPersistIdle());
    shell = showShell(controller, window, {.size = {1400, 900}, .route = WorkspaceRoute::schedule});
    QTRY_TRUE(shell->middlePaneFor(WorkspaceRoute::schedule) != nullptr);
    pane = qobject_cast<ScheduleCategoriesPane*>(shell->middlePaneFor(WorkspaceRoute::schedule));
    ASSERT_NE(pane, nullptr);
    QTRY_TRUE(pane->isVisible() && pane->tiles().size() == 4u);
  }
  void TearDown() override { await(controller.waitForPersistIdle()); }

  ScheduleUiState& ui() { return ScheduleUiState::of(shell->services()); }
  std::vector<std::pair<QString, int>> counts() const {
    std::vector<std::pair<QString, int>> out;
    for (ScheduleCategoryTile* tile : pane->tiles()) out.emplace_back(tile->model().label, tile->model().count);
    return out;
  }
  QStringList storedCategories() const {
    return QStringList(controller.state().scheduleCategories->begin(), controller.state().scheduleCategories->end());
  }
  // On the box itself: the check box's middle may be empty space.
  static void clickSwitch(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }
  QString toast() const { return shell->services().toast().text(); }
  // Opens a tile's menu and picks an entry.
  void pickMenu(const QString& value, const QString& text) {
    ScheduleCategoryTile* tile = pane->tileFor(value);
    ASSERT_NE(tile, nullptr);
    QTest::mousePress(tile->menuButton(), Qt::LeftButton);
    QMenu* menu = nullptr;
    QTRY_TRUE([&] {
      // Menus from earlier calls may still be children of the pane under the same name, so only a
      // visible one counts.
      for (QMenu* candidate : pane->findChildren<QMenu*>("scheduleCategoryMenu")) {
        if (candidate->isVisible()) menu = candidate;
      }
      return menu != nullptr;
    }());
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->text() == text) chosen = action;
    }
    ASSERT_NE(chosen, nullptr);
    // trigger() runs the entry but does not close the menu, hence the close() after it. An entry's
    // dialog has to open without blocking, because the test fills it in only after this call
    // returns.
    chosen->trigger();
    menu->close();
  }
  // An empty swatch leaves the colour as it is, and submit is the text of the button to press. The
  // helper waits for the editor to close, so it suits a duplicate name, which closes it with a
  // toast, but not a blank name, which keeps it open.
  void fillEditor(const QString& name, const QString& swatch, const QString& submit) {
    QDialog* dialog = nullptr;
    QTRY_TRUE((dialog = visibleDialog("scheduleCategoryEditor")) != nullptr);
    auto* field = dialog->findChild<QLineEdit*>("scheduleCategoryName");
    // When an existing category is edited, the field may already hold its name; selecting it makes
    // the typed text replace it.
    field->selectAll();
    typeText(field, name);
    if (!swatch.isEmpty()) QTest::mouseClick(findButton(dialog, swatch), Qt::LeftButton);
    QTest::mouseClick(findButton(dialog, submit), Qt::LeftButton);
    QTRY_TRUE(visibleDialog("scheduleCategoryEditor") == nullptr);
  }

  WorkspaceController controller;
  QMainWindow window;
  DesktopShell* shell = nullptr;
  ScheduleCategoriesPane* pane = nullptr;
};

TEST_F(CategoriesPaneTest, CountsFollowSearchSwitchesAndTaskDueEntries) {
  using Counts = std::vector<std::pair<QString, int>>;
  EXPECT_EQ(counts(), (Counts{{"全部", 4}, {"待办", 1}, {"会议", 2}, {"学习", 1}}));

  clickSwitch(pane->completedSwitch());
  QTRY_TRUE(!controller.state().preferences.scheduleShowCompletedEvents);
  QTRY_EQ(counts(), (Counts{{"全部", 3}, {"待办", 1}, {"会议", 1}, {"学习", 1}}));
  await(controller.waitForPersistIdle());
  EXPECT_TRUE(readFileText(file("settings/preferences.json")).contains("\"scheduleShowCompletedEvents\": false"))
      << readFileText(file("settings/preferences.json")).toStdString();

  ui().setScheduleSearchQuery("周");
  // "周" occurs in the titles of a and b. With the completed c still hidden, that leaves 2 in all
  // and one each for 待办 and 会议; 学习 keeps its tile at 0.
  QTRY_EQ(counts(), (Counts{{"全部", 2}, {"待办", 1}, {"会议", 1}, {"学习", 0}}));

  // A board task with a due date counts under "全部" only, and only while the switch shows them.
  ui().setScheduleSearchQuery("");
  std::vector<TaskWorkspace> spaces = buildSampleWorkspaces();
  // One open task, due on 4 May, is all that remains of the sample data. Completed events are
  // still hidden, so the total goes from 3 to 4, and back to 3 once the switch is off.
  TaskItem task = spaces.front().boards.front().tasks.front();
  task.due = "2024-05-04";
  task.completed = false;
  task.status = "todo";
  spaces.resize(1);
  spaces.front().boards.resize(1);
  spaces.front().boards.front().tasks = {task};
  controller.replaceState(controller.state().copyWith({.workspaces = makeSharedList(std::move(spaces))}));
  controller.notifyAndPersist();
  QTRY_EQ(counts().front().second, 4);
  EXPECT_EQ(counts()[1].second, 1);
  clickSwitch(pane->taskDueSwitch());
  QTRY_EQ(counts().front().second, 3);
}

TEST_F(CategoriesPaneTest, TilesFilterAndTheHeaderReportsItsRegions) {
  EXPECT_TRUE(pane->tileFor("all")->isSelected());
  QTest::mouseClick(pane->tileFor("会议"), Qt::LeftButton);
  // The filter is read straight after the click, so it has to change at once, while the tiles may
  // take up their new look later.
  EXPECT_EQ(ui().scheduleCategoryFilter(), "会议");
  QTRY_TRUE(pane->tileFor("会议")->isSelected());
  EXPECT_FALSE(pane->tileFor("all")->isSelected());
  EXPECT_EQ(pane->tileFor("all")->menuButton(), nullptr) << "全部 has no menu";

  const auto& regions = MacOSTitlebarDoubleClickController::instance();
  QTRY_TRUE(regions.interactiveRects().contains("schedule-menu-create-category"));
  EXPECT_TRUE(regions.interactiveRects().contains("schedule-menu-filters"));
  EXPECT_TRUE(regions.blankRects().contains("schedule-menu-header-region"));
  EXPECT_TRUE(regions.blankRects().contains("schedule-menu-top-region"));
  EXPECT_TRUE(regions.blankRects().contains("schedule-menu-filters-region"));
}

TEST_F(CategoriesPaneTest, CreateSelectsTheNewCategoryAndRefusesADuplicate) {
  QTest::mouseClick(pane->createButton(), Qt::LeftButton);
  fillEditor("运营", "#7B61C9", "创建");
  QTRY_EQ(storedCategories().size(), 4);
  EXPECT_EQ(storedCategories().back(), "运营::#7B61C9");
  EXPECT_EQ(ui().scheduleCategoryFilter(), "运营");
  QTRY_TRUE(pane->tileFor("运营") && pane->tileFor("运营")->isSelected());
  await(controller.waitForPersistIdle());
  EXPECT_TRUE(readFileText(file("schedule/categories.json")).contains("运营::#7B61C9"));

  QTest::mouseClick(pane->createButton(), Qt::LeftButton);
  fillEditor("会议", "", "创建");
  QTRY_EQ(toast(), "分类已存在");
  EXPECT_EQ(storedCategories().size(), 4);

  // A blank name keeps the editor open.
  QTest::mouseClick(pane->createButton(), Qt::LeftButton);
  QDialog* dialog = nullptr;
  QTRY_TRUE((dialog = visibleDialog("scheduleCategoryEditor")) != nullptr);
  typeText(dialog->findChild<QLineEdit*>("scheduleCategoryName"), "   ");
  QTest::mouseClick(findButton(dialog, "创建"), Qt::LeftButton);
  // Gives a pending close the chance to run, so that the dialog being visible afterwards means
  // something.
  QApplication::processEvents();
  EXPECT_TRUE(dialog->isVisible());
  QTest::mouseClick(findButton(dialog, "取消"), Qt::LeftButton);
  QTRY_TRUE(visibleDialog("scheduleCategoryEditor") == nullptr);
  EXPECT_EQ(storedCategories().size(), 4);
}

TEST_F(CategoriesPaneTest, RenameKeepsTheFilterAndRefusesAnotherCategorysName) {
  ui().setScheduleCategoryFilter("会议");
  pickMenu("会议", "编辑分类");
  fillEditor("例会", "", "保存");
  // No swatch was picked, so the old colour stays with the new name. The filter moves from 会议 to
  // 例会 as well, and event b, at index 1, takes the new type.
  QTRY_TRUE(storedCategories().contains("例会::#1D7F88"));
  EXPECT_EQ(ui().scheduleCategoryFilter(), "例会");
  EXPECT_EQ(controller.state().events->at(1).type, "例会") << "events follow the rename";

  pickMenu("例会", "编辑分类");
  fillEditor("学习", "", "保存");
  QTRY_EQ(toast(), "分类已存在");
  EXPECT_TRUE(storedCategories().contains("例会::#1D7F88"));
}

TEST_F(CategoriesPaneTest, DeleteAsksWithTheStoredCountAndKeepsTheLastCategory) {
  ui().setScheduleCategoryFilter("会议");
  pickMenu("会议", "删除分类");
  QDialog* dialog = nullptr;
  QTRY_TRUE((dialog = visibleDialog("scheduleCategoryDeleteDialog")) != nullptr);
  bool mentionsCount = false;
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    mentionsCount |= label->text() == "确认删除“会议”吗？这会同时删除该分类下的 2 条日程。";
  }
  EXPECT_TRUE(mentionsCount) << "hidden and completed events count too";
  QTest::mouseClick(findButton(dialog, "确认删除"), Qt::LeftButton);
  // Of three categories 2 remain, and of four events a and d remain. The filter pointed at the
  // deleted category and falls back to "all".
  QTRY_EQ(storedCategories().size(), 2);
  EXPECT_EQ(controller.state().events->size(), 2u);
  EXPECT_EQ(ui().scheduleCategoryFilter(), "all");

  pickMenu("学习", "删除分类");
  QTRY_TRUE((dialog = visibleDialog("scheduleCategoryDeleteDialog")) != nullptr);
  QTest::mouseClick(findButton(dialog, "取消"), Qt::LeftButton);
  QTRY_TRUE(visibleDialog("scheduleCategoryDeleteDialog") == nullptr);
  EXPECT_EQ(storedCategories().size(), 2);

  // Deletes through the actions, without the dialog, to leave 待办 as the last category. Two tiles
  // then remain, 全部 and 待办, and the next attempt brings a toast in place of the question.
  ScheduleActions(controller).deleteCategory("学习");
  QTRY_EQ(pane->tiles().size(), 2u);
  pickMenu("待办", "删除分类");
  QTRY_EQ(toast(), "至少保留一个分类");
  EXPECT_EQ(visibleDialog("scheduleCategoryDeleteDialog"), nullptr);
  EXPECT_EQ(storedCategories().size(), 1);
}

}  // namespace
