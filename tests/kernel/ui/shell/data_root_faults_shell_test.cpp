#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QSignalSpy>
#include <cerrno>
#include <csignal>

#include "app/desktop/desktop_app.h"
#include "app/desktop/desktop_shell.h"
#include "app/desktop/quit_drain.h"
#include "app/desktop/root_selection_screen.h"
#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/diagnostics/diagnostic_startup.h"
#include "app/shell/navigation_rail_pane.h"
#include "app/shell/shell_services.h"
#include "app/state/root_lock.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_store.h"
#include "app/storage/storage_fs.h"
#include "kernel/ui/shell/shell_test_support.h"

// What the user sees and what the disk holds when the data root fails the program: a full disk,
// a root another program holds, the log's first records at start.
namespace {

// Bounds far beyond what the work needs: no outcome here depends on how fast the machine is.
constexpr int kGenerousMs = 60000;

class FullDisk {
 public:
  explicit FullDisk(QString under) {
    detail::setFsFaultInjector([under = std::move(under)](detail::FsStep step, const QString& path) {
      return step == detail::FsStep::WriteTemp && path.startsWith(under) ? ENOSPC : 0;
    });
  }
  ~FullDisk() { spaceReturns(); }
  void spaceReturns() { detail::setFsFaultInjector({}); }
};

class DataRootFaultsShellTest : public ::testing::Test {
 protected:
  void startProgram() {
    await(WorkspaceStore::configureRoot(root, FakeDirectoryPicker::bookmarkFor(root)));
    window.resize(1200, 800);
    bootstrap = new OrvikBootstrap(&window);
    window.setCentralWidget(bootstrap);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return bootstrap->stage() == BootstrapStage::ready; }, kGenerousMs));
    shell = bootstrap->shell();
    ASSERT_NE(shell, nullptr);
  }
  void clickRoute(WorkspaceRoute route) {
    QTest::mouseClick(shell->rail()->buttonFor(route), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bootstrap->controller()->isPersistIdle(); }, kGenerousMs));
  }
  QString routeOnDisk() const {
    const QString file = root + "/settings/ui_state.json";
    return QFileInfo::exists(file) ? QString::fromStdString(readJsonFile(file).value("route", std::string()))
                                   : QString();
  }
  // Runs the program's own quit drain to its end.
  std::unique_ptr<QuitDrain> quit() {
    std::unique_ptr<QuitDrain> drain(makeAppQuitDrain(bootstrap, nullptr, kGenerousMs));
    QSignalSpy finished(drain.get(), &QuitDrain::finished);
    drain->start();
    EXPECT_TRUE(waitUntil([&] { return finished.count() > 0; }, kGenerousMs));
    return drain;
  }

  TempHome home;
  FakeDirectoryPicker picker;
  const QString root = home.path("root");
  QMainWindow window;
  OrvikBootstrap* bootstrap = nullptr;
  DesktopShell* shell = nullptr;
};

TEST_F(DataRootFaultsShellTest, AFullDiskShowsOneToastTheChangeIsWrittenOnceSpaceReturnsAndNothingIsLostAtQuit) {
  startProgram();
  FullDisk disk(root + "/settings/");
  clickRoute(WorkspaceRoute::stickies);
  // The page still shows the change; the toast names what could not be saved and why.
  EXPECT_EQ(bootstrap->controller()->state().route, WorkspaceRoute::stickies);
  QTRY_TRUE(shell->services().toast().text().startsWith(QStringLiteral("未能保存：")));
  const QString toast = shell->services().toast().text();
  EXPECT_TRUE(toast.contains(QStringLiteral("界面状态")) && toast.contains(QStringLiteral("（磁盘空间不足）")))
      << toast.toStdString();
  EXPECT_NE(routeOnDisk(), "stickies");

  // One toast, not one per failing write, until a write succeeds.
  shell->services().hidePlanMessageToast();
  clickRoute(WorkspaceRoute::schedule);
  EXPECT_TRUE(shell->services().toast().text().isEmpty());

  // Space returns; nothing more is changed; the quit writes what was waiting.
  disk.spaceReturns();
  const std::unique_ptr<QuitDrain> drain = quit();
  EXPECT_TRUE(drain->unsavedAtEnd().isEmpty());
  EXPECT_EQ(routeOnDisk(), "schedule");
}

TEST_F(DataRootFaultsShellTest, TheNextChangeAfterSpaceReturnsWritesTheEarlierOneAndAFreshFailureIsToldAgain) {
  startProgram();
  auto disk = std::make_unique<FullDisk>(root + "/settings/");
  clickRoute(WorkspaceRoute::stickies);
  QTRY_TRUE(!shell->services().toast().text().isEmpty());
  disk.reset();
  clickRoute(WorkspaceRoute::schedule);
  EXPECT_EQ(routeOnDisk(), "schedule");
  EXPECT_TRUE(bootstrap->controller()->unsavedLabels().isEmpty());
  shell->services().hidePlanMessageToast();
  // Everything was saved in between: the next failure is news.
  disk = std::make_unique<FullDisk>(root + "/settings/");
  clickRoute(WorkspaceRoute::notes);
  QTRY_TRUE(shell->services().toast().text().contains(QStringLiteral("界面状态")));
}

TEST_F(DataRootFaultsShellTest, AQuitWithAChangeThatCannotBeSavedSaysSoInTheLog) {
  startProgram();
  await(DiagnosticLog::configure(home.path("logs"), false));
  FullDisk disk(root + "/");
  clickRoute(WorkspaceRoute::stickies);
  const std::unique_ptr<QuitDrain> drain = quit();
  EXPECT_TRUE(drain->unsavedAtEnd().contains(QStringLiteral("界面状态")));
  await(DiagnosticLog::flush());
  const QString log = readFileText(home.path("logs/diagnostic.log"));
  EXPECT_TRUE(log.contains(QStringLiteral("quitting with changes that could not be saved: ") +
                           drain->unsavedAtEnd().join(QStringLiteral(", "))))
      << log.toStdString();
  await(DiagnosticLog::close());
}

// Another program that holds the root: flock(1) takes the lock itself (-o) and its child waits
// on the test's pipe, ending once the pipe closes.
class OtherProgram {
 public:
  explicit OtherProgram(const QString& root) {
    process_.start(QStringLiteral("flock"),
                   {QStringLiteral("-x"), QStringLiteral("-o"), root + "/.verdalis.lock", QStringLiteral("sh"),
                    QStringLiteral("-c"), QStringLiteral("echo held; exec cat")});
    EXPECT_TRUE(process_.waitForStarted(kGenerousMs));
    EXPECT_TRUE(process_.waitForReadyRead(kGenerousMs));
  }
  ~OtherProgram() { killHard(); }
  void killHard() {
    if (process_.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
      process_.waitForFinished(kGenerousMs);
    }
    process_.closeWriteChannel();
  }

 private:
  QProcess process_;
};

TEST_F(DataRootFaultsShellTest, ARootAnotherProgramHoldsIsRefusedWithItsMessageAndOpensOnceThatProgramIsGone) {
  await(WorkspaceStore::configureRoot(root, FakeDirectoryPicker::bookmarkFor(root)));
  OtherProgram other(root);
  window.resize(1200, 800);
  bootstrap = new OrvikBootstrap(&window);
  window.setCentralWidget(bootstrap);
  window.show();
  ASSERT_TRUE(waitUntil([&] { return bootstrap->stage() == BootstrapStage::selectRoot; }, kGenerousMs));
  RootSelectionScreen* screen = bootstrap->rootSelection();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->messageLabel()->text(),
            QStringLiteral("这个数据根目录正在被另一个 Verdalis 程序使用。请先退出那个程序，或选择其他目录。"));
  EXPECT_EQ(screen->pathField()->text(), root);
  EXPECT_FALSE(QFileInfo::exists(root + "/settings/ui_state.json"));  // nothing was loaded or written

  other.killHard();  // ended as by kill -9: the lock goes with the process
  delete bootstrap;
  bootstrap = new OrvikBootstrap(&window);
  window.setCentralWidget(bootstrap);
  ASSERT_TRUE(waitUntil([&] { return bootstrap->stage() == BootstrapStage::ready; }, kGenerousMs));
}

TEST_F(DataRootFaultsShellTest, ARootWhoseFileSystemKeepsNoLocksOpensAndTellsTheUser) {
  struct NoLocks {
    NoLocks() { detail::setRootLockFault(ENOLCK); }
    ~NoLocks() { detail::setRootLockFault(0); }
  } noLocks;
  startProgram();
  EXPECT_TRUE(WorkspaceRootLock::isOpenWithoutLock(root));
  QTRY_EQ(shell->services().toast().text(),
          QStringLiteral("未能锁定数据目录：另一个同时运行的程序可能会覆盖这里的更改。"));
  // The workspace works as ever: a change still reaches the disk.
  clickRoute(WorkspaceRoute::stickies);
  EXPECT_EQ(routeOnDisk(), "stickies");
}

// The program's start path, as verdalisAppMain runs it: the log starts without being waited
// for while the bootstrap loads the root. The load's record reaches the log in every start.
TEST_F(DataRootFaultsShellTest, FiveHundredStartsLogTheLoadEveryTime) {
  EnvGuard verbose("ORVIK_DIAGNOSTIC_VERBOSE", QByteArray("1"));
  await(WorkspaceStore::configureRoot(root, FakeDirectoryPicker::bookmarkFor(root)));
  await(DiagnosticLog::close());
  constexpr int kStarts = 500;
  for (int start = 0; start < kStarts; ++start) {
    detail::restartDiagnosticLog();  // as in a process that has just begun
    startDetached(initDiagnostics());
    auto* started = new OrvikBootstrap(&window);
    ASSERT_TRUE(waitUntil([&] { return started->stage() == BootstrapStage::ready && DiagnosticLog::isEnabled(); },
                          kGenerousMs));
    delete started;
    await(DiagnosticLog::close());
  }
  QMap<std::string, int> loadsPerSession;
  const QString logFolder = home.path("Library/Application Support/Orvik/diagnostics");
  for (const QString& name :
       {QStringLiteral("diagnostic.2.log"), QStringLiteral("diagnostic.1.log"), QStringLiteral("diagnostic.log")}) {
    if (!QFileInfo::exists(logFolder + "/" + name)) {
      continue;
    }
    for (const QByteArray& line : readFileBytes(logFolder + "/" + name).split('\n')) {
      const Json record = parseJson(line).value_or(Json());
      if (record.is_object() && record.value("name", std::string()) == "app_start") {
        loadsPerSession[record.value("session", std::string())] += 0;
      }
      if (record.is_object() && record.value("name", std::string()) == "workspace.load") {
        loadsPerSession[record.value("session", std::string())] += 1;
      }
    }
  }
  EXPECT_EQ(loadsPerSession.size(), kStarts);
  int withLoad = 0;
  for (int count : loadsPerSession) withLoad += count == 1 ? 1 : 0;
  EXPECT_EQ(withLoad, kStarts);
}

}  // namespace
