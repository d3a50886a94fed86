#pragma once

#include <QStringList>
#include <optional>

struct WorkspaceState;

// The module groups one whole-state write touches. Only the board tree and the register are
// ever left out; every other group is written by every write.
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
  // Every group without a previous state; otherwise boards and resources only when one of
  // their lists is another object than in the previous state.
  static WorkspaceWriteScope diff(const std::optional<WorkspaceState>& previous, const WorkspaceState& next);
  // The names of the groups set, in write order.
  QStringList describe() const;
};
