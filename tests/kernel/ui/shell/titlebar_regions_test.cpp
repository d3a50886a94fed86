/*
 * Sends synthetic mouse presses to a shown widget while a fake clock sets the time, and checks
 * which pairs of presses count as a titlebar double click. Blank and interactive rectangles reach
 * the controller either by direct calls or through region widgets that wrap a child. Results are
 * read from a zoom counter, from the calls a fake host records, or from the diagnostics log. The
 * controller is a single shared instance, so every test starts and ends with a reset of its state
 * and its zoom action. Tests that want the zoom to leave the controller first replace the counting
 * action with an empty one.
 */
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "app/diagnostics/diagnostic_log.h"
#include "app/platform/window_control.h"
#include "app/shell/titlebar_regions.h"
#include "support/fake_clock.h"
#include "support/fake_host.h"
#include "support/test_support.h"

namespace {

class TitlebarRegions : public ::testing::Test {
 protected:
  // The controller outlives each test, so rectangles and presses left by an earlier one are
  // dropped first. The window has to be exposed before presses are sent to it; if that fails, the
  // test body does not run.
  void SetUp() override {
    controller().resetForTests();
    controller().setZoomAction([this] { ++zooms_; });
    window_.resize(800, 600);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  void TearDown() override {
    // The zoom action captures this fixture, so it is taken out of the longer-lived controller
    // before the fixture goes away.
    controller().resetForTests();
    controller().setZoomAction({});
  }
  static MacOSTitlebarDoubleClickController& controller() { return MacOSTitlebarDoubleClickController::instance(); }

  // The events go to the native window, so the point is in window coordinates. No delay is passed:
  // the time between two presses comes from the fake clock alone.
  void press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(window_.windowHandle(), button, {}, at);
    QTest::mouseRelease(window_.windowHandle(), button, {}, at);
  }

  void wait(qint64 ms) { clock_.advance(std::chrono::milliseconds(ms)); }

  FakeClock clock_;
  int zooms_ = 0;
  QWidget window_;
};

// Two primary presses in blank areas, at most 300 ms and 100 px apart, zoom the window.
TEST_F(TitlebarRegions, DetectsDoubleClicksInBlankAreas) {
  // Times count from the start of the case, not from the previous step. A step with move set sends
  // a mouse move and ignores its button.
  struct Step {
    qint64 atMs;
    QPoint point;
    Qt::MouseButton button = Qt::LeftButton;
    bool move = false;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int zooms;
  };
  // Both limits are inclusive: 300 ms with a shift of exactly 100 px zooms, 301 ms does not. The
  // vertical shift counts too, as (100, 10) to (200, 11) is about 100.005 px. In the last case the
  // second press uses up the first, so the third begins a new pair and the fourth completes it:
  // two zooms.
  const std::vector<Case> cases = {
      {"300 ms and 100 px apart", {{0, {100, 10}}, {300, {200, 10}}}, 1},
      {"301 ms apart", {{0, {100, 10}}, {301, {100, 10}}}, 0},
      {"just over 100 px apart", {{0, {100, 10}}, {100, {200, 11}}}, 0},
      {"across two blank areas", {{0, {100, 10}}, {100, {100, 60}}}, 1},
      {"a press on a control resets", {{0, {100, 10}}, {100, {650, 10}}, {200, {120, 10}}}, 0},
      {"a press outside resets", {{0, {100, 10}}, {100, {100, 300}}, {200, {120, 10}}}, 0},
      {"secondary presses and moves neither count nor reset",
       {{0, {100, 10}}, {50, {100, 10}, Qt::RightButton}, {80, {300, 300}, Qt::NoButton, true}, {200, {110, 10}}}, 1},
      {"three quick presses zoom once, a fourth again", {{0, {100, 10}}, {100, {100, 10}}, {200, {100, 10}}, {300, {100, 10}}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller().resetForTests();
    controller().updateBlankRect("top", QRectF(0, 0, 800, 40));
    controller().updateBlankRect("below", QRectF(0, 40, 800, 40));
    // The button lies inside the top blank area, so the press at (650, 10) hits both rectangles
    // and the interactive one must win. The presses around it are 200 ms and 20 px apart and would
    // zoom without it.
    controller().updateInteractiveRect("button", QRectF(600, 0, 100, 40));
    zooms_ = 0;
    wait(10'000);
    const qint64 start = clock_.epochMicros();
    for (const Step& step : c.steps) {
      // The clock is set from the common start, in microseconds, so a step at 300 ms lands on
      // start + 300000 and the steps do not add up.
      clock_.set(start + step.atMs * 1000);
      if (step.move) {
        QTest::mouseMove(window_.windowHandle(), step.point);
      } else {
        press(step.point, step.button);
      }
    }
    EXPECT_EQ(zooms_, c.zooms);
  }
  // The reset drops the rectangles of the last case. The two presses below share one point and are
  // 100 ms apart, so only the lack of a blank area keeps them from zooming.
  controller().resetForTests();
  zooms_ = 0;
  press({100, 10});
  wait(100);
  press({100, 10});
  EXPECT_EQ(zooms_, 0) << "nothing is detected without a blank area";
}

// The host's own handling goes off with the first blank area and on again after the last.
TEST_F(TitlebarRegions, TellsTheHostOnlyWhenBlankAreasComeAndGo) {
  FakeHost host({kWindowControlChannel});
  // Of these six updates two reach the host: the arrival of "a" and the first removal of "b". The
  // interactive rectangle, a second area, the removal of one of two and a repeated removal send
  // nothing.
  controller().updateInteractiveRect("control", QRectF(0, 0, 10, 10));
  controller().updateBlankRect("a", QRectF(0, 0, 100, 40));
  controller().updateBlankRect("b", QRectF(100, 0, 100, 40));
  controller().updateBlankRect("a", std::nullopt);
  controller().updateBlankRect("b", std::nullopt);
  controller().updateBlankRect("b", std::nullopt);
  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0].method, "setTitlebarDoubleClickEnabled");
  EXPECT_EQ(host.calls[0].arguments, (QVariantMap{{"enabled", false}}));
  EXPECT_EQ(host.calls[1].arguments, (QVariantMap{{"enabled", true}}));
}

QVariantMap rectArguments(const QString& id, double x, double y, double width, double height) {
  return {{"id", id}, {"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

// A control's area reaches the host and the detection 6 px larger, follows the control, and
// is withdrawn under its old name when renamed, hidden or deleted. A change that must send
// nothing is checked by the next one: its call must follow the earlier ones directly.
TEST_F(TitlebarRegions, ExclusionRegionsFollowTheirControl) {
  FakeHost host({kWindowControlChannel});
  // Flattens the recorded calls into name and argument pairs so that the whole history can be
  // compared at once; a call without arguments becomes an empty map.
  const auto sent = [&host] {
    std::vector<std::pair<QString, QVariantMap>> calls;
    for (const auto& call : host.calls) {
      calls.emplace_back(call.method, call.arguments.value_or(QVariantMap{}));
    }
    return calls;
  };
  std::vector<std::pair<QString, QVariantMap>> expected;
  // Runs the event loop until the history matches or 5 s have passed, so a report may come after
  // the widget call that caused it. The whole history is compared, which makes an extra call in
  // between show up.
  const auto sentBecomesExpected = [&] { return QTest::qWaitFor([&] { return sent() == expected; }, 5000); };

  auto* button = new QPushButton("新建");
  button->setFixedSize(100, 30);
  auto* region = new MacOSTitlebarExclusionRegion("stickies-toolbar-create", button, &window_);
  region->setGeometry(200, 10, 100, 30);
  region->show();
  // Grown by 6 px on each side: 200 - 6 = 194, 10 - 6 = 4, 100 + 12 = 112 and 30 + 12 = 42.
  expected.push_back({"setTitlebarExclusionRect", rectArguments("stickies-toolbar-create", 194, 4, 112, 42)});
  EXPECT_TRUE(sentBecomesExpected());
  EXPECT_EQ(sent(), expected);
  EXPECT_EQ(controller().interactiveRects().value("stickies-toolbar-create"), QRectF(194, 4, 112, 42));

  // The same place is not sent again: the move's call comes right after the first one.
  region->setGeometry(200, 10, 100, 30);
  region->move(220, 10);
  expected.push_back({"setTitlebarExclusionRect", rectArguments("stickies-toolbar-create", 214, 4, 112, 42)});
  EXPECT_TRUE(sentBecomesExpected());
  EXPECT_EQ(sent(), expected);

  // A rename is a clear followed by a set, in that order, although the place stays the same.
  region->setRegionId("stickies-toolbar-clear");
  expected.push_back({"clearTitlebarExclusionRect", {{"id", "stickies-toolbar-create"}}});
  expected.push_back({"setTitlebarExclusionRect", rectArguments("stickies-toolbar-clear", 214, 4, 112, 42)});
  EXPECT_TRUE(sentBecomesExpected());
  EXPECT_EQ(sent(), expected);
  EXPECT_FALSE(controller().interactiveRects().contains("stickies-toolbar-create"));

  region->hide();
  expected.push_back({"clearTitlebarExclusionRect", {{"id", "stickies-toolbar-clear"}}});
  EXPECT_TRUE(sentBecomesExpected());
  EXPECT_EQ(sent(), expected);

  region->show();
  expected.push_back({"setTitlebarExclusionRect", rectArguments("stickies-toolbar-clear", 214, 4, 112, 42)});
  EXPECT_TRUE(sentBecomesExpected());
  delete region;
  expected.push_back({"clearTitlebarExclusionRect", {{"id", "stickies-toolbar-clear"}}});
  EXPECT_TRUE(sentBecomesExpected());
  EXPECT_EQ(sent(), expected);
  EXPECT_TRUE(controller().interactiveRects().isEmpty());
}

// A blank region wrapping part of a page makes a double click there zoom through the host,
// but not on a control inside it.
TEST_F(TitlebarRegions, BlankRegionDoubleClickZoomsThroughTheHost) {
  // Drops the counter installed by SetUp, so that the zoom goes to the host as
  // toggleMainWindowZoom.
  controller().setZoomAction({});
  FakeHost host({kWindowControlChannel});
  auto* header = new QWidget;
  auto* blank = new MacOSTitlebarDoubleClickRegion("workspace-header-region", header, &window_);
  blank->setGeometry(0, 0, 800, 42);
  auto* button = new QPushButton("快速创建");
  button->setFixedSize(80, 30);
  auto* control = new MacOSTitlebarExclusionRegion("workspace-header-quick-create", button, header);
  control->setGeometry(700, 6, 80, 30);
  blank->show();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return controller().blankRects().contains("workspace-header-region") &&
               controller().interactiveRects().contains("workspace-header-quick-create");
      },
      5000));
  // A blank region is registered at its exact size, without the 6 px margin of an exclusion
  // region.
  EXPECT_EQ(controller().blankRects().value("workspace-header-region"), QRectF(0, 0, 800, 42));

  // The first two presses are 200 ms and about 11 px apart and must zoom. The next two fall on the
  // control, which spans x 700 to 780, and must not, so one zoom is expected in all.
  press({300, 20});
  wait(200);
  press({310, 25});
  press({710, 20});
  wait(100);
  press({712, 20});
  const auto methods = [&host] {
    QStringList names;
    QVariantList switches;
    for (const auto& call : host.calls) {
      names.append(call.method);
      if (call.method == QLatin1String("setTitlebarDoubleClickEnabled")) {
        switches.append(call.arguments->value("enabled"));
      }
    }
    return std::make_pair(names, switches);
  };
  EXPECT_EQ(methods().first.count("toggleMainWindowZoom"), 1);
  EXPECT_EQ(methods().second, QVariantList{false});
  // One delete has to empty both maps, because the exclusion region is a child of the header that
  // the blank region wraps.
  delete blank;
  EXPECT_TRUE(controller().blankRects().isEmpty());
  EXPECT_TRUE(controller().interactiveRects().isEmpty());
  EXPECT_EQ(methods().second, (QVariantList{false, true}));
}

// Nobody waits for the zoom a double click starts: when the host cannot zoom, the failure is
// an uncaught error and lands in the diagnostics log.
TEST_F(TitlebarRegions, AFailedZoomReachesTheDiagnosticsLog) {
  // No fake host is created in this test either, so the zoom call has nobody to answer it and
  // fails.
  controller().setZoomAction({});
  TempRoot logs;
  await(DiagnosticLog::configure(logs.path(), false));
  controller().updateBlankRect("workspace-header-region", QRectF(0, 0, 800, 42));
  press({300, 20});
  wait(100);
  press({300, 20});
  // The flush comes before the read so that the entry is in the file by then.
  await(DiagnosticLog::flush());
  const QString log = QString::fromUtf8(readFileBytes(DiagnosticLog::currentFile().value_or(QString())));
  await(DiagnosticLog::close());
  EXPECT_TRUE(log.contains("uncaught_platform_error")) << log.toStdString();
  EXPECT_TRUE(log.contains("toggleMainWindowZoom")) << log.toStdString();
}

}  // namespace
