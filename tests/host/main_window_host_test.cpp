/*
 * Drives the main window from two sides: in this process, through the channel handlers a
 * MainHostWindow registers, and from outside, as a separately started program watched through the
 * X server. The in-process tests build a HostChannels, register the window on it and only then
 * send calls. The tests that start the executable depend on a shared runtime folder, through which
 * a second start finds the one already running.
 */
#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

#include "app/platform/host_channels.h"
#include "app/platform/window_control.h"
#include "host/main_host_window.h"
#include "host/single_instance.h"
#include "host_process_environment.h"
#include "host_windows.h"
#include "support/test_support.h"

namespace {

// Goes to the registry passed in, not to the shared one, so each test talks to its own window. It
// waits for the answer, so the state checked afterwards already reflects the call.
HostAnswer callWindow(HostChannels& channels, const QString& method, std::optional<QVariantMap> arguments) {
  return await(channels.callHost("orvik.windowControl", {method, std::move(arguments)}));
}

TEST(MainHostWindow, RegistersTheFiveChannelsInOrderForItsLifetime) {
  // Declared outside the block so that it outlives the window and can be inspected once the window
  // is destroyed.
  HostChannels channels;
  {
    MainHostWindow window;
    window.registerChannels(channels);
    EXPECT_EQ(channels.hostChannelNames(),
              (QStringList{"orvik.directoryPicker", "orvik.windowControl", "orvik.systemNotifications",
                           "orvik.passwordSecureStore", "orvik.systemFileLauncher"}));
  }
  EXPECT_TRUE(channels.hostChannelNames().isEmpty());
  // With the window gone the call must be answered as not implemented instead of reaching a
  // handler of a destroyed object.
  EXPECT_TRUE(callWindow(channels, "closeMainWindow", std::nullopt).isNotImplemented());
}

// Only the exact value "1" places the window for screenshots, inside the screen's free area.
TEST(MainHostWindow, ScreenshotModeNeedsExactlyOne) {
  for (const auto& [value, enabled] : std::vector<std::pair<QByteArray, bool>>{
           {"1", true}, {" 1", false}, {"true", false}, {"", false}}) {
    SCOPED_TRACE(value.toStdString());
    // Set before the window is built, so the result holds whether the value is read at
    // construction or on request.
    qputenv("ORVIK_SCREENSHOT_MODE", value);
    MainHostWindow window;
    EXPECT_EQ(window.screenshotModeEnabled(), enabled);
  }
  // Removed so that later tests in this process don't inherit it. The placement below is called
  // directly and so works with the mode off.
  qunsetenv("ORVIK_SCREENSHOT_MODE");
  MainHostWindow window;
  window.show();
  window.placeForScreenshot();
  const QRect visible = window.screen()->availableGeometry();
  // A free area of 800 by 600 gives a window of 744 by 552, leaving 28 pixels at each side and 24
  // above and below. Both differences are even, so the two integer centres round alike and can be
  // compared exactly.
  EXPECT_EQ(window.geometry().size(), visible.size() - QSize(56, 48));
  EXPECT_EQ(window.geometry().center(), visible.center());
}

// Closing hides the window and the program keeps running; zoom switches maximised and normal.
TEST(MainHostWindow, CloseHidesAndZoomToggles) {
  HostChannels channels;
  MainHostWindow window;
  window.registerChannels(channels);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  bool quitRequested = false;
  // The connection's context object: it is destroyed before quitRequested, which cuts the
  // connection while the captured flag still exists.
  QObject listener;
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, &listener, [&] { quitRequested = true; });

  // The free functions below take no registry, so the shared one forwards the window channel to
  // this test's own. The lambda refers to a local, so it must be removed before the test returns;
  // only EXPECT checks follow, and none of them can skip that step.
  HostChannels::shared().setHostHandler(kWindowControlChannel, [&channels](HostMethodCall c) {
    return channels.callHost(kWindowControlChannel, std::move(c));
  });
  await(toggleMainWindowZoom());
  EXPECT_TRUE(window.isMaximized());
  await(toggleMainWindowZoom());
  EXPECT_FALSE(window.isMaximized());
  await(closeMainWindow());
  EXPECT_FALSE(window.isVisible());
  // A zoom while hidden does not bring the window back; it returns zoomed.
  await(toggleMainWindowZoom());
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(window.reopenMainWindow());
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isMaximized());
  // The window manager's close button reaches the same handling.
  EXPECT_FALSE(window.close());
  EXPECT_FALSE(window.isVisible());
  // Lets events queued by the close run before the flag is read.
  QCoreApplication::processEvents();
  EXPECT_FALSE(quitRequested);
  HostChannels::shared().setHostHandler(kWindowControlChannel, {});
}

TEST(MainHostWindow, RecordsTitlebarSettingsAndRejectsMalformedArguments) {
  HostChannels channels;
  MainHostWindow window;
  window.registerChannels(channels);
  const QString rectMessage = "Expected titlebar exclusion rect arguments.";
  struct Case {
    const char* name;
    QString method;
    std::optional<QVariantMap> arguments;
    QString message;  // empty: answered with nothing
  };
  // Mixes doubles and integers, since both count as numbers here, and pads the id, which must be
  // stored as "toolbar".
  const QVariantMap rect{{"id", " toolbar \n"}, {"x", 194.0}, {"y", 4}, {"width", 112.5}, {"height", 42}};
  auto with = [&rect](const QString& key, const QVariant& value) {
    QVariantMap changed = rect;
    changed.insert(key, value);
    return changed;
  };
  auto without = [&rect](const QString& key) {
    QVariantMap changed = rect;
    changed.remove(key);
    return changed;
  };
  // The cases share one window and run in order, so their effects add up. The valid rect is stored
  // first; the rejected and ignored ones after it must leave that entry as it was.
  const std::vector<Case> cases = {
      {"enable, no arguments", "setTitlebarDoubleClickEnabled", std::nullopt, "Expected titlebar double click enabled flag."},
      {"enable, text", "setTitlebarDoubleClickEnabled", QVariantMap{{"enabled", "false"}},
       "Expected titlebar double click enabled flag."},
      {"enable", "setTitlebarDoubleClickEnabled", QVariantMap{{"enabled", false}}, ""},
      {"rect", "setTitlebarExclusionRect", rect, ""},
      {"rect, digits as text", "setTitlebarExclusionRect", with("x", "12"), rectMessage},
      {"rect, no height", "setTitlebarExclusionRect", without("height"), rectMessage},
      {"rect, number id", "setTitlebarExclusionRect", with("id", 4), rectMessage},
      {"rect, no arguments", "setTitlebarExclusionRect", std::nullopt, rectMessage},
      {"rect, zero width keeps the earlier one", "setTitlebarExclusionRect", with("width", 0), ""},
      {"rect, blank id", "setTitlebarExclusionRect", with("id", "  "), ""},
      {"clear, no id", "clearTitlebarExclusionRect", QVariantMap{}, "Expected titlebar exclusion rect id."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HostAnswer answer = callWindow(channels, c.method, c.arguments);
    if (c.message.isEmpty()) {
      ASSERT_TRUE(answer.isValue());
      EXPECT_TRUE(answer.value().isNull());
    } else {
      ASSERT_TRUE(answer.isError());
      EXPECT_EQ(answer.error().code, "invalid_args");
      EXPECT_EQ(answer.error().message, c.message);
      EXPECT_TRUE(answer.error().details.isNull());
    }
  }
  EXPECT_FALSE(window.isTitlebarDoubleClickEnabled());
  EXPECT_EQ(window.titlebarExclusionRects(), (QHash<QString, QRectF>{{"toolbar", QRectF(194, 4, 112.5, 42)}}));
  // The id is trimmed here too, so "toolbar " removes the entry stored under "toolbar".
  callWindow(channels, "clearTitlebarExclusionRect", QVariantMap{{"id", "toolbar "}});
  EXPECT_TRUE(window.titlebarExclusionRects().isEmpty());
  EXPECT_TRUE(callWindow(channels, "CloseMainWindow", std::nullopt).isNotImplemented());
  EXPECT_TRUE(callWindow(channels, "minimize", std::nullopt).isNotImplemented());
}

// A second start of the real program brings back the running program's hidden window and ends.
TEST(SingleInstance, SecondStartShowsTheHiddenWindow) {
  TempRoot runtime;
  HostChannels channels;
  MainHostWindow window;
  window.registerChannels(channels);
  // Must be the folder the second start works out from XDG_RUNTIME_DIR, which
  // hostProcessEnvironment sets to the same runtime path below.
  SingleInstance instance(runtime.path() + "/verdalis");
  ASSERT_EQ(instance.claim(), SingleInstance::Claim::claimed);
  QObject::connect(&instance, &SingleInstance::showRequested, &window, &MainHostWindow::reopenMainWindow);
  window.show();
  callWindow(channels, "closeMainWindow", std::nullopt);
  ASSERT_FALSE(window.isVisible());

  const QFileInfo socket(runtime.path() + "/verdalis/verdalis.socket");
  EXPECT_EQ(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0)
      << "only the user may reach the running program";
  EXPECT_EQ(QFileInfo(runtime.path() + "/verdalis").permissions() & (QFile::ExeGroup | QFile::ExeOther), 0);

  QProcess second;
  second.setProcessEnvironment(hostProcessEnvironment(runtime.path()));
  second.start(VERDALIS_HOST_EXECUTABLE, {});
  ASSERT_TRUE(second.waitForStarted(10000));
  // Waiting with qWaitFor keeps this process's event loop turning, which it needs to receive the
  // request and show the window. A blocking waitForFinished would hold that up.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 15000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(second.exitCode(), 0);
}

// Asks the window to close the way a window manager's close button does.
bool sendCloseRequest(quint32 window) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  // xcb_connect returns an object even when it fails, so the error is asked for separately and the
  // object still has to be disconnected.
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return false;
  }
  const auto atom = [connection](const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // The reply is allocated by xcb and owned by the caller; freeing a null one is harmless.
    free(reply);
    return result;
  };
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  // With an empty event mask the server delivers the event to the client that created the window.
  xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  // A round trip: the server has delivered the message before this connection goes.
  free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  const bool sent = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return sent;
}

// The real program under the X server: its window shows, closing it only hides it while the
// program runs on, and a second start shows it again and ends.
TEST(HostExecutable, HidesOnCloseAndASecondStartShowsItAgain) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    GTEST_SKIP() << "needs an X server (scripts/test runs one)";
  }
  TempRoot home;
  // Declared after the folder, so if a check ends the test early the process is killed before its
  // home is removed.
  QProcess first;
  first.setProcessEnvironment(hostProcessEnvironment(home.path()));
  first.start(VERDALIS_HOST_EXECUTABLE, {});
  ASSERT_TRUE(first.waitForStarted(10000));
  std::optional<quint32> window;
  EXPECT_TRUE(QTest::qWaitFor([&] { return (window = viewableMainWindow(first.processId())).has_value(); }, 15000))
      << first.readAllStandardError().toStdString();
  ASSERT_TRUE(window);

  ASSERT_TRUE(sendCloseRequest(*window));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !mainWindowViewable(first.processId()); }, 15000));
  // A program that had exited would also have no viewable window, so the wait above doesn't prove
  // that it was merely hidden.
  EXPECT_EQ(first.state(), QProcess::Running);

  QProcess second;
  second.setProcessEnvironment(hostProcessEnvironment(home.path()));
  second.start(VERDALIS_HOST_EXECUTABLE, {});
  // Blocking is fine here: the first program answers from its own process and event loop.
  ASSERT_TRUE(second.waitForFinished(15000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);
  // Looks for the first program's process id, so a window opened by the second start would not
  // count.
  EXPECT_TRUE(QTest::qWaitFor([&] { return mainWindowViewable(first.processId()); }, 15000));

  first.terminate();
  ASSERT_TRUE(first.waitForFinished(10000));
  EXPECT_EQ(first.exitCode(), 0);
}

}  // namespace
