// The canvases route on real widgets offscreen, with a fake editor view: the pane's menus,
// the dialogs with their toasts, reordering, the editor shown and hidden, and a dialog taking
// the editor off the page.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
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
#include "support/fake_host.h"
#include "support/shell_window.h"

namespace {

// Drives a loaded WorkspaceController through a real shell window and checks what the canvases
// page and pane show, what state changes and which files end up on disk. The fixture puts a
// counted plain widget and a FakeHost in place of each native canvas view, so a test can play the
// page's part: it sends messages over the editor's channel and leaves a drawing to be collected in
// unreported. Actions finish on later turns of the event loop, so tests poll for the first visible
// result and then check the rest directly. Teardown closes the window, waits for pending writes
// and only then takes the fakes away.
class CanvasesPageTest : public DataRootTest {
 protected:
  CanvasesPageTest() {
    // A minimal host page that holds just the scene placeholder. Its path is set before the shell
    // is shown, so it is in place for any editor opened later.
    writeFileText(homeDir_.file("host.html"), "<html>\"__ORVIK_INITIAL_SCENE_BASE64_VALUE__\"</html>");
    setCanvasHostPagePathForTesting(homeDir_.file("host.html"));
    // The factory captures this fixture, so the destructor has to replace it before the fixture is
    // gone.
    HostViews::shared().registerFactory("orvik.canvas.macos", [this](qint64 id, const std::optional<QVariantMap>&,
                                                                     QWidget* parent) {
      // Tests read this count to tell a kept page, where it stays at 1, from one that was made
      // again.
      ++viewsMade;
      // The view's page: it answers what the test says it has not reported yet.
      pageHosts.push_back(std::make_unique<FakeHost>(QStringList{"orvik.canvas.macos." + QString::number(id)}));
      // Each view gets its own host on a channel ending in its id: id 7 answers on
      // "orvik.canvas.macos.7".
      pageHosts.back()->answer = [this](const HostMethodCall& call) {
        if (call.method == "takePendingScene") {
          // The exchange hands the drawing over once and leaves an invalid QVariant, so a second
          // request finds nothing pending and cannot save the same stroke again.
          return HostAnswer::ofValue(std::exchange(unreported, QVariant()));
        }
        return HostAnswer::ofValue();
      };
      // The parent owns the widget; the fixture keeps only the host.
      return new QWidget(parent);
    });
    // The state is loaded before the shell is shown, so the pane and page start from the default
    // canvases.
    await(controller_.load());
    shell_.show(controller_, WorkspaceRoute::canvases);
    page = shell_.page<CanvasesPage>(WorkspaceRoute::canvases);
    pane = qobject_cast<CanvasesPane*>(shell_.shell->middlePaneFor(WorkspaceRoute::canvases));
  }
  // The order matters: the window closes first, then the canvas writes and the state's own
  // persisting finish while controller_ still exists. The factory and the page path are global, so
  // both are reset for the next test.
  ~CanvasesPageTest() override {
    shell_.close();
    await(CanvasesActions(controller_).waitForCanvasWrites());
    await(controller_.waitForPersistIdle());
    HostViews::shared().registerFactory("orvik.canvas.macos", {});
    setCanvasHostPagePathForTesting({});
  }

  QString toast() { return shell_.shell->services().toast().text(); }
  // Gives null when no dialog is visible, which lets callers both wait for one and check that none
  // is left. With several open, the last one in Qt's list wins.
  QDialog* openDialog() {
    QDialog* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) found = dialog;
    }
    return found;
  }
  // Waits for a dialog, replaces the text of its first line edit and clicks the button whose label
  // equals confirm exactly. A label that matches nothing clicks nothing, and the failure then
  // shows in the caller's next check.
  void typeAndConfirm(const QString& text, const QString& confirm) {
    QTRY_TRUE(openDialog() != nullptr);
    QDialog* dialog = openDialog();
    auto* field = dialog->findChild<QLineEdit*>();
    // Selecting everything makes the typed text replace a name already in the field instead of
    // adding to it.
    field->selectAll();
    QTest::keyClicks(field, text);
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == confirm) QTest::mouseClick(button, Qt::LeftButton);
    }
  }
  // Reads the first space in the list, not the active one, and needs at least one space to exist.
  QStringList canvasNames() {
    QStringList names;
    for (const CanvasFile& c : listItems(controller_.state().canvasWorkspaces).front().canvases) names.append(c.name);
    return names;
  }

  // Opens the editor of the current canvas (a kept page shows it once its scene is read) and lets
  // its page say it is ready.
  CanvasEditorHost* openReadyEditor() {
    page->showEditor();
    // The id is compared because a kept editor can still be on the previous canvas, and the empty
    // placeholder shows that nothing stands in the editor's place any more.
    QTRY_TRUE(page->editor() != nullptr && page->editor()->nativeView() != nullptr &&
              page->editor()->canvasId() == controller_.state().activeCanvasId && page->placeholderText().isEmpty());
    // Sent in this order and awaited one by one, as {"type":"hostLoaded"} and then
    // {"type":"ready"}, on the channel the page itself would use.
    for (const char* type : {"hostLoaded", "ready"}) {
      await(HostChannels::shared().callLibrary(
          page->editor()->channelName(),
          HostMethodCall{"message", std::nullopt, QString(R"({"type":"%1"})").arg(type)}));
    }
    return page->editor();
  }
  // A scene with one rectangle whose id is the marker, so sceneText("outside-1") can later be
  // recognised by that id in a file or in a sent message.
  static QString sceneText(const char* elementId) {
    return QString(R"({"type":"excalidraw","elements":[{"id":"%1","type":"rectangle"}],"appState":{},"files":{}})")
        .arg(elementId);
  }
  // Returns the id of the first element in a scene file. Text that does not parse becomes a null
  // Json and gives an empty string, as does a scene without elements, so this can be polled while
  // a file is still being written.
  QString elementOnDisk(const QString& relative) {
    const Json scene = parseJson(readFileBytes(file(relative))).value_or(Json());
    return scene.contains("elements") && !scene["elements"].empty()
               ? QString::fromStdString(scene["elements"][0].value("id", ""))
               : QString();
  }
  // Looks through the hosts of all views made so far and keeps only the scenes sent on this
  // editor's channel, in the order they were sent.
  QStringList scenesSentTo(const CanvasEditorHost* editor) {
    QStringList sent;
    for (const auto& host : pageHosts)
      for (const auto& call : host->calls)
        if (call.method == "setScene" && call.channel == editor->channelName()) sent.append(call.value.toString());
    return sent;
  }

  // Declared before shell_, so it is destroyed after the window that uses it.
  WorkspaceController controller_;
  ShellWindow shell_;
  // Both pointers are borrowed from the shell and must not be used after it closes. A failed cast
  // leaves pane null, which the first test checks.
  CanvasesPage* page = nullptr;
  CanvasesPane* pane = nullptr;
  int viewsMade = 0;
  std::vector<std::unique_ptr<FakeHost>> pageHosts;
  // The drawing the fake page still holds back; invalid means there is nothing to report.
  QVariant unreported;
};

}  // namespace

TEST_F(CanvasesPageTest, ThePaneShowsTheSpaceAndItsCanvases) {
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->spacePicker()->text(), "默认");
  EXPECT_EQ(pane->canvasList()->count(), 3);
  // The caller owns the returned menu, hence the delete below.
  QMenu* menu = pane->buildSpaceMenu();
  QStringList entries;
  for (QAction* action : menu->actions()) {
    // Entries are compared by their data, the same values chooseSpaceMenuValue takes, so the
    // wording of the labels does not matter here.
    if (!action->isSeparator()) entries.append(action->data().toString());
  }
  EXPECT_EQ(entries, (QStringList{"workspace:canvas-workspace-default", "canvas-workspace:create", "canvas-workspace:rename",
                                  "canvas-workspace:open-directory", "canvas-workspace:delete"}));
  EXPECT_TRUE(menu->actions().front()->isChecked());
  // The count in the label agrees with the three rows in the list above.
  EXPECT_TRUE(menu->actions().front()->text().endsWith("3 个画布"));
  delete menu;
  EXPECT_EQ(page->placeholderText(), "");
  EXPECT_TRUE(page->findChild<QLabel*>("canvasCurrentName")->text().contains("Windows MVP IA"));
}

TEST_F(CanvasesPageTest, CreateAndRenameThroughTheDialogsWithToasts) {
  // Pressed through the accessibility interface, so the button's route for screen readers is
  // covered along with creation.
  QAccessibleInterface* create = QAccessible::queryAccessibleInterface(pane->createCanvasButton());
  create->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  typeAndConfirm("Plan", "创建");
  QTRY_EQ(toast(), QStringLiteral("已创建画布：Plan"));
  EXPECT_TRUE(QFileInfo::exists(file("canvases/默认/Plan.excalidraw")));
  // The three default canvases plus "Plan".
  QTRY_EQ(pane->canvasList()->count(), 4);

  // Blanks only: the dialog stays open and nothing is made.
  pane->chooseSpaceMenuValue("canvas-workspace:create");
  typeAndConfirm("   ", "创建");
  ASSERT_NE(openDialog(), nullptr);
  // The same dialog is still open, and its blanks are replaced by the new name.
  typeAndConfirm("Sketches", "创建");
  QTRY_EQ(toast(), QStringLiteral("已创建画布空间：Sketches"));
  // A new space becomes the current one at once. It has no canvases, so the page falls back to
  // asking for a choice.
  EXPECT_EQ(pane->spacePicker()->text(), "Sketches");
  EXPECT_EQ(page->placeholderText(), "请先在左侧选择一个画布。");

  pane->chooseSpaceMenuValue("canvas-workspace:rename");
  typeAndConfirm("Drawings", "保存");
  QTRY_EQ(pane->spacePicker()->text(), QStringLiteral("Drawings"));
  // Renaming the space moves its folder too, as its meta.json is now found under the new name.
  EXPECT_TRUE(QFileInfo::exists(file("canvases/Drawings/meta.json")));
}

TEST_F(CanvasesPageTest, ADropReordersAndRowActionsWork) {
  // The second number is the gap the row drops into, counted before the move. Row 0, "Windows MVP
  // IA", dropped in the gap before row 2 ends up second, not last.
  Q_EMIT pane->canvasList()->rowMoveRequested(0, 2);
  QTRY_EQ(canvasNames(), (QStringList{"Weekly Plan", "Windows MVP IA", "Editor Flow"}));
  pane->chooseCanvasAction("canvas-editor", "复制");
  QTRY_EQ(canvasNames().size(), 4);
  // The copy takes the original's name with " Copy" after it, and the original stays.
  EXPECT_TRUE(canvasNames().contains("Editor Flow Copy"));
}

TEST_F(CanvasesPageTest, TheEditorShowsHidesAndGivesWayToADialogAndAnotherCanvasKeepingItsPage) {
  auto* open = page->findChild<QPushButton*>("canvasOpenEditor");
  QAccessible::queryAccessibleInterface(open)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // The native view is waited for as well as the editor, so the count below is read after the view
  // was made.
  QTRY_TRUE(page->editor() != nullptr && page->editor()->nativeView() != nullptr);
  EXPECT_EQ(viewsMade, 1);
  EXPECT_EQ(page->editor()->canvasId(), "canvas-ia");

  // A dialog takes the editor off the page; afterwards the same editor and page come back.
  CanvasEditorHost* editor = page->editor();
  pane->chooseSpaceMenuValue("canvas-workspace:rename");
  QTRY_TRUE(openDialog() != nullptr);
  // Checked through the saved pointer: the editor is hidden, not destroyed.
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(page->placeholderText(), "A dialog is open, so the canvas editor is hidden temporarily.");
  // Rejecting leaves the space's name alone; the rename dialog serves here only as a dialog to
  // open.
  openDialog()->reject();
  QTRY_TRUE(editor->isVisible());
  EXPECT_EQ(page->editor(), editor);
  EXPECT_EQ(viewsMade, 1);

  // Another canvas is shown in the same editor and page.
  CanvasesActions(controller_).selectCanvas("canvas-weekly");
  QTRY_TRUE(page->editor() != nullptr && page->editor()->canvasId() == "canvas-weekly");
  // The same pointer and an unchanged count together show that only the scene was swapped.
  EXPECT_EQ(page->editor(), editor);
  EXPECT_EQ(viewsMade, 1);

  QTest::mouseClick(page->findChild<QPushButton*>("canvasHideEditor"), Qt::LeftButton);
  // Hiding takes effect within the click, so no polling is needed.
  EXPECT_EQ(page->editor(), nullptr);
  EXPECT_FALSE(page->editorVisible());
}

TEST_F(CanvasesPageTest, TheQuickCreateTileMakesACanvasInTheCurrentSpace) {
  for (const QuickCreateTileView& tile : quickCreateTiles(controller_.state())) {
    if (tile.tile != QuickCreateTile::canvas) continue;
    ASSERT_TRUE(bool(tile.action));
    // Started without waiting, because the action needs its dialog answered and that happens only
    // after this loop.
    startDetached(tile.action(shell_.shell->services(), page));
  }
  typeAndConfirm("From tile", "创建");
  QTRY_EQ(toast(), QStringLiteral("已创建画布：From tile"));
}

TEST_F(CanvasesPageTest, ThePaneAndTheEditorLendTheirBlankPartsToTheTitleBar) {
  auto& titlebar = MacOSTitlebarDoubleClickController::instance();
  // Polls for one region; once it is there, the others are checked without waiting.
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
  // The hide button's centre lies inside the strip, so its interactive rectangle cuts a hole in
  // the blank area, and both are given in the same coordinates.
  EXPECT_TRUE(strip.contains(titlebar.interactiveRects().value("canvases-toolbar-hide").center()));
  page->hideEditor();
  // Both entries have to go, or the title bar would keep reacting to a strip that is no longer
  // shown.
  QTRY_TRUE(!titlebar.blankRects().contains("canvases-toolbar-region") &&
            !titlebar.interactiveRects().contains("canvases-toolbar-hide"));
}

TEST_F(CanvasesPageTest, ChoosingAnotherCanvasMovesTheHighlightOnTheSameRows) {
  // Looks the tile up afresh on every call, so comparing with an earlier pointer reveals a rebuilt
  // row. Gives null if the row holds another kind of widget.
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
  // Each list item carries its canvas id under Qt::UserRole, which ties the highlighted row to the
  // state.
  EXPECT_EQ(controller_.state().activeCanvasId, pane->canvasList()->item(2)->data(Qt::UserRole).toString());
}

// A stroke the page has not reported yet (its report waits for a pause) reaches the file when
// the program quits, another canvas is chosen, a dialog opens, or the editor is hidden.
TEST_F(CanvasesPageTest, AStrokeNotYetReportedIsSavedWhenTheEditorGoes) {
  // The name is used three times: in the failure trace, as the drawn element's id and to pick the
  // expected active canvas.
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const std::vector<Case> cases{
      {"quit", [this] { await(page->flushForQuit()); }},
      {"another canvas", [this] { CanvasesActions(controller_).selectCanvas("canvas-weekly"); }},
      {"dialog", [this] { pane->chooseSpaceMenuValue("canvas-workspace:rename"); }},
      {"hide", [this] { QTest::mouseClick(page->findChild<QPushButton*>("canvasHideEditor"), Qt::LeftButton); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every round starts again from canvas-ia, since the "another canvas" round leaves
    // canvas-weekly active.
    CanvasesActions(controller_).selectCanvas("canvas-ia");
    openReadyEditor();
    // The marker differs in each round, so what the previous round saved cannot satisfy the check
    // below: after "quit" the file must change to "another canvas".
    unreported = sceneText(c.name);
    c.act();
    QTRY_EQ(elementOnDisk("canvases/默认/Windows MVP IA.excalidraw"), QString(c.name));
    // Closes the dialog left by the "dialog" round so that the next round can show the editor
    // again.
    if (QDialog* dialog = openDialog()) dialog->reject();
    // Lets the save finish first, so the active canvas is checked after anything the save could
    // have changed.
    await(CanvasesActions(controller_).waitForCanvasWrites());
    // The late save of the canvas left behind does not choose it again.
    EXPECT_EQ(controller_.state().activeCanvasId, std::string(c.name) == "another canvas" ? "canvas-weekly" : "canvas-ia");
  }
}

// Another program changes the open canvas's file: the editor is given the new scene; when the
// drawing changed too, the drawing is saved and the other version kept aside, with a message.
TEST_F(CanvasesPageTest, AFileChangedOnDiskWhileOpenIsReloadedOrKeptAside) {
  const QString scene = "canvases/默认/Windows MVP IA.excalidraw";
  CanvasEditorHost* editor = openReadyEditor();
  // Nothing is pending in the page at this point, so this change is a plain reload.
  writeFileText(file(scene), sceneText("outside-1"));
  QTRY_TRUE(!scenesSentTo(editor).filter("outside-1").isEmpty());
  EXPECT_EQ(elementOnDisk(scene), "outside-1");

  // Set before the file changes, so the page already has a drawing to hand over when the change is
  // noticed.
  unreported = sceneText("drawn-here");
  writeFileText(file(scene), sceneText("outside-2"));
  // Only the start is compared, because the rest of the copy's name is not fixed.
  QTRY_TRUE(toast().startsWith(QStringLiteral("文件已被其他程序修改，那一版本已另存为“Windows MVP IA.excalidraw.conflict-")));
  EXPECT_EQ(elementOnDisk(scene), "drawn-here");
  const QStringList copies = QDir(file("canvases/默认")).entryList({"*.conflict-*"}, QDir::Files);
  // Exactly one copy: the plain reload of "outside-1" above left none behind.
  ASSERT_EQ(copies.size(), 1);
  EXPECT_EQ(elementOnDisk("canvases/默认/" + copies[0]), "outside-2");
  EXPECT_EQ(page->editor(), editor);
}

// A scene that does not read opens empty with a message naming the file and its kept copy; one
// over the bound is not opened, and the page says why.
TEST_F(CanvasesPageTest, DamagedAndOversizedScenesAreToldByName) {
  // JSON cut off in the middle of the array, so it cannot be parsed.
  writeFileText(file("canvases/默认/Editor Flow.excalidraw"), "{\"elements\": [");
  {
    // The inner block closes the file before any canvas is opened.
    QFile big(file("canvases/默认/Weekly Plan.excalidraw"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One byte over the limit, the smallest size that exceeds it.
    ASSERT_TRUE(big.resize(CanvasesModuleStorage::kSceneSizeLimit + 1));
  }
  CanvasesActions(controller_).selectCanvas("canvas-editor");
  page->showEditor();
  QTRY_TRUE(page->editor() != nullptr && page->editor()->canvasId() == "canvas-editor");
  EXPECT_TRUE(toast().startsWith(QStringLiteral("画布文件“Editor Flow.excalidraw”无法读取，已按空白画布打开；原文件已另存为“"
                                                "Editor Flow.excalidraw.corrupt-")))
      << toast().toStdString();

  CanvasesActions(controller_).selectCanvas("canvas-weekly");
  QTRY_EQ(page->placeholderText(),
          QStringLiteral("画布文件“Weekly Plan.excalidraw”超过 32 MB，无法打开。文件保持原样，未做任何改动。"));
  // The editor's page stays loaded, off the screen.
  ASSERT_NE(page->editor(), nullptr);
  EXPECT_FALSE(page->editor()->isVisible());
  // The refused file keeps its full size, as the message promises.
  EXPECT_EQ(QFileInfo(file("canvases/默认/Weekly Plan.excalidraw")).size(), CanvasesModuleStorage::kSceneSizeLimit + 1);
}

// Readers see the canvas rows by name, choose one with Press, reach its actions button and move
// it with its grip.
TEST_F(CanvasesPageTest, ReadersSeeTheRowsByNameAndReachTheirActions) {
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pane->canvasList());
  ASSERT_EQ(list->childCount(), 3);
  QStringList names;
  for (int i = 0; i < list->childCount(); ++i) names.append(list->child(i)->text(QAccessible::Name));
  // The accessible rows follow the order of the state, not just its set of names.
  EXPECT_EQ(names, canvasNames());

  QAccessibleInterface* second = list->child(1);
  ASSERT_NE(second->actionInterface(), nullptr);
  second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_TRUE(page->findChild<QLabel*>("canvasCurrentName")->text().contains(names[1]));

  QAccessibleInterface* actions = nullptr;
  for (int i = 0; i < second->childCount(); ++i) {
    // The button is found by its accessible name, the one a reader would announce.
    if (second->child(i)->text(QAccessible::Name) == "Canvas actions") actions = second->child(i);
  }
  ASSERT_NE(actions, nullptr);
  // The menu runs its own loop: a timer inside it reads and closes it once it is up.
  QStringList entries;
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&entries, &closer] {
    // Until the menu is up there is no active popup and the timer simply ticks again.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions()) entries.append(action->text());
      // Stopped before closing, so that a further tick cannot add the entries a second time.
      closer.stop();
      menu->close();
    }
  });
  // Must be running before the press below, which may not return until the menu closes.
  closer.start();
  actions->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_EQ(entries, (QStringList{"重命名", "复制", "删除"}));

  QAccessibleInterface* grip = nullptr;
  for (int i = 0; i < second->childCount(); ++i) {
    if (second->child(i)->role() == QAccessible::Grip) grip = second->child(i);
  }
  ASSERT_NE(grip, nullptr);
  // The grip's action is chosen by its name and moves the row up one place: row 1 changes places
  // with row 0, and row 2 stays.
  grip->actionInterface()->doAction(QStringLiteral("上移"));
  QTRY_EQ(canvasNames(), (QStringList{names[1], names[0], names[2]}));
}
