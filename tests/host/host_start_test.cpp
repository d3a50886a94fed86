#include <QProcess>
#include <QProcessEnvironment>

#include "support/test_support.h"

namespace {

// The real executable starts, shows its window and exits with status 0 when asked to stop.
TEST(HostExecutable, StartsAndExitsCleanlyOnTerminate) {
  TempRoot home;
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  if (env.value("DISPLAY").isEmpty()) {
    env.insert("QT_QPA_PLATFORM", "offscreen");
  } else {
    env.remove("QT_QPA_PLATFORM");
  }
  process.setProcessEnvironment(env);
  process.start(VERDALIS_HOST_EXECUTABLE, {});
  ASSERT_TRUE(process.waitForStarted(10000));
  EXPECT_FALSE(process.waitForFinished(1500)) << "exited early: " << process.readAllStandardError().toStdString();
  process.terminate();
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

}  // namespace
