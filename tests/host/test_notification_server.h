#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

inline const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
inline const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

struct ReceivedNotification {
  QString appName;
  uint replacesId;
  QString summary;
  QString body;
  QStringList actions;
};

// A small notification server on its own connection, as a desktop would run one.
class TestNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  explicit TestNotificationServer(QDBusConnection connection) : connection_(std::move(connection)) {}

  bool start() {
    return connection_.registerObject(kNotificationsPath, this, QDBusConnection::ExportAllSlots) &&
           connection_.registerService(kNotifications);
  }
  void stop() {
    connection_.unregisterService(kNotifications);
    connection_.unregisterObject(kNotificationsPath);
  }
  bool click(uint id) { return emitClick(connection_, id); }

  static bool emitClick(QDBusConnection& from, uint id) {
    QDBusMessage signal = QDBusMessage::createSignal(kNotificationsPath, kNotifications, "ActionInvoked");
    signal << id << QStringLiteral("default");
    return from.send(signal);
  }

  std::vector<ReceivedNotification> received;

 public Q_SLOTS:
  uint Notify(const QString& appName, uint replacesId, const QString& /*icon*/, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& /*hints*/, int /*timeout*/) {
    received.push_back({appName, replacesId, summary, body, actions});
    return replacesId != 0 ? replacesId : ++lastId_;
  }
  QStringList GetCapabilities() { return {"actions", "body"}; }

 private:
  QDBusConnection connection_;
  uint lastId_ = 100;
};

