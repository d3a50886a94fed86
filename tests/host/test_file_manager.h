/*
 * Records the lists of URIs that callers ask a file manager to show over D-Bus, so that a test can
 * read them from shown once start() has put the object on the bus.
 */
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

// Plays the desktop's file manager on the test bus.
class TestFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  explicit TestFileManager(QDBusConnection connection) : connection_(std::move(connection)) {}
  bool start() {
    // The object is registered before the name, so whoever sees the name finds the object already
    // answering.
    return connection_.registerObject("/org/freedesktop/FileManager1", this, QDBusConnection::ExportAllSlots) &&
           connection_.registerService("org.freedesktop.FileManager1");
  }
  void stop() {
    connection_.unregisterService("org.freedesktop.FileManager1");
    connection_.unregisterObject("/org/freedesktop/FileManager1");
  }

  QList<QStringList> shown;

 public Q_SLOTS:
  void ShowItems(const QStringList& uris, const QString& /*startupId*/) { shown.append(uris); }

 private:
  QDBusConnection connection_;
};
