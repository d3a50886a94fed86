#pragma once

#include <QStringList>
#include <optional>
#include <vector>

struct WorkspaceState;

// The rows of the module table (workspace_module_table.h) one whole-state write touches,
// indexed by row. Only rows written when changed are ever left out by a diff.
class WorkspaceWriteScope {
 public:
  // Every row.
  WorkspaceWriteScope();

  static WorkspaceWriteScope all() { return WorkspaceWriteScope{}; }
  // Every row without a previous state; otherwise a row written only when changed is set
  // when one of its fields is another object than in the previous state.
  static WorkspaceWriteScope diff(const std::optional<WorkspaceState>& previous, const WorkspaceState& next);

  bool includes(std::size_t row) const { return row < rows_.size() && rows_[row]; }
  // Whether the row of that module name is set; false for an unknown name.
  bool includes(const char* moduleName) const;
  void set(std::size_t row, bool written);
  // Sets the row of that module name; an unknown name changes nothing.
  void set(const char* moduleName, bool written);
  // The names of the write-scope rows set, in table order (the write order).
  QStringList describe() const;

 private:
  std::vector<bool> rows_;
};
