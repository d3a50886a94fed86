/*
 * Carries notification traffic in both directions over one channel. Permission requests and
 * reminders go out through invokeHostMethod, and their failures are logged and turned into false.
 * Clicks come back through the library handler that registerSystemNotificationTapHandler installs,
 * which passes the id to the callback held in the shared TapState. Until the first registration
 * there is no library handler, so a click call from the host is answered as not implemented.
 */
#include "app/platform/system_notifications.h"

#include <QVariantMap>

#include "app/platform/host_channels.h"

namespace {

struct TapState {
  bool installed = false;
  SystemNotificationTapHandler handler;
};

TapState& tapState() {
  static TapState state;
  return state;
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Joins the parts on one line for the log: code "denied", message "Not allowed" and no details
// give "denied Not allowed details=null".
QString platformErrorText(const HostPlatformError& error) {
  const HostChannelError& e = error.error();
  return e.code + u' ' + e.message + QStringLiteral(" details=") +
         (e.details.isNull() ? QStringLiteral("null") : e.details.toString());
}

// Answers an empty value whatever comes in, so an unknown method, missing arguments or a blank id
// is ignored without an error to the host. The callback is awaited, so the host gets its answer
// only after the callback has finished.
QCoro::Task<HostAnswer> handleCallFromHost(HostMethodCall call) {
  if (call.method == QLatin1String("notificationActivated") && call.arguments) {
    const QString id = call.arguments->value(QStringLiteral("id")).toString().trimmed();
    // Copied: the callback may register another one while it runs.
    const SystemNotificationTapHandler handler = tapState().handler;
    if (!id.isEmpty()) {
      hostDebugLine(QStringLiteral("[system_notifications] notificationActivated id=") + id);
      // An empty function may have been registered; the click is then logged and goes no further.
      if (handler) {
        auto task = handler(id);
        co_await std::move(task);
      }
    }
  }
  co_return HostAnswer::ofValue();
}

}  // namespace

QCoro::Task<bool> requestSystemNotificationPermission() {
  QVariant answer;
  try {
    auto task = invokeHostMethod(kSystemNotificationsChannel, QStringLiteral("requestPermission"));
    answer = co_await std::move(task);
  } catch (const HostServiceMissing&) {
    hostDebugLine(QStringLiteral("[system_notifications] requestPermission failed: HostServiceMissing"));
    co_return false;
  } catch (const HostPlatformError&) {
    hostDebugLine(QStringLiteral("[system_notifications] requestPermission failed: HostPlatformError"));
    co_return false;
  }
  // Read outside the try, so an answer that is neither null nor a bool reaches the caller as
  // HostAnswerTypeError instead of counting as a refusal.
  const bool granted = hostAnswerAsBool(answer, QStringLiteral("requestPermission"));
  hostDebugLine(QStringLiteral("[system_notifications] requestPermission result=") + boolText(granted));
  if (!granted) {
    hostDebugLine(QStringLiteral("[system_notifications] requestPermission returned false"));
  }
  co_return granted;
}

QCoro::Task<bool> showSystemReminderNotification(QString id, QString title, QString body) {
  QVariant answer;
  try {
    auto task = invokeHostMethod(
        kSystemNotificationsChannel, QStringLiteral("showReminderNotification"),
        QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("body"), body}});
    answer = co_await std::move(task);
  } catch (const HostServiceMissing&) {
    hostDebugLine(QStringLiteral("[system_notifications] showReminderNotification failed: HostServiceMissing for id=") +
                  id);
    co_return false;
  } catch (const HostPlatformError& error) {
    // Unlike the permission request, this logs the host's code, message and details, not just the
    // kind of failure.
    hostDebugLine(QStringLiteral("[system_notifications] showReminderNotification failed: ") +
                  platformErrorText(error));
    co_return false;
  }
  const bool shown = hostAnswerAsBool(answer, QStringLiteral("showReminderNotification"));
  hostDebugLine(QStringLiteral("[system_notifications] showReminderNotification result=") + boolText(shown) +
                QStringLiteral(" id=") + id);
  if (!shown) {
    hostDebugLine(QStringLiteral("[system_notifications] showReminderNotification returned false for id=") + id);
  }
  co_return shown;
}

// The callback is stored before the channel handler is installed, so the first click already finds
// it. Later calls only swap the callback: the installed handler reads TapState on each click and
// need not be set again.
void registerSystemNotificationTapHandler(SystemNotificationTapHandler handler) {
  TapState& state = tapState();
  state.handler = std::move(handler);
  if (!state.installed) {
    state.installed = true;
    HostChannels::shared().setLibraryHandler(kSystemNotificationsChannel, handleCallFromHost);
  }
}
