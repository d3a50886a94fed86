// The sticky notes module as the kernel knows it: its row of the whole-state read and write, its
// folder, its built-in viewport and its part of the state's JSON form.
#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state_json.h"
#include "features/stickies/infrastructure/stickies_module_storage.h"

namespace {

using namespace state_json;

// Hands the notes and viewport already in the state to the storage, then overwrites both with the
// snapshot it returns. The unread count is added, not assigned, so what the read has gathered so
// far is kept.
QStringList readStickies(const QString& root, WorkspaceRead& read) {
  WorkspaceState& state = read.state;
  StickiesModuleStorage::ReadResult stickies =
      StickiesModuleStorage::read(root, state.stickyNotes, state.stickyViewport);
  state.stickyNotes = stickies.snapshot.notes;
  state.stickyViewport = stickies.snapshot.viewport;
  read.leftUnread += stickies.leftUnread;
  return stickies.keptAsidePaths;
}

void writeStickies(const QString& root, const WorkspaceState& state) {
  StickiesModuleStorage::write(root, state.stickyNotes, state.stickyViewport);
}

// Sets the viewport only; the notes stay as the state has them.
void seedStickies(WorkspaceState& state, const QDateTime&) { state.stickyViewport = StickyViewport{1, 0, 0}; }

void readStickiesJson(const Json& json, const WorkspaceState& fallback, WorkspaceState& state) {
  state.stickyNotes = recordsOr(json, "stickyNotes", fallback.stickyNotes);
  // A missing viewport, or one that is not an object, leaves the value the state came in with;
  // only the notes are given the fallback.
  if (const Json* viewport = jsonField(json, "stickyViewport"); viewport && viewport->is_object()) {
    state.stickyViewport = StickyViewport::fromJson(*viewport);
  }
}

// Registers during static initialization, so no call in this code is needed. Designated
// initializers must keep the order in which the fields are declared.
const WorkspaceModuleRegistration stickiesRegistration({
    .name = "stickies",
    .label = "便签",
    .fields = {WorkspaceStateField::stickyNotes, WorkspaceStateField::stickyViewport},
    .inWriteScope = true,
    .onlyWhenChanged = true,
    .damagedLog = "stickies.corrupt",
    .read = readStickies,
    .write = writeStickies,
    .folders = {{"stickies", false}},
    .seed = seedStickies,
    .readJson = readStickiesJson,
});

}  // namespace
