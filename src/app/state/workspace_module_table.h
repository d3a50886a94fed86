#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/state/workspace_state.h"
#include "base/json_value.h"

class WorkspaceController;

// What a whole-state read assembles: the built-in state, each module's lists replaced by what
// its storage read, and the two settings maps, which are laid over it once every row is read.
struct WorkspaceRead {
  WorkspaceState state;
  Json preferences = Json::object();
  Json uiState = Json::object();
  // "<path>: <reason>" for each file a row left unread: it could not be opened, or it is no
  // regular file. Nothing may replace such a file; the writes refuse it too.
  QStringList leftUnread;
};

// A file a load could not use as it stood, for the log and for its module's page.
struct WorkspaceLoadNotice {
  QString row;            // the module's name
  QString file;           // the file, when its bytes were kept aside
  QString keptAsidePath;  // where they were kept; empty when the file was left unread
  QString problem;        // what the log says of it
};

// A folder a module keeps under the data root; a root lacking a required one is not accepted.
// An owner-only folder (secrets) is made readable by its owner alone.
struct WorkspaceRootFolder {
  const char* name;
  bool required;
  bool ownerOnly = false;
};

// One module as the kernel knows it: its part of the whole-state read and write, its folders,
// its seed data, its part of the state's JSON form and its reload after a load. A module fills
// in what it has and registers the row from its own folder; the kernel walks the rows in the
// documented order (workspace_module_order.h).
struct WorkspaceModuleRow {
  // The module's name in the documented order ("boards", "schedule", ...).
  const char* name = nullptr;
  // What the user calls it, in UTF-8, to name what could not be saved ("看板").
  const char* label = nullptr;
  // The state fields whose values the row's files hold.
  std::vector<WorkspaceStateField> fields;
  // The fields the module owns that no file holds (kept in memory only, or rebuilt each start).
  std::vector<WorkspaceStateField> unstoredFields;
  // A row of the whole-state write (and of its write scope). A module that writes its own
  // files is not: it is reloaded by the controller after each load instead.
  bool inWriteScope = false;
  // Skipped by a write when none of its fields changed since the last successful persist;
  // otherwise written by every write.
  bool onlyWhenChanged = false;
  // The log record for a damaged file its read kept aside.
  const char* damagedLog = nullptr;
  // Reads the row's files under root, with read.state's lists as the fallbacks; returns the
  // copies of damaged files it kept aside and adds the files it left unread to read.leftUnread.
  // Runs on a load worker beside the other rows' reads, each into a copy of the built-in state
  // of its own: it touches only its own files and fields.
  QStringList (*read)(const QString& root, WorkspaceRead& read) = nullptr;
  void (*write)(const QString& root, const WorkspaceState& state) = nullptr;
  std::vector<WorkspaceRootFolder> folders;
  // Puts the module's built-in values into a new state.
  void (*seed)(WorkspaceState& state, const QDateTime& now) = nullptr;
  // Reads the module's fields back from the state's JSON form, resolving its selections;
  // a value that is missing or unreadable keeps the fallback's. Never throws.
  void (*readJson)(const Json& json, const WorkspaceState& fallback, WorkspaceState& state) = nullptr;
  // Runs after each whole-state read, in table order.
  QCoro::Task<void> (*reload)(WorkspaceController& controller) = nullptr;
  // Runs when the window switches to a route, on the state about to be shown: a module sets
  // the selection its route opens with.
  void (*enterRoute)(WorkspaceRoute route, WorkspaceState& next) = nullptr;
  // Runs when the program leaves a data root for another: what the module holds for that root
  // alone (a typed master password) goes.
  void (*leaveRoot)() = nullptr;

  // Whether one of the row's fields differs between the two states (lists by identity).
  bool changedBetween(const WorkspaceState& before, const WorkspaceState& after) const;
};

// Adds a module to the table; call it through a static WorkspaceModuleRegistration.
void registerWorkspaceModule(WorkspaceModuleRow row);

// Registers at load time: `static WorkspaceModuleRegistration boards({.name = "boards", ...});`
struct WorkspaceModuleRegistration {
  explicit WorkspaceModuleRegistration(WorkspaceModuleRow row) { registerWorkspaceModule(std::move(row)); }
};

// Every registered module's row, in the documented order; modules the order does not name
// come last, in registration order.
const std::vector<WorkspaceModuleRow>& workspaceModuleTable();
// The row of that name, or null.
const WorkspaceModuleRow* workspaceModuleRow(const QString& name);
// Where the order and the registrations disagree: a name the order lists that nobody
// registered, a registration the order does not list, a name registered twice. Empty when
// they agree.
QStringList workspaceModuleOrderProblems(const QStringList& order, const QStringList& registered);
QStringList workspaceModuleOrderProblems();
// The same for the root folders the rows name and the documented folder order.
QStringList workspaceRootFolderProblems();
// The fields no module file holds: every row's unstored fields.
std::vector<WorkspaceStateField> workspaceFieldsOutsideModuleFiles();
