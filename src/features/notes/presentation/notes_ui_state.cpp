#include "features/notes/presentation/notes_ui_state.h"

#include "app/shell/shell_services.h"

NotesUiState& NotesUiState::of(ShellServices& services) {
  if (auto* state = services.findChild<NotesUiState*>(QString(), Qt::FindDirectChildrenOnly)) {
    return *state;
  }
  return *new NotesUiState(&services);
}

void NotesUiState::setTrashMode(bool on) {
  if (trashMode_ != on) {
    trashMode_ = on;
    Q_EMIT changed();
  }
}

void NotesUiState::setActiveTrashNoteId(const QString& id) { setActiveTrashItem(id, QString()); }

void NotesUiState::setActiveTrashItem(const QString& noteId, const QString& folderId) {
  if (activeTrashNoteId_ != noteId || activeTrashFolderId_ != folderId) {
    activeTrashNoteId_ = noteId;
    activeTrashFolderId_ = folderId;
    Q_EMIT changed();
  }
}

void NotesUiState::setSortMode(NotesTreeSortMode mode) {
  if (sortMode_ != mode) {
    sortMode_ = mode;
    Q_EMIT changed();
  }
}
