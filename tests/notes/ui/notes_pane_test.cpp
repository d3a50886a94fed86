/*
 * Drives the notes pane inside a real desktop shell with synthetic mouse, key, context menu and
 * drop events, then checks the tree rows, the controller's state, the toast and the files on disk.
 * The fixture writes a small notes folder, refreshes the controller from it and shows the shell
 * before a test body runs. Rows are addressed by ids made of a kind and a path, such as
 * "note:notes/a.note" or "folder:notes/项目", so a renamed or moved item gets a new id. Prompts,
 * file work and toasts can arrive after the event that caused them, so the tests poll for the
 * outcome before they go on.
 */
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include "app/desktop/desktop_shell.h"
#include "app/diagnostics/detached_task.h"
#include "app/shell/quick_create_registry.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "app/storage/write_queue.h"
#include "features/notes/notes_actions.h"
#include "features/notes/presentation/notes_pane.h"
#include "features/notes/presentation/notes_ui_state.h"
#include "notes/ui/notes_shell_support.h"
#include "notes/ui/wait_support.h"
#include "support/data_root_fixture.h"
#include "support/test_images.h"

namespace {

// A data root with a folder 项目 (holding 计划.note), a folder 归档 and two notes at the top,
// shown in a real shell on the notes route.
class NotesPaneTest : public DataRootTest {
 protected:
  void SetUp() override {
    await(controller.load());
    // The notes folder is wiped after the load, so the tree holds exactly what is written below,
    // whatever was there before.
    QDir(file("notes")).removeRecursively();
    QDir().mkpath(file("notes/项目"));
    QDir().mkpath(file("notes/归档"));
    writeFileText(file("notes/项目/计划.note"), QString());
    writeFileText(file("notes/a.note"), QString());
    writeFileText(file("notes/b.note"), QString());
    // The files above were written past the controller, so it has to read the disk again before
    // the shell shows its state.
    await(NotesActions(controller).refreshNotes());
    shell = showShellOnNotes(controller, window);
    pane = qobject_cast<NotesPane*>(shell->middlePaneFor(WorkspaceRoute::notes));
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs with a
    // null pane.
    ASSERT_NE(pane, nullptr);
  }
  void TearDown() override {
    // The shell is deleted by hand while the controller and window it was built with are still
    // alive. Writes queued under this test's root are then waited for, so they end before the test
    // does.
    delete shell;
    await(WriteQueue::waitForWritesUnder(root()));
  }

  // Gives a negative number for an item without a row, which the tests also use to check that an
  // item has left the tree. Row numbers shift when folders open or the sorting changes, so they
  // are looked up afresh.
  int rowOf(const QString& itemId) { return pane->treeModel()->rowOfItem(itemId); }
  QPoint centreOf(const QString& itemId) {
    const int row = rowOf(itemId);
    // A missing row is recorded as a failure but does not stop the caller, because a function that
    // returns a value cannot use the fatal assertions.
    EXPECT_GE(row, 0) << itemId.toStdString();
    return pane->treeView()->visualRect(pane->treeModel()->index(row)).center();
  }
  void click(const QString& itemId, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // A scroll area receives its mouse input on the viewport, and visualRect gives viewport
    // coordinates, so the point needs no mapping.
    QTest::mouseClick(pane->treeView()->viewport(), Qt::LeftButton, modifiers, centreOf(itemId));
    QApplication::processEvents();
  }
  QMenu* openMenu(const QPoint& point) {
    QWidget* viewport = pane->treeView()->viewport();
    // The event carries the same point twice, local to the viewport and in global coordinates,
    // since a menu is placed by the global one.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, viewport->mapToGlobal(point));
    QApplication::sendEvent(viewport, &event);
    QMenu* menu = nullptr;
    // The menu may appear after sendEvent has returned, so the search is repeated until a visible
    // one is found. If none turns up, null goes to the caller and choose fails on it.
    EXPECT_TRUE(QTest::qWaitFor([&] {
      menu = pane->findChild<QMenu*>();
      return menu && menu->isVisible();
    }));
    return menu;
  }
  // Matches the entry by its exact text. A fatal failure here leaves this helper but not the test,
  // which is why the tests check the dialog they expect afterwards.
  void choose(QMenu* menu, const QString& text) {
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      if (action->text() == text) {
        // Triggering an action from code does not close its menu as a real click would, so the
        // menu is closed explicitly.
        action->trigger();
        menu->close();
        QApplication::processEvents();
        return;
      }
    }
    FAIL() << "no entry " << text.toStdString();
  }
  QDialog* dialog(const QString& name) {
    QDialog* found = nullptr;
    // Existing is not enough: a dialog has to be visible to count. After a time-out the result can
    // be null, so callers assert on it before using it.
    EXPECT_TRUE(QTest::qWaitFor([&] {
      found = window.findChild<QDialog*>(name);
      return found && found->isVisible();
    }));
    return found;
  }
  void press(QDialog* d, const QString& button) {
    ASSERT_NE(d, nullptr);
    for (QPushButton* b : d->findChildren<QPushButton*>()) {
      if (b->text() == button) {
        // Returns as soon as the click is handled; what the button sets off may still be running,
        // so callers poll for its effect.
        b->click();
        return;
      }
    }
    FAIL() << "no button " << button.toStdString();
  }
  // What the desktop delivers for a drop at a point of the tree.
  void dropOnTree(QMimeData& data, const QPoint& point) {
    // A drop is accepted in stages, so enter, move and drop are sent in that order to the same
    // point. Both move and copy are offered, leaving the choice to the tree. The data stays owned
    // by the caller and has to live until the last event is handled.
    QWidget* viewport = pane->treeView()->viewport();
    QDragEnterEvent enter(point, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(point, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(point), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
  }
  QString toast() { return shell->services().toast().text(); }

  // Members are destroyed in reverse order, so the window goes before the controller.
  WorkspaceController controller;
  QMainWindow window;
  // Owned by the fixture and deleted in TearDown; the pane below is borrowed from it and must not
  // be used after that.
  DesktopShell* shell = nullptr;
  NotesPane* pane = nullptr;
};

}  // namespace

TEST_F(NotesPaneTest, RowsSelectionPillAndActivation) {
  EXPECT_EQ(pane->titleLabel()->text(), "目录文件树");
  EXPECT_EQ(pane->treeModel()->rows().front().kind, ExplorerRowKind::root);
  EXPECT_EQ(shell->services().searchField()->placeholderText(), "搜索目录/文件/正文");
  EXPECT_EQ(shell->services().searchField()->accessibleName(), "搜索目录/文件/正文");
  EXPECT_TRUE(shell->services().searchField()->isVisible());
  EXPECT_TRUE(shell->findChild<QLineEdit*>(QStringLiteral("sharedSearchField"))->isClearButtonEnabled());

  click("note:notes/a.note");
  EXPECT_EQ(controller.state().activeNoteId, "notes/a.note");
  // One selected row shows no pill; it appears once a second row joins the selection.
  EXPECT_FALSE(pane->pillLabel()->isVisible());
  click("note:notes/b.note", Qt::ControlModifier);
  EXPECT_EQ(pane->explorerSelection().ids(), (QStringList{"note:notes/a.note", "note:notes/b.note"}));
  EXPECT_TRUE(pane->pillLabel()->isVisible());
  EXPECT_EQ(pane->pillLabel()->text(), "已选 2 项");
  // The Ctrl click extends the selection and also makes the clicked note the active one.
  EXPECT_EQ(controller.state().activeNoteId, "notes/b.note");

  // The chevron opens the folder without selecting it; its note shows below it.
  const int folderRow = rowOf("folder:notes/项目");
  const QRect rect = pane->treeView()->visualRect(pane->treeModel()->index(folderRow));
  QTest::mouseClick(pane->treeView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(rect.left() + 12 + 8, rect.center().y()));
  // The note has no row until its folder is open, and a negative row can never equal folderRow +
  // 1, so this waits for the opening and checks the position at once.
  QTRY_TRUE(rowOf("note:notes/项目/计划.note") == folderRow + 1);
  // Still a and b: opening the folder has left the selection as it was.
  EXPECT_EQ(pane->explorerSelection().size(), 2);

  // Shift from b (the anchor) up to the open folder's note: the depth-first slice, which
  // holds the top-level notes after the folder's contents and not the folder row above.
  click("note:notes/项目/计划.note", Qt::ShiftModifier);
  EXPECT_EQ(pane->explorerSelection().ids(),
            (QStringList{"note:notes/项目/计划.note", "note:notes/a.note", "note:notes/b.note"}));
  EXPECT_EQ(pane->pillLabel()->text(), "已选 3 项");

  // A click on the filler below the rows empties the selection; the active note seeds it again.
  QTest::mouseClick(pane->treeView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(40, pane->treeView()->viewport()->height() - 5));
  EXPECT_EQ(pane->explorerSelection().ids(), QStringList{"note:notes/项目/计划.note"});

  // Sorting by name descending puts b before a.
  QMenu* sort = pane->sortButton()->menu();
  sort->actions()[1]->trigger();
  EXPECT_TRUE(sort->actions()[1]->isChecked());
  EXPECT_FALSE(sort->actions()[0]->isChecked());
  // Checked without waiting, so the rows have to be in their new order by the time trigger
  // returns.
  EXPECT_LT(rowOf("note:notes/b.note"), rowOf("note:notes/a.note"));
}

TEST_F(NotesPaneTest, TheHeaderKeepsItsTitleWhileThePillShows) {
  // The claim that everything fits is made for the default pane width, so the test stops if the
  // pane has another one.
  ASSERT_EQ(pane->width(), int(DesktopShell::defaultMiddlePaneWidth));
  click("note:notes/a.note");
  click("note:notes/b.note", Qt::ControlModifier);
  ASSERT_TRUE(pane->pillLabel()->isVisible());
  // Showing the pill changes the layout, and Qt applies that through posted events; without this
  // step the rectangles below could be the old ones.
  QApplication::processEvents();
  // Maps each widget into the pane's coordinates, so rectangles can be compared even when the
  // widgets have different parents.
  const auto inPane = [&](QWidget* widget) { return QRect(widget->mapTo(pane, QPoint(0, 0)), widget->size()); };
  const QRect title = inPane(pane->titleLabel());
  const QRect pill = inPane(pane->pillLabel());
  const QRect refresh = inPane(pane->refreshButton());
  // A label at least as wide as its size hint has room for its whole text, so this fails if the
  // title is squeezed to make space for the pill.
  EXPECT_GE(title.width(), pane->titleLabel()->sizeHint().width());
  EXPECT_GE(pill.width(), pane->pillLabel()->sizeHint().width());
  EXPECT_LE(refresh.right(), pane->width());
  EXPECT_FALSE(title.intersects(pill));
  EXPECT_FALSE(pill.intersects(refresh));
  EXPECT_FALSE(title.intersects(inPane(pane->sortButton())));
}

TEST_F(NotesPaneTest, APointerDragFromASelectedRowCarriesTheSelection) {
  // The drag's own loop takes its input at window level, so press, move and release go through the
  // window handle and not to the viewport as in click.
  QWindow* handle = window.windowHandle();
  ASSERT_NE(handle, nullptr);
  click("note:notes/a.note");
  click("note:notes/b.note", Qt::ControlModifier);
  QWidget* viewport = pane->treeView()->viewport();
  // The window handle expects window coordinates, so the viewport point is mapped first.
  const QPoint from = viewport->mapTo(&window, centreOf("note:notes/b.note"));
  QString carried;
  QSize card;
  QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
  // The drag runs a loop of its own; there it is looked at, then let go. (The offscreen
  // platform delivers no drop to a window, so the drop itself is driven by the drop tests.)
  QTimer::singleShot(0, [&] {
    // The drag object is looked up while its loop runs. If no drag has started, carried and card
    // stay empty and the checks after the move fail.
    if (auto* drag = pane->treeView()->findChild<QDrag*>()) {
      carried = QString::fromUtf8(drag->mimeData()->data(ExplorerTreeView::dragMimeType));
      card = drag->pixmap().deviceIndependentSize().toSize();
    }
    // Letting go ends the drag loop; without it the mouse move below would not return.
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from);
  });
  // Four pixels beyond the start distance make this a drag and not a click. The timer had to be
  // set before this call, because the drag loop runs inside it.
  QTest::mouseMove(handle, from + QPoint(0, QApplication::startDragDistance() + 4));
  // Both ids travel, one to a line, so pressing on b did not shrink the selection to b alone.
  EXPECT_EQ(carried, "note:notes/a.note\nnote:notes/b.note");
  // The height is measured in device-independent pixels, so it does not depend on the screen's
  // scale factor.
  EXPECT_EQ(card.height(), 36);
  // The pane is usable after the drag: a click selects again.
  click("note:notes/a.note");
  EXPECT_EQ(pane->explorerSelection().ids(), QStringList{"note:notes/a.note"});
}

TEST_F(NotesPaneTest, MenusCreateRenameAndDelete) {
  choose(openMenu(centreOf("folder:notes/归档")), "新建笔记");
  QDialog* prompt = dialog("notesPromptDialog");
  ASSERT_NE(prompt, nullptr);
  // The blanks around the title are trimmed and the suffix is added, so "  周报 " ends up as 周报.note
  // in the folder whose menu was used.
  prompt->findChild<QLineEdit*>("notesPromptField")->setText("  周报 ");
  press(prompt, "创建");
  QTRY_TRUE(rowOf("note:notes/归档/周报.note") >= 0 || QFileInfo::exists(file("notes/归档/周报.note")));
  QTRY_TRUE(QFileInfo::exists(file("notes/归档/周报.note")));

  // The menu of the empty area below the rows creates at the top level, hence notes/资料 and not a
  // path inside 归档.
  choose(openMenu(QPoint(40, pane->treeView()->viewport()->height() - 5)), "新建目录");
  prompt = dialog("notesPromptDialog");
  ASSERT_NE(prompt, nullptr);
  prompt->findChild<QLineEdit*>("notesPromptField")->setText("资料");
  press(prompt, "创建");
  QTRY_TRUE(rowOf("folder:notes/资料") >= 0);
  EXPECT_TRUE(QFileInfo(file("notes/资料")).isDir());

  // Renaming a folder with a blank name keeps the prompt open.
  choose(openMenu(centreOf("folder:notes/资料")), "重命名");
  prompt = dialog("notesPromptDialog");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->findChild<QLineEdit*>("notesPromptField")->text(), "资料");
  prompt->findChild<QLineEdit*>("notesPromptField")->setText("  ");
  press(prompt, "保存");
  // Nothing is expected to happen here, so there is no condition to poll for; pending events are
  // run to give a wrongly closing prompt the chance to close.
  QApplication::processEvents();
  EXPECT_TRUE(prompt->isVisible());
  prompt->findChild<QLineEdit*>("notesPromptField")->setText("参考");
  press(prompt, "保存");
  // The id follows the path, so the renamed folder is found under a new id.
  QTRY_TRUE(rowOf("folder:notes/参考") >= 0);
  EXPECT_TRUE(QFileInfo(file("notes/参考")).isDir());

  // The quick-create tile "新建笔记" asks with the same prompt, into the active folder.
  NotesActions(controller).setActiveFolder("notes/参考");
  for (const QuickCreateTileView& tile : quickCreateTiles(controller.state())) {
    if (tile.tile == QuickCreateTile::note) {
      EXPECT_EQ(tile.subtitle, "参考");
      ASSERT_TRUE(tile.action);
      // The action is started without being awaited, since it asks for a title and the answer is
      // given by the code below.
      startDetached(tile.action(shell->services(), pane));
    }
  }
  prompt = dialog("notesPromptDialog");
  ASSERT_NE(prompt, nullptr);
  prompt->findChild<QLineEdit*>("notesPromptField")->setText("草稿");
  press(prompt, "创建");
  QTRY_TRUE(QFileInfo::exists(file("notes/参考/草稿.note")));

  choose(openMenu(centreOf("note:notes/a.note")), "删除");
  QDialog* confirm = dialog("notesConfirmDialog");
  ASSERT_NE(confirm, nullptr);
  // The question names the note by its title, without the .note suffix.
  EXPECT_EQ(confirm->findChild<QLabel*>("confirmationMessage")->text(), "删除“a”？");
  press(confirm, "删除");
  QTRY_TRUE(!QFileInfo::exists(file("notes/a.note")));
  // The file leaves its place and the note turns up in the trash list, so deleting here is a move
  // that can be undone.
  QTRY_EQ(listItems(controller.state().trashNotes).size(), size_t(1));
}

TEST_F(NotesPaneTest, TheTreeFromTheKeyboard) {
  click("note:notes/a.note");
  QWidget* tree = pane->treeView();
  tree->setFocus();
  // The arrow steps below rely on b being the row right after a.
  ASSERT_EQ(rowOf("note:notes/b.note"), rowOf("note:notes/a.note") + 1);
  // The arrows move the selection without opening anything; Enter opens.
  QTest::keyClick(tree, Qt::Key_Down);
  EXPECT_EQ(pane->explorerSelection().ids(), QStringList{"note:notes/b.note"});
  // Selection and active note part ways here: b is selected while a stays open until Enter is
  // pressed.
  EXPECT_EQ(controller.state().activeNoteId, "notes/a.note");
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_EQ(controller.state().activeNoteId, "notes/b.note");
  QTest::keyClick(tree, Qt::Key_Up);
  EXPECT_EQ(pane->explorerSelection().ids(), QStringList{"note:notes/a.note"});
  QTest::keyClick(tree, Qt::Key_Down);
  QTest::keyClick(tree, Qt::Key_Down);
  // From a, the first press reaches b and the second has nowhere to go, so the selection neither
  // wraps nor empties.
  EXPECT_EQ(pane->explorerSelection().ids(), QStringList{"note:notes/b.note"}) << "the last row stays";

  // F2 renames with the row menu's prompt.
  QTest::keyClick(tree, Qt::Key_Up);
  // At this point a is selected while b is the active note; the prompt opens with "a", so F2 acts
  // on the selection.
  QTest::keyClick(tree, Qt::Key_F2);
  QDialog* prompt = dialog("notesPromptDialog");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->findChild<QLineEdit*>("notesPromptField")->text(), "a");
  prompt->findChild<QLineEdit*>("notesPromptField")->setText("c");
  press(prompt, "保存");
  // Typing "c" gives c.note: the prompt edits the title and the suffix is kept.
  QTRY_TRUE(QFileInfo::exists(file("notes/c.note")));

  // Delete asks first, as the row menu does.
  QTRY_TRUE(rowOf("note:notes/c.note") >= 0);
  // The rename gave the note a new id, so it is selected afresh under that id before Delete is
  // pressed.
  click("note:notes/c.note");
  pane->treeView()->setFocus();
  QTest::keyClick(tree, Qt::Key_Delete);
  QDialog* confirm = dialog("notesConfirmDialog");
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->findChild<QLabel*>("confirmationMessage")->text(), "删除“c”？");
  press(confirm, "删除");
  QTRY_TRUE(!QFileInfo::exists(file("notes/c.note")));
}

TEST_F(NotesPaneTest, AFailedCreateIsToldAndThePromptKeepsTheName) {
  // Looks through every prompt and takes the field of a visible one. The dialog helper looks at
  // the first match alone, which could be a closed prompt still waiting to be destroyed when the
  // next one opens.
  const auto promptField = [this]() -> QLineEdit* {
    QLineEdit* field = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      for (QDialog* d : window.findChildren<QDialog*>("notesPromptDialog")) {
        if (d->isVisible()) {
          field = d->findChild<QLineEdit*>("notesPromptField");
        }
      }
      return field != nullptr;
    }));
    return field;
  };
  // Behind the tree's back, a file takes the folder's place.
  QDir(file("notes/归档")).removeRecursively();
  // No refresh follows, so the tree still shows the folder row and its menu, while creating a file
  // below that path has to fail on disk.
  writeFileText(file("notes/归档"), "not a folder");

  choose(openMenu(centreOf("folder:notes/归档")), "新建笔记");
  QLineEdit* field = promptField();
  ASSERT_NE(field, nullptr);
  field->setText("周报");
  // A dialog is a top-level window, so the field's window is the prompt it sits in.
  press(qobject_cast<QDialog*>(field->window()), "创建");
  // The fixed start of the message is compared and the rest left open, as it depends on the
  // failure.
  QTRY_TRUE(toast().startsWith("创建笔记失败："));
  // The field is searched for again because the prompt with the kept title need not be the same
  // dialog object as before.
  field = promptField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), "周报") << "the typed title is kept";
  press(qobject_cast<QDialog*>(field->window()), "取消");
  // A cancelled prompt may be destroyed at once or hidden first, and either counts as closed.
  QTRY_TRUE(window.findChildren<QDialog*>("notesPromptDialog").isEmpty() ||
            !window.findChild<QDialog*>("notesPromptDialog")->isVisible());
}

TEST_F(NotesPaneTest, DroppedFilesAndDraggedRows) {
  TempRoot outside;
  writeFileText(outside.file("one.txt"), "1");
  writeFileText(outside.file("two.md"), "2");
  QMimeData files;
  // gone.txt is never written, so the drop mixes two real files with a missing one; the missing
  // one must not keep the others from being imported.
  files.setUrls({QUrl::fromLocalFile(outside.file("one.txt")), QUrl::fromLocalFile(outside.file("gone.txt")),
                 QUrl::fromLocalFile(outside.file("two.md"))});
  dropOnTree(files, centreOf("folder:notes/归档"));
  // Both copies keep their names; together with 计划, a and b they make the five notes counted next.
  QTRY_TRUE(QFileInfo::exists(file("notes/归档/one.txt")) && QFileInfo::exists(file("notes/归档/two.md")));
  // One re-scan afterwards: the tree knows both files.
  QTRY_EQ(listItems(controller.state().notes).size(), size_t(5));

  QMimeData missing;
  // With the missing file alone there is nothing to import, and the user is told so in a toast.
  missing.setUrls({QUrl::fromLocalFile(outside.file("gone.txt"))});
  dropOnTree(missing, centreOf("folder:notes/归档"));
  QTRY_EQ(toast(), "当前拖拽内容里没有可导入的文件或目录。");

  // A note row dragged onto a folder row moves the file.
  QMimeData row;
  // The payload has the form a real drag carries: row ids under the tree's own mime type, here a
  // single one.
  row.setData(ExplorerTreeView::dragMimeType, "note:notes/b.note");
  dropOnTree(row, centreOf("folder:notes/项目"));
  QTRY_TRUE(QFileInfo::exists(file("notes/项目/b.note")));
  EXPECT_FALSE(QFileInfo::exists(file("notes/b.note")));
  // The moved note now lives under notes/项目, so its old id must lose its row.
  QTRY_TRUE(rowOf("note:notes/b.note") < 0);

  // A folder that vanished from disk fails to move; the pane stays usable.
  QDir(file("notes/归档")).removeRecursively();
  QMimeData broken;
  broken.setData(ExplorerTreeView::dragMimeType, "folder:notes/归档");
  dropOnTree(broken, centreOf("folder:notes/项目"));
  // The failed move also brings the tree up to date: the row of the vanished folder goes away.
  QTRY_TRUE(rowOf("folder:notes/归档") < 0);
  click("note:notes/a.note");
  EXPECT_EQ(controller.state().activeNoteId, "notes/a.note");

  QApplication::clipboard()->setText("plain words");
  choose(openMenu(centreOf("folder:notes/项目")), "粘贴文件");
  QTRY_EQ(toast(), "当前剪贴板内容无法作为文件粘贴到目录。");

  // An HTML image given as a data address is stored in the folder; a local file named by the
  // HTML is not copied when it is no image.
  writeFileText(outside.file("secret.txt"), "not an image");
  // A listing from before the two HTML pastes: the first must leave it unchanged, the second must
  // add exactly one entry.
  const QStringList before = folderEntries(file("notes/项目"));
  // The clipboard takes ownership of the mime data it is given, so it is allocated with new and
  // not deleted here, unlike the drop data on the stack.
  auto* local = new QMimeData;
  local->setHtml("<p><img src=\"" + QUrl::fromLocalFile(outside.file("secret.txt")).toString() + "\"></p>");
  QApplication::clipboard()->setMimeData(local);
  // The message awaited next is the same as the one just seen, so the earlier toast is dismissed
  // first to keep it from answering for the new paste.
  shell->services().hidePlanMessageToast();
  choose(openMenu(centreOf("folder:notes/项目")), "粘贴文件");
  QTRY_EQ(toast(), "当前剪贴板内容无法作为文件粘贴到目录。");
  EXPECT_EQ(folderEntries(file("notes/项目")), before);

  auto* image = new QMimeData;
  image->setHtml("<p>x<img src=\"data:image/png;base64," + encodedTestImage("PNG").toBase64() + "\"></p>");
  QApplication::clipboard()->setMimeData(image);
  choose(openMenu(centreOf("folder:notes/项目")), "粘贴文件");
  QTRY_EQ(folderEntries(file("notes/项目")).size(), before.size() + 1);
}

TEST_F(NotesPaneTest, TrashListRestoreAndEmpty) {
  // The same button switches to the trash and back, and its tool tip changes with the view. With
  // nothing in the trash yet, emptying has to be disabled.
  pane->trashButton()->click();
  QTRY_EQ(pane->titleLabel()->text(), QString("垃圾桶"));
  EXPECT_EQ(pane->trashButton()->toolTip(), "返回目录树");
  EXPECT_FALSE(pane->emptyTrashButton()->isEnabled());
  EXPECT_FALSE(pane->sortButton()->isVisible());
  pane->trashButton()->click();

  // Each deletion is awaited before the next starts, so the trash is complete when the view opens.
  await(NotesActions(controller).deleteNote("notes/a.note"));
  await(NotesActions(controller).deleteNote("notes/b.note"));
  await(NotesActions(controller).deleteFolderOnDisk("notes/归档"));
  await(NotesActions(controller).deleteFolderOnDisk("notes/项目"));
  pane->trashButton()->click();
  QTRY_TRUE(pane->emptyTrashButton()->isEnabled());
  // Two notes and two folders give four rows, although 项目 still held 计划.note: a note trashed along
  // with its folder gets no row of its own.
  const QStringList listed = visibleTrashItemIds(controller.state());
  ASSERT_EQ(listed.size(), 4);
  // The first listed row is focused; restoring it moves the focus to the first row left.
  EXPECT_EQ(pane->trashSelection().focus, listed[0]);
  QWidget* first = pane->trashRow(listed[0]);
  ASSERT_NE(first, nullptr);
  // The row's tool button opens the menu that offers restoring.
  first->findChild<QToolButton*>()->click();
  QMenu* menu = nullptr;
  // The lookup is part of the condition, so it is repeated on each try until the menu exists and
  // is visible.
  QTRY_TRUE((menu = pane->findChild<QMenu*>("notesTrashMenu")) && menu->isVisible());
  choose(menu, "恢复");
  QTRY_EQ(visibleTrashItemIds(controller.state()).size(), qsizetype(3));
  // With listed[0] restored, listed[1] is the first of the three rows left.
  QTRY_EQ(pane->trashSelection().focus, std::optional<QString>(listed[1]));

  // Emptying asks with the counts of every trashed folder and file.
  const size_t folders = listItems(controller.state().trashFolders).size();
  // Both counts come from the full trash lists and not from the visible rows, and are read before
  // the emptying clears them.
  const size_t notes = listItems(controller.state().trashNotes).size();
  pane->emptyTrashButton()->click();
  QDialog* confirm = dialog("notesConfirmDialog");
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->findChild<QLabel*>("confirmationMessage")->text(),
            QString("彻底删除垃圾桶中的 %1 个目录和%2 个文件？目录内的内容也会一并删除，且无法恢复。")
                .arg(folders)
                .arg(notes));
  press(confirm, "一键清空");
  // The toast reports the end of the emptying; after it the view must show its empty label and
  // disable the button again.
  QTRY_EQ(toast(), "垃圾桶已清空。");
  QTRY_TRUE(pane->findChild<QLabel*>("notesTrashEmpty")->isVisible());
  EXPECT_FALSE(pane->emptyTrashButton()->isEnabled());
}
