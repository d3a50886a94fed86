#pragma once

#include <QAbstractListModel>
#include <QListView>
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

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class NotesSearchResultsView;
class NotesUiState;
class ShellServices;

// The visible rows of the explorer tree with what their looks depend on.
class ExplorerTreeModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void show(const WorkspaceState& state, NotesTreeSortMode mode, const QSet<QString>& selected);
  void setDropTarget(const QString& folderId);

  const std::vector<ExplorerRow>& rows() const { return rows_; }
  const WorkspaceState& state() const { return state_; }
  const QSet<QString>& selected() const { return selected_; }
  const QString& dropTarget() const { return dropTarget_; }
  const NoteFolder* folderAt(int row) const;
  const NoteEntry* noteAt(int row) const;
  bool isActive(const ExplorerRow& row) const;
  int rowOfItem(const QString& itemId) const;

 private:
  WorkspaceState state_;
  std::vector<ExplorerRow> rows_;
  QSet<QString> selected_;
  QString dropTarget_;
};

class NotesPane;

// The tree's view: clicks, chevrons, menus, drags and drops go to the pane; the space below
// the last row is the filler.
class ExplorerTreeView : public QListView {
  Q_OBJECT
 public:
  static constexpr int rowHeight = 32;
  static inline const QString dragMimeType = QStringLiteral("application/x-verdalis-explorer-items");

  ExplorerTreeView(NotesPane& pane, ExplorerTreeModel* model, QWidget* parent = nullptr);
  // Whether a point of the viewport lies on a folder row's chevron.
  bool onChevron(const QModelIndex& index, const QPoint& point) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The folder a drag over that point would drop into, or none.
  std::optional<QString> dropFolderAt(const QPoint& point, const QMimeData* data) const;
  void startRowDrag(int row);

  NotesPane& pane_;
  ExplorerTreeModel* model_;
  QPoint pressPosition_;
  int pressedRow_ = -1;
  bool dragging_ = false;
};

// The middle pane of the notes route: header with the selection pill and buttons, the shared
// search field, and the trash list, the search results or the explorer tree below.
class NotesPane : public ShellPage {
  Q_OBJECT
 public:
  explicit NotesPane(ShellServices& services, QWidget* parent = nullptr);

  void sync(const WorkspaceState& state) override;

  // Clicks as the tree delivers them.
  void clickRow(int row, Qt::KeyboardModifiers modifiers);
  void clearExplorerSelection();
  void showRowMenu(int row, const QPoint& globalPosition);
  void showBackgroundMenu(const QPoint& globalPosition);

  QCoro::Task<void> handleFolderDrop(QString folderId, QStringList items);
  QCoro::Task<void> pasteClipboardIntoFolder(QString folderId);
  QCoro::Task<void> moveSelectionToFolder(QStringList itemIds, QString targetFolderId);
  QCoro::Task<void> refreshNotesDirectory();
  QCoro::Task<void> emptyTrash();
  QCoro::Task<void> restoreTrashItem(QString itemId);
  QCoro::Task<void> purgeTrashItem(QString itemId);

  const ItemSelection& explorerSelection() const { return selection_; }
  const TrashSelection& trashSelection() const { return trash_; }
  NotesTreeSortMode sortMode() const;
  ExplorerTreeModel* treeModel() const { return model_; }
  ExplorerTreeView* treeView() const { return tree_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* pillLabel() const { return pill_; }
  QToolButton* trashButton() const { return trashButton_; }
  QToolButton* emptyTrashButton() const { return emptyTrashButton_; }
  QToolButton* sortButton() const { return sortButton_; }
  QToolButton* refreshButton() const { return refreshButton_; }
  QWidget* trashList() const { return trashList_; }
  QWidget* searchResultsSlot() const { return searchSlot_; }
  NotesSearchResultsView* searchResultsView() const { return searchView_; }
  // The highlighted result; 0 again whenever the search text changes.
  int searchSelectedIndex() const { return searchSelectedIndex_; }
  // The results of the current search text (computed when the state or the text changed).
  const NotesSearchResults& searchResults();
  const NotesSearchTextCache& searchTextCache() const { return searchCache_; }
  // The trash row of an item id, or null.
  QWidget* trashRow(const QString& itemId) const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class ExplorerTreeView;
  void rebuild();
  void rebuildOnce();
  void takeSearchField();
  void toggleTrashMode();
  void setSortMode(NotesTreeSortMode mode);
  void syncTrashSelection();
  void rebuildTrashList();
  void clickTrashItem(const QString& itemId, Qt::KeyboardModifiers modifiers);
  void showTrashItemMenu(const QString& itemId, QWidget* anchor);
  void activateNote(const QString& noteId);
  void activateFolder(const QString& folderId);
  void activateSearchResult(int index);
  bool handleSearchKey(int key);
  void onSearchQueryChanged();
  // Runs an action nobody waits for; a failure is logged and, when given, shown as a toast.
  void run(QCoro::Task<void>&& task, QString failureToast = QString());

  ShellServices& services_;
  NotesUiState& ui_;
  ItemSelection selection_;
  TrashSelection trash_;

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
  NotesSearchTextCache searchCache_;
  NotesSearchResults searchResults_;
  int searchSelectedIndex_ = 0;
  // What the results were computed from.
  SharedList<NoteEntry> searchedNotes_;
  SharedList<NoteFolder> searchedFolders_;
  QString searchedQuery_;
  NotesTreeSortMode searchedMode_ = NotesTreeSortMode::nameAsc;
  bool searchComputed_ = false;
  QScrollArea* trashScroll_ = nullptr;
  QWidget* trashList_ = nullptr;
  QLabel* trashEmpty_ = nullptr;
  QStackedWidget* trashStack_ = nullptr;
  SharedList<NoteFolder> drawnTrashFolders_;
  SharedList<NoteEntry> drawnTrashNotes_;
  QStringList drawnTrashSelection_;
  bool rebuilding_ = false;
  bool rebuildAgain_ = false;
};

// The prompts and confirmations of the notes tree; the quick-create sheet uses the first two.
QCoro::Task<void> promptCreateNote(ShellServices& services, QWidget* context, QString folderId);
QCoro::Task<void> promptCreateFolder(ShellServices& services, QWidget* context, std::optional<QString> parentId);
QCoro::Task<void> promptRenameNote(ShellServices& services, QWidget* context, NoteEntry note);
QCoro::Task<void> promptRenameFolder(ShellServices& services, QWidget* context, NoteFolder folder);
QCoro::Task<void> confirmDeleteNote(ShellServices& services, QWidget* context, NoteEntry note);
QCoro::Task<void> confirmDeleteFolder(ShellServices& services, QWidget* context, NoteFolder folder);
// A "取消"/confirm dialog: true only when confirmed.
QCoro::Task<bool> confirmDestructive(QWidget* context, QString title, QString message, QString confirmText);
