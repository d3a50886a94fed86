#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTest>

#include "app/desktop/desktop_shell.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "app/storage/io_queues.h"
#include "app/storage/write_queue.h"
#include "features/notes/notes_actions.h"
#include "features/notes/presentation/notes_pane.h"
#include "features/notes/presentation/notes_search_results.h"
#include "features/notes/presentation/notes_search_runner.h"
#include "notes/ui/notes_shell_support.h"
#include "notes/ui/wait_support.h"
#include "support/data_root_fixture.h"

namespace {

// Two folders and three notes whose names hold "plan", one note that does not, shown in a
// real shell on the notes route.
class NotesSearchUiTest : public DataRootTest {
 protected:
  void SetUp() override {
    await(controller.load());
    QDir(file("notes")).removeRecursively();
    QDir().mkpath(file("notes/Planning"));
    QDir().mkpath(file("notes/旧 plans"));
    for (const char* name : {"plan-a.txt", "plan-b.txt", "plan-c.txt", "other.txt"}) {
      writeFileText(file(QStringLiteral("notes/") + QString::fromUtf8(name)), QStringLiteral("some text"));
    }
    await(NotesActions(controller).refreshNotes());
    shell = showShellOnNotes(controller, window);
    pane = qobject_cast<NotesPane*>(shell->middlePaneFor(WorkspaceRoute::notes));
    ASSERT_NE(pane, nullptr);
    field = shell->services().searchField();
    view = pane->searchResultsView();
  }
  void TearDown() override {
    delete shell;
    await(WriteQueue::waitForWritesUnder(root()));
  }

  void type(const QString& text) {
    field->setFocus();
    QTest::keyClicks(field, text);
    waitForResults();
  }
  // The search runs off the UI thread: its rows come a moment after the key.
  void waitForResults() {
    QApplication::processEvents();
    QTRY_TRUE(!pane->searchPending());
    QApplication::processEvents();
  }
  void press(Qt::Key key) {
    QTest::keyClick(field, key);
    QApplication::processEvents();
  }
  // The result the results view marks as selected, by its shown name.
  QString selectedName() const {
    NotesSearchResultsModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      if (model->index(row).data(NotesSearchResultsModel::selectedRole).toBool()) {
        return model->index(row).data().toString();
      }
    }
    return QString();
  }
  QStringList shownRows() const {
    QStringList rows;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
      rows << view->model()->index(row).data().toString();
    }
    return rows;
  }
  void clickResult(int resultIndex) {
    const QModelIndex index = view->model()->index(view->model()->rowOfResult(resultIndex));
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->list()->visualRect(index).center());
    QApplication::processEvents();
  }

  WorkspaceController controller;
  QMainWindow window;
  DesktopShell* shell = nullptr;
  NotesPane* pane = nullptr;
  QLineEdit* field = nullptr;
  NotesSearchResultsView* view = nullptr;
};

// Voice input and on-screen keyboards set the field's text through the accessible text
// interfaces, without a key: the search runs all the same.
TEST_F(NotesSearchUiTest, TextSetThroughTheAccessibleInterfacesRunsTheSearch) {
  QAccessibleInterface* ia = QAccessible::queryAccessibleInterface(field);
  ASSERT_NE(ia, nullptr);
  ia->setText(QAccessible::Value, QStringLiteral("plan-b"));
  waitForResults();
  ASSERT_TRUE(view->isVisible());
  EXPECT_EQ(shownRows(), (QStringList{"文件与笔记 (1)", "plan-b.txt"}));

  QAccessibleEditableTextInterface* editable = ia->editableTextInterface();
  ASSERT_NE(editable, nullptr);
  editable->replaceText(0, int(field->text().size()), QStringLiteral("other"));
  waitForResults();
  EXPECT_EQ(shownRows(), (QStringList{"文件与笔记 (1)", "other.txt"}));
  editable->deleteText(0, int(field->text().size()));
  QTRY_TRUE(!view->isVisible());
}

TEST_F(NotesSearchUiTest, TypingShowsBothSectionsAndTheArrowsMoveTheSelectionInsideThem) {
  type(QStringLiteral("plan"));
  ASSERT_TRUE(view->isVisible());
  EXPECT_EQ(shownRows(), (QStringList{"目录 (2)", "Planning", "旧 plans", "文件与笔记 (3)", "plan-a.txt", "plan-b.txt",
                                      "plan-c.txt"}));
  EXPECT_EQ(selectedName(), QStringLiteral("Planning"));
  press(Qt::Key_Up);
  EXPECT_EQ(pane->searchSelectedIndex(), 0);
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  // Index 2 is the first file row, past both folders.
  EXPECT_EQ(pane->searchSelectedIndex(), 2);
  EXPECT_EQ(selectedName(), QStringLiteral("plan-a.txt"));
  for (int i = 0; i < 4; ++i) {
    press(Qt::Key_Down);
  }
  EXPECT_EQ(pane->searchSelectedIndex(), 4);
  EXPECT_EQ(selectedName(), QStringLiteral("plan-c.txt"));
  // The field kept every key: its text is what was typed.
  EXPECT_EQ(field->text(), QStringLiteral("plan"));
  // Another letter is another query: the selection starts over.
  type(QStringLiteral("-"));
  EXPECT_EQ(pane->searchSelectedIndex(), 0);
  EXPECT_EQ(selectedName(), QStringLiteral("plan-a.txt"));
}

TEST_F(NotesSearchUiTest, EnterOpensTheSelectedRowAndAClickOpensWithoutMovingTheSelection) {
  type(QStringLiteral("plan"));
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  press(Qt::Key_Return);
  EXPECT_EQ(controller.state().activeNoteId, QStringLiteral("notes/plan-b.txt"));
  clickResult(1);
  EXPECT_EQ(controller.state().activeFolderId, QStringLiteral("notes/旧 plans"));
  EXPECT_TRUE(controller.state().activeNoteId.isEmpty());
  EXPECT_EQ(pane->searchSelectedIndex(), 3);
  EXPECT_EQ(selectedName(), QStringLiteral("plan-b.txt"));
}

TEST_F(NotesSearchUiTest, EnterAfterTheResultsShrankOpensTheLastOne) {
  type(QStringLiteral("plan-"));
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  EXPECT_EQ(pane->searchSelectedIndex(), 2);
  // Two of the files go to the trash while the text stays: the index points past the list.
  await(NotesActions(controller).deleteNote(QStringLiteral("notes/plan-c.txt")));
  await(NotesActions(controller).deleteNote(QStringLiteral("notes/plan-b.txt")));
  waitForResults();
  EXPECT_EQ(shownRows(), (QStringList{"文件与笔记 (1)", "plan-a.txt"}));
  EXPECT_EQ(pane->searchSelectedIndex(), 2);
  press(Qt::Key_Enter);
  EXPECT_EQ(controller.state().activeNoteId, QStringLiteral("notes/plan-a.txt"));
}

TEST_F(NotesSearchUiTest, EscapeClearsAndNothingMatchingSaysSo) {
  type(QStringLiteral("  Zebra"));
  ASSERT_TRUE(view->showsNoMatch());
  EXPECT_EQ(view->noMatchLabel()->text(), QStringLiteral("没有匹配“Zebra”的目录或文件。"));
  // Without results the keys are the field's own: Escape does not clear it.
  press(Qt::Key_Escape);
  EXPECT_EQ(field->text(), QStringLiteral("  Zebra"));
  field->clear();
  type(QStringLiteral("plan"));
  press(Qt::Key_Escape);
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_TRUE(pane->treeView()->isVisible());
  // Blanks alone search nothing: the tree stays.
  type(QStringLiteral("   "));
  EXPECT_TRUE(pane->treeView()->isVisible());
}

TEST_F(NotesSearchUiTest, TheSelectedRowIsCentredByAShortAnimation) {
  for (int i = 0; i < 30; ++i) {
    writeFileText(file(QStringLiteral("notes/plan-%1.md").arg(i, 2, 10, QLatin1Char('0'))), QStringLiteral("x"));
  }
  await(NotesActions(controller).refreshNotes());
  window.resize(1200, 500);
  type(QStringLiteral("plan"));
  EXPECT_EQ(view->scrollAnimation()->duration(), 120);
  EXPECT_EQ(view->scrollAnimation()->easingCurve().type(), QEasingCurve::OutCubic);
  for (int i = 0; i < 20; ++i) {
    press(Qt::Key_Down);
  }
  QListView* list = view->list();
  const auto centredOffset = [&] {
    const QRect rect = list->visualRect(view->model()->index(view->model()->rowOfResult(pane->searchSelectedIndex())));
    return std::abs(rect.center().y() - list->viewport()->height() / 2);
  };
  QTRY_TRUE(list->verticalScrollBar()->value() > 0 && centredOffset() <= 2);
  QTRY_TRUE(view->scrollAnimation()->state() == QAbstractAnimation::Stopped);
  // An edit elsewhere recomputes the results; the list stays where it was.
  const int scrolled = list->verticalScrollBar()->value();
  NotesActions(controller).updateNoteContent(QStringLiteral("notes/plan-00.md"), QStringLiteral("changed"));
  waitForResults();
  EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
}

TEST_F(NotesSearchUiTest, KeysPressedWhileTheSearchRunsActOnItsResults) {
  field->setFocus();
  // No wait between the letters and the arrows: whether or not the rows are there yet, the
  // arrows and Enter act on the rows of the text typed before them.
  QTest::keyClicks(field, QStringLiteral("plan"));
  QTest::keyClick(field, Qt::Key_Down);
  QTest::keyClick(field, Qt::Key_Down);
  QTest::keyClick(field, Qt::Key_Down);
  QTest::keyClick(field, Qt::Key_Return);
  waitForResults();
  EXPECT_EQ(pane->searchSelectedIndex(), 3);
  EXPECT_EQ(selectedName(), QStringLiteral("plan-b.txt"));
  EXPECT_EQ(controller.state().activeNoteId, QStringLiteral("notes/plan-b.txt"));
  EXPECT_EQ(field->text(), QStringLiteral("plan"));
}

// The counts of the headings are those of every match, while rows are made only when drawn.
TEST_F(NotesSearchUiTest, HeadingsCountEveryMatchOfALongList) {
  for (int i = 0; i < 1500; ++i) {
    writeFileText(file(QStringLiteral("notes/Planning/n%1.txt").arg(i, 4, 10, QLatin1Char('0'))),
                  QStringLiteral("a plan for %1").arg(i));
  }
  await(NotesActions(controller).refreshNotes());
  type(QStringLiteral("plan"));
  const QStringList rows = shownRows();
  ASSERT_EQ(rows.size(), 1 + 2 + 1 + 1503);
  EXPECT_EQ(rows[0], QStringLiteral("目录 (2)"));
  EXPECT_EQ(rows[3], QStringLiteral("文件与笔记 (1503)"));
  // Files named with the query first, then those whose folder path holds it, by name.
  EXPECT_EQ(rows.mid(4, 4), (QStringList{"plan-a.txt", "plan-b.txt", "plan-c.txt", "n0000.txt"}));
  EXPECT_EQ(rows.back(), QStringLiteral("n1499.txt"));
  // The drawn rows carry their snippets and path labels.
  const std::optional<NotesSearchResult> last = view->model()->resultAt(int(rows.size()) - 1);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->pathLabel, QStringLiteral("Planning"));
  EXPECT_EQ(last->level, 3);
  EXPECT_EQ(last->snippet, QStringLiteral("a plan for 1499"));
}

// Another program changes the notes folder while a search is shown: after the rescan the rows
// are those of the files on disk, created, renamed, deleted and edited ones alike.
TEST_F(NotesSearchUiTest, ResultsFollowFilesChangedOnDiskByAnotherProgram) {
  type(QStringLiteral("plan"));
  ASSERT_EQ(shownRows(), (QStringList{"目录 (2)", "Planning", "旧 plans", "文件与笔记 (3)", "plan-a.txt", "plan-b.txt",
                                      "plan-c.txt"}));
  writeFileText(file("notes/plan-d.txt"), QStringLiteral("new"));
  ASSERT_TRUE(QFile::rename(file("notes/plan-a.txt"), file("notes/zz-plan.txt")));
  ASSERT_TRUE(QFile::remove(file("notes/plan-b.txt")));
  writeFileText(file("notes/other.txt"), QStringLiteral("now there is a plan in here"));
  writeFileText(file("notes/旧 plans/inner.txt"), QStringLiteral("x"));
  // The pane's rescan button, pressed as a screen reader presses it.
  QAbstractButton* rescan = nullptr;
  for (QAbstractButton* button : pane->findChildren<QAbstractButton*>()) {
    if (button->accessibleName() == QStringLiteral("刷新目录") || button->toolTip() == QStringLiteral("刷新目录")) {
      rescan = button;
    }
  }
  ASSERT_NE(rescan, nullptr);
  QAccessible::queryAccessibleInterface(rescan)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_EQ(shownRows(), (QStringList{"目录 (2)", "Planning", "旧 plans", "文件与笔记 (5)", "plan-c.txt", "plan-d.txt",
                                    "zz-plan.txt", "inner.txt", "other.txt"}));
  const std::optional<NotesSearchResult> edited = view->model()->resultAt(8);
  ASSERT_TRUE(edited.has_value());
  EXPECT_EQ(edited->level, 4);
  EXPECT_EQ(edited->snippet, QStringLiteral("now there is a plan in here"));
  EXPECT_EQ(view->model()->resultAt(7)->pathLabel, QStringLiteral("旧 plans"));
  EXPECT_EQ(field->text(), QStringLiteral("plan"));
}

// Each row of the list is an accessible item named by its text; pressing a result opens it as a
// click does, and a heading presses to nothing.
TEST_F(NotesSearchUiTest, ResultRowsArePressedThroughTheirAccessibleAction) {
  type(QStringLiteral("plan"));
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view->list());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->childCount(), 7);
  QStringList names;
  for (int i = 0; i < list->childCount(); ++i) {
    names << list->child(i)->text(QAccessible::Name);
  }
  EXPECT_EQ(names, shownRows());
  QAccessibleInterface* planB = list->child(5);
  EXPECT_EQ(planB->text(QAccessible::Description), QStringLiteral("笔记根目录\nsome text"));
  EXPECT_TRUE(list->child(1)->state().selected);
  EXPECT_FALSE(planB->state().selected);
  EXPECT_TRUE(planB->rect().isValid());
  EXPECT_EQ(list->childAt(planB->rect().center().x(), planB->rect().center().y()), planB);
  ASSERT_NE(planB->actionInterface(), nullptr);
  planB->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(controller.state().activeNoteId, QStringLiteral("notes/plan-b.txt"));
  list->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(controller.state().activeFolderId, QStringLiteral("notes/旧 plans"));
  list->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(controller.state().activeFolderId, QStringLiteral("notes/旧 plans"));
  EXPECT_EQ(pane->searchSelectedIndex(), 0);
}

// A run overtaken by a newer one never reports: only the newest query's rows are shown.
TEST(NotesSearchRunnerTest, AStaleRunIsDropped) {
  std::vector<NoteFolder> folders;
  std::vector<NoteEntry> notes;
  for (int i = 0; i < 3000; ++i) {
    NoteEntry note;
    note.fileName = i % 2 ? QStringLiteral("alpha %1.txt").arg(i) : QStringLiteral("beta %1.txt").arg(i);
    note.id = QStringLiteral("notes/") + note.fileName;
    note.folderId = kNotesRootId;
    note.title = note.fileName.chopped(4);
    note.kind = NoteEntryKind::textFile;
    note.content = QStringLiteral("text");
    notes.push_back(note);
  }
  const SharedList<NoteFolder> folderList = makeSharedList(folders);
  const SharedList<NoteEntry> noteList = makeSharedList(notes);
  NotesSearchRunner runner;
  std::vector<std::pair<quint64, NotesSearchMatches>> reported;
  QObject::connect(&runner, &NotesSearchRunner::finished,
                   [&](quint64 run, const NotesSearchMatches& matches) { reported.emplace_back(run, matches); });
  runner.search(folderList, noteList, NotesTreeSortMode::nameAsc, QStringLiteral("a"));
  const quint64 newest = runner.search(folderList, noteList, NotesTreeSortMode::nameAsc, QStringLiteral("alpha"));
  QTRY_TRUE(!runner.running());
  // Whatever the first run got to before it was overtaken is dropped, on the worker or here.
  QTRY_TRUE(!busyWorkerPools().contains(QStringLiteral("notes-search")));
  QApplication::processEvents();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, newest);
  EXPECT_EQ(reported[0].second.query, QStringLiteral("alpha"));
  EXPECT_EQ(reported[0].second.noteCount(), 1500);
  // A cancelled run reports nothing either.
  runner.search(folderList, noteList, NotesTreeSortMode::nameAsc, QStringLiteral("beta"));
  runner.cancel();
  QTRY_TRUE(!busyWorkerPools().contains(QStringLiteral("notes-search")));
  QApplication::processEvents();
  EXPECT_EQ(reported.size(), 1u);
}

}  // namespace
