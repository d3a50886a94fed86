#pragma once

#include <QString>

// The menu of a space row: the board spaces and the canvas spaces offer the same two entries.
enum class WorkspaceMenuAction { rename, remove };

inline QString workspaceMenuActionLabel(WorkspaceMenuAction action) {
  return action == WorkspaceMenuAction::rename ? QStringLiteral("编辑") : QStringLiteral("删除");
}
