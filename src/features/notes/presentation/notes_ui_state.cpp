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

void NotesUiState::setActiveTrashNoteId(const QString& id) {
  if (activeTrashNoteId_ != id) {
    activeTrashNoteId_ = id;
    Q_EMIT changed();
  }
}
