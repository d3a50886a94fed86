#pragma once

#include <functional>

#include "model/workspace/route_meta.h"
#include "model/workspace/workspace_route.h"

class ShellPage;
class ShellServices;

// Which widgets a route shows: its page and, for routes with one, its middle pane. Modules
// register their route once (at load time, through ShellRouteRegistration); a route nobody
// registered shows its title and description only.
struct ShellRouteViews {
  std::function<ShellPage*(ShellServices&)> page;
  std::function<ShellPage*(ShellServices&)> middlePane;
};

// A page and a pane may come from separate registrations: an empty view keeps the one
// registered before.
void registerShellRoute(WorkspaceRoute route, ShellRouteViews views);
// Replaces both views of a route, empty ones included (tests put their own pages in and the
// registered ones back).
void setShellRouteViews(WorkspaceRoute route, ShellRouteViews views);
// The registered views of a route, or null.
const ShellRouteViews* shellRouteViews(WorkspaceRoute route);

// Runs once for every new shell, after its pages exist and before its first frame: the
// modules connect their timers and handlers (reminder scan, notification clicks, the update
// badge) to the shell's services here.
void registerShellStartHook(std::function<void(ShellServices&)> hook);
void runShellStartHooks(ShellServices& services);

// Registers at load time: `static ShellRouteRegistration views(WorkspaceRoute::<route>, {...});`
struct ShellRouteRegistration {
  ShellRouteRegistration(WorkspaceRoute route, ShellRouteViews views) { registerShellRoute(route, std::move(views)); }
};

// The route's middle pane (routeMetaFor(route).middlePane).
MiddlePaneLayout middlePaneLayoutFor(WorkspaceRoute route);
