/*
 * Declares the list model shared by the tree's view and its delegate, which read rows, selection
 * and drop target through the accessors and repaint on its signals.
 */
#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QString>
#include <vector>

#include "app/state/workspace_state.h"
#include "features/notes/domain/explorer_tree_rows.h"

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
  // Searches the rows from the top and returns -1 when none has the item id.
  int rowOfItem(const QString& itemId) const;

 private:
  // A copy of the state last shown; the index in each entry of rows_ refers to its lists.
  WorkspaceState state_;
  std::vector<ExplorerRow> rows_;
  // Holds item ids, as returned by itemId().
  QSet<QString> selected_;
  // Holds a plain row id, and is empty when the drag highlight is cleared.
  QString dropTarget_;
};
