// The canvases route on real widgets offscreen, with a fake editor view: the pane's menus,
// the dialogs with their toasts, reordering, the editor shown and hidden, and a dialog taking
// the editor off the page.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/desktop/desktop_shell.h"
#include "app/diagnostics/detached_task.h"
#include "app/platform/host_views.h"
#include "app/shell/canvas_aware_dialog.h"
#include "app/shell/quick_create_registry.h"
#include "app/shell/titlebar_regions.h"
#include "app/shell/workspace_selection_tile.h"
#include "app/state/workspace_controller.h"
#include "features/canvases/canvases_actions.h"
#include "features/canvases/infrastructure/canvas_host_page.h"
#include "features/canvases/presentation/canvas_editor_host.h"
#include "features/canvases/presentation/canvases_page.h"
#include "features/canvases/presentation/canvases_pane.h"
#include "support/data_root_fixture.h"
#include "support/shell_window.h"

namespace {

class CanvasesPageTest : public DataRootTest {
 protected:
  CanvasesPageTest() {
    writeFileText(homeDir_.file("host.html"), "<html>\"__ORVIK_INITIAL_SCENE_BASE64_VALUE__\"</html>");
    setCanvasHostPagePathForTesting(homeDir_.file("host.html"));
    HostViews::shared().registerFactory("orvik.canvas.macos", [this](qint64, const std::optional<QVariantMap>&,
                                                                     QWidget* parent) {
      ++viewsMade;
      return new QWidget(parent);
    });
    await(controller_.load());
    shell_.show(controller_, WorkspaceRoute::canvases);
    page = shell_.page<CanvasesPage>(WorkspaceRoute::canvases);
    pane = qobject_cast<CanvasesPane*>(shell_.shell->middlePaneFor(WorkspaceRoute::canvases));
  }
  ~CanvasesPageTest() override {
    shell_.close();
    await(CanvasesActions(controller_).waitForCanvasWrites());
    await(controller_.waitForPersistIdle());
    HostViews::shared().registerFactory("orvik.canvas.macos", {});
    setCanvasHostPagePathForTesting({});
  }

  QString toast() { return shell_.shell->services().toast().text(); }
  QDialog* openDialog() {
    QDialog* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) found = dialog;
    }
    return found;
  }
  void typeAndConfirm(const QString& text, const QString& confirm) {
    QTRY_TRUE(openDialog() != nullptr);
    QDialog* dialog = openDialog();
    auto* field = dialog->findChild<QLineEdit*>();
    field->selectAll();
    QTest::keyClicks(field, text);
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == confirm) QTest::mouseClick(button, Qt::LeftButton);
    }
  }
  QStringList canvasNames() {
    QStringList names;
    for (const CanvasFile& c : listItems(controller_.state().canvasWorkspaces).front().canvases) names.append(c.name);
    return names;
  }

  WorkspaceController controller_;
  ShellWindow shell_;
  CanvasesPage* page = nullptr;
  CanvasesPane* pane = nullptr;
  int viewsMade = 0;
};

}  // namespace

TEST_F(CanvasesPageTest, ThePaneShowsTheSpaceAndItsCanvases) {
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->spacePicker()->text(), "默认");
  EXPECT_EQ(pane->canvasList()->count(), 3);
  QMenu* menu = pane->buildSpaceMenu();
  QStringList entries;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) entries.append(action->data().toString());
  }
  EXPECT_EQ(entries, (QStringList{"workspace:canvas-workspace-default", "canvas-workspace:create", "canvas-workspace:rename",
                                  "canvas-workspace:open-directory", "canvas-workspace:delete"}));
  EXPECT_TRUE(menu->actions().front()->isChecked());
  EXPECT_TRUE(menu->actions().front()->text().endsWith("3 个画布"));
  delete menu;
  EXPECT_EQ(page->placeholderText(), "");
  EXPECT_TRUE(page->findChild<QLabel*>("canvasCurrentName")->text().contains("Windows MVP IA"));
}

TEST_F(CanvasesPageTest, CreateAndRenameThroughTheDialogsWithToasts) {
  QAccessibleInterface* create = QAccessible::queryAccessibleInterface(pane->createCanvasButton());
  create->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  typeAndConfirm("Plan", "创建");
  QTRY_EQ(toast(), QStringLiteral("已创建画布：Plan"));
  EXPECT_TRUE(QFileInfo::exists(file("canvases/默认/Plan.excalidraw")));
  QTRY_EQ(pane->canvasList()->count(), 4);

  // Blanks only: the dialog stays open and nothing is made.
  pane->chooseSpaceMenuValue("canvas-workspace:create");
  typeAndConfirm("   ", "创建");
  ASSERT_NE(openDialog(), nullptr);
  typeAndConfirm("Sketches", "创建");
  QTRY_EQ(toast(), QStringLiteral("已创建画布空间：Sketches"));
  EXPECT_EQ(pane->spacePicker()->text(), "Sketches");
  EXPECT_EQ(page->placeholderText(), "请先在左侧选择一个画布。");

  pane->chooseSpaceMenuValue("canvas-workspace:rename");
  typeAndConfirm("Drawings", "保存");
  QTRY_EQ(pane->spacePicker()->text(), QStringLiteral("Drawings"));
  EXPECT_TRUE(QFileInfo::exists(file("canvases/Drawings/meta.json")));
}

TEST_F(CanvasesPageTest, ADropReordersAndRowActionsWork) {
  Q_EMIT pane->canvasList()->rowMoveRequested(0, 2);
  QTRY_EQ(canvasNames(), (QStringList{"Weekly Plan", "Windows MVP IA", "Editor Flow"}));
  pane->chooseCanvasAction("canvas-editor", "复制");
  QTRY_EQ(canvasNames().size(), 4);
  EXPECT_TRUE(canvasNames().contains("Editor Flow Copy"));
}

TEST_F(CanvasesPageTest, TheEditorShowsHidesAndGivesWayToADialogAndAnotherCanvasKeepingItsPage) {
  auto* open = page->findChild<QPushButton*>("canvasOpenEditor");
  QAccessible::queryAccessibleInterface(open)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_TRUE(page->editor() != nullptr && page->editor()->nativeView() != nullptr);
  EXPECT_EQ(viewsMade, 1);
  EXPECT_EQ(page->editor()->canvasId(), "canvas-ia");

  // A dialog takes the editor off the page; afterwards the same editor and page come back.
  CanvasEditorHost* editor = page->editor();
  pane->chooseSpaceMenuValue("canvas-workspace:rename");
  QTRY_TRUE(openDialog() != nullptr);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(page->placeholderText(), "A dialog is open, so the canvas editor is hidden temporarily.");
  openDialog()->reject();
  QTRY_TRUE(editor->isVisible());
  EXPECT_EQ(page->editor(), editor);
  EXPECT_EQ(viewsMade, 1);

  // Another canvas is shown in the same editor and page.
  CanvasesActions(controller_).selectCanvas("canvas-weekly");
  QTRY_TRUE(page->editor() != nullptr && page->editor()->canvasId() == "canvas-weekly");
  EXPECT_EQ(page->editor(), editor);
  EXPECT_EQ(viewsMade, 1);

  QTest::mouseClick(page->findChild<QPushButton*>("canvasHideEditor"), Qt::LeftButton);
  EXPECT_EQ(page->editor(), nullptr);
  EXPECT_FALSE(page->editorVisible());
}

TEST_F(CanvasesPageTest, TheQuickCreateTileMakesACanvasInTheCurrentSpace) {
  for (const QuickCreateTileView& tile : quickCreateTiles(controller_.state())) {
    if (tile.tile != QuickCreateTile::canvas) continue;
    ASSERT_TRUE(bool(tile.action));
    startDetached(tile.action(shell_.shell->services(), page));
  }
  typeAndConfirm("From tile", "创建");
  QTRY_EQ(toast(), QStringLiteral("已创建画布：From tile"));
}

TEST_F(CanvasesPageTest, ThePaneAndTheEditorLendTheirBlankPartsToTheTitleBar) {
  auto& titlebar = MacOSTitlebarDoubleClickController::instance();
  QTRY_TRUE(titlebar.blankRects().contains("canvases-dropdown-list-header-region"));
  for (const char* name : {"canvases-dropdown-menu-top-region", "canvases-dropdown-menu-header-region"}) {
    EXPECT_TRUE(titlebar.blankRects().contains(name)) << name;
  }
  for (const char* name : {"canvases-dropdown-workspace-picker", "canvases-dropdown-create-canvas"}) {
    EXPECT_TRUE(titlebar.interactiveRects().contains(name)) << name;
  }
  EXPECT_EQ(titlebar.blankRects().value("canvases-dropdown-menu-top-region").height(), 8);
  // The page's strip only while the editor is up.
  EXPECT_FALSE(titlebar.blankRects().contains("canvases-toolbar-region"));
  page->showEditor();
  QTRY_TRUE(titlebar.blankRects().contains("canvases-toolbar-region") &&
            titlebar.interactiveRects().contains("canvases-toolbar-hide"));
  const QRectF strip = titlebar.blankRects().value("canvases-toolbar-region");
  EXPECT_EQ(strip.height(), 56);
  EXPECT_EQ(strip.width(), page->width());
  EXPECT_TRUE(strip.contains(titlebar.interactiveRects().value("canvases-toolbar-hide").center()));
  page->hideEditor();
  QTRY_TRUE(!titlebar.blankRects().contains("canvases-toolbar-region") &&
            !titlebar.interactiveRects().contains("canvases-toolbar-hide"));
}

TEST_F(CanvasesPageTest, ChoosingAnotherCanvasMovesTheHighlightOnTheSameRows) {
  auto tileOf = [this](int row) {
    return qobject_cast<WorkspaceSelectionTile*>(pane->canvasList()->itemWidget(pane->canvasList()->item(row)));
  };
  WorkspaceSelectionTile* first = tileOf(0);
  WorkspaceSelectionTile* third = tileOf(2);
  ASSERT_TRUE(first != nullptr && third != nullptr);
  ASSERT_TRUE(first->selected());
  QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(third->width() / 2, 8));
  QTRY_TRUE(third->selected());
  // Not rebuilt: the very same tiles changed their look (and so could fade it).
  EXPECT_EQ(tileOf(0), first);
  EXPECT_EQ(tileOf(2), third);
  EXPECT_FALSE(first->selected());
  EXPECT_EQ(controller_.state().activeCanvasId, pane->canvasList()->item(2)->data(Qt::UserRole).toString());
}
