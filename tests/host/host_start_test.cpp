#include <QProcess>
#include <QProcessEnvironment>

#include "host_process_environment.h"
#include "support/test_support.h"

namespace {

// The real executable starts, shows its window and exits with status 0 when asked to stop.
TEST(HostExecutable, StartsAndExitsCleanlyOnTerminate) {
  TempRoot home;
  QProcess process;
  process.setProcessEnvironment(hostProcessEnvironment(home.path()));
  process.start(VERDALIS_HOST_EXECUTABLE, {});
  ASSERT_TRUE(process.waitForStarted(10000));
  EXPECT_FALSE(process.waitForFinished(1500)) << "exited early: " << process.readAllStandardError().toStdString();
  process.terminate();
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

}  // namespace
