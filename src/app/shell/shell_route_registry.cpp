#include "app/shell/shell_route_registry.h"

#include <map>
#include <vector>

namespace {
std::map<WorkspaceRoute, ShellRouteViews>& routeViews() {
  static std::map<WorkspaceRoute, ShellRouteViews> views;
  return views;
}
std::vector<std::function<void(ShellServices&)>>& startHooks() {
  static std::vector<std::function<void(ShellServices&)>> hooks;
  return hooks;
}
}  // namespace

void registerShellRoute(WorkspaceRoute route, ShellRouteViews views) {
  ShellRouteViews& registered = routeViews()[route];
  if (views.page) {
    registered.page = std::move(views.page);
  }
  if (views.middlePane) {
    registered.middlePane = std::move(views.middlePane);
  }
}

void setShellRouteViews(WorkspaceRoute route, ShellRouteViews views) { routeViews()[route] = std::move(views); }

const ShellRouteViews* shellRouteViews(WorkspaceRoute route) {
  auto it = routeViews().find(route);
  return it == routeViews().end() || (!it->second.page && !it->second.middlePane) ? nullptr : &it->second;
}

void registerShellStartHook(std::function<void(ShellServices&)> hook) { startHooks().push_back(std::move(hook)); }

void runShellStartHooks(ShellServices& services) {
  for (const auto& hook : startHooks()) {
    hook(services);
  }
}

MiddlePaneLayout middlePaneLayoutFor(WorkspaceRoute route) { return routeMetaFor(route).middlePane; }
