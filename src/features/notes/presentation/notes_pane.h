#pragma once

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/shell/shell_page.h"
#include "app/state/workspace_state.h"
#include "features/notes/domain/explorer_tree_rows.h"
#include "features/notes/domain/notes_search.h"
#include "features/notes/presentation/notes_tree_model.h"
#include "features/notes/presentation/notes_tree_view.h"

class QAction;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class NotesSearchResultsView;
class NotesSearchRunner;
class NotesTrashList;
class NotesUiState;
class ShellServices;

// The middle pane of the notes route: header with the selection pill and buttons, the shared
// search field, and the trash list, the search results or the explorer tree below.
class NotesPane : public ShellPage {
  Q_OBJECT
 public:
  explicit NotesPane(ShellServices& services, QWidget* parent = nullptr);

  void sync(const WorkspaceState& state) override;

  // Clicks as the tree delivers them.
  void clickRow(int row, Qt::KeyboardModifiers modifiers);
  // The tree from the keyboard: the row keys act on (the selection's anchor, else the active
  // note or folder), moved by the arrows, opened by Enter, renamed by F2 and deleted by Delete
  // (both as the row's menu does them).
  int keyboardRow() const;
  void moveKeyboardRow(int step);
  void renameRow(int row);
  void deleteRow(int row);
  void clearExplorerSelection();
  void showRowMenu(int row, const QPoint& globalPosition);
  void showBackgroundMenu(const QPoint& globalPosition);

  void toggleFolder(const QString& folderId);
  // Drops as the tree delivers them: rows onto a folder, files onto a folder.
  void dropItemsOnFolder(QStringList itemIds, QString folderId);
  void dropPathsOnFolder(QString folderId, QStringList paths);
  const QString& activeFolderId() const;

  const ItemSelection& explorerSelection() const { return selection_; }
  const TrashSelection& trashSelection() const;
  NotesTreeSortMode sortMode() const;
  ExplorerTreeModel* treeModel() const { return model_; }
  ExplorerTreeView* treeView() const { return tree_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* pillLabel() const { return pill_; }
  QToolButton* trashButton() const { return trashButton_; }
  QToolButton* emptyTrashButton() const { return emptyTrashButton_; }
  QToolButton* sortButton() const { return sortButton_; }
  QToolButton* refreshButton() const { return refreshButton_; }
  QWidget* trashList() const;
  QWidget* searchResultsSlot() const { return searchSlot_; }
  NotesSearchResultsView* searchResultsView() const { return searchView_; }
  // The highlighted result; 0 again whenever the search text changes.
  int searchSelectedIndex() const { return searchSelectedIndex_; }
  // The results shown: those of the newest search that has ended.
  // The matches the results list shows (the list holds the one copy).
  const NotesSearchMatches& searchMatches() const;
  // A search is running for the current text; the keys pressed meanwhile wait for it.
  bool searchPending() const;
  NotesSearchRunner* searchRunner() const { return searchRunner_; }
  // The trash row of an item id, or null.
  QWidget* trashRow(const QString& itemId) const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void rebuildOnce();
  void takeSearchField();
  void toggleTrashMode();
  void setSortMode(NotesTreeSortMode mode);
  void activateNote(const QString& noteId);
  void activateFolder(const QString& folderId);
  void activateSearchResult(int index);
  bool handleSearchKey(int key);
  void applySearchKey(int key);
  void showSearchMatches(NotesSearchMatches matches);
  void onSearchQueryChanged();
  // Moves dragged rows, then clears the selection the drag came from.
  QCoro::Task<void> moveSelectionToFolder(QStringList itemIds, QString targetFolderId);

  ShellServices& services_;
  NotesUiState& ui_;
  ItemSelection selection_;

  QLabel* title_ = nullptr;
  QLabel* pill_ = nullptr;
  QToolButton* trashButton_ = nullptr;
  QToolButton* emptyTrashButton_ = nullptr;
  QToolButton* sortButton_ = nullptr;
  QToolButton* refreshButton_ = nullptr;
  std::vector<QAction*> sortActions_;
  QVBoxLayout* searchHolder_ = nullptr;
  QStackedWidget* body_ = nullptr;
  ExplorerTreeModel* model_ = nullptr;
  ExplorerTreeView* tree_ = nullptr;
  QWidget* searchSlot_ = nullptr;
  NotesSearchResultsView* searchView_ = nullptr;
  NotesSearchRunner* searchRunner_ = nullptr;
  int searchSelectedIndex_ = 0;
  // What the newest search was asked for.
  SharedList<NoteEntry> searchedNotes_;
  SharedList<NoteFolder> searchedFolders_;
  QString searchedQuery_;
  NotesTreeSortMode searchedMode_ = NotesTreeSortMode::nameAsc;
  bool searchAsked_ = false;
  // The selected row is to be scrolled into view once the newest results are shown.
  bool scrollWhenShown_ = false;
  // Keys that reached the field while the newest search ran, in order.
  QList<int> pendingSearchKeys_;
  NotesTrashList* trash_ = nullptr;
  bool rebuilding_ = false;
  bool rebuildAgain_ = false;
};
