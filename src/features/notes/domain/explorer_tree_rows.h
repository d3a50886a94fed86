#pragma once

#include <QLineF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "model/notes/notes_records.h"

struct WorkspaceState;

// Browsing the notes tree as plain functions of the state: the pane's sort order, the rows
// the explorer shows, the guide lines of a row, the explorer and trash selections, and the
// rules for dragging rows onto folders.

// The trimmed title; "未命名笔记" when nothing is left.
QString noteTitleLabel(const QString& title);

QString explorerFolderItemId(const QString& folderId);
QString explorerNoteItemId(const QString& noteId);

// Lower-cased names compared by UTF-16 units: <0, 0, >0.
int compareNoteNames(const QString& a, const QString& b);
bool noteEntryBefore(const NoteEntry& a, const NoteEntry& b, NotesTreeSortMode mode);
bool noteFolderBefore(const NoteFolder& a, const NoteFolder& b, NotesTreeSortMode mode);

// Folders directly under a parent (none: the top level) and the notes of a folder (none: the
// notes root), sorted by the mode.
std::vector<NoteFolder> childNoteFolders(const WorkspaceState& state, const std::optional<QString>& parentId,
                                         NotesTreeSortMode mode);
std::vector<NoteEntry> childNoteEntries(const WorkspaceState& state, const std::optional<QString>& folderId,
                                        NotesTreeSortMode mode);
// The same inside the trash, under a trash folder.
std::vector<NoteFolder> trashChildNoteFolders(const WorkspaceState& state, const QString& folderId,
                                              NotesTreeSortMode mode);
std::vector<NoteEntry> trashChildNoteEntries(const WorkspaceState& state, const QString& folderId,
                                             NotesTreeSortMode mode);

enum class ExplorerRowKind { root, folder, note };

// One visible row of the explorer tree: the root row "全部笔记" at depth 0, then the folders
// and notes of every open folder, depth first, each level's folders before its notes.
struct ExplorerRow {
  ExplorerRowKind kind = ExplorerRowKind::root;
  QString id;  // folder or note id; kNotesRootId for the root row
  int depth = 0;
  bool open = false;       // folders only
  bool childStem = false;  // an open folder with at least one child
  int index = 0;           // index into the state's folders or notes list; -1 for the root

  QString itemId() const;
  // Where the connector ends (before the depth's indent) and where the content starts.
  int elbowEnd() const { return kind == ExplorerRowKind::note ? 26 : 8; }
  int contentIndent() const;
};

std::vector<ExplorerRow> buildExplorerRows(const WorkspaceState& state, NotesTreeSortMode mode);
// The item ids of the rows without the root row: the depth-first visible order.
QStringList visibleExplorerItemIds(const std::vector<ExplorerRow>& rows);

// The 1-pixel guide lines of a row of that height: a line per level, a connector at the
// middle and, for an open folder with children, a stem down to its first child.
std::vector<QLineF> treeGuideLines(int depth, int elbowEnd, bool childStem, int height);
inline constexpr int kTreeIndent = 12;
inline constexpr int kTreeGuideOffset = 7;

// A multi-selection over item ids: insertion-ordered, with an anchor for ranges.
class ItemSelection {
 public:
  const QStringList& ids() const { return ids_; }
  const std::optional<QString>& anchor() const { return anchor_; }
  bool contains(const QString& id) const { return ids_.contains(id); }
  bool isEmpty() const { return ids_.isEmpty(); }
  int size() const { return int(ids_.size()); }

  void setSingle(const QString& id);
  // Adds the id as the new anchor, or removes it; a removed anchor passes to the last
  // remaining id.
  void toggle(const QString& id);
  // The slice of the visible order between the anchor and the id; the id alone when either
  // is not visible. Without an anchor the last selected id is the anchor, else the id.
  void selectRange(const QStringList& visible, const QString& id);
  // Answers whether anything changed.
  bool clear();
  // An empty selection takes the active note, else the active folder other than the root.
  void seedFromActive(const WorkspaceState& state);
  void setAnchor(std::optional<QString> anchor) { anchor_ = std::move(anchor); }
  void removeIf(const std::function<bool(const QString&)>& drop);

 private:
  QStringList ids_;
  std::optional<QString> anchor_;
};

// The set a drag of that row carries: the row alone when it is not selected, else the
// selection without folders and notes that a selected ancestor folder carries already.
QStringList normalizedDraggedSelection(const WorkspaceState& state, const QStringList& selected,
                                       const QString& draggedItemId);
bool canDropSelectionOnFolder(const WorkspaceState& state, const QStringList& itemIds, const QString& targetFolderId);
bool canDropSelectionOnRoot(const WorkspaceState& state, const QStringList& itemIds);

// ---- the trash -------------------------------------------------------------------------------

// The listed trash items: top-level trash folders and trash notes of the notes root, newest
// first, equal times by name.
std::vector<NoteFolder> listedTrashFolders(const WorkspaceState& state);
std::vector<NoteEntry> listedTrashNotes(const WorkspaceState& state);
QStringList visibleTrashItemIds(const WorkspaceState& state);
bool trashItemExists(const WorkspaceState& state, const QString& itemId);

// The trash list's selection, anchor and focused item.
struct TrashSelection {
  ItemSelection selection;
  std::optional<QString> focus;

  void setSingle(const QString& id);
  void toggle(const QStringList& visible, const QString& id);
  void selectRange(const QStringList& visible, const QString& id);
  // Drops ids no longer listed, keeps one item selected while any is listed, and repairs the
  // focus and the anchor.
  void sync(const WorkspaceState& state);
  // The trash note the focus names, or empty.
  QString focusedNoteId() const;
  QString focusedFolderId() const;
};
