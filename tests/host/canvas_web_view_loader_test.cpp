// The canvas web view's library is loaded when the first canvas view is asked for: the program
// shows its window without the web engine, and the loader's factory makes working views.
#include <QFile>
#include <QProcess>
#include <QTest>

#include "app/platform/host_channels.h"
#include "app/platform/host_views.h"
#include "host/canvas_web_view.h"
#include "host/canvas_web_view_loader.h"
#include "host_process_environment.h"
#include "host_windows.h"
#include "support/test_support.h"

namespace {

bool mapsWebEngine(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

TEST(CanvasWebViewLoader, TheProgramShowsItsWindowWithoutTheWebEngine) {
  TempRoot home;
  QProcess process;
  process.setProcessEnvironment(hostProcessEnvironment(home.path()));
  process.start(VERDALIS_HOST_EXECUTABLE, {});
  ASSERT_TRUE(process.waitForStarted(10000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return process.state() != QProcess::Running || mainWindowViewable(process.processId()); }, 60000));
  ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
  EXPECT_FALSE(mapsWebEngine(process.processId()));
  process.terminate();
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

TEST(CanvasWebViewLoader, TheFactoryLoadsTheLibraryAndMakesViewsOnTheirChannels) {
  HostViews views;
  HostChannels channels;
  QWidget parent;
  registerCanvasWebViewLoader(views, channels);
  const std::optional<HostView> made = views.create(canvasViewType(), QVariantMap{{"html", "<p>x</p>"}}, &parent);
  ASSERT_TRUE(made.has_value());
  EXPECT_TRUE(canvasWebViewLibraryLoaded());
  auto* view = qobject_cast<OrvikCanvasPlatformView*>(made->widget);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->channelName(), canvasViewChannelName(made->viewId));
  EXPECT_EQ(view->hostHtml(), "<p>x</p>");
  EXPECT_TRUE(channels.hasHostHandler(view->channelName()));
  unregisterCanvasWebViewLoader(views);
  EXPECT_FALSE(views.create(canvasViewType(), std::nullopt, &parent).has_value());
}

}  // namespace
