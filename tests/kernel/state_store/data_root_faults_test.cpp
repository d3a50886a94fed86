#include <QSignalSpy>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "app/state/workspace_controller.h"
#include "app/state/workspace_store.h"
#include "app/storage/write_retries.h"
#include "support/data_root_fixture.h"
#include "features/boards/boards_actions.h"

// The whole program's data root under faults: files that cannot be read, a full disk, special
// and huge files in the places of module files.
namespace {

const QString kSpace = QStringLiteral("workspace-default");
const QString kBoard = QStringLiteral("board-mvp");
// Two tasks of the sample board, by their folders.
const QString kProtoFile = QStringLiteral("boards/默认/MVP 发布/完成桌面端 HTML 原型/content.txt");
const QString kIaFile = QStringLiteral("boards/默认/MVP 发布/梳理入口信息架构/content.txt");

// One version of a file: its stamp (a replaced file has a new inode) and its bytes.
std::pair<FileStamp, QByteArray> versionOf(const QString& path) { return {fileStamp(path), readFileBytes(path)}; }

bool isFifo(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

class DataRootFaultsTest : public DataRootTest {
 protected:
  // A root that has been loaded and written once, so every module file exists.
  void seedRoot() {
    WorkspaceController first;
    await(first.load());
    WorkspaceState next = first.state();
    next.stickyNotes = makeSharedList(std::vector<StickyNote>{StickyNote::fromJson(Json{{"id", "s1"}, {"text", "x"}})});
    first.replaceState(next);
    await(first.persist());
  }

  // Any text written to the log that names the path.
  bool logNames(const QString& path) {
    for (const Json& record : logRecords()) {
      if (QString::fromStdString(record.dump()).contains(path)) {
        return true;
      }
    }
    return false;
  }

  static void tick(WorkspaceController& controller, const QString& taskId, bool done) {
    BoardsActions(controller).toggleTaskCompleted(kSpace, kBoard, taskId, done);
  }
};

// Running as root, a mode of 000 does not stop a read: the read fault stands in for it.
void makeUnreadable(const QString& path) {
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
  detail::setFsFaultInjector([path](detail::FsStep step, const QString& at) {
    return step == detail::FsStep::Read && at == path && ::geteuid() == 0 ? EACCES : 0;
  });
}

TEST_F(DataRootFaultsTest, AnUnreadableTaskFileIsUntouchedAfterATickAndItsOwnChangeIsReportedUnsaved) {
  startLog(false);
  seedRoot();
  const QString proto = file(kProtoFile);
  const auto before = versionOf(proto);
  makeUnreadable(proto);

  WorkspaceController controller;
  await(controller.load());
  EXPECT_TRUE(logNames(proto));  // marked in the log at the load
  tick(controller, QStringLiteral("task-ia"), true);
  await(controller.waitForPersistIdle());
  EXPECT_TRUE(readFileText(file(kIaFile)).contains("status: done"));
  EXPECT_TRUE(controller.unsavedLabels().isEmpty());
  EXPECT_EQ(fileStamp(proto), before.first);  // not replaced (its bytes are compared once readable)

  // A change to that very task cannot be saved without writing over the file: it is not.
  QSignalSpy unsaved(&controller, &WorkspaceController::unsavedChanged);
  tick(controller, QStringLiteral("task-proto"), true);
  await(controller.waitForPersistIdle());
  EXPECT_EQ(controller.unsavedLabels(), QStringList{QStringLiteral("看板")});
  EXPECT_GE(unsaved.count(), 1);
  detail::setFsFaultInjector({});
  ::chmod(QFile::encodeName(proto).constData(), 0644);
  EXPECT_EQ(versionOf(proto), before);
}

TEST_F(DataRootFaultsTest, OnAFullDiskEachModuleWritesApartAndTheFailedOneIsWrittenOnceSpaceReturns) {
  seedRoot();
  WorkspaceController controller;
  await(controller.load());
  const QString boards = file(QStringLiteral("boards/"));
  detail::setFsFaultInjector([boards](detail::FsStep step, const QString& path) {
    return step == detail::FsStep::WriteTemp && path.startsWith(boards) ? ENOSPC : 0;
  });
  tick(controller, QStringLiteral("task-ia"), true);
  controller.setRoute(WorkspaceRoute::notes);
  controller.updatePreferences({.scheduleShowCompletedEvents = false});
  await(controller.waitForPersistIdle());
  // The board tree failed; the settings behind it in the table were written all the same.
  EXPECT_EQ(controller.unsavedLabels(), QStringList{QStringLiteral("看板")});
  EXPECT_EQ(readJsonFile(file(QStringLiteral("settings/ui_state.json")))["route"], "notes");
  EXPECT_EQ(readJsonFile(file(QStringLiteral("settings/preferences.json")))["scheduleShowCompletedEvents"], false);
  EXPECT_FALSE(readFileText(file(kIaFile)).contains("status: done"));
  try {
    std::rethrow_exception(controller.lastSaveFailure());
  } catch (const FileSystemError& error) {
    EXPECT_EQ(error.osCode(), ENOSPC);
  } catch (...) {
    ADD_FAILURE() << "the failure is not the disk's";
  }

  // Space returns; the next persist, whatever it is for, writes the tree again.
  detail::setFsFaultInjector({});
  controller.setRoute(WorkspaceRoute::overview);
  await(controller.waitForPersistIdle());
  EXPECT_TRUE(readFileText(file(kIaFile)).contains("status: done"));
  EXPECT_TRUE(controller.unsavedLabels().isEmpty());
  EXPECT_FALSE(controller.lastSaveFailure());
}

TEST_F(DataRootFaultsTest, AFailedWriteIsTriedAgainOnRequestBeforeAQuit) {
  seedRoot();
  WorkspaceController controller;
  await(controller.load());
  detail::setFsFaultInjector(
      [](detail::FsStep step, const QString&) { return step == detail::FsStep::WriteTemp ? ENOSPC : 0; });
  tick(controller, QStringLiteral("task-ia"), true);
  await(controller.waitForPersistIdle());
  EXPECT_EQ(controller.unsavedLabels().first(), QStringLiteral("看板"));
  await(controller.retryUnsaved());  // still full
  EXPECT_FALSE(controller.unsavedLabels().isEmpty());
  detail::setFsFaultInjector({});
  await(controller.retryUnsaved());
  EXPECT_TRUE(controller.unsavedLabels().isEmpty());
  EXPECT_TRUE(readFileText(file(kIaFile)).contains("status: done"));
  EXPECT_TRUE(WriteRetries::isEmpty());
}

TEST_F(DataRootFaultsTest, AFifoInAnyModuleFilesPlaceNeverStallsTheLoadAndIsLeftAlone) {
  startLog(false);
  seedRoot();
  const QString cases[] = {
      QStringLiteral("schedule/events.json"),
      QStringLiteral("schedule/categories.json"),
      QStringLiteral("settings/ui_state.json"),
      QStringLiteral("settings/preferences.json"),
      QStringLiteral("stickies/state.json"),
      QStringLiteral("resources/resources.json"),
      QStringLiteral("boards/meta.json"),
      QStringLiteral("boards/默认/meta.json"),
      kProtoFile,
      QStringLiteral("boards/默认/MVP 发布/meta.json"),
      QStringLiteral("passwords/secure/meta.json"),
      QStringLiteral("notes/fifo.md"),
  };
  for (const QString& relative : cases) {
    const QString path = file(relative);
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0) << relative.toStdString();
  }
  WorkspaceController controller;
  await(controller.load());  // would block for good on the first FIFO it opened
  EXPECT_TRUE(controller.isLoaded());
  tick(controller, QStringLiteral("task-ia"), true);
  controller.setRoute(WorkspaceRoute::schedule);
  await(controller.waitForPersistIdle());
  for (const QString& relative : cases) {
    EXPECT_TRUE(logNames(file(relative))) << relative.toStdString();
    EXPECT_TRUE(isFifo(file(relative))) << relative.toStdString();
  }
  EXPECT_TRUE(readFileText(file(kIaFile)).contains("status: done"));
  // What a FIFO stands in the place of cannot be saved, and the user hears of it.
  EXPECT_TRUE(controller.unsavedLabels().contains(QStringLiteral("界面状态")));
}

TEST_F(DataRootFaultsTest, FilesTooLargeToLoadAreKeptAsideAndTheirModulesOtherRecordsKept) {
  startLog(false);
  seedRoot();
  writeFileText(file(QStringLiteral("schedule/categories.json")), QStringLiteral("[\"工作::#123456\"]"));
  const qint64 size = 200LL * 1000 * 1000;
  for (const QString& relative : {QStringLiteral("schedule/events.json"), kProtoFile}) {
    QFile huge(file(relative));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(huge.resize(size));  // sparse: no room on the disk
  }
  WorkspaceController controller;
  await(controller.load());
  for (const QString& relative : {QStringLiteral("schedule/events.json"), kProtoFile}) {
    const QFileInfo original(file(relative));
    const QStringList copies = original.dir().entryList({original.fileName() + QStringLiteral(".too-large-*")});
    ASSERT_EQ(copies.size(), 1) << relative.toStdString();
    EXPECT_EQ(QFileInfo(original.dir().filePath(copies[0])).size(), size);
    EXPECT_TRUE(logNames(original.dir().filePath(copies[0])));
  }
  EXPECT_EQ(listItems(controller.state().scheduleCategories), std::vector<QString>{QStringLiteral("工作::#123456")});
  int tasks = 0;
  for (const TaskBoard& board : listItems(controller.state().workspaces).front().boards) tasks += board.tasks.size();
  EXPECT_EQ(tasks, 5);
  const std::vector<WorkspaceLoadNotice> notices = controller.takeLoadNotices(QStringLiteral("schedule"));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].file, file(QStringLiteral("schedule/events.json")));
  EXPECT_TRUE(controller.takeLoadNotices(QStringLiteral("schedule")).empty());  // given out once
}

}  // namespace
