#pragma once

#include <QStringList>
#include <optional>

struct WorkspaceState;

// The module groups one whole-state write touches, one flag per row of the module table
// (workspace_module_table.h). Only rows written when changed are ever left out.
struct WorkspaceWriteScope {
  bool boards = true;
  bool schedule = true;
  bool passwords = true;
  bool canvases = true;
  bool stickies = true;
  bool resources = true;
  bool preferences = true;
  bool uiState = true;

  static WorkspaceWriteScope all() { return WorkspaceWriteScope{}; }
  // Every group without a previous state; otherwise a group written only when changed is set
  // when one of its fields is another object than in the previous state.
  static WorkspaceWriteScope diff(const std::optional<WorkspaceState>& previous, const WorkspaceState& next);
  // The names of the groups set, in table order (the write order).
  QStringList describe() const;
};
