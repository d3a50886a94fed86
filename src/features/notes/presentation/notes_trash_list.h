#pragma once

#include <QStackedWidget>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "app/state/workspace_state.h"
#include "features/notes/domain/explorer_tree_rows.h"

class NotesUiState;
class QLabel;
class QScrollArea;
class ShellServices;

// The trash as the notes pane shows it: a row per trashed folder and file, or "垃圾桶为空。".
// A click selects (Shift and Control as in the tree), a row's menu restores or deletes it for
// good; the focused item is the one the page shows. It asks the pane to redraw through
// changed().
class NotesTrashList : public QStackedWidget {
  Q_OBJECT
 public:
  NotesTrashList(ShellServices& services, QWidget* parent = nullptr);

  // Takes the page's choice of a trash item and drops items that left the trash.
  void syncSelection();
  // Draws the rows again when the trash or the selection changed.
  void rebuild();

  QCoro::Task<void> emptyTrash();
  QCoro::Task<void> restoreItem(QString itemId);
  QCoro::Task<void> purgeItem(QString itemId);

  const TrashSelection& selection() const { return trash_; }
  QWidget* list() const { return list_; }
  // The row of an item id, or null.
  QWidget* row(const QString& itemId) const;

 Q_SIGNALS:
  void changed();

 private:
  void clickItem(const QString& itemId, Qt::KeyboardModifiers modifiers);
  void showItemMenu(const QString& itemId, QWidget* anchor);

  ShellServices& services_;
  NotesUiState& ui_;
  TrashSelection trash_;
  QScrollArea* scroll_ = nullptr;
  QWidget* list_ = nullptr;
  QLabel* empty_ = nullptr;
  SharedList<NoteFolder> drawnFolders_;
  SharedList<NoteEntry> drawnNotes_;
  QStringList drawnSelection_;
};
