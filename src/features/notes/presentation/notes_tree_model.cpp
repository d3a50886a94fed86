/*
 * Keeps a flat list of tree rows together with the workspace state they were built from, and
 * serves both to the view and the delegate. show() replaces rows, state and selection;
 * setDropTarget() changes only the drag highlight. Rows store positions in the state's folder and
 * note lists, so the two must be replaced together.
 */
#include "features/notes/presentation/notes_tree_model.h"

// The list is flat: depth is part of a row, so a valid parent has no children.
int ExplorerTreeModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant ExplorerTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) {
    return {};
  }
  const ExplorerRow& row = rows_[size_t(index.row())];
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    switch (row.kind) {
      case ExplorerRowKind::root:
        return QStringLiteral("全部笔记");
      case ExplorerRowKind::folder:
        return folderAt(index.row())->name;
      case ExplorerRowKind::note:
        return noteTitleLabel(noteAt(index.row())->title);
    }
  }
  if (role == Qt::UserRole) {
    return row.itemId();
  }
  return {};
}

void ExplorerTreeModel::show(const WorkspaceState& state, NotesTreeSortMode mode, const QSet<QString>& selected) {
  std::vector<ExplorerRow> rows = buildExplorerRows(state, mode);
  // Only the row count is compared. Going from 12 rows to 12 others keeps the indexes and repaints
  // them all; going from 12 to 13 resets the model.
  const bool sameShape = rows.size() == rows_.size();
  state_ = state;
  selected_ = selected;
  if (sameShape) {
    rows_ = std::move(rows);
    if (!rows_.empty()) {
      Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
    }
    return;
  }
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void ExplorerTreeModel::setDropTarget(const QString& folderId) {
  // Drag moves call this repeatedly, so an unchanged target must not cause a repaint.
  if (dropTarget_ == folderId) {
    return;
  }
  dropTarget_ = folderId;
  if (!rows_.empty()) {
    Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
  }
}

// The row must be in range. The result is null for other kinds of row and should not be kept
// across show(), which replaces the state it points into.
const NoteFolder* ExplorerTreeModel::folderAt(int row) const {
  const ExplorerRow& r = rows_[size_t(row)];
  return r.kind == ExplorerRowKind::folder ? &listItems(state_.folders)[size_t(r.index)] : nullptr;
}

const NoteEntry* ExplorerTreeModel::noteAt(int row) const {
  const ExplorerRow& r = rows_[size_t(row)];
  return r.kind == ExplorerRowKind::note ? &listItems(state_.notes)[size_t(r.index)] : nullptr;
}

bool ExplorerTreeModel::isActive(const ExplorerRow& row) const {
  if (row.kind == ExplorerRowKind::note) {
    return row.id == state_.activeNoteId;
  }
  // A folder or the root counts as active only while no note is, so the active note's folder is
  // not highlighted along with it.
  return state_.activeNoteId.isEmpty() && state_.activeFolderId == row.id;
}

int ExplorerTreeModel::rowOfItem(const QString& itemId) const {
  for (int i = 0; i < int(rows_.size()); ++i) {
    if (rows_[size_t(i)].itemId() == itemId) {
      return i;
    }
  }
  return -1;
}
