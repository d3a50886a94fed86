#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

inline const QString kSystemNotificationsChannel = QStringLiteral("orvik.systemNotifications");

// Whether the system may show notifications; false when the host cannot tell.
QCoro::Task<bool> requestSystemNotificationPermission();
// Hands one reminder to the system; true only when the system accepted it.
QCoro::Task<bool> showSystemReminderNotification(QString id, QString title, QString body);

using SystemNotificationTapHandler = std::function<QCoro::Task<void>(QString id)>;
// Makes the callback the one that receives the ids of clicked notifications; a later call
// replaces an earlier callback.
void registerSystemNotificationTapHandler(SystemNotificationTapHandler handler);
