#include "test_session_bus.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct BusProcess {
  QTemporaryDir dir;
  QProcess process;
  QString address;

  BusProcess() {
    const QString config = dir.filePath("bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
      return;
    }
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir=" +
               dir.path().toUtf8() +
               "</listen><auth>EXTERNAL</auth>"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) {
      return;
    }
    process.start(daemon, {"--config-file=" + config, "--nofork", "--print-address=1"});
    if (!process.waitForStarted(5000)) {
      return;
    }
    const QDeadlineTimer deadline(5000);
    while (!process.canReadLine() && !deadline.hasExpired()) {
      process.waitForReadyRead(100);
    }
    address = QString::fromUtf8(process.readLine()).trimmed();
    if (!address.isEmpty()) {
      // Every session-bus user of this process (QtDBus, the secret store library) follows it.
      qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
  }
  // Stopped only when the process ends: libraries keep their session connection for the
  // process's lifetime and must not see it drop while tests still run.
  ~BusProcess() {
    process.kill();
    process.waitForFinished(2000);
  }
};

BusProcess& bus() {
  static BusProcess instance;
  return instance;
}

}  // namespace

QString TestSessionBus::address() { return bus().address; }

QDBusConnection TestSessionBus::connectPeer(const QString& name) {
  return QDBusConnection::connectToBus(address(), name);
}

bool TestSessionBus::waitForName(const QString& name, bool owned, int timeoutMs) {
  QDBusConnection watcher = connectPeer("name-watcher");
  return QTest::qWaitFor(
      [&] { return watcher.interface()->isServiceRegistered(name).value() == owned; }, timeoutMs);
}

TestSecretService::TestSecretService() {
  const QString daemon = QStandardPaths::findExecutable("gnome-keyring-daemon");
  if (daemon.isEmpty() || TestSessionBus::address().isEmpty()) {
    error_ = "gnome-keyring-daemon or the test bus is missing";
    return;
  }
  home_ = QDir::tempPath() + "/verdalis-keyring-" + QString::number(QCoreApplication::applicationPid());
  QDir(home_).removeRecursively();
  QDir().mkpath(home_ + "/runtime");
  QFile::setPermissions(home_ + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home_);
  env.insert("XDG_DATA_HOME", home_ + "/data");
  env.insert("XDG_CONFIG_HOME", home_ + "/config");
  env.insert("XDG_RUNTIME_DIR", home_ + "/runtime");
  env.insert("DBUS_SESSION_BUS_ADDRESS", TestSessionBus::address());
  process_ = std::make_unique<QProcess>();
  process_->setProcessEnvironment(env);
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->start(daemon, {"--foreground", "--unlock", "--components=secrets"});
  if (!process_->waitForStarted(5000)) {
    error_ = "gnome-keyring-daemon did not start";
    return;
  }
  process_->write("test-keyring-password");
  process_->closeWriteChannel();
  running_ = TestSessionBus::waitForName("org.freedesktop.secrets", true);
  if (!running_) {
    error_ = "the Secret Service did not appear: " + QString::fromUtf8(process_->readAll());
  }
}

TestSecretService::~TestSecretService() {
  if (process_) {
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
      process_->kill();
      process_->waitForFinished(2000);
    }
    TestSessionBus::waitForName("org.freedesktop.secrets", false, 5000);
  }
  if (!home_.isEmpty()) {
    QDir(home_).removeRecursively();
  }
}

namespace {

// Points the whole test process at the private bus before anything connects to a session bus.
class PrivateBusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { TestSessionBus::address(); }
};

[[maybe_unused]] ::testing::Environment* const privateBusEnvironment =
    ::testing::AddGlobalTestEnvironment(new PrivateBusEnvironment);

}  // namespace
