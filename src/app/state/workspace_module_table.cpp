#include "app/state/workspace_module_table.h"

#include <algorithm>

#include "app/state/workspace_store.h"
#include "app/storage/storage_fs.h"
#include "features/boards/infrastructure/boards_module_storage.h"
#include "features/passwords/infrastructure/passwords_module_storage.h"
#include "features/resources/infrastructure/resources_module_storage.h"
#include "features/schedule/infrastructure/schedule_module_storage.h"
#include "features/stickies/infrastructure/stickies_module_storage.h"

using F = WorkspaceStateField;

namespace {

QStringList toStringList(const SharedList<QString>& list) {
  const std::vector<QString>& items = listItems(list);
  return QStringList(items.begin(), items.end());
}

ResourceRegister registerOf(const WorkspaceState& state) {
  return ResourceRegister{state.resourceNamespaces,         state.resourceHosts,
                          state.resources,                  state.resourcePorts,
                          state.resourcePortPlans,          state.resourceRedisDatabasePlans,
                          state.resourceRedisDatabaseUsages, state.resourceTopologyPositions};
}

QStringList readBoards(const QString& root, WorkspaceRead& read) {
  BoardsRead boards = BoardsModuleStorage::read(root, listItems(read.state.workspaces));
  read.state.workspaces = makeSharedList(std::move(boards.workspaces));
  return boards.keptAsidePaths;
}

void writeBoards(const QString& root, const WorkspaceState& state) {
  BoardsModuleStorage::write(root, listItems(state.workspaces));
}

QStringList readSchedule(const QString& root, WorkspaceRead& read) {
  WorkspaceState& state = read.state;
  ScheduleEventsRead events = ScheduleModuleStorage::read(root, listItems(state.events));
  ScheduleCategoriesRead categories = ScheduleModuleStorage::readCategories(root, toStringList(state.scheduleCategories));
  state.events = makeSharedList(std::move(events.events));
  state.scheduleCategories =
      makeSharedList(std::vector<QString>(categories.categories.begin(), categories.categories.end()));
  return events.keptAsidePaths + categories.keptAsidePaths;
}

void writeSchedule(const QString& root, const WorkspaceState& state) {
  ScheduleModuleStorage::write(root, listItems(state.events));
  ScheduleModuleStorage::writeCategories(root, toStringList(state.scheduleCategories));
}

QStringList readPasswords(const QString& root, WorkspaceRead& read) {
  WorkspaceState& state = read.state;
  PasswordsRead passwords =
      PasswordsModuleStorage::read(root, listItems(state.passwordEntries), listItems(state.passwordVaults));
  state.passwordVaults = makeSharedList(std::move(passwords.snapshot.vaults));
  state.passwordEntries = makeSharedList(std::move(passwords.snapshot.entries));
  state.passwordsGeneration = PasswordsGeneration{passwords.generation};
  return {};
}

void writePasswords(const QString& root, const WorkspaceState& state) {
  PasswordsModuleStorage::write(root, listItems(state.passwordVaults), listItems(state.passwordEntries),
                                state.passwordsGeneration.value);
}

QStringList readStickies(const QString& root, WorkspaceRead& read) {
  WorkspaceState& state = read.state;
  StickiesModuleStorage::ReadResult stickies = StickiesModuleStorage::read(root, state.stickyNotes, state.stickyViewport);
  state.stickyNotes = stickies.snapshot.notes;
  state.stickyViewport = stickies.snapshot.viewport;
  return stickies.keptAsidePaths;
}

void writeStickies(const QString& root, const WorkspaceState& state) {
  StickiesModuleStorage::write(root, state.stickyNotes, state.stickyViewport);
}

QStringList readResources(const QString& root, WorkspaceRead& read) {
  WorkspaceState& state = read.state;
  ResourcesModuleStorage::ReadResult resources = ResourcesModuleStorage::read(root, registerOf(state));
  const ResourceRegister& loaded = resources.value;
  state.resourceNamespaces = loaded.namespaces;
  state.resourceHosts = loaded.hosts;
  state.resources = loaded.resources;
  state.resourcePorts = loaded.ports;
  state.resourcePortPlans = loaded.portPlans;
  state.resourceRedisDatabasePlans = loaded.redisDatabasePlans;
  state.resourceRedisDatabaseUsages = loaded.redisDatabaseUsages;
  state.resourceTopologyPositions = loaded.topologyPositions;
  return resources.keptAsidePaths;
}

void writeResources(const QString& root, const WorkspaceState& state) {
  ResourcesModuleStorage::write(root, registerOf(state));
}

}  // namespace

bool WorkspaceModuleRow::changedBetween(const WorkspaceState& before, const WorkspaceState& after) const {
  return std::any_of(fields.begin(), fields.end(),
                     [&](WorkspaceStateField field) { return !WorkspaceState::sameField(field, before, after); });
}

// The canvases have no storage yet: their built-in lists stand and nothing is written for
// them; their storage goes into their row.
const std::vector<WorkspaceModuleRow>& workspaceModuleTable() {
  static const std::vector<WorkspaceModuleRow> table = {
      {"boards", &WorkspaceWriteScope::boards, {F::workspaces}, true, "boards.corrupt", readBoards, writeBoards},
      {"schedule", &WorkspaceWriteScope::schedule, {F::events, F::scheduleCategories}, true, "schedule.corrupt",
       readSchedule, writeSchedule},
      // Written only when changed: every vault file write is a key derivation or a re-encryption.
      {"passwords", &WorkspaceWriteScope::passwords, {F::passwordVaults, F::passwordEntries, F::passwordsGeneration},
       true, "passwords.corrupt", readPasswords, writePasswords},
      {"canvases", &WorkspaceWriteScope::canvases, {F::canvasWorkspaces}, false, "canvases.corrupt", nullptr,
       nullptr},
      {"stickies", &WorkspaceWriteScope::stickies, {F::stickyNotes, F::stickyViewport}, true, "stickies.corrupt",
       readStickies, writeStickies},
      {"resources",
       &WorkspaceWriteScope::resources,
       {F::resourceNamespaces, F::resourceHosts, F::resources, F::resourcePorts, F::resourcePortPlans,
        F::resourceRedisDatabasePlans, F::resourceRedisDatabaseUsages, F::resourceTopologyPositions},
       true,
       "resources.corrupt",
       readResources,
       writeResources},
      {"preferences", &WorkspaceWriteScope::preferences, {F::preferences}, false, "settings.corrupt",
       WorkspaceStore::readPreferencesFile, WorkspaceStore::writePreferencesFile},
      {"uiState",
       &WorkspaceWriteScope::uiState,
       {F::route, F::routeOrder, F::hiddenPrimaryRoutes, F::activeWorkspaceId, F::activeBoardId,
        F::activeItToolCategoryId, F::activeItToolId, F::activeCanvasWorkspaceId, F::activeCanvasId,
        F::activeNavSpaceId, F::activePasswordVaultId, F::activeNoteId, F::activeFolderId, F::resourceNamespace,
        F::resourceManagementSection, F::openFolders},
       false,
       "settings.corrupt",
       WorkspaceStore::readUiStateFile,
       WorkspaceStore::writeUiStateFile},
      // Modules that write their own files; the controller reloads them after each load.
      {"notes", nullptr, {F::folders, F::notes, F::trashFolders, F::trashNotes}, false, nullptr, nullptr, nullptr},
      {"navigator", nullptr, {F::navSpaces, F::navCategories}, false, nullptr, nullptr, nullptr},
  };
  return table;
}

const std::vector<WorkspaceStateField>& workspaceFieldsOutsideModuleFiles() {
  static const std::vector<WorkspaceStateField> fields = {F::storage, F::activePasswordEntryId,
                                                          F::itToolCategories};
  return fields;
}
