#include <QSignalSpy>
#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/state/workspace_controller.h"
#include "app/state/workspace_store.h"
#include "app/storage/write_retries.h"
#include "features/boards/boards_actions.h"
#include "features/navigation/navigation_actions.h"
#include "features/stickies/stickies_actions.h"
#include "support/bad_files.h"
#include "support/data_root_fixture.h"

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

// Every module's own file, made bad in each way of the shared table, under the real readers and
// writers: the rest of the workspace loads, the module tells which file and logs it, nothing
// is written at the start, and a later change of the module leaves the file's bytes alone.
using BadKind = bad_files::Kind;

struct ModuleUnderTest {
  bad_files::ModuleFile file;
  // The row whose load notices tell of the file; empty for the navigator, whose page asks
  // NavigationActions::metadataProblem.
  QString row;
  // A change the module writes to this file.
  std::function<void(WorkspaceController&)> change;
  // Whether the file stays unwritten after the change; otherwise (the boards' space order) its
  // bytes survive in the copy kept aside, and the file is written anew.
  bool held = true;
};

std::vector<ModuleUnderTest> badFileModules() {
  return {
      {{"stickies", QStringLiteral("stickies/state.json"),
        R"({"schemaVersion": 1, "notes": [{"id": "s1", "text": "一@@"}, {"id": "s2", "text": "二"}]})",
        R"({"schemaVersion": 1, "notes": 5})",
        R"({"schemaVersion": 1, "notes": [{"id": "s1", "text": "一"}, {"id": "s2", "text": 7}]})"},
       QStringLiteral("stickies"),
       [](WorkspaceController& c) { StickiesActions(c).createStickyNote(10, 10); }},
      {{"resources", QStringLiteral("resources/resources.json"),
        R"({"namespaces": [{"id": "n1", "name": "默认"}], "hosts": [{"id": "h1", "namespace": "默认", "name": "db@@"}]})",
        R"({"namespaces": [{"id": "n1", "name": "默认"}], "hosts": 5})",
        R"({"namespaces": [{"id": "n1", "name": "默认"}], "hosts": [{"id": "h1", "namespace": "默认", "name": "db", "aliases": "x"}]})"},
       QStringLiteral("resources"),
       [](WorkspaceController& c) {
         WorkspaceState next = c.state();
         next.resourceHosts = makeSharedList(std::vector<ResourceHost>{
             ResourceHost::fromJson(Json{{"id", "h-new"}, {"namespace", "默认"}, {"name", "新主机"}})});
         c.replaceState(next);
         c.notifyAndPersist();
       }},
      {{"schedule", QStringLiteral("schedule/events.json"),
        R"([{"id": "e1", "title": "会@@", "date": "2026-03-02"}])", R"({"events": []})",
        R"([{"id": "e1", "title": "会", "date": "2026-03-02"}, {"id": "e2", "title": "议", "date": 5}])"},
       QStringLiteral("schedule"),
       [](WorkspaceController& c) {
         WorkspaceState next = c.state();
         next.events = makeSharedList(std::vector<ScheduleEvent>{
             ScheduleEvent::fromJson(Json{{"id", "e-new"}, {"title", "新"}, {"date", "2026-03-03"}})});
         c.replaceState(next);
         c.notifyAndPersist();
       }},
      {{"navigator", QStringLiteral("navigation/meta.json"),
        R"({"schemaVersion": 1, "spaces": {"nav-space-default": {"name": "默认@@", "categoryIds": []}}})",
        R"({"schemaVersion": 1, "spaceOrder": 5})",
        R"({"schemaVersion": 1, "items": {"navigation/默认/常用/站点.txt": {"tags": "x"}}})"},
       QString(),
       [](WorkspaceController& c) { await(NavigationActions(c).createNavCategory(QStringLiteral("新分类"), QString())); }},
      {{"boards", QStringLiteral("boards/meta.json"), R"({"workspaceOrder": ["workspace-default", "@@"]})",
        R"({"workspaceOrder": 5})", R"({"workspaceOrder": [{"id": "workspace-default"}]})"},
       QStringLiteral("boards"),
       [](WorkspaceController& c) { BoardsActions(c).createWorkspace(QStringLiteral("新空间"), QString()); },
       false},
  };
}

TEST_F(DataRootFaultsTest, EachModuleKeepsItsBadFileAndTellsOfIt) {
  startLog(false);
  int n = 0;
  for (const ModuleUnderTest& module : badFileModules()) {
    for (const bad_files::Case& bad : bad_files::cases()) {
      const std::string label = std::string(module.file.module) + ", " + bad.name;
      SCOPED_TRACE(label);
      // A root of its own, loaded and written once, so every module file is there.
      const QString root = homeDir_.file(QStringLiteral("root-%1").arg(++n));
      await(WorkspaceStore::configureRoot(root, std::nullopt));
      {
        WorkspaceController first;
        await(first.load());
        StickiesActions(first).createStickyNote(0, 0);
        await(first.waitForPersistIdle());
      }
      const QString path = root + u'/' + module.file.relative;
      const QByteArray made = bad_files::make(path, bad.kind, module.file);
      const QStringList siblings = folderEntries(QFileInfo(path).path());

      WorkspaceController controller;
      await(controller.load());
      ASSERT_TRUE(controller.isLoaded());
      await(controller.waitForPersistIdle());
      // The rest of the workspace is there, and nothing was written or failed at the start.
      EXPECT_FALSE(listItems(controller.state().workspaces).empty());
      for (const TaskWorkspace& space : listItems(controller.state().workspaces)) {
        EXPECT_NE(space.name, QStringLiteral("meta.json"));  // no space where a file belongs
      }
      EXPECT_FALSE(listItems(controller.state().scheduleCategories).empty());
      EXPECT_TRUE(controller.unsavedLabels().isEmpty()) << controller.unsavedLabels().join(u',').toStdString();
      EXPECT_TRUE(bad_files::strangersBeside(path, siblings).isEmpty())
          << bad_files::strangersBeside(path, siblings).join(u',').toStdString();
      // A damaged events file never brings the sample events back.
      if (module.row == QStringLiteral("schedule") && bad.kind != BadKind::wrongTypeInEntry) {
        EXPECT_TRUE(listItems(controller.state().events).empty());
      }

      // The module tells which file, and the log names it.
      if (module.row.isEmpty()) {
        EXPECT_TRUE(NavigationActions::metadataProblem(root).contains(path))
            << NavigationActions::metadataProblem(root).toStdString();
      } else {
        const std::vector<WorkspaceLoadNotice> notices = controller.takeLoadNotices(module.row);
        ASSERT_FALSE(notices.empty());
        EXPECT_TRUE(notices.front().file == path || notices.front().problem.contains(path))
            << notices.front().problem.toStdString();
      }
      EXPECT_TRUE(logNames(path));

      // A change of the module leaves the file alone; its bytes are never lost.
      const QByteArray afterLoad = bad_files::whatIsAt(path);
      module.change(controller);
      await(controller.waitForPersistIdle());
      if (module.held || bad.kind == BadKind::fifo || bad.kind == BadKind::folder) {
        EXPECT_EQ(bad_files::whatIsAt(path), afterLoad);
      }
      if (bad_files::isRegular(bad.kind)) {
        const QFileInfo info(path);
        bool kept = bad_files::whatIsAt(path) == made;
        for (const QString& copy : info.dir().entryList({info.fileName() + QStringLiteral(".corrupt-*")})) {
          kept = kept || readFileBytes(info.dir().filePath(copy)) == made;
        }
        EXPECT_TRUE(kept);
      }
      if (bad.kind == BadKind::tooLarge) {
        const QFileInfo info(path);
        qint64 size = QFileInfo(path).size();
        for (const QString& copy : info.dir().entryList({info.fileName() + QStringLiteral(".too-large-*")})) {
          size = std::max(size, QFileInfo(info.dir().filePath(copy)).size());
        }
        EXPECT_EQ(size, StorageFs::kLoadSizeLimit + 1);
      }
      EXPECT_TRUE(bad_files::strangersBeside(path, siblings + QStringList{QStringLiteral("新空间")}).isEmpty())
          << bad_files::strangersBeside(path, siblings).join(u',').toStdString();
    }
  }
}

}  // namespace
