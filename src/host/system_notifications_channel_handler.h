#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>

#include "app/platform/host_channels.h"

// Host side of "orvik.systemNotifications" over the desktop's notification service
// (org.freedesktop.Notifications). A click on one of our notifications calls
// "notificationActivated" {"id"} back into the library; a click signal counts only when it
// comes from the service's current owner and names a notification this process posted.
class OrvikSystemNotificationsChannelHandler : public QObject {
  Q_OBJECT

 public:
  explicit OrvikSystemNotificationsChannelHandler(QDBusConnection connection = QDBusConnection::sessionBus());

  void registerOn(HostChannels& channels);
  QCoro::Task<HostAnswer> handleMethodCall(HostMethodCall call);

 private Q_SLOTS:
  void onActionInvoked(const QDBusMessage& message);

 private:
  struct Posted {
    QString id;
    QString owner;
  };

  bool serviceAvailable() const;
  QCoro::Task<HostAnswer> showReminderNotification(std::optional<QVariantMap> arguments);

  QDBusConnection connection_;
  HostChannels* channels_ = nullptr;
  // Server notification id -> what we posted under it, and our id -> the server's id, so a
  // reminder posted again with the same id replaces the earlier one.
  QHash<uint, Posted> posted_;
  QHash<QString, uint> serverIds_;
};
