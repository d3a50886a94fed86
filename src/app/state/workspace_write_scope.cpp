#include "app/state/workspace_write_scope.h"

#include <cstring>

#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state.h"

WorkspaceWriteScope::WorkspaceWriteScope() : rows_(workspaceModuleTable().size(), true) {}

void WorkspaceWriteScope::set(std::size_t row, bool written) {
  if (row < rows_.size()) rows_[row] = written;
}

void WorkspaceWriteScope::set(const char* moduleName, bool written) {
  const std::vector<WorkspaceModuleRow>& table = workspaceModuleTable();
  for (std::size_t row = 0; row < table.size(); ++row) {
    if (std::strcmp(table[row].name, moduleName) == 0) set(row, written);
  }
}

bool WorkspaceWriteScope::includes(const char* moduleName) const {
  const std::vector<WorkspaceModuleRow>& table = workspaceModuleTable();
  for (std::size_t row = 0; row < table.size(); ++row) {
    if (std::strcmp(table[row].name, moduleName) == 0) return includes(row);
  }
  return false;
}

WorkspaceWriteScope WorkspaceWriteScope::diff(const std::optional<WorkspaceState>& previous,
                                              const WorkspaceState& next) {
  WorkspaceWriteScope scope;
  if (!previous) {
    return scope;
  }
  // Identity, not content: every change builds new lists, an unchanged list is the same object.
  const std::vector<WorkspaceModuleRow>& table = workspaceModuleTable();
  for (std::size_t row = 0; row < table.size(); ++row) {
    if (table[row].inWriteScope && table[row].onlyWhenChanged) {
      scope.set(row, table[row].changedBetween(*previous, next));
    }
  }
  return scope;
}

QStringList WorkspaceWriteScope::describe() const {
  QStringList names;
  const std::vector<WorkspaceModuleRow>& table = workspaceModuleTable();
  for (std::size_t row = 0; row < table.size(); ++row) {
    if (table[row].inWriteScope && includes(row)) {
      names.append(QString::fromLatin1(table[row].name));
    }
  }
  return names;
}
