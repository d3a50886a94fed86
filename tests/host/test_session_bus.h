#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <memory>

// A private session bus for this test process, started on first use and stopped when the
// process ends, so tests that own well-known names never meet each other. It has no service
// files: nothing is started on demand, and a missing service stays missing.
class TestSessionBus {
 public:
  // Empty when no dbus-daemon could be started.
  static QString address();
  // A separate connection to the bus, for playing other peers.
  static QDBusConnection connectPeer(const QString& name);
  // Waits until a name has an owner (or no longer has one); false on timeout.
  static bool waitForName(const QString& name, bool owned, int timeoutMs = 10000);
};

// A gnome-keyring daemon with an unlocked login keyring on the test bus, serving the
// Secret Service until destroyed.
class TestSecretService {
 public:
  TestSecretService();
  ~TestSecretService();
  bool isRunning() const { return running_; }
  QString error() const { return error_; }

 private:
  std::unique_ptr<QProcess> process_;
  QString home_;
  bool running_ = false;
  QString error_;
};
