#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "app/state/workspace_state.h"
#include "app/state/workspace_write_scope.h"
#include "base/json_value.h"

// What a whole-state read assembles: the built-in state, each module's lists replaced by what
// its storage read, and the two settings maps, which are laid over it once every row is read.
struct WorkspaceRead {
  WorkspaceState state;
  Json preferences = Json::object();
  Json uiState = Json::object();
};

// One module's part of the whole-state read and write. The store walks the rows in table
// order for both; a row without a read leaves the built-in lists standing, a row without a
// write writes nothing yet.
struct WorkspaceModuleRow {
  // The group name a write scope describes ("boards", "schedule", ...).
  const char* name;
  // The row's flag in a write scope; none for a module that writes its own files and is
  // reloaded by the controller after each load.
  bool WorkspaceWriteScope::*scopeFlag;
  // The state fields whose values the row's files hold.
  std::vector<WorkspaceStateField> fields;
  // Skipped by a write when none of its fields changed since the last successful persist;
  // otherwise written by every write.
  bool onlyWhenChanged;
  // The log record for a damaged file its read kept aside.
  const char* damagedLog;
  // Reads the row's files under root, with read.state's lists as the fallbacks; returns the
  // copies of damaged files it kept aside.
  QStringList (*read)(const QString& root, WorkspaceRead& read);
  void (*write)(const QString& root, const WorkspaceState& state);

  // Whether one of the row's fields differs between the two states (lists by identity).
  bool changedBetween(const WorkspaceState& before, const WorkspaceState& after) const;
};

// Every module's row, in the documented read and write order.
const std::vector<WorkspaceModuleRow>& workspaceModuleTable();
// The fields no module file holds: the data root itself, the password entry that the
// password reload picks after each load, and the built-in tool catalogue.
const std::vector<WorkspaceStateField>& workspaceFieldsOutsideModuleFiles();
