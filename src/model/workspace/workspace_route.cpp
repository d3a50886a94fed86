/*
 * Defines the routes, their stored names and the rules that turn a saved order and hidden set into
 * the routes to show. The order is first completed and freed of repeats, the hidden set is cleaned
 * against it, and the visible routes are the order minus the hidden ones. The route to open is
 * then checked against a visible list. Settings is kept out of the order and the hidden set, and
 * is the last resort when nothing else is visible.
 */
#include "model/workspace/workspace_route.h"

#include <algorithm>

namespace {

bool contains(const std::vector<WorkspaceRoute>& routes, WorkspaceRoute route) {
  return std::find(routes.begin(), routes.end(), route) != routes.end();
}

}  // namespace

const std::vector<WorkspaceRoute>& allWorkspaceRoutes() {
  static const std::vector<WorkspaceRoute> routes = {
      WorkspaceRoute::overview, WorkspaceRoute::boards,    WorkspaceRoute::notes,    WorkspaceRoute::stickies,
      WorkspaceRoute::schedule, WorkspaceRoute::navigator, WorkspaceRoute::itTools,  WorkspaceRoute::passwords,
      WorkspaceRoute::canvases, WorkspaceRoute::resources, WorkspaceRoute::settings,
  };
  return routes;
}

const std::vector<WorkspaceRoute>& defaultPrimaryRouteOrder() {
  // Drops the last element, so settings must stay last in allWorkspaceRoutes; otherwise a primary
  // route would be lost and settings would enter the order.
  static const std::vector<WorkspaceRoute> routes(allWorkspaceRoutes().begin(), allWorkspaceRoutes().end() - 1);
  return routes;
}

bool isPrimaryRoute(WorkspaceRoute route) { return route != WorkspaceRoute::settings; }

// workspaceRouteFromStorageName compares stored text with these names, so renaming one makes
// values saved under the old name unknown.
QString toStorageName(WorkspaceRoute route) {
  switch (route) {
    case WorkspaceRoute::overview:
      return QStringLiteral("overview");
    case WorkspaceRoute::boards:
      return QStringLiteral("boards");
    case WorkspaceRoute::notes:
      return QStringLiteral("notes");
    case WorkspaceRoute::stickies:
      return QStringLiteral("stickies");
    case WorkspaceRoute::schedule:
      return QStringLiteral("schedule");
    case WorkspaceRoute::navigator:
      return QStringLiteral("navigator");
    case WorkspaceRoute::itTools:
      return QStringLiteral("itTools");
    case WorkspaceRoute::passwords:
      return QStringLiteral("passwords");
    case WorkspaceRoute::canvases:
      return QStringLiteral("canvases");
    case WorkspaceRoute::resources:
      return QStringLiteral("resources");
    case WorkspaceRoute::settings:
      return QStringLiteral("settings");
  }
  // Reached only by a value outside the enumeration; the switch has no default label, so a
  // compiler can warn about a route without a name.
  return QStringLiteral("overview");
}

std::optional<WorkspaceRoute> workspaceRouteFromStorageName(const std::optional<QString>& name) {
  const QString trimmed = name.value_or(QString()).trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  for (WorkspaceRoute route : allWorkspaceRoutes()) {
    // Uses toStorageName instead of a second table, so both directions agree. With spaces around
    // it "boards" is found; "Boards" is not.
    if (toStorageName(route) == trimmed) return route;
  }
  return std::nullopt;
}

LayoutMode layoutModeForRoute(WorkspaceRoute route) {
  return route == WorkspaceRoute::stickies || route == WorkspaceRoute::settings ? LayoutMode::twoColumn
                                                                                : LayoutMode::threeColumn;
}

// For {notes, settings, notes, boards} the first loop gives notes, boards; the second appends
// overview, stickies, schedule and the rest up to ten.
std::vector<WorkspaceRoute> normalizePrimaryRouteOrder(const std::vector<WorkspaceRoute>& routes) {
  std::vector<WorkspaceRoute> result;
  result.reserve(defaultPrimaryRouteOrder().size());
  for (WorkspaceRoute route : routes) {
    if (isPrimaryRoute(route) && !contains(result, route)) result.push_back(route);
  }
  for (WorkspaceRoute route : defaultPrimaryRouteOrder()) {
    if (!contains(result, route)) result.push_back(route);
  }
  return result;
}

std::vector<WorkspaceRoute> normalizeHiddenPrimaryRoutes(const std::vector<WorkspaceRoute>& routes,
                                                         const std::vector<WorkspaceRoute>& order) {
  // The order may be partial: completing it first keeps a hidden route that the caller's order
  // does not mention.
  const std::vector<WorkspaceRoute> normalizedOrder = normalizePrimaryRouteOrder(order);
  std::vector<WorkspaceRoute> result;
  for (WorkspaceRoute route : routes) {
    if (isPrimaryRoute(route) && contains(normalizedOrder, route) && !contains(result, route)) {
      result.push_back(route);
    }
  }
  return result;
}

std::vector<WorkspaceRoute> buildVisiblePrimaryRoutes(const std::vector<WorkspaceRoute>& order,
                                                      const std::vector<WorkspaceRoute>& hidden) {
  const std::vector<WorkspaceRoute> normalizedOrder = normalizePrimaryRouteOrder(order);
  const std::vector<WorkspaceRoute> normalizedHidden = normalizeHiddenPrimaryRoutes(hidden, order);
  std::vector<WorkspaceRoute> result;
  // Walks the order and not the hidden list, so the result keeps the user's arrangement.
  for (WorkspaceRoute route : normalizedOrder) {
    if (!contains(normalizedHidden, route)) result.push_back(route);
  }
  return result;
}

WorkspaceRoute normalizeVisibleWorkspaceRoute(WorkspaceRoute route, const std::vector<WorkspaceRoute>& visible) {
  if (route == WorkspaceRoute::settings) return route;
  if (contains(visible, route)) return route;
  // The empty test must come first, since front() on an empty vector is undefined.
  return visible.empty() ? WorkspaceRoute::settings : visible.front();
}
