/*
 * Checks the texts each route carries and the two shell widgets that present them, the navigation
 * rail and the workspace header. The widgets are built on their own, without a shell or
 * controller: a test hands them a route through showRoute or showRoutes and reads back labels,
 * geometry and signals. Geometry is read only after the widget is shown and pending events have
 * run, because layouts settle through the event loop. The title bar regions are a shared instance,
 * so the test that uses them resets them at both ends.
 */
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>

#include "app/shell/navigation_rail_pane.h"
#include "app/shell/titlebar_regions.h"
#include "app/shell/workspace_header.h"
#include "model/workspace/route_meta.h"
#include "kernel/ui/shell/shell_test_support.h"

namespace {

// Reads the button texts in the order of rail.routes(). Each of those routes must have a button,
// as the result of buttonFor is dereferenced unchecked. The expected lists below leave out
// settings, which is looked up separately.
std::vector<QString> railLabels(const NavigationRailPane& rail) {
  std::vector<QString> labels;
  for (WorkspaceRoute route : rail.routes()) {
    labels.push_back(rail.buttonFor(route)->text());
  }
  return labels;
}

// The table pins the exact texts of some routes, while the loop after it asks only for an icon but
// covers every route in allWorkspaceRoutes().
TEST(RouteMeta, EveryRouteHasItsTexts) {
  struct Case {
    WorkspaceRoute route;
    QString section, title, railLabel;
    // Only the presence of a description is compared, not its wording; boards is the one row here
    // that must have none.
    bool hasDescription;
  };
  const Case cases[] = {
      {WorkspaceRoute::overview, "工作区", "工作台", "概览", true},
      {WorkspaceRoute::boards, "看板", "看板", "看板", false},
      {WorkspaceRoute::itTools, "IT 工具", "IT 工具", "工具", true},
      {WorkspaceRoute::passwords, "密码库", "密码管理", "密码", true},
      {WorkspaceRoute::canvases, "画布", "画布管理", "画布", true},
      {WorkspaceRoute::resources, "资源台账", "资源台账", "资源", true},
      {WorkspaceRoute::settings, "设置", "设置", "设置", true},
  };
  for (const Case& c : cases) {
    const RouteMeta& meta = routeMetaFor(c.route);
    EXPECT_EQ(meta.section, c.section);
    EXPECT_EQ(meta.title, c.title);
    EXPECT_EQ(meta.railLabel, c.railLabel);
    EXPECT_EQ(!meta.description.isEmpty(), c.hasDescription) << c.title.toStdString();
  }
  for (WorkspaceRoute route : allWorkspaceRoutes()) {
    EXPECT_FALSE(routeMetaFor(route).icon.isEmpty());
  }
}

TEST(NavigationRail, ShowsTheVisibleRoutesInOrderWithSettingsPinnedAtTheFoot) {
  NavigationRailPane rail;
  rail.resize(72, 800);
  rail.show();
  const std::vector<WorkspaceRoute> shown{WorkspaceRoute::schedule, WorkspaceRoute::overview, WorkspaceRoute::boards};
  // The arguments are the current route, the listed routes in order and whether the settings
  // button carries its badge.
  rail.showRoutes(WorkspaceRoute::overview, shown, false);
  EXPECT_EQ(railLabels(rail), (std::vector<QString>{"日程", "概览", "看板"}));
  EXPECT_EQ(rail.buttonFor(WorkspaceRoute::notes), nullptr) << "a hidden route has no button";
  RailButton* settings = rail.buttonFor(WorkspaceRoute::settings);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->accessibleName(), QStringLiteral("设置"));
  for (WorkspaceRoute route : shown) {
    // Both positions are mapped to the rail, so they compare correctly whatever parent each button
    // has.
    EXPECT_LT(rail.buttonFor(route)->mapTo(&rail, QPoint()).y(), settings->mapTo(&rail, QPoint()).y());
  }
  EXPECT_TRUE(rail.buttonFor(WorkspaceRoute::overview)->selected());
  EXPECT_FALSE(settings->showBadge());

  // The same list keeps its buttons; a click asks for the route, also the current one.
  RailButton* schedule = rail.buttonFor(WorkspaceRoute::schedule);
  rail.showRoutes(WorkspaceRoute::settings, shown, true);
  EXPECT_EQ(rail.buttonFor(WorkspaceRoute::schedule), schedule);
  EXPECT_TRUE(settings->selected());
  EXPECT_FALSE(rail.buttonFor(WorkspaceRoute::overview)->selected());
  // The pointer is kept to check after the last showRoutes call that the same dot is hidden again.
  QWidget* dot = rail.findChild<QWidget*>("settings-update-badge");
  ASSERT_NE(dot, nullptr);
  EXPECT_TRUE(dot->isVisible());
  QSignalSpy selected(&rail, &NavigationRailPane::routeSelected);
  QTest::mouseClick(schedule, Qt::LeftButton);
  QTest::mouseClick(settings, Qt::LeftButton);
  // Must stop the test on failure, since at(1) below needs two recorded signals.
  ASSERT_EQ(selected.count(), 2);
  EXPECT_EQ(selected.at(0).at(0).value<WorkspaceRoute>(), WorkspaceRoute::schedule);
  EXPECT_EQ(selected.at(1).at(0).value<WorkspaceRoute>(), WorkspaceRoute::settings);

  // A different list may replace the buttons, so the schedule pointer is not used from here on.
  rail.showRoutes(WorkspaceRoute::settings, {WorkspaceRoute::boards}, false);
  EXPECT_EQ(railLabels(rail), (std::vector<QString>{"看板"}));
  EXPECT_FALSE(dot->isVisible());
}

TEST(NavigationRail, AShortWindowScrollsTheListWithoutNarrowingItsButtons) {
  const std::vector<WorkspaceRoute> all{WorkspaceRoute::overview, WorkspaceRoute::boards,   WorkspaceRoute::notes,
                                        WorkspaceRoute::stickies, WorkspaceRoute::schedule, WorkspaceRoute::navigator,
                                        WorkspaceRoute::itTools,  WorkspaceRoute::passwords, WorkspaceRoute::canvases,
                                        WorkspaceRoute::resources};
  // At 900 the ten buttons fit; at 420 they overflow and the list has to scroll. Each height gets
  // a fresh rail, so no scroll position carries over.
  for (const int height : {900, 420}) {
    NavigationRailPane rail;
    rail.resize(NavigationRailPane::railWidth, height);
    rail.show();
    rail.showRoutes(WorkspaceRoute::notes, all, false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rail));
    QApplication::processEvents();  // the pending layout requests
    const int settingsWidth = rail.buttonFor(WorkspaceRoute::settings)->width();
    // Maps the middle of the button's top edge to the rail. Settings serves as the reference: each
    // listed button must share its width and centre line.
    const int settingsCentre = rail.buttonFor(WorkspaceRoute::settings)->mapTo(&rail, QPoint(settingsWidth / 2, 0)).x();
    for (WorkspaceRoute route : all) {
      const RailButton* button = rail.buttonFor(route);
      EXPECT_EQ(button->width(), settingsWidth) << height << " " << toStorageName(route).toStdString();
      EXPECT_EQ(button->mapTo(&rail, QPoint(button->width() / 2, 0)).x(), settingsCentre) << height;
    }
    for (const QScrollBar* bar : rail.findChildren<QScrollBar*>()) {
      EXPECT_FALSE(bar->isVisible()) << "no scroll bar takes the rail's narrow width";
    }
    const RailButton* settings = rail.buttonFor(WorkspaceRoute::settings);
    // The button's bottom edge must leave at least 12 pixels below it: at most 888 for the tall
    // rail and 408 for the short one.
    EXPECT_LE(settings->mapTo(&rail, QPoint(0, settings->height())).y(), height - 12) << height;

    // The wheel brings the last route's button into view when the list is taller than the rail.
    RailButton* last = rail.buttonFor(WorkspaceRoute::resources);
    auto* scroll = rail.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const bool overflows = scroll->widget()->height() > scroll->viewport()->height();
    EXPECT_EQ(overflows, height == 420);
    // Runs only when the list overflows. Each turn is one wheel notch downwards (-120), so ten
    // turns go up to 1200 units, and turns past the end do no harm.
    for (int turn = 0; overflows && turn < 10; ++turn) {
      const QPointF at(20, 20);
      QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      // Sent directly, not posted, because the event lives on the stack and must be handled before
      // the iteration ends.
      QApplication::sendEvent(scroll->viewport(), &wheel);
    }
    // Measured in the viewport, so scrolling moves this value. In the tall rail it must already
    // fit without a turn.
    const int lastBottom = last->mapTo(scroll->viewport(), QPoint(0, last->height())).y();
    EXPECT_LE(lastBottom, scroll->viewport()->height()) << height;
  }
}

TEST(WorkspaceHeader, ShowsTheRoutesTextsAndPlacesQuickCreateByWidth) {
  WorkspaceHeader header;
  header.setQuickCreateHandler([] {});
  header.resize(1000, 120);
  header.show();

  header.showRoute(WorkspaceRoute::settings);
  EXPECT_TRUE(header.sectionLabel()->isVisible());
  EXPECT_EQ(header.sectionLabel()->text(), QStringLiteral("设置"));
  EXPECT_EQ(header.titleLabel()->text(), QStringLiteral("设置"));
  EXPECT_EQ(header.descriptionLabel()->text(), QStringLiteral("管理应用更新、数据根目录和导航入口显示。"));
  EXPECT_FALSE(header.quickCreateButton()->isVisible());

  header.showRoute(WorkspaceRoute::overview);
  // The overview hides its section text, and its title is 概览 rather than the 工作台 that the route
  // table above pins as its title.
  EXPECT_FALSE(header.sectionLabel()->isVisible());
  EXPECT_EQ(header.titleLabel()->text(), QStringLiteral("概览"));
  EXPECT_EQ(header.descriptionLabel()->text(),
            QStringLiteral("聚合看板、导航、笔记、日程四类信息，作为工作区总览入口。"));
  EXPECT_TRUE(header.quickCreateButton()->isVisible());
  EXPECT_EQ(header.quickCreateButton()->accessibleName(), QStringLiteral("快速创建"));

  struct Case {
    int width;
    bool beside;
  };
  // 759 and 760 are the two sides of the switch. The last case goes from 1200 down to 500, which
  // shows that the button also moves back.
  for (const Case c : {Case{759, false}, Case{760, true}, Case{1200, true}, Case{500, false}}) {
    header.resize(c.width, 160);
    QApplication::processEvents();
    EXPECT_EQ(header.quickCreateBesideTexts(), c.beside) << c.width;
  }
}

TEST(WorkspaceHeader, OnlyTheOverviewHeaderIsATitleBarDoubleClickArea) {
  auto& regions = MacOSTitlebarDoubleClickController::instance();
  regions.resetForTests();
  WorkspaceHeader header;
  header.setQuickCreateHandler([] {});
  header.resize(1000, 120);
  header.show();
  const QString name = QStringLiteral("workspace-header-region");
  struct Step {
    WorkspaceRoute route;
    bool blank;
  };
  for (const Step step : {Step{WorkspaceRoute::overview, true}, Step{WorkspaceRoute::settings, false},
                          Step{WorkspaceRoute::overview, true}}) {
    header.showRoute(step.route);
    // Polls for up to five seconds, as the region may change only after events run. The settings
    // step proves a removal because the step before it waited until the region was there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return regions.blankRects().contains(name) == step.blank; }, 5000))
        << toStorageName(step.route).toStdString();
    EXPECT_TRUE(header.titleLabel()->isVisible());
    EXPECT_TRUE(header.isAncestorOf(header.titleLabel()));
  }
  // The overview entered while the header is off screen (the shell shows it after the route):
  // its texts come back with it.
  header.showRoute(WorkspaceRoute::settings);
  // Hidden before the route changes, so the overview is entered off screen and only show() can
  // bring the region back.
  header.hide();
  header.showRoute(WorkspaceRoute::overview);
  header.show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return regions.blankRects().contains(name); }, 5000));
  EXPECT_TRUE(header.titleLabel()->isVisible());
  EXPECT_TRUE(header.quickCreateButton()->isVisible());
  // The instance outlives this test, so its regions are cleared for the tests that follow.
  regions.resetForTests();
}

}  // namespace
