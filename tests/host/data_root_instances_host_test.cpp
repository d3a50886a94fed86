#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

#include "app/state/workspace_store.h"
#include "base/json_value.h"
#include "host_clicks.h"
#include "host_process_environment.h"
#include "host_windows.h"
#include "support/env_guard.h"
#include "support/test_support.h"

// The real program on a data root that another program holds, and on a root where a change
// cannot be saved.
namespace {

// Every wait here waits for a condition, with bounds far beyond what a busy machine needs.
constexpr int kWaitMs = 60000;

// A home of its own (launcher file, runtime folder, log) whose launcher names the given root.
class Home {
 public:
  explicit Home(const QString& root) {
    const EnvGuard profile("USERPROFILE", std::nullopt);
    const EnvGuard home("HOME", home_.path().toUtf8());
    await(WorkspaceStore::configureRoot(root, std::nullopt));
  }
  QString path() const { return home_.path(); }
  // The log's records of the given name, as their JSON texts.
  QStringList records(const std::string& name) const {
    QStringList found;
    QFile file(home_.file("Library/Application Support/Orvik/diagnostics/diagnostic.log"));
    if (!file.open(QIODevice::ReadOnly)) {
      return found;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
      const Json record = parseJson(line).value_or(Json());
      if (record.is_object() && record.value("name", std::string()) == name) {
        found.append(QString::fromUtf8(line));
      }
    }
    return found;
  }
  bool loaded() const {
    return !records("workspace.load").filter(QStringLiteral("\"level\":\"event\"")).isEmpty() ||
           !records("workspace.load").filter(QStringLiteral("\"level\":\"slow\"")).isEmpty();
  }

 private:
  TempRoot home_;
};

// One run of the real program in a home, its log verbose.
class Program {
 public:
  explicit Program(const Home& home) {
    QProcessEnvironment env = hostProcessEnvironment(home.path());
    env.insert("ORVIK_DIAGNOSTIC_VERBOSE", "1");
    process_.setProcessEnvironment(env);
    process_.start(VERDALIS_HOST_EXECUTABLE, {});
    EXPECT_TRUE(process_.waitForStarted(kWaitMs));
  }
  ~Program() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(kWaitMs);
    }
  }
  QProcess& process() { return process_; }
  // Asks it to quit as the session's end would, and answers its exit code.
  int quit() {
    process_.terminate();
    EXPECT_TRUE(process_.waitForFinished(kWaitMs));
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
    return process_.exitCode();
  }
  void killHard() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
    process_.waitForFinished(kWaitMs);
  }

 private:
  QProcess process_;
};

bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kWaitMs); }

TEST(DataRootInstances, ASecondProgramOnTheSameRootRefusesItUntilTheFirstIsGoneHoweverItEnded) {
  TempRoot shared;
  const QString root = shared.file("root");
  const Home first(root);
  const Home second(root);

  auto a = std::make_unique<Program>(first);
  ASSERT_TRUE(waitFor([&] { return first.loaded(); }));
  {
    Program b(second);
    ASSERT_TRUE(waitFor([&] { return !second.records("workspace.load").isEmpty(); }));
    const QStringList loads = second.records("workspace.load");
    ASSERT_EQ(loads.size(), 1);
    EXPECT_TRUE(loads[0].contains("\"level\":\"error\"") && loads[0].contains("in use by another program"))
        << loads[0].toStdString();
    EXPECT_TRUE(waitFor([&] { return mainWindowViewable(b.process().processId()); }));  // the root selection
    EXPECT_EQ(b.quit(), 0);
  }
  EXPECT_EQ(a->quit(), 0);
  {
    Program b(second);
    ASSERT_TRUE(waitFor([&] { return second.loaded(); }));
    EXPECT_EQ(b.quit(), 0);
  }
  a = std::make_unique<Program>(first);
  ASSERT_TRUE(waitFor([&] { return first.records("workspace.load").size() >= 2; }));
  a->killHard();  // no step of its own releases the lock
  {
    const int loadsBefore = second.records("workspace.load").size();
    Program b(second);
    ASSERT_TRUE(waitFor([&] { return second.records("workspace.load").size() > loadsBefore; }));
    EXPECT_FALSE(second.records("workspace.load").last().contains("\"level\":\"error\""))
        << second.records("workspace.load").last().toStdString();
    EXPECT_EQ(b.quit(), 0);
  }
}

TEST(DataRootInstances, AQuitWithAChangeThatCannotBeSavedEndsWithANonZeroStatus) {
  TempRoot shared;
  const QString root = shared.file("root");
  const Home home(root);
  // Settings that cannot be written: a FIFO stands in the UI state file's place.
  ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/settings/ui_state.json").constData(), 0644), 0);
  Program program(home);
  std::optional<quint32> window;
  ASSERT_TRUE(waitFor([&] { return home.loaded() && (window = viewableMainWindow(program.process().processId())); }));
  // A route change; clicks may be lost while the window is still coming up, so again until logged.
  bool taken = false;
  QDeadlineTimer deadline(kWaitMs);
  while (!taken && !deadline.hasExpired()) {
    click(*window, railButtonCentre(WorkspaceRoute::stickies));
    taken = QTest::qWaitFor([&] { return !home.records("route.change").isEmpty(); }, 2000);
  }
  ASSERT_TRUE(taken);
  EXPECT_EQ(program.quit(), 1);
  const QStringList quits = home.records("app.quit");
  ASSERT_FALSE(quits.isEmpty());
  EXPECT_TRUE(quits.last().contains("quitting with changes that could not be saved")) << quits.last().toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(root + "/settings/ui_state.json").constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
