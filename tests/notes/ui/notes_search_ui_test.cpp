#include <QApplication>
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
#include "app/storage/write_queue.h"
#include "features/notes/notes_actions.h"
#include "features/notes/presentation/notes_pane.h"
#include "features/notes/presentation/notes_search_results.h"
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
  QApplication::processEvents();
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
  QApplication::processEvents();
  EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
}

}  // namespace
