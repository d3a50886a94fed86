/*
 * Sets up a shell in a main window with the boards page showing the sample workspaces, and
 * supplies the helpers its tests share. The controller holds the state; the page reads it through
 * the shell, so a test acts on widgets and then checks either side. Dialogs and menus open beneath
 * existing widgets and are found by polling the object tree, because they may appear a few event
 * loop turns after the click.
 */
#pragma once

#include "support/widget_lookup.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "app/desktop/desktop_shell.h"
#include "app/diagnostics/detached_task.h"
#include "app/shell/quick_create_registry.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_seed.h"
#include "features/boards/boards_actions.h"
#include "features/boards/presentation/board_cards.h"
#include "features/boards/presentation/board_dialogs.h"
#include "features/boards/presentation/boards_page.h"
#include "features/boards/presentation/boards_ui_state.h"
#include "model/boards/boards_seed.h"
#include "support/data_root_fixture.h"

inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
  return QTest::qWaitFor(condition, timeoutMs);
}

// Hidden dialogs of the same name are skipped, since a closed one can still be a child of the
// window. Returns null once the wait times out, so callers assert the result before using it.
template <typename T>
T* waitForDialog(QWidget* window, const char* name) {
  T* found = nullptr;
  waitUntil([&] {
    for (T* dialog : window->findChildren<T*>(QString::fromLatin1(name))) {
      if (dialog->isVisible()) {
        found = dialog;
        QApplication::setActiveWindow(dialog);
        return true;
      }
    }
    return false;
  });
  return found;
}

inline QAction* actionNamed(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

inline QStringList actionTexts(QMenu* menu) {
  QStringList out;
  for (QAction* action : menu->actions()) out.append(action->text());
  return out;
}

// The boards page on the seed, inside a shown shell on the boards route.
class BoardsPageTest : public DataRootTest {
 protected:
  // The sample state is stored before the shell is built, so the page lays out seeded boards from
  // the start. A failed assertion here makes GoogleTest skip the test body.
  void SetUp() override {
    await(controller.load());
    setSpaces(buildSampleWorkspaces());
    window.resize(1400, 900);
    shell = new DesktopShell(controller, DesktopShellConfig{}, &window);
    window.setCentralWidget(shell);
    window.show();
    QApplication::setActiveWindow(&window);
    controller.setRoute(WorkspaceRoute::boards);
    QApplication::processEvents();
    page = qobject_cast<BoardsPage*>(shell->pageFor(WorkspaceRoute::boards));
    ASSERT_NE(page, nullptr);
    QTRY_TRUE(page->isVisible() && !page->boardCards().isEmpty());
  }
  void TearDown() override { await(controller.waitForPersistIdle()); }

  void setSpaces(std::vector<TaskWorkspace> spaces, const QString& active = "workspace-default") {
    controller.replaceState(controller.state().copyWith(
        {.activeWorkspaceId = active, .workspaces = makeSharedList(std::move(spaces))}));
    controller.notifyAndPersist();
    await(controller.waitForPersistIdle());
  }
  // A hidden toast reads as an empty string, even if its old text is still held.
  QString toast() const {
    QWidget* widget = shell->services().toast().toastWidget();
    return widget && widget->isVisible() ? shell->services().toast().text() : QString();
  }
  BoardWorkspaceCard* card(const QString& boardId) const { return page->cardFor(boardId); }
  void clickTask(BoardWorkspaceCard* c, int shown, QRect (BoardTaskListView::*part)(int) const) {
    BoardTaskListView* list = c->taskList();
    QTest::mouseClick(list, Qt::LeftButton, {}, (list->*part)(shown).center());
  }
  // A press alone must open the menu, which is read at once without polling.
  QMenu* openTaskMenu(BoardWorkspaceCard* c, int shown) {
    BoardTaskListView* list = c->taskList();
    QTest::mousePress(list, Qt::LeftButton, {}, list->menuRect(shown).center());
    QMenu* menu = list->openMenu();
    EXPECT_TRUE(menu && menu->isVisible());
    return menu;
  }
  QMenu* openBoardMenu(BoardWorkspaceCard* c) {
    QTest::mouseClick(c->menuButton(), Qt::LeftButton);
    QMenu* menu = nullptr;
    waitUntil([&] {
      for (QMenu* m : c->findChildren<QMenu*>("boardMenu")) {
        if (m->isVisible()) menu = m;
      }
      return menu != nullptr;
    });
    return menu;
  }
  // Dereferences the lookup, so the id must exist. Call it anew after a change instead of keeping
  // the reference.
  const TaskWorkspace& space(const QString& id = "workspace-default") const {
    return *findBoardWorkspace(controller.state(), id);
  }

  // Declared before the window, so it is destroyed after the window and the shell inside it.
  WorkspaceController controller;
  QMainWindow window;
  DesktopShell* shell = nullptr;
  BoardsPage* page = nullptr;
};

