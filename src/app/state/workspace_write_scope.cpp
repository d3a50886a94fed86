#include "app/state/workspace_write_scope.h"

#include "app/state/workspace_state.h"

WorkspaceWriteScope WorkspaceWriteScope::diff(const std::optional<WorkspaceState>& previous,
                                              const WorkspaceState& next) {
  WorkspaceWriteScope scope;
  if (!previous) {
    return scope;
  }
  const WorkspaceState& before = *previous;
  // Identity, not content: every change builds new lists, an unchanged list is the same object.
  scope.boards = before.workspaces != next.workspaces;
  scope.resources = before.resourceNamespaces != next.resourceNamespaces || before.resources != next.resources ||
                    before.resourceHosts != next.resourceHosts || before.resourcePorts != next.resourcePorts ||
                    before.resourcePortPlans != next.resourcePortPlans ||
                    before.resourceRedisDatabasePlans != next.resourceRedisDatabasePlans ||
                    before.resourceRedisDatabaseUsages != next.resourceRedisDatabaseUsages ||
                    before.resourceTopologyPositions != next.resourceTopologyPositions;
  return scope;
}

QStringList WorkspaceWriteScope::describe() const {
  QStringList names;
  const auto add = [&names](bool set, const char* name) {
    if (set) {
      names.append(QString::fromLatin1(name));
    }
  };
  add(boards, "boards");
  add(schedule, "schedule");
  add(passwords, "passwords");
  add(canvases, "canvases");
  add(stickies, "stickies");
  add(resources, "resources");
  add(preferences, "preferences");
  add(uiState, "uiState");
  return names;
}
