// The notes module as the kernel knows it: it writes its own files, so it has no part in the
// whole-state write; its folder, its part of the state's JSON form and its reload after each
// load, which scans the notes tree.
#include <algorithm>

#include "app/state/workspace_controller.h"
#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state_json.h"
#include "features/notes/notes_actions.h"

namespace {

using namespace state_json;

SharedList<QString> readOpenFolders(const Json& json, const SharedList<QString>& fallback) {
  const Json* value = jsonField(json, "openFolders");
  if (!value || !value->is_array()) return fallback;
  std::vector<QString> folders;
  for (const Json& item : *value) {
    if (!item.is_string()) continue;
    const QString id = fromJsonString(item);
    if (std::find(folders.begin(), folders.end(), id) == folders.end()) folders.push_back(id);
  }
  return makeSharedList(std::move(folders));
}

// The selection is resolved later, by the reload.
void readNotesJson(const Json& json, const WorkspaceState& fallback, WorkspaceState& state) {
  state.activeNoteId = textOr(json, "activeNoteId", fallback.activeNoteId);
  state.activeFolderId = textOr(json, "activeFolderId", fallback.activeFolderId);
  state.openFolders = readOpenFolders(json, fallback.openFolders);
  state.folders = recordsOr(json, "folders", fallback.folders);
  state.notes = recordsOr(json, "notes", fallback.notes);
  state.trashFolders = recordsOr(json, "trashFolders", fallback.trashFolders);
  state.trashNotes = recordsOr(json, "trashNotes", fallback.trashNotes);
}

// The whole-state load reloads the notes tree without preferences: the active folder and note
// are chosen afresh from the scan.
QCoro::Task<void> reloadNotes(WorkspaceController& controller) {
  auto task = NotesActions(controller).reloadNotesFromStorage(std::nullopt, std::nullopt, false);
  co_await std::move(task);
}

const WorkspaceModuleRegistration notesRegistration({
    .name = "notes",
    .label = "笔记",
    .fields = {WorkspaceStateField::folders, WorkspaceStateField::notes, WorkspaceStateField::trashFolders,
               WorkspaceStateField::trashNotes},
    .folders = {{"notes", true}},
    .readJson = readNotesJson,
    .reload = reloadNotes,
});

}  // namespace
