#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "host/single_instance.h"
#include "host_process_environment.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace {

mode_t modeOf(const QString& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
  return info.st_mode & 07777;
}

void makeFolder(const QString& path, mode_t mode) {
  ASSERT_TRUE(QDir().mkpath(path));
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// The lock's folder is this user's alone, or the program does not start: a folder another
// user could have made or can write to is refused, never passed over.
TEST(SingleInstance, ClaimsOnlyAFolderOfThisUserAlone) {
  struct Case {
    const char* name;
    std::function<void(const QString& parent, const QString& folder)> prepare;
    uint user;  // whose folder it must be; another uid stands for another user
    SingleInstance::Claim claim;
    mode_t modeAfter;  // 0: not checked
  };
  const uint me = ::getuid();
  const uint someoneElse = me == 0 ? 1 : me + 1;
  const std::vector<Case> cases = {
      {"missing: made for this user", [](const QString&, const QString&) {}, me, SingleInstance::Claim::claimed, 0700},
      {"this user's, readable by others: closed",
       [](const QString&, const QString& folder) { makeFolder(folder, 0755); }, me, SingleInstance::Claim::claimed, 0700},
      {"writable by the group", [](const QString&, const QString& folder) { makeFolder(folder, 0770); }, me,
       SingleInstance::Claim::unsafe, 0770},
      {"writable by everybody", [](const QString&, const QString& folder) { makeFolder(folder, 0777); }, me,
       SingleInstance::Claim::unsafe, 0777},
      {"another user's folder", [](const QString&, const QString& folder) { makeFolder(folder, 0700); }, someoneElse,
       SingleInstance::Claim::unsafe, 0},
      {"a link to a private folder",
       [](const QString& parent, const QString& folder) {
         makeFolder(parent + "/elsewhere", 0700);
         ASSERT_TRUE(QFile::link(parent + "/elsewhere", folder));
       },
       me, SingleInstance::Claim::unsafe, 0},
      {"a parent everybody may change", [](const QString& parent, const QString&) { makeFolder(parent, 0777); }, me,
       SingleInstance::Claim::unsafe, 0},
      {"a shared parent with the sticky bit", [](const QString& parent, const QString&) { makeFolder(parent, 01777); },
       me, SingleInstance::Claim::claimed, 0700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempRoot home;
    const QString parent = home.file("runtime");
    const QString folder = parent + "/verdalis";
    makeFolder(parent, 0700);
    c.prepare(parent, folder);
    SingleInstance instance(folder, nullptr, c.user);
    EXPECT_EQ(instance.claim(), c.claim);
    if (c.claim == SingleInstance::Claim::unsafe) {
      EXPECT_TRUE(instance.refusal().contains("will not start")) << instance.refusal().toStdString();
      EXPECT_FALSE(QFileInfo::exists(folder + "/verdalis.lock")) << "no lock is taken in an unsafe folder";
    } else {
      EXPECT_TRUE(instance.refusal().isEmpty());
      EXPECT_TRUE(QFileInfo::exists(folder + "/verdalis.lock"));
    }
    if (c.modeAfter != 0) {
      EXPECT_EQ(modeOf(folder), c.modeAfter) << std::oct << modeOf(folder);
    }
  }
}

// Without a runtime folder the lock goes to the user's own configuration folder, never to a
// shared one.
TEST(SingleInstance, WithoutARuntimeFolderTheLockLivesInTheConfigurationFolder) {
  TempRoot home;
  const EnvGuard runtime("XDG_RUNTIME_DIR", std::nullopt);
  const EnvGuard config("XDG_CONFIG_HOME", home.file("config").toUtf8());
  EXPECT_EQ(SingleInstance::runtimeFolder(), home.file("config/verdalis"));
  const EnvGuard withRuntime("XDG_RUNTIME_DIR", home.path().toUtf8());
  EXPECT_EQ(SingleInstance::runtimeFolder(), home.file("verdalis"));
}

// The real program refuses to start on an unsafe folder: a clear message and a failing status.
TEST(HostExecutable, RefusesToStartWhenTheLockFolderIsUnsafe) {
  TempRoot home;
  makeFolder(home.file("verdalis"), 0777);  // the runtime folder of the test environment is home
  QProcess process;
  process.setProcessEnvironment(hostProcessEnvironment(home.path()));
  process.start(VERDALIS_HOST_EXECUTABLE, {});
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(process.exitCode(), 0);
  const QString error = QString::fromUtf8(process.readAllStandardError());
  EXPECT_TRUE(error.contains("will not start") && error.contains(home.file("verdalis"))) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(home.file("verdalis/verdalis.lock")));
}

}  // namespace
