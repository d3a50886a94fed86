#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "model/notes/notes_tree_sort_mode.h"

class ShellServices;

// The notes route's UI state of one shell, shared by its page and its middle pane: whether
// the pane shows the trash, which trash note or folder is selected there, the tree's sort
// order, whether the editor is to take the focus, and the flush of the shown note's draft. It
// lives as long as the shell's services and is made when the shell starts, so that it sees
// every route change and the find shortcut.
class NotesUiState : public QObject {
  Q_OBJECT
 public:
  // The state of that shell, created on first use.
  static NotesUiState& of(ShellServices& services);

  bool trashMode() const { return trashMode_; }
  void setTrashMode(bool on);
  const QString& activeTrashNoteId() const { return activeTrashNoteId_; }
  const QString& activeTrashFolderId() const { return activeTrashFolderId_; }
  void setActiveTrashNoteId(const QString& id);
  // The focused trash item: a note, a folder, or neither.
  void setActiveTrashItem(const QString& noteId, const QString& folderId);
  NotesTreeSortMode sortMode() const { return sortMode_; }
  void setSortMode(NotesTreeSortMode mode);

  // Set when the notes route was entered from another route; the notes page clears it once
  // it has given its editor the focus.
  bool focusNoteEditorPending() const { return focusNoteEditorPending_; }
  void setFocusNoteEditorPending(bool pending) { focusNoteEditorPending_ = pending; }

  // Writes the shown note's pending edits now. The notes page sets it; whatever moves away
  // from the shown note (the pane, the folder overview) calls it first. The hook goes away
  // with its owner.
  void setNoteDraftFlush(QObject* owner, std::function<void()> flush);
  void flushNoteDraft() const;

 Q_SIGNALS:
  void changed();

 private:
  explicit NotesUiState(ShellServices& services);
  // The find shortcut on the notes route: the route again, then the search field's whole text
  // selected and focused. On other routes it does nothing.
  void focusSearch();

  ShellServices& services_;
  bool trashMode_ = false;
  QString activeTrashNoteId_;
  QString activeTrashFolderId_;
  NotesTreeSortMode sortMode_ = NotesTreeSortMode::nameAsc;
  bool focusNoteEditorPending_ = false;
  QPointer<QObject> noteDraftFlushOwner_;
  std::function<void()> noteDraftFlush_;
};
