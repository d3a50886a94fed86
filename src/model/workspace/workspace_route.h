#pragma once

#include <QString>
#include <optional>
#include <vector>

// The pages of the window. The order is the default rail order; the first ten are the
// primary routes the user may reorder and hide, settings is pinned at the end.
enum class WorkspaceRoute {
  overview,
  boards,
  notes,
  stickies,
  schedule,
  navigator,
  itTools,
  passwords,
  canvases,
  resources,
  settings,
};

// Window layout of a route: stickies and settings have no middle pane.
enum class LayoutMode { threeColumn, twoColumn };

// Every route in index order (all eleven).
const std::vector<WorkspaceRoute>& allWorkspaceRoutes();
// The ten primary routes in default order.
const std::vector<WorkspaceRoute>& defaultPrimaryRouteOrder();
bool isPrimaryRoute(WorkspaceRoute route);

QString toStorageName(WorkspaceRoute route);
// The route stored under name (trimmed, case-sensitive), or none for a missing, blank or
// unknown name.
std::optional<WorkspaceRoute> workspaceRouteFromStorageName(const std::optional<QString>& name);

LayoutMode layoutModeForRoute(WorkspaceRoute route);

// Each of the ten primary routes exactly once: the input's first occurrences in order
// (settings skipped), then the missing ones in default order.
std::vector<WorkspaceRoute> normalizePrimaryRouteOrder(const std::vector<WorkspaceRoute>& routes);
// The input's primary routes without repeats, in order of first occurrence.
std::vector<WorkspaceRoute> normalizeHiddenPrimaryRoutes(const std::vector<WorkspaceRoute>& routes,
                                                         const std::vector<WorkspaceRoute>& order);
// The routes of the normalised order that the normalised hidden set does not hold.
std::vector<WorkspaceRoute> buildVisiblePrimaryRoutes(const std::vector<WorkspaceRoute>& order,
                                                      const std::vector<WorkspaceRoute>& hidden);
// settings, or a visible route; a hidden route falls back to the first visible one, and to
// settings when every primary route is hidden.
WorkspaceRoute normalizeVisibleWorkspaceRoute(WorkspaceRoute route, const std::vector<WorkspaceRoute>& visible);
