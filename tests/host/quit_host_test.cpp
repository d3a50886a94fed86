#include <QDeadlineTimer>
#include <QApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <cstdio>

#include "app/shell/navigation_rail_pane.h"
#include "app/state/workspace_store.h"
#include "app/storage/storage_fs.h"
#include "base/json_value.h"
#include "host_process_environment.h"
#include "host_clicks.h"
#include "host_windows.h"
#include "model/schedule/schedule_event.h"
#include "support/env_guard.h"
#include "support/test_support.h"
#include "test_session_bus.h"
#include "test_tray_watcher.h"

namespace {

// Every wait here waits for a condition, with bounds far beyond what a busy machine needs.
constexpr int kStartMs = 60000;
constexpr int kQuitMs = 60000;

// A home with a configured data root holding 2,000 events, so that a persist takes a while.
class QuitHome {
 public:
  QuitHome() : profile_("USERPROFILE", std::nullopt), homeVar_("HOME", home_.path().toUtf8()) {
    await(WorkspaceStore::configureRoot(root(), std::nullopt));
    Json events = Json::array();
    for (int index = 0; index < 2000; ++index) {
      ScheduleEvent event;
      event.id = QStringLiteral("event-%1").arg(index);
      event.title = QStringLiteral("事件 %1").arg(index);
      event.date = QDate(2026, 1, 1).addDays(index % 365).toString(Qt::ISODate);
      event.time = QStringLiteral("09:30");
      event.type = QStringLiteral("待办");
      event.description = QString(200, u'描');
      events.push_back(event.toJson());
    }
    StorageFs::writeTextFile(root() + "/schedule/events.json", dumpJsonText(events));
  }
  QString path() const { return home_.path(); }
  QString root() const { return home_.file("root"); }
  QString logFile() const { return home_.file("Library/Application Support/Orvik/diagnostics/diagnostic.log"); }
  QString routeOnDisk() const {
    const Json state = parseJson(bytesOf(root() + "/settings/ui_state.json")).value_or(Json());
    return state.is_object() ? QString::fromStdString(state.value("route", std::string())) : QString();
  }
  // Temporary files of interrupted writes anywhere under the home (the data root included).
  QStringList temporaryFiles() const {
    QStringList found;
    QDirIterator it(path(), {"*.tmp"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      found.append(it.next());
    }
    return found;
  }
  // How many "route.change" records name the route (the log is verbose in these runs).
  int routeChangesLogged(const QString& route) const {
    int count = 0;
    for (const QByteArray& line : bytesOf(logFile()).split('\n')) {
      const Json record = parseJson(line).value_or(Json());
      if (record.is_object() && record.value("name", std::string()) == "route.change" &&
          record.value("route", std::string()) == route.toStdString()) {
        ++count;
      }
    }
    return count;
  }
  // The error, route and persist records of the program's last run, to explain a failed run.
  QStringList errorsOfLastRun() const {
    const QList<QByteArray> lines = bytesOf(logFile()).split('\n');
    std::string session;
    QStringList errors;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      const Json record = parseJson(*line).value_or(Json());
      if (!record.is_object()) {
        continue;
      }
      const std::string recordSession = record.value("session", std::string());
      if (session.empty()) {
        session = recordSession;
      } else if (recordSession != session) {
        break;
      }
      const std::string name = record.value("name", std::string());
      if (record.value("level", std::string()) == "error" || name == "route.change" ||
          name.rfind("workspace.persist", 0) == 0 || name.rfind("app.quit", 0) == 0) {
        errors.prepend(QString::fromUtf8(*line));
      }
    }
    return errors;
  }

 private:
  // What the file holds so far; nothing while the program has not written it yet.
  static QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  TempRoot home_;
  EnvGuard profile_;
  EnvGuard homeVar_;
};

struct RunOutcome {
  bool clickSeen = false;  // the program logged the route change of the measured click
  bool onDisk = false;     // the data root holds it after the quit
  QStringList temporaryFiles;
  QStringList errorsLogged;  // the program's error records of the run
  QProcess::ExitStatus status = QProcess::CrashExit;
  int exitCode = -1;
};

// How a run asks the program to quit, and what must be there before it can.
struct QuitWay {
  std::function<bool()> ready;
  std::function<void(QProcess&)> quit;
  QProcessEnvironment environment;
};

// One run of the real program: a warm-up click, repeated until the program logs it, proves the
// main window takes clicks (it shows the loading screen first), then the measured click on
// target, then the quit after delayMs.
RunOutcome runOnce(const QuitHome& home, WorkspaceRoute target, int delayMs, const QuitWay& way) {
  RunOutcome outcome;
  QProcessEnvironment env = way.environment;
  env.insert("ORVIK_DIAGNOSTIC_VERBOSE", "1");
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(VERDALIS_HOST_EXECUTABLE, {});
  if (!program.waitForStarted(kStartMs)) {
    ADD_FAILURE() << "the program did not start";
    return outcome;
  }
  std::optional<quint32> window;
  const bool shown = QTest::qWaitFor(
      [&] { return way.ready() && (window = viewableMainWindow(program.processId())).has_value(); }, kStartMs);
  EXPECT_TRUE(shown) << program.readAllStandardError().toStdString();
  if (shown) {
    const QString warmUp = toStorageName(WorkspaceRoute::notes);
    const int before = home.routeChangesLogged(warmUp);
    bool taken = false;
    QDeadlineTimer deadline(kStartMs);
    while (!taken && !deadline.hasExpired()) {
      click(*window, railButtonCentre(WorkspaceRoute::notes));
      taken = QTest::qWaitFor([&] { return home.routeChangesLogged(warmUp) > before; }, 2000);
    }
    EXPECT_TRUE(taken) << "the main window never took a click";
    const QString targetName = toStorageName(target);
    const int seenBefore = home.routeChangesLogged(targetName);
    click(*window, railButtonCentre(target));
    if (delayMs > 0) {
      QTest::qSleep(delayMs);  // the experiment's own delay, not a wait for a result
    }
    way.quit(program);
    if (program.waitForFinished(kQuitMs)) {
      outcome.clickSeen = home.routeChangesLogged(targetName) > seenBefore;
    }
  }
  if (program.state() != QProcess::NotRunning) {
    program.kill();
    program.waitForFinished(kQuitMs);
    ADD_FAILURE() << "the program did not end after it was asked to quit";
    return outcome;
  }
  outcome.status = program.exitStatus();
  outcome.exitCode = program.exitCode();
  outcome.onDisk = home.routeOnDisk() == toStorageName(target);
  outcome.temporaryFiles = home.temporaryFiles();
  outcome.errorsLogged = home.errorsOfLastRun();
  return outcome;
}

QList<int> delaysFromEnvironment() {
  // A longer series for a report: VERDALIS_QUIT_DELAYS="0:100:5" (from:to:step), VERDALIS_QUIT_RUNS=20.
  const QStringList parts = qEnvironmentVariable("VERDALIS_QUIT_DELAYS", "0:100:50").split(u':');
  QList<int> delays;
  if (parts.size() == 3) {
    for (int delay = parts[0].toInt(); delay <= parts[1].toInt(); delay += std::max(1, parts[2].toInt())) {
      delays.append(delay);
    }
  }
  return delays;
}

struct Figures {
  int total = 0;
  int seen = 0;
  int lost = 0;
  int withTemporaryFiles = 0;
  int badExits = 0;
};

// Runs the series (VERDALIS_QUIT_RUNS times every delay) and checks each run.
Figures runSeries(const QuitHome& home, const QuitWay& way) {
  Figures figures;
  const int runs = std::max(1, qEnvironmentVariableIntValue("VERDALIS_QUIT_RUNS"));
  WorkspaceRoute target = WorkspaceRoute::stickies;
  for (int run = 0; run < runs; ++run) {
    for (const int delay : delaysFromEnvironment()) {
      // Each run asks for the route the last one did not, so a lost change shows on disk.
      target = target == WorkspaceRoute::stickies ? WorkspaceRoute::schedule : WorkspaceRoute::stickies;
      SCOPED_TRACE(QStringLiteral("run %1, %2 ms").arg(run).arg(delay).toStdString());
      const RunOutcome outcome = runOnce(home, target, delay, way);
      ++figures.total;
      figures.seen += outcome.clickSeen ? 1 : 0;
      EXPECT_EQ(outcome.status, QProcess::NormalExit);
      EXPECT_EQ(outcome.exitCode, 0);
      figures.badExits += outcome.status != QProcess::NormalExit || outcome.exitCode != 0 ? 1 : 0;
      EXPECT_TRUE(outcome.temporaryFiles.isEmpty()) << outcome.temporaryFiles.join(", ").toStdString();
      figures.withTemporaryFiles += outcome.temporaryFiles.isEmpty() ? 0 : 1;
      if (outcome.clickSeen) {
        EXPECT_TRUE(outcome.onDisk) << "the change the program took was lost; its records:\n"
                                    << outcome.errorsLogged.join(u'\n').toStdString();
        figures.lost += outcome.onDisk ? 0 : 1;
      }
    }
  }
  EXPECT_GT(figures.seen, 0) << "no click reached the program";
  return figures;
}

void report(const char* way, const Figures& figures) {
  std::printf("[quit] %s: runs %d, clicks taken %d, changes lost %d, runs leaving *.tmp %d, bad exits %d\n", way,
              figures.total, figures.seen, figures.lost, figures.withTemporaryFiles, figures.badExits);
}

// The real program under the X server: a rail click followed by SIGTERM after 0 to 100 ms
// always leaves the change on disk, no temporary file, and a clean exit.
TEST(HostQuit, ARailClickFollowedBySigtermIsOnDiskEveryTime) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    GTEST_SKIP() << "needs an X server (scripts/test runs one)";
  }
  QuitHome home;
  const QuitWay way{[] { return true; }, [](QProcess& program) { ::kill(pid_t(program.processId()), SIGTERM); },
                    hostProcessEnvironment(home.path())};
  report("SIGTERM", runSeries(home, way));
}

// The same with the tray menu's "退出", used over the bus as the desktop's tray does.
TEST(HostQuit, TheTraysQuitAfterARailClickIsOnDiskEveryTime) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") || TestSessionBus::address().isEmpty()) {
    GTEST_SKIP() << "needs an X server and a session bus (scripts/test runs both)";
  }
  QuitHome home;
  TestTrayWatcher tray(TestSessionBus::connectPeer(QStringLiteral("tray")));
  ASSERT_TRUE(tray.start());
  QProcessEnvironment env = hostProcessEnvironment(home.path());
  env.insert("DBUS_SESSION_BUS_ADDRESS", TestSessionBus::address());
  tray.forgetItems();
  const QuitWay way{[&tray] { return !tray.registeredItems().isEmpty(); },
                    [&tray](QProcess&) {
                      EXPECT_TRUE(tray.clickMenuEntry(QStringLiteral("退出")));
                      tray.forgetItems();
                    },
                    env};
  report("tray", runSeries(home, way));
  tray.stop();
}

}  // namespace
