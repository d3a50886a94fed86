#include "app/state/workspace_write_scope.h"

#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state.h"

WorkspaceWriteScope WorkspaceWriteScope::diff(const std::optional<WorkspaceState>& previous,
                                              const WorkspaceState& next) {
  WorkspaceWriteScope scope;
  if (!previous) {
    return scope;
  }
  // Identity, not content: every change builds new lists, an unchanged list is the same object.
  for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
    if (row.scopeFlag != nullptr && row.onlyWhenChanged) {
      scope.*row.scopeFlag = row.changedBetween(*previous, next);
    }
  }
  return scope;
}

QStringList WorkspaceWriteScope::describe() const {
  QStringList names;
  for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
    if (row.scopeFlag != nullptr && this->*row.scopeFlag) {
      names.append(QString::fromLatin1(row.name));
    }
  }
  return names;
}
