/*
 * Drives the system notification handler over D-Bus against a notification server that the tests
 * play themselves on a second connection. Calls enter through a HostChannels object as a method
 * name with an optional argument map, and the tests check both the answer and what the server
 * recorded. The fixture leaves the server stopped, because having none is a case of its own. Calls
 * made through the library's functions travel over the shared channels, so a test must install the
 * handler there before it uses them.
 */
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include "app/platform/host_channels.h"
#include "app/platform/system_notifications.h"
#include "host/system_notifications_channel_handler.h"
#include "support/test_support.h"
#include "test_notification_server.h"
#include "test_session_bus.h"

namespace {


class NotificationsOnBus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(TestSessionBus::address().isEmpty()) << "no dbus-daemon";
    handler_.registerOn(channels_);
  }
  void TearDown() override {
    // Nothing of this test may answer once its handler and callback are gone.
    HostChannels::shared().setHostHandler("orvik.systemNotifications", {});
    registerSystemNotificationTapHandler({});
    server_.stop();
    // The permission test expects a bus without a notification service at its start, so the name
    // must be gone before another test runs.
    TestSessionBus::waitForName(kNotifications, false, 5000);
  }

  HostAnswer call(const QString& method, std::optional<QVariantMap> arguments) {
    return await(channels_.callHost("orvik.systemNotifications", {method, std::move(arguments)}));
  }
  // Returns true only once the name is visible on the bus, so a call made right afterwards finds
  // the service; a failed start skips the wait.
  bool startServer() { return server_.start() && TestSessionBus::waitForName(kNotifications, true); }

  HostChannels channels_;
  OrvikSystemNotificationsChannelHandler handler_{QDBusConnection::sessionBus()};
  TestNotificationServer server_{TestSessionBus::connectPeer("notification-server")};
};

TEST_F(NotificationsOnBus, PermissionFollowsTheServiceAndBadRemindersNeverReachIt) {
  EXPECT_EQ(call("requestPermission", std::nullopt).value(), QVariant(false));
  const HostAnswer denied = call("showReminderNotification", QVariantMap{{"id", "e"}, {"title", "t"}});
  ASSERT_TRUE(denied.isError());
  EXPECT_EQ(denied.error().code, "notification_denied");
  EXPECT_EQ(denied.error().message, "Notification permission is not authorized.");

  ASSERT_TRUE(startServer());
  EXPECT_EQ(call("requestPermission", std::nullopt).value(), QVariant(true));
  struct Case {
    const char* name;
    std::optional<QVariantMap> arguments;
    QString code;
    QString message;
  };
  // An absent map gives invalid_args, while an empty one already counts as a missing title. A
  // title of blanks is trimmed to nothing, and the number 12 is not turned into the text "12".
  const std::vector<Case> cases = {
      {"no arguments", std::nullopt, "invalid_args", "Expected notification arguments."},
      {"empty map", QVariantMap{}, "invalid_title", "Notification title is empty."},
      {"blank title", QVariantMap{{"id", "e"}, {"title", " \n\t"}}, "invalid_title", "Notification title is empty."},
      {"number title", QVariantMap{{"id", "e"}, {"title", 12}}, "invalid_title", "Notification title is empty."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HostAnswer answer = call("showReminderNotification", c.arguments);
    ASSERT_TRUE(answer.isError());
    EXPECT_EQ(answer.error().code, c.code);
    EXPECT_EQ(answer.error().message, c.message);
  }
  // Method names are case-sensitive: the capital S makes this an unknown method, although its
  // title is valid.
  EXPECT_TRUE(call("ShowReminderNotification", QVariantMap{{"title", "t"}}).isNotImplemented());
  EXPECT_TRUE(server_.received.empty());
}

TEST_F(NotificationsOnBus, RemindersReachTheServerAndReplaceTheirEarlierSelves) {
  ASSERT_TRUE(startServer());
  // showSystemReminderNotification takes no channels and goes through the shared ones, whereas
  // SetUp registered the handler on channels_ alone.
  HostChannels::shared().setHostHandler("orvik.systemNotifications",
                                        [this](HostMethodCall c) { return handler_.handleMethodCall(std::move(c)); });
  // Through the library's own bridge.
  EXPECT_TRUE(await(showSystemReminderNotification(" event-1 ", QStringLiteral(" 站会 \n"), QStringLiteral(" 10:00 "))));
  HostChannels::shared().setHostHandler("orvik.systemNotifications", {});
  EXPECT_EQ(call("showReminderNotification", QVariantMap{{"id", "event-1"}, {"title", "again"}}).value(), QVariant(true));
  EXPECT_EQ(call("showReminderNotification", QVariantMap{{"title", "no id"}}).value(), QVariant(true));
  EXPECT_EQ(call("showReminderNotification", QVariantMap{{"id", 5}, {"title", "number id"}}).value(), QVariant(true));

  ASSERT_EQ(server_.received.size(), 4u);
  EXPECT_EQ(server_.received[0].appName, "Verdalis");
  EXPECT_EQ(server_.received[0].summary, QStringLiteral("站会"));
  EXPECT_EQ(server_.received[0].body, "10:00");
  // 0 asks for a new notification, and the server numbers this first one 101. The blanks around "
  // event-1 " are dropped on the way, so the plain "event-1" that follows finds 101 and replaces
  // it.
  EXPECT_EQ(server_.received[0].replacesId, 0u);
  EXPECT_TRUE(server_.received[0].actions.contains("default"));
  EXPECT_EQ(server_.received[1].replacesId, 101u) << "the same id replaces the earlier notification";
  EXPECT_EQ(server_.received[1].body, "");
  // A missing id and the number 5 both count as no id, so neither reminder replaces anything.
  EXPECT_EQ(server_.received[2].replacesId, 0u);
  EXPECT_EQ(server_.received[3].replacesId, 0u);
}

// What this process writes to its standard output while f runs.
QByteArray standardOutputOf(const std::function<void()>& f) {
  TempRoot folder;
  const QByteArray path = QFile::encodeName(folder.file("stdout"));
  // Text buffered before f must go to the old output, or it would be counted as written by f. The
  // swap is made on the descriptor, so writes that bypass stdio are caught too.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int into = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(into, STDOUT_FILENO);
  ::close(into);
  f();
  // What f left in the buffer has to be written while the descriptor still points at the file.
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  return readFileBytes(folder.file("stdout"));
}

TEST_F(NotificationsOnBus, AReminderLeavesNothingOfItselfOnStandardOutput) {
  ASSERT_TRUE(startServer());
  const QByteArray out = standardOutputOf([this] {
    EXPECT_EQ(call("showReminderNotification", QVariantMap{{"id", "event-7"}, {"title", "看牙医"}}).value(), QVariant(true));
  });
  // Shows that the reminder really went out, so the silence checked below is not that of a call
  // that failed early.
  EXPECT_EQ(server_.received.size(), 1u);
  EXPECT_FALSE(out.contains(QStringLiteral("看牙医").toUtf8())) << out.toStdString();
  EXPECT_FALSE(out.contains("event-7")) << out.toStdString();
}

TEST_F(NotificationsOnBus, OnlyTheServersClicksOnOurNotificationsReachTheLibrary) {
  ASSERT_TRUE(startServer());
  HostChannels::shared().setHostHandler("orvik.systemNotifications",
                                        [this](HostMethodCall c) { return handler_.handleMethodCall(std::move(c)); });
  handler_.registerOn(HostChannels::shared());
  QStringList clicked;
  registerSystemNotificationTapHandler([&clicked](QString id) -> QCoro::Task<void> {
    clicked.append(id);
    co_return;
  });
  // The two reminders get the numbers 101 and 102 in this order, and the clicks below rely on
  // that.
  ASSERT_TRUE(await(showSystemReminderNotification("event-1", "first", "")));
  ASSERT_TRUE(await(showSystemReminderNotification("event-2", "second", "")));

  // Another peer forges a click on a real id; the server clicks an id it never got from us.
  QDBusConnection stranger = TestSessionBus::connectPeer("stranger");
  ASSERT_TRUE(TestNotificationServer::emitClick(stranger, 101));
  // A round trip from the stranger: the bus has routed its signal before the real click below.
  ASSERT_TRUE(stranger.interface()->isServiceRegistered(kNotifications).value());
  ASSERT_TRUE(server_.click(7));

  // Signals reach us in the order the bus routed them, so the first click that arrives must be
  // the real one.
  ASSERT_TRUE(server_.click(102));
  // A click wrongly let through would have arrived earlier and come first in the list: the forged
  // one on 101 would give "event-1".
  EXPECT_TRUE(QTest::qWaitFor([&] { return !clicked.isEmpty(); }, 5000));
  EXPECT_EQ(clicked, QStringList{"event-2"});
}

}  // namespace

