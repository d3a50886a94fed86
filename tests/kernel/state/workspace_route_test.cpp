/*
 * Fixes the rules for workspace routes: reading stored names, completing an order, splitting
 * routes into hidden and visible, choosing the route to open, and the column layout. The results
 * feed one another: an order is completed, the hidden routes are taken out of it, and the wanted
 * route is checked against what remains visible. Settings stands apart, as it is dropped from both
 * the order and the hidden set and is the route left when nothing else is visible.
 */
#include "model/workspace/workspace_route.h"
#include "support/test_support.h"

namespace {

using R = WorkspaceRoute;
using Routes = std::vector<WorkspaceRoute>;

TEST(WorkspaceRoutes, StorageNames) {
  struct Case {
    std::optional<QString> name;
    std::optional<WorkspaceRoute> route;
  };
  // Surrounding white space is trimmed but case is not folded: notes with spaces and a tab around
  // it is read, while Notes and ittools give nothing. A blank name gives the same result as a
  // missing one.
  const std::vector<Case> cases = {
      {QString("  notes \t"), R::notes},
      {QString("Notes"), std::nullopt},
      {QString(""), std::nullopt},
      {QString("   "), std::nullopt},
      {std::nullopt, std::nullopt},
      {QString("settings"), R::settings},
      {QString("itTools"), R::itTools},
      {QString("ittools"), std::nullopt},
      {QString("resource"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(workspaceRouteFromStorageName(c.name), c.route) << c.name.value_or("<missing>").toStdString();
  }
  // Every route reads back from the name it is stored under.
  for (R route : allWorkspaceRoutes()) {
    EXPECT_EQ(workspaceRouteFromStorageName(toStorageName(route)), route);
  }
}

TEST(WorkspaceRoutes, NormalizeOrder) {
  struct Case {
    Routes input;
    Routes expected;
  };
  // A repeated route keeps its first place and settings is dropped, so notes, settings, notes,
  // boards becomes notes, boards. The routes not named then follow in default order, and a full
  // order comes back as given.
  const std::vector<Case> cases = {
      {{R::notes, R::settings, R::notes, R::boards},
       {R::notes, R::boards, R::overview, R::stickies, R::schedule, R::navigator, R::itTools, R::passwords,
        R::canvases, R::resources}},
      {{}, defaultPrimaryRouteOrder()},
      {{R::settings}, defaultPrimaryRouteOrder()},
      {{R::resources, R::canvases, R::passwords, R::itTools, R::navigator, R::schedule, R::stickies, R::notes,
        R::boards, R::overview},
       {R::resources, R::canvases, R::passwords, R::itTools, R::navigator, R::schedule, R::stickies, R::notes,
        R::boards, R::overview}},
  };
  for (const Case& c : cases) EXPECT_EQ(normalizePrimaryRouteOrder(c.input), c.expected);
}

TEST(WorkspaceRoutes, HiddenAndVisible) {
  struct Case {
    Routes hidden;
    Routes order;
    Routes expectedHidden;
    Routes expectedVisible;
  };
  // The hidden list keeps the order of its input, so canvases stays ahead of notes in the first
  // case, while settings and the repeat drop out. The visible list follows the completed route
  // order.
  const std::vector<Case> cases = {
      {{R::settings, R::canvases, R::notes, R::canvases},
       {},
       {R::canvases, R::notes},
       {R::overview, R::boards, R::stickies, R::schedule, R::navigator, R::itTools, R::passwords, R::resources}},
      // A route left out of a partial order is still hideable: the order is completed first.
      {{R::resources}, {R::notes}, {R::resources},
       {R::notes, R::overview, R::boards, R::stickies, R::schedule, R::navigator, R::itTools, R::passwords,
        R::canvases}},
      {defaultPrimaryRouteOrder(), {}, defaultPrimaryRouteOrder(), {}},
      {{}, {R::boards, R::overview}, {},
       {R::boards, R::overview, R::notes, R::stickies, R::schedule, R::navigator, R::itTools, R::passwords,
        R::canvases, R::resources}},
  };
  for (const Case& c : cases) {
    // Mind the arguments: these two calls take the same lists the opposite way round, and as both
    // lists have one type, a swap would still compile.
    EXPECT_EQ(normalizeHiddenPrimaryRoutes(c.hidden, c.order), c.expectedHidden);
    EXPECT_EQ(buildVisiblePrimaryRoutes(c.order, c.hidden), c.expectedVisible);
  }
}

TEST(WorkspaceRoutes, VisibleRoute) {
  struct Case {
    R route;
    Routes visible;
    R expected;
  };
  // A route that is not visible gives way to the first visible one: boards becomes notes when
  // notes and schedule are shown. Settings is accepted as it stands, even when the visible list
  // does not hold it.
  const std::vector<Case> cases = {
      {R::notes, buildVisiblePrimaryRoutes({}, defaultPrimaryRouteOrder()), R::settings},
      {R::boards, {R::notes, R::schedule}, R::notes},
      {R::settings, {}, R::settings},
      {R::settings, {R::notes}, R::settings},
      {R::schedule, {R::notes, R::schedule}, R::schedule},
      {R::overview, {R::resources}, R::resources},
  };
  for (const Case& c : cases) EXPECT_EQ(normalizeVisibleWorkspaceRoute(c.route, c.visible), c.expected);
}

TEST(WorkspaceRoutes, LayoutModes) {
  // Walks all routes instead of a table, so a newly added route fails here unless it is
  // three-column or named in the condition.
  for (R route : allWorkspaceRoutes()) {
    const bool twoColumn = route == R::stickies || route == R::settings;
    EXPECT_EQ(layoutModeForRoute(route), twoColumn ? LayoutMode::twoColumn : LayoutMode::threeColumn);
  }
}

}  // namespace
