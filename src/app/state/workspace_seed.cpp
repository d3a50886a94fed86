/*
 * Builds the built-in workspace in two steps: the routes and profiles first, then the seed of each
 * module that has one, in table order and with the same now. A seed therefore finds routes and
 * profiles set, and building needs the module registrations done.
 */
#include "app/state/workspace_seed.h"

#include "app/state/workspace_module_table.h"
#include "app/state/workspace_store.h"
#include "base/clock.h"
#include "model/workspace/sample_owner.h"

QString WorkspaceSeed::placeholderUserName() { return sampleOwnerName(); }

WorkspaceState WorkspaceSeed::build() { return build(currentLocalDateTime()); }

WorkspaceState WorkspaceSeed::build(const QDateTime& now) {
  WorkspaceState state;
  state.route = WorkspaceRoute::overview;
  state.routeOrder = makeSharedList(defaultPrimaryRouteOrder());
  state.hiddenPrimaryRoutes = makeSharedList<WorkspaceRoute>();
  state.storage = WorkspaceStore::defaultStorageProfile();
  state.preferences = PreferenceProfile{true, true, true, false, true, true};
  for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
    if (row.seed != nullptr) {
      row.seed(state, now);
    }
  }
  return state;
}
