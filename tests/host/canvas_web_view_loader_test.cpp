// The canvas web view's library is loaded when the first canvas view is asked for: the loader's
// factory makes working views (the program's window shows without it: host_start_test).
#include <QTest>

#include "app/platform/host_channels.h"
#include "app/platform/host_views.h"
#include "host/canvas_web_view.h"
#include "host/canvas_web_view_loader.h"
#include "support/test_support.h"

namespace {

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
