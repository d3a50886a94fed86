#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/desktop/desktop_shell.h"
#include "app/shell/damaged_file_notice.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/stickies/infrastructure/stickies_module_storage.h"
#include "features/stickies/presentation/sticky_toolbar.h"
#include "features/stickies/presentation/stickies_page.h"
#include "features/stickies/stickies_actions.h"
#include "support/accessible_press.h"
#include "support/data_root_fixture.h"
#include "support/shell_window.h"
#include "support/widget_lookup.h"

// The board file as the page guards it: a damaged file is told of and left unwritten until the
// user starts it anew, and no change may make the file larger than a load reads.
namespace {

class StickiesFileGuardTest : public DataRootTest {
 protected:
  QString stateFile() const { return StickiesModuleStorage::stateFile(root()); }

  void showBoard() {
    await(controller.load());
    shown.show(controller, WorkspaceRoute::stickies);
    page = shown.page<StickiesPage>(WorkspaceRoute::stickies);
    ASSERT_NE(page, nullptr);
    QTRY_TRUE(page->isVisible());
  }
  QString toast() const {
    QWidget* widget = shown.shell->services().toast().toastWidget();
    return widget && widget->isVisible() ? shown.shell->services().toast().text() : QString();
  }

  WorkspaceController controller;  // outlives the window, whose shell uses it
  ShellWindow shown;
  StickiesPage* page = nullptr;
};

TEST_F(StickiesFileGuardTest, ABoardFileCutInHalfIsToldOfAndKeptUntilTheUserStartsItAnew) {
  setClock(QDateTime(QDate(2026, 3, 21), QTime(10, 58)));
  QDir().mkpath(QFileInfo(stateFile()).path());
  const QByteArray whole =
      R"({"schemaVersion": 1, "notes": [{"id": "s1", "text": "第一张"}, {"id": "s2", "text": "第二张"}]})";
  const QByteArray half = whole.left(whole.size() / 2);
  writeFileBytes(stateFile(), half);
  showBoard();

  DamagedFileNotice* notice = page->damagedFileNotice();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  const QStringList copies = QDir(QFileInfo(stateFile()).path()).entryList({QStringLiteral("state.json.corrupt-*")});
  ASSERT_EQ(copies.size(), 1);
  const QString copy = QFileInfo(stateFile()).path() + u'/' + copies[0];
  EXPECT_EQ(readFileBytes(copy), half);
  const QString text = notice->text()->text();
  EXPECT_TRUE(text.contains(stateFile()) && text.contains(copy) && text.contains(QStringLiteral("已损坏")))
      << text.toStdString();

  // A new note stays on the board, but the file keeps its bytes, and the user hears why.
  QTest::mouseClick(page->toolbar()->createButton(), Qt::LeftButton);
  QTRY_EQ(listItems(controller.state().stickyNotes).size(), 1u);
  await(controller.waitForPersistIdle());
  EXPECT_EQ(readFileBytes(stateFile()), half);
  QTRY_TRUE(toast().startsWith(QStringLiteral("未能保存：便签")));

  // "重新开始" through its accessible action: the board is written, the copy stays.
  pressAccessibly(findButton(notice, QStringLiteral("重新开始")));
  QTRY_TRUE(!notice->isVisible());
  await(controller.waitForPersistIdle());
  const StickiesModuleStorage::ReadResult read = StickiesModuleStorage::read(root(), {}, {});
  EXPECT_TRUE(read.keptAsidePaths.isEmpty());
  EXPECT_EQ(listItems(read.snapshot.notes).size(), 1u);
  EXPECT_EQ(readFileBytes(copy), half);
  EXPECT_TRUE(controller.unsavedLabels().isEmpty());
}

TEST_F(StickiesFileGuardTest, ANewNoteThatWouldPassTheLoadBoundIsRefusedWithAMessage) {
  setClock(QDateTime(QDate(2026, 3, 21), QTime(10, 58)));
  showBoard();
  // One note filled until the file is 100 bytes short of the bound: a new note cannot fit.
  StickyNote big;
  big.id = QStringLiteral("big");
  big.createdAt = big.updatedAt = QStringLiteral("2026-03-21 10:58");
  const StickyViewport viewport = controller.state().stickyViewport;
  const auto fileSize = [&viewport](const StickyNote& note) {
    return qint64(dumpJson(StickiesModuleStorage::toFileJson(makeSharedList(std::vector<StickyNote>{note}), viewport))
                      .size());
  };
  big.text = QString(StorageFs::kLoadSizeLimit - 100 - fileSize(big), u'x');
  ASSERT_EQ(fileSize(big), StorageFs::kLoadSizeLimit - 100);
  controller.replaceState(controller.state().copyWith({.stickyNotes = makeSharedList(std::vector<StickyNote>{big})}));
  controller.notifyAndPersist();
  await(controller.waitForPersistIdle());
  const QByteArray before = readFileBytes(stateFile());

  QTest::mouseClick(page->toolbar()->createButton(), Qt::LeftButton);
  QTRY_EQ(toast(), StickiesActions::kTooLargeMessage);
  await(controller.waitForPersistIdle());
  EXPECT_EQ(listItems(controller.state().stickyNotes).size(), 1u);
  EXPECT_EQ(readFileBytes(stateFile()), before);
  EXPECT_TRUE(controller.unsavedLabels().isEmpty());
}

}  // namespace
