/*
 * Shows reminders through the desktop's notification service over D-Bus and reports clicks on them
 * back to the library. Two tables tie the caller's ids to the server's numbers: serverIds_ finds
 * the number to replace when an id is shown again, and posted_ finds the id, and the service that
 * took it, when a click arrives. showReminderNotification fills both after a successful reply, and
 * onActionInvoked reads posted_. registerOn must have run before a click can be passed on, since
 * it stores the registry.
 */
#include "host/system_notifications_channel_handler.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QUuid>

#include <qcoro/qcorodbuspendingcall.h>

#include "host/host_log.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kChannel = QStringLiteral("orvik.systemNotifications");
constexpr int kCallTimeoutMs = 10000;

}  // namespace

OrvikSystemNotificationsChannelHandler::OrvikSystemNotificationsChannelHandler(QDBusConnection connection)
    : connection_(std::move(connection)) {
  // The signal also arrives for other programs' notifications; the slot sorts them out. It takes
  // the whole message because it needs the sender's name as well as the arguments.
  connection_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(QDBusMessage)));
}

void OrvikSystemNotificationsChannelHandler::registerOn(HostChannels& channels) {
  // Kept as a plain pointer for later clicks, so the registry must still exist whenever a signal
  // is handled.
  channels_ = &channels;
  channels.setHostHandler(kChannel, [this](HostMethodCall call) { return handleMethodCall(std::move(call)); });
}

bool OrvikSystemNotificationsChannelHandler::serviceAvailable() const {
  QDBusConnectionInterface* bus = connection_.interface();
  if (!connection_.isConnected() || bus == nullptr) {
    return false;
  }
  if (bus->isServiceRegistered(kService).value()) {
    return true;
  }
  // A service that the bus starts on demand is not registered until its first use; it counts as
  // available because the Notify call itself will start it.
  const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(kService);
}

QCoro::Task<HostAnswer> OrvikSystemNotificationsChannelHandler::handleMethodCall(HostMethodCall call) {
  if (call.method == QLatin1String("requestPermission")) {
    // No one is prompted: permission here means only that a notification service can be reached.
    co_return HostAnswer::ofValue(serviceAvailable());
  }
  if (call.method == QLatin1String("showReminderNotification")) {
    auto task = showReminderNotification(std::move(call.arguments));
    co_return co_await std::move(task);
  }
  co_return HostAnswer::notImplemented();
}

QCoro::Task<HostAnswer> OrvikSystemNotificationsChannelHandler::showReminderNotification(
    std::optional<QVariantMap> arguments) {
  if (!arguments) {
    co_return HostAnswer::ofError(QStringLiteral("invalid_args"), QStringLiteral("Expected notification arguments."));
  }
  const QVariant idValue = arguments->value(QStringLiteral("id"));
  // Without a text id each call gets a fresh UUID, so it never replaces an earlier reminder.
  const QString id = (isHostText(idValue) ? idValue.toString() : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
                         .trimmed();
  const QString title = hostTextArgument(*arguments, QStringLiteral("title")).trimmed();
  const QString body = hostTextArgument(*arguments, QStringLiteral("body")).trimmed();
  if (title.isEmpty()) {
    co_return HostAnswer::ofError(QStringLiteral("invalid_title"), QStringLiteral("Notification title is empty."));
  }
  // Nothing of a reminder goes to standard output (a title is the user's text, and a long
  // run would pile them up); only failures are worth a line.
  if (!serviceAvailable()) {
    hostLog(QStringLiteral("[system_notifications] no notification service"));
    co_return HostAnswer::ofError(QStringLiteral("notification_denied"),
                                  QStringLiteral("Notification permission is not authorized."));
  }
  QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // The order and the exact integer types must match the service's Notify signature. The second
  // argument is the number to replace, 0 for a new notification: the first show of an id sends 0,
  // and if the server answers 7, the next show sends 7. The action key "default" stands for a
  // click on the notification itself, and -1 leaves the display time to the server.
  notify << QStringLiteral("Verdalis") << serverIds_.value(id, 0u) << QString() << title << body
         << QStringList{QStringLiteral("default"), QStringLiteral("打开")} << QVariantMap() << int(-1);
  QDBusPendingCall pending = connection_.asyncCall(notify, kCallTimeoutMs);
  co_await pending;
  const QDBusMessage reply = pending.reply();
  // Covers a timeout, a D-Bus error and a reply without a number. Both tables stay as they were.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    const QString message = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    hostLog(QStringLiteral("[system_notifications] add request failed id=") + id + QStringLiteral(" error=") + message);
    co_return HostAnswer::ofError(QStringLiteral("notification_add_failed"), message);
  }
  const uint serverId = reply.arguments().constFirst().toUInt();
  const auto previous = serverIds_.constFind(id);
  // The server may give another number than the one asked for. If 7 becomes 12, entry 7 is dropped
  // so that it no longer leads to this id. This comes before the insert, which can invalidate the
  // iterator.
  if (previous != serverIds_.constEnd() && previous.value() != serverId) {
    posted_.remove(previous.value());
  }
  serverIds_.insert(id, serverId);
  // The reply's sender is stored with the id, to be compared with the sender of a later click.
  posted_.insert(serverId, Posted{id, reply.service()});
  co_return HostAnswer::ofValue(true);
}

void OrvikSystemNotificationsChannelHandler::onActionInvoked(const QDBusMessage& message) {
  if (message.arguments().size() < 2) {
    return;
  }
  const uint serverId = message.arguments().at(0).toUInt();
  const auto found = posted_.constFind(serverId);
  // Not a number recorded here, so the click is not for one of these reminders.
  if (found == posted_.constEnd()) {
    return;
  }
  // Anyone on the bus can emit this signal: only the service's owner, the one that took our
  // notification, is believed.
  const QString sender = message.service();
  QDBusConnectionInterface* bus = connection_.interface();
  const QString owner = bus != nullptr ? bus->serviceOwner(kService).value() : QString();
  // The stored owner matters when the service restarts: numbers may begin again, so a 7 from the
  // new owner need not be the 7 posted to the old one.
  if (sender.isEmpty() || sender != owner || sender != found->owner) {
    hostLog(QStringLiteral("[system_notifications] ignored a click signal from ") + sender);
    return;
  }
  const QString id = found->id;
  // The entry stays in posted_, so a further click on the same notification is reported again. The
  // action key is not looked at, as "default" is the one action offered.
  if (channels_ != nullptr) {
    // The library's answer is not awaited.
    channels_->callLibrary(kChannel,
                           HostMethodCall{QStringLiteral("notificationActivated"), QVariantMap{{QStringLiteral("id"), id}}});
  }
}
