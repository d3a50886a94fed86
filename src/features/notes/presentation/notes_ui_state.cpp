/*
 * Keeps the interface state the notes views share, such as trash mode, the active trash item and
 * the sort order, in one object per ShellServices. of() finds or creates it, and the setters emit
 * changed() only when a value really differs, so a listener may write the same value back without
 * a loop.
 */
#include "features/notes/presentation/notes_ui_state.h"

#include <QLineEdit>

#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"

namespace {

// The comma expression registers the hook during static initialization; the bool exists only to
// make that happen.
const bool notesStateHook = (registerShellStartHook([](ShellServices& services) { NotesUiState::of(services); }), true);

}  // namespace

// Being a child of the services ties its lifetime to theirs and is also how of() finds it again.
NotesUiState::NotesUiState(ShellServices& services) : QObject(&services), services_(services) {
  setObjectName(QStringLiteral("notesUiState"));
  connect(&services, &ShellServices::routeEntered, this, [this](WorkspaceRoute route) {
    if (route == WorkspaceRoute::notes) {
      focusNoteEditorPending_ = true;
    }
  });
  connect(&services, &ShellServices::findShortcutActivated, this, [this] { focusSearch(); });
}

NotesUiState& NotesUiState::of(ShellServices& services) {
  if (auto* state = services.findChild<NotesUiState*>(QString(), Qt::FindDirectChildrenOnly)) {
    return *state;
  }
  return *new NotesUiState(services);
}

void NotesUiState::setTrashMode(bool on) {
  if (trashMode_ != on) {
    trashMode_ = on;
    Q_EMIT changed();
  }
}

// Choosing a note this way clears the active trash folder.
void NotesUiState::setActiveTrashNoteId(const QString& id) { setActiveTrashItem(id, QString()); }

void NotesUiState::setActiveTrashItem(const QString& noteId, const QString& folderId) {
  if (activeTrashNoteId_ != noteId || activeTrashFolderId_ != folderId) {
    // Both ids are set before the single signal, so listeners do not see a new note paired with
    // the old folder.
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

// A later call replaces the earlier callback. With a null owner or an empty function,
// flushNoteDraft() does nothing.
void NotesUiState::setNoteDraftFlush(QObject* owner, std::function<void()> flush) {
  noteDraftFlushOwner_ = owner;
  noteDraftFlush_ = std::move(flush);
}

void NotesUiState::flushNoteDraft() const {
  if (noteDraftFlushOwner_ && noteDraftFlush_) {
    noteDraftFlush_();
  }
}

void NotesUiState::focusSearch() {
  WorkspaceController& controller = services_.controller();
  if (controller.state().route != WorkspaceRoute::notes) {
    return;
  }
  controller.setRoute(WorkspaceRoute::notes);
  QLineEdit* field = services_.searchField();
  // Selecting the old text lets typing replace it.
  field->selectAll();
  field->setFocus(Qt::ShortcutFocusReason);
}
