#pragma once

#include <QObject>
#include <QString>

class ShellServices;

// The notes route's UI state of one shell, shared by its page and its middle pane: whether
// the pane shows the trash, and which trash note is selected there. It lives as long as the
// shell's services.
class NotesUiState : public QObject {
  Q_OBJECT
 public:
  // The state of that shell, created on first use.
  static NotesUiState& of(ShellServices& services);

  bool trashMode() const { return trashMode_; }
  void setTrashMode(bool on);
  const QString& activeTrashNoteId() const { return activeTrashNoteId_; }
  void setActiveTrashNoteId(const QString& id);

 Q_SIGNALS:
  void changed();

 private:
  using QObject::QObject;

  bool trashMode_ = false;
  QString activeTrashNoteId_;
};
