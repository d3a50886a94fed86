#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "host_process_environment.h"
#include "host_windows.h"
#include "support/test_support.h"

namespace {

bool mapsWebEngine(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// The real executable starts, shows its window (the web engine not loaded: only a canvas needs
// it) and exits with status 0 when asked to stop.
TEST(HostExecutable, StartsAndExitsCleanlyOnTerminate) {
  TempRoot home;
  QProcess process;
  process.setProcessEnvironment(hostProcessEnvironment(home.path()));
  process.start(VERDALIS_HOST_EXECUTABLE, {});
  ASSERT_TRUE(process.waitForStarted(10000));
  // Terminated only once its window is up: a signal before that would test the start, not the quit.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return process.state() != QProcess::Running || mainWindowViewable(process.processId()); }, 30000));
  ASSERT_EQ(process.state(), QProcess::Running) << "exited early: " << process.readAllStandardError().toStdString();
  EXPECT_FALSE(mapsWebEngine(process.processId()));
  process.terminate();
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

}  // namespace
