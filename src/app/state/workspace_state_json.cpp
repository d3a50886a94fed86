#include "app/state/workspace_state.h"

#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state_json.h"

using namespace state_json;

namespace {

std::optional<std::vector<WorkspaceRoute>> readRoutes(const Json& json, const char* key) {
  const std::optional<QStringList> names = readTexts(json, key);
  if (!names) return std::nullopt;
  std::vector<WorkspaceRoute> routes;
  for (const QString& name : *names) {
    if (const std::optional<WorkspaceRoute> route = workspaceRouteFromStorageName(name)) routes.push_back(*route);
  }
  return routes;
}

const Json& fieldOrNull(const Json& json, const char* key) {
  static const Json null;
  const Json* value = jsonField(json, key);
  return value ? *value : null;
}

}  // namespace

WorkspaceState WorkspaceState::fromJson(const Json& json) { return fromJson(json, WorkspaceState{}); }

WorkspaceState WorkspaceState::fromJson(const Json& json, const WorkspaceState& fallback) {
  WorkspaceState state = fallback;

  // Routes: a well-formed order and hidden set, and a route the rail can show.
  const std::vector<WorkspaceRoute> order =
      normalizePrimaryRouteOrder(readRoutes(json, "routeOrder").value_or(listItems(fallback.routeOrder)));
  const std::vector<WorkspaceRoute> hidden = normalizeHiddenPrimaryRoutes(
      readRoutes(json, "hiddenPrimaryRoutes").value_or(listItems(fallback.hiddenPrimaryRoutes)), order);
  const std::vector<WorkspaceRoute> visible = buildVisiblePrimaryRoutes(order, hidden);
  const std::optional<WorkspaceRoute> storedRoute =
      workspaceRouteFromStorageName(readJsonOptionalString(json, "route"));
  state.route = normalizeVisibleWorkspaceRoute(storedRoute.value_or(fallback.route), visible);
  state.routeOrder = makeSharedList(order);
  state.hiddenPrimaryRoutes = makeSharedList(hidden);

  // Each module reads its own fields and resolves its selections.
  for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
    if (row.readJson != nullptr) {
      row.readJson(json, fallback, state);
    }
  }

  // Profiles: each preference flag stands on its own.
  state.storage = StorageProfile::fromJson(fieldOrNull(json, "storage"), fallback.storage);
  // Without a preferences object there is nothing to read: the schedule flags must not turn
  // back on just because the key is absent.
  if (const Json* preferences = jsonField(json, "preferences"); preferences && preferences->is_object()) {
    state.preferences = PreferenceProfile::fromJson(*preferences, fallback.preferences);
  }
  return state;
}
