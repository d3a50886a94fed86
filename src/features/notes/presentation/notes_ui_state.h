#pragma once

#include <QObject>
#include <QString>

#include "model/notes/notes_tree_sort_mode.h"

class ShellServices;

// The notes route's UI state of one shell, shared by its page and its middle pane: whether
// the pane shows the trash, which trash note or folder is selected there, and the tree's sort
// order. It lives as long as the shell's services.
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

 Q_SIGNALS:
  void changed();

 private:
  using QObject::QObject;

  bool trashMode_ = false;
  QString activeTrashNoteId_;
  QString activeTrashFolderId_;
  NotesTreeSortMode sortMode_ = NotesTreeSortMode::nameAsc;
};
