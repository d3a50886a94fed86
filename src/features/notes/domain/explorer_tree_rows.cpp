/*
 * Turns the workspace's flat lists of folders and notes into the ordered rows of the explorer and
 * the trash, and keeps the selection over them. Rows and selections meet through item ids, which
 * are a kind prefix plus the stored id, so row order also defines what a range selects. Folder ids
 * are treated as slash-separated paths, which the drag rules use to tell what lies inside what.
 * Folders at the top have no parent, while notes there carry kNotesRootId, so the two kinds are
 * tested differently throughout.
 */
#include "features/notes/domain/explorer_tree_rows.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "app/state/workspace_state.h"

namespace {

// The prefix keeps a folder and a note with the same stored id apart in one list of strings.
const QString kFolderPrefix = QStringLiteral("folder:");
const QString kNotePrefix = QStringLiteral("note:");

// Labels compare as text, which is chronological only for forms such as "2024-01-02" before
// "2024-01-10". Equal labels fall back to the name.
int compareCreated(const QString& x, const QString& y, const QString& nameX, const QString& nameY) {
  const int byLabel = QString::compare(x, y);
  return byLabel != 0 ? byLabel : compareNoteNames(nameX, nameY);
}

// Answers false both ways for equal items, as std::stable_sort requires; such items then keep
// their stored order.
bool before(const QString& nameA, const QString& createdA, const QString& nameB, const QString& createdB,
            NotesTreeSortMode mode) {
  switch (mode) {
    case NotesTreeSortMode::nameAsc:
      return compareNoteNames(nameA, nameB) < 0;
    case NotesTreeSortMode::nameDesc:
      return compareNoteNames(nameA, nameB) > 0;
    case NotesTreeSortMode::createdAsc:
      return compareCreated(createdA, createdB, nameA, nameB) < 0;
    case NotesTreeSortMode::createdDesc: {
      // Newest first; equal minutes still by name ascending.
      const int byLabel = QString::compare(createdA, createdB);
      return byLabel != 0 ? byLabel > 0 : compareNoteNames(nameA, nameB) < 0;
    }
  }
  return false;
}

// The slash test keeps siblings apart: "a/b" lies under "a", but "ab" does not. A folder does not
// lie under itself.
bool startsWithFolder(const QString& path, const QString& folderId) {
  return path.size() > folderId.size() && path.startsWith(folderId) && path.at(folderId.size()) == u'/';
}

// Folder and note ids of a set of item ids, in the set's order.
std::pair<QStringList, QStringList> splitItemIds(const QStringList& itemIds) {
  // Ids with neither prefix are dropped.
  QStringList folders;
  QStringList notes;
  for (const QString& item : itemIds) {
    if (item.startsWith(kFolderPrefix)) {
      folders << item.mid(kFolderPrefix.size());
    } else if (item.startsWith(kNotePrefix)) {
      notes << item.mid(kNotePrefix.size());
    }
  }
  return {folders, notes};
}

// The pointer goes into the given vector and holds only while that vector is unchanged.
const NoteEntry* findNote(const std::vector<NoteEntry>& notes, const QString& id) {
  for (const NoteEntry& note : notes) {
    if (note.id == id) {
      return &note;
    }
  }
  return nullptr;
}

// Latest trashedAt label first, compared as text; equal labels go by name ascending.
template <typename T, typename Key>
void sortTrash(std::vector<T>& items, Key name) {
  std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
    const int byTime = QString::compare(a.trashedAt, b.trashedAt);
    return byTime != 0 ? byTime > 0 : compareNoteNames(name(a), name(b)) < 0;
  });
}

}  // namespace

QString noteTitleLabel(const QString& title) {
  const QString trimmed = title.trimmed();
  return trimmed.isEmpty() ? QStringLiteral("未命名笔记") : trimmed;
}

QString explorerFolderItemId(const QString& folderId) { return kFolderPrefix + folderId; }
QString explorerNoteItemId(const QString& noteId) { return kNotePrefix + noteId; }

// Ignores case but not by locale rules: "Note" and "note" compare equal, and other names follow
// character codes.
int compareNoteNames(const QString& a, const QString& b) { return QString::compare(a.toLower(), b.toLower()); }

bool noteEntryBefore(const NoteEntry& a, const NoteEntry& b, NotesTreeSortMode mode) {
  return before(a.fileName, a.createdAt, b.fileName, b.createdAt, mode);
}

bool noteFolderBefore(const NoteFolder& a, const NoteFolder& b, NotesTreeSortMode mode) {
  return before(a.name, a.createdAt, b.name, b.createdAt, mode);
}

namespace {

std::vector<NoteFolder> sortedChildFolders(const std::vector<NoteFolder>& folders,
                                           const std::optional<QString>& parentId, NotesTreeSortMode mode) {
  std::vector<NoteFolder> children;
  for (const NoteFolder& folder : folders) {
    // Two empty optionals are equal, so a parent of none picks the top folders.
    if (folder.parentId == parentId) {
      children.push_back(folder);
    }
  }
  std::stable_sort(children.begin(), children.end(),
                   [mode](const NoteFolder& a, const NoteFolder& b) { return noteFolderBefore(a, b, mode); });
  return children;
}

std::vector<NoteEntry> sortedChildNotes(const std::vector<NoteEntry>& notes, const QString& folderId,
                                        NotesTreeSortMode mode) {
  std::vector<NoteEntry> children;
  for (const NoteEntry& note : notes) {
    if (note.folderId == folderId) {
      children.push_back(note);
    }
  }
  std::stable_sort(children.begin(), children.end(),
                   [mode](const NoteEntry& a, const NoteEntry& b) { return noteEntryBefore(a, b, mode); });
  return children;
}

// The indexes of one level in the order noteEntryBefore / noteFolderBefore give, each name
// lowered once rather than at every comparison.
template <typename NameOf, typename CreatedOf>
std::vector<int> sortedLevel(const std::vector<int>& indexes, NotesTreeSortMode mode, NameOf nameOf,
                             CreatedOf createdOf) {
  // Nothing to order, so the keys are not built.
  if (indexes.size() < 2) {
    return indexes;
  }
  struct Keyed {
    QString lowered;
    int index;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(indexes.size());
  for (int index : indexes) {
    keyed.push_back(Keyed{nameOf(index).toLower(), index});
  }
  // Must order like compareNoteNames, and the switch below like before(); a change to one needs
  // the same change in the other, or the explorer and the child lists would disagree.
  const auto byName = [](const Keyed& a, const Keyed& b) { return QString::compare(a.lowered, b.lowered); };
  // Only the small keyed records move; the folders and notes stay in place and are reached by
  // index.
  std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    switch (mode) {
      case NotesTreeSortMode::nameAsc:
        return byName(a, b) < 0;
      case NotesTreeSortMode::nameDesc:
        return byName(a, b) > 0;
      case NotesTreeSortMode::createdAsc: {
        const int byLabel = QString::compare(createdOf(a.index), createdOf(b.index));
        return byLabel != 0 ? byLabel < 0 : byName(a, b) < 0;
      }
      case NotesTreeSortMode::createdDesc: {
        const int byLabel = QString::compare(createdOf(a.index), createdOf(b.index));
        return byLabel != 0 ? byLabel > 0 : byName(a, b) < 0;
      }
    }
    return false;
  });
  std::vector<int> sorted;
  sorted.reserve(keyed.size());
  for (const Keyed& each : keyed) {
    sorted.push_back(each.index);
  }
  return sorted;
}

}  // namespace

std::vector<NoteFolder> childNoteFolders(const WorkspaceState& state, const std::optional<QString>& parentId,
                                         NotesTreeSortMode mode) {
  return sortedChildFolders(listItems(state.folders), parentId, mode);
}

std::vector<NoteEntry> childNoteEntries(const WorkspaceState& state, const std::optional<QString>& folderId,
                                        NotesTreeSortMode mode) {
  // Notes at the top store the root id where folders store no parent, so none is translated here.
  return sortedChildNotes(listItems(state.notes), folderId.value_or(kNotesRootId), mode);
}

std::vector<NoteFolder> trashChildNoteFolders(const WorkspaceState& state, const QString& folderId,
                                              NotesTreeSortMode mode) {
  return sortedChildFolders(listItems(state.trashFolders), folderId, mode);
}

std::vector<NoteEntry> trashChildNoteEntries(const WorkspaceState& state, const QString& folderId,
                                             NotesTreeSortMode mode) {
  return sortedChildNotes(listItems(state.trashNotes), folderId, mode);
}

QString ExplorerRow::itemId() const {
  return kind == ExplorerRowKind::note ? explorerNoteItemId(id) : explorerFolderItemId(id);
}

int ExplorerRow::contentIndent() const {
  switch (kind) {
    case ExplorerRowKind::root:
      return 0;
    case ExplorerRowKind::folder:
      return kTreeIndent * depth;
    case ExplorerRowKind::note:
      // A note starts 18 further in than a folder of the same depth.
      return kTreeIndent * depth + 18;
  }
  return 0;
}

// Walks the tree depth first, and in each level lists folders before notes. A closed folder gets
// its row but its contents are skipped. With an open folder A holding note n, and a note m beside
// it, the rows are root at depth 0, A at 1, n at 2 and m at 1. Each row's last value is an index
// into the state's folders or notes, so rows fit only the lists they were built from.
std::vector<ExplorerRow> buildExplorerRows(const WorkspaceState& state, NotesTreeSortMode mode) {
  const std::vector<NoteFolder>& folders = listItems(state.folders);
  const std::vector<NoteEntry>& notes = listItems(state.notes);
  // Children by parent once, so a tree of thousands of notes is one pass plus the sorts of
  // the open levels.
  QHash<QString, std::vector<int>> foldersByParent;
  QHash<QString, std::vector<int>> notesByFolder;
  const QString topLevel = kNotesRootId;
  for (int i = 0; i < int(folders.size()); ++i) {
    // Folders without a parent are filed under the root id, so the walk can use one key for both
    // maps.
    foldersByParent[folders[size_t(i)].parentId.value_or(topLevel)].push_back(i);
  }
  for (int i = 0; i < int(notes.size()); ++i) {
    notesByFolder[notes[size_t(i)].folderId].push_back(i);
  }
  QSet<QString> open;
  for (const QString& id : listItems(state.openFolders)) {
    open.insert(id);
  }

  std::vector<ExplorerRow> rows;
  rows.reserve(notes.size() + folders.size() + 1);
  // The root row is first and open, and its index is -1 because it stands for no stored folder.
  rows.push_back(ExplorerRow{ExplorerRowKind::root, kNotesRootId, 0, true, false, -1});

  // A lambda cannot name itself, so it receives itself as an argument in order to recurse.
  auto level = [&](auto& self, const QString& parent, int depth) -> void {
    const std::vector<int> childFolders = sortedLevel(
        foldersByParent.value(parent), mode, [&](int i) -> const QString& { return folders[size_t(i)].name; },
        [&](int i) -> const QString& { return folders[size_t(i)].createdAt; });
    for (int index : childFolders) {
      const NoteFolder& folder = folders[size_t(index)];
      const bool isOpen = open.contains(folder.id);
      // A key exists only once a child was filed under it, so its presence means at least one
      // child.
      const bool hasChildren = foldersByParent.contains(folder.id) || notesByFolder.contains(folder.id);
      rows.push_back(ExplorerRow{ExplorerRowKind::folder, folder.id, depth, isOpen, isOpen && hasChildren, index});
      if (isOpen) {
        self(self, folder.id, depth + 1);
      }
    }
    const std::vector<int> childNotes = sortedLevel(
        notesByFolder.value(parent), mode, [&](int i) -> const QString& { return notes[size_t(i)].fileName; },
        [&](int i) -> const QString& { return notes[size_t(i)].createdAt; });
    for (int index : childNotes) {
      rows.push_back(ExplorerRow{ExplorerRowKind::note, notes[size_t(index)].id, depth, false, false, index});
    }
  };
  // The walk starts from the root id, so an item whose parent is not in the list is not reached
  // and gets no row.
  level(level, topLevel, 1);
  return rows;
}

QStringList visibleExplorerItemIds(const std::vector<ExplorerRow>& rows) {
  QStringList ids;
  ids.reserve(qsizetype(rows.size()));
  for (const ExplorerRow& row : rows) {
    // Leaving out the root keeps ranges over these ids from selecting it.
    if (row.kind != ExplorerRowKind::root) {
      ids << row.itemId();
    }
  }
  return ids;
}

// At depth 2 and height 25 this gives full-height lines at kTreeGuideOffset and one kTreeIndent
// further right, then an elbow at 12.5 from the second line to elbowEnd plus two indents. A child
// stem adds a line from 12.5 down to 25, one more indent to the right, where the children's own
// line continues it. Depth 0 draws nothing.
std::vector<QLineF> treeGuideLines(int depth, int elbowEnd, bool childStem, int height) {
  std::vector<QLineF> lines;
  if (depth <= 0) {
    return lines;
  }
  const qreal middle = height / 2.0;
  for (int i = 0; i < depth; ++i) {
    const qreal x = kTreeIndent * i + kTreeGuideOffset;
    lines.emplace_back(x, 0, x, height);
  }
  lines.emplace_back(kTreeIndent * (depth - 1) + kTreeGuideOffset, middle, elbowEnd + kTreeIndent * depth, middle);
  if (childStem) {
    const qreal x = kTreeIndent * depth + kTreeGuideOffset;
    lines.emplace_back(x, middle, x, height);
  }
  return lines;
}

// ---- selection -------------------------------------------------------------------------------

void ItemSelection::setSingle(const QString& id) {
  ids_ = QStringList{id};
  anchor_ = id;
}

// Removing the anchor passes it to the last id left: with a, b and c selected and c as anchor,
// toggling c leaves a and b with b as anchor. Removing another id leaves the anchor alone.
void ItemSelection::toggle(const QString& id) {
  if (ids_.removeAll(id) > 0) {
    if (anchor_ == id) {
      anchor_ = ids_.isEmpty() ? std::nullopt : std::optional<QString>(ids_.last());
    }
    return;
  }
  ids_ << id;
  anchor_ = id;
}

void ItemSelection::selectRange(const QStringList& visible, const QString& id) {
  // Without an anchor the latest selected id serves, and with nothing selected the range is the
  // clicked item alone.
  const QString anchor = anchor_ ? *anchor_ : (ids_.isEmpty() ? id : ids_.last());
  const qsizetype from = visible.indexOf(anchor);
  const qsizetype to = visible.indexOf(id);
  // One end is no longer visible, so there is no range to measure.
  if (from < 0 || to < 0) {
    setSingle(id);
    return;
  }
  // The range replaces the old selection and works in both directions: in a, b, c, d with anchor
  // c, choosing a takes three ids from position 0. The anchor stays at c, so the next range turns
  // around the same item.
  ids_ = visible.mid(std::min(from, to), std::abs(to - from) + 1);
  anchor_ = anchor;
}

// Answers whether there was something to clear, so a caller can skip needless updates.
bool ItemSelection::clear() {
  if (ids_.isEmpty() && !anchor_) {
    return false;
  }
  ids_.clear();
  anchor_.reset();
  return true;
}

// An existing selection wins over the active item, and an active note over an active folder. The
// root has no selectable row and seeds nothing.
void ItemSelection::seedFromActive(const WorkspaceState& state) {
  if (!ids_.isEmpty()) {
    return;
  }
  if (!state.activeNoteId.isEmpty()) {
    setSingle(explorerNoteItemId(state.activeNoteId));
  } else if (!state.activeFolderId.isEmpty() && state.activeFolderId != kNotesRootId) {
    setSingle(explorerFolderItemId(state.activeFolderId));
  }
}

void ItemSelection::removeIf(const std::function<bool(const QString&)>& drop) {
  // The anchor is not touched and may now name a removed id; callers that need it must set it
  // again.
  ids_.removeIf(drop);
}

// ---- dragging --------------------------------------------------------------------------------

QStringList normalizedDraggedSelection(const WorkspaceState& state, const QStringList& selected,
                                       const QString& draggedItemId) {
  // Dragging an item outside the selection moves that item alone.
  if (!selected.contains(draggedItemId)) {
    return {draggedItemId};
  }
  const QStringList folderIds = splitItemIds(selected).first;
  const std::vector<NoteEntry>& notes = listItems(state.notes);
  QStringList result;
  for (const QString& item : selected) {
    if (item.startsWith(kFolderPrefix)) {
      const QString id = item.mid(kFolderPrefix.size());
      // A folder inside another selected folder travels with it: with "a" and "a/b" selected, only
      // "a" is kept. Moving both would pull "a/b" out of its parent.
      const bool carried = std::any_of(folderIds.begin(), folderIds.end(),
                                       [&](const QString& f) { return f != id && startsWithFolder(id, f); });
      if (!carried) {
        result << item;
      }
    } else if (item.startsWith(kNotePrefix)) {
      const NoteEntry* note = findNote(notes, item.mid(kNotePrefix.size()));
      // A selected note no longer in the workspace is left out.
      if (!note) {
        continue;
      }
      const bool carried = std::any_of(folderIds.begin(), folderIds.end(), [&](const QString& f) {
        // Both tests are needed, because startsWithFolder is false for a note directly in the
        // folder.
        return note->folderId == f || startsWithFolder(note->folderId, f);
      });
      if (!carried) {
        result << item;
      }
    }
  }
  // The drag carries at least the item under the pointer, even when the loop kept nothing.
  return result.isEmpty() ? QStringList{draggedItemId} : result;
}

bool canDropSelectionOnFolder(const WorkspaceState& state, const QStringList& itemIds, const QString& targetFolderId) {
  const auto [folderIds, noteIds] = splitItemIds(itemIds);
  for (const QString& f : folderIds) {
    // A folder cannot go into itself or its own subtree: "a" is refused on "a" and on "a/b".
    if (f == targetFolderId || startsWithFolder(targetFolderId, f)) {
      return false;
    }
  }
  // The drop is allowed only if at least one item would change its folder. One unknown id refuses
  // the whole drop.
  bool changes = false;
  for (const QString& f : folderIds) {
    const NoteFolder* folder = findNoteFolder(listItems(state.folders), f);
    if (!folder) {
      return false;
    }
    // A top folder has no parent, which differs from every target id, so it counts as a move.
    changes = changes || folder->parentId != targetFolderId;
  }
  for (const QString& n : noteIds) {
    const NoteEntry* note = findNote(listItems(state.notes), n);
    if (!note) {
      return false;
    }
    changes = changes || note->folderId != targetFolderId;
  }
  return changes;
}

// The first item found below the top level settles the answer as true. If all are at the top
// already, the drop would change nothing and is refused.
bool canDropSelectionOnRoot(const WorkspaceState& state, const QStringList& itemIds) {
  for (const QString& item : itemIds) {
    if (item.startsWith(kFolderPrefix)) {
      const NoteFolder* folder = findNoteFolder(listItems(state.folders), item.mid(kFolderPrefix.size()));
      if (!folder) {
        return false;
      }
      if (folder->parentId) {
        return true;
      }
    } else if (item.startsWith(kNotePrefix)) {
      const NoteEntry* note = findNote(listItems(state.notes), item.mid(kNotePrefix.size()));
      if (!note) {
        return false;
      }
      if (note->folderId != kNotesRootId) {
        return true;
      }
    }
  }
  return false;
}

// ---- the trash -------------------------------------------------------------------------------

std::vector<NoteFolder> listedTrashFolders(const WorkspaceState& state) {
  std::vector<NoteFolder> folders;
  for (const NoteFolder& folder : listItems(state.trashFolders)) {
    // Only the tops of trashed trees are listed; what lies inside them comes from
    // trashChildNoteFolders and trashChildNoteEntries.
    if (!folder.parentId) {
      folders.push_back(folder);
    }
  }
  sortTrash(folders, [](const NoteFolder& f) { return f.name; });
  return folders;
}

std::vector<NoteEntry> listedTrashNotes(const WorkspaceState& state) {
  std::vector<NoteEntry> notes;
  for (const NoteEntry& note : listItems(state.trashNotes)) {
    if (note.folderId == kNotesRootId) {
      notes.push_back(note);
    }
  }
  sortTrash(notes, [](const NoteEntry& n) { return n.fileName; });
  return notes;
}

// Folders come before notes; TrashSelection::sync relies on this order when it picks the first
// item.
QStringList visibleTrashItemIds(const WorkspaceState& state) {
  QStringList ids;
  for (const NoteFolder& folder : listedTrashFolders(state)) {
    ids << explorerFolderItemId(folder.id);
  }
  for (const NoteEntry& note : listedTrashNotes(state)) {
    ids << explorerNoteItemId(note.id);
  }
  return ids;
}

// Searches the full trash lists, so it also finds items nested in trashed folders that
// visibleTrashItemIds leaves out.
bool trashItemExists(const WorkspaceState& state, const QString& itemId) {
  if (itemId.startsWith(kNotePrefix)) {
    return findNote(listItems(state.trashNotes), itemId.mid(kNotePrefix.size())) != nullptr;
  }
  if (itemId.startsWith(kFolderPrefix)) {
    return findNoteFolder(listItems(state.trashFolders), itemId.mid(kFolderPrefix.size())) != nullptr;
  }
  return false;
}

void TrashSelection::setSingle(const QString& id) {
  selection.setSingle(id);
  focus = id;
}

// Adding an item moves the focus to it. Removing one moves the focus to the first visible item
// still selected, or to none. With b and c selected and c as anchor, toggling c leaves b as
// selection, focus and anchor.
void TrashSelection::toggle(const QStringList& visible, const QString& id) {
  if (!selection.contains(id)) {
    selection.toggle(id);
    focus = id;
    return;
  }
  const std::optional<QString> anchor = selection.anchor();
  selection.removeIf([&](const QString& item) { return item == id; });
  std::optional<QString> next;
  for (const QString& item : visible) {
    if (selection.contains(item)) {
      next = item;
      break;
    }
  }
  // The anchor moves only when it was the removed item.
  selection.setAnchor(anchor == id ? next : anchor);
  focus = next;
}

void TrashSelection::selectRange(const QStringList& visible, const QString& id) {
  const QString anchor =
      selection.anchor() ? *selection.anchor() : (selection.isEmpty() ? id : selection.ids().last());
  // Checked here although ItemSelection does so too, because its own fallback would select the
  // item without moving the focus.
  if (!visible.contains(anchor) || !visible.contains(id)) {
    setSingle(id);
    return;
  }
  selection.setAnchor(anchor);
  selection.selectRange(visible, id);
  focus = id;
}

// Brings the selection in line after the trash changed. The order matters: gone items are dropped
// first, the focus is then chosen from what is left, and the anchor last, since it may fall back
// to the focus.
void TrashSelection::sync(const WorkspaceState& state) {
  const QStringList visible = visibleTrashItemIds(state);
  const QSet<QString> listed(visible.begin(), visible.end());
  selection.removeIf([&](const QString& item) { return !listed.contains(item); });
  if (selection.isEmpty()) {
    if (visible.isEmpty()) {
      selection.setAnchor(std::nullopt);
      focus.reset();
    } else {
      // Something is selected whenever the trash lists at least one item.
      setSingle(visible.front());
    }
    return;
  }
  // Existence is enough here, so a focus on an item inside a trashed folder survives although it
  // is not listed.
  if (!focus || focus->isEmpty() || !trashItemExists(state, *focus)) {
    focus.reset();
    for (const QString& item : visible) {
      if (selection.contains(item)) {
        focus = item;
        break;
      }
    }
  }
  const std::optional<QString>& anchor = selection.anchor();
  if (!anchor || !selection.contains(*anchor) || !listed.contains(*anchor)) {
    selection.setAnchor(focus);
  }
}

QString TrashSelection::focusedNoteId() const {
  // Empty when nothing or a folder has the focus, so at most one of the two focused ids is filled.
  return focus && focus->startsWith(kNotePrefix) ? focus->mid(kNotePrefix.size()) : QString();
}

QString TrashSelection::focusedFolderId() const {
  return focus && focus->startsWith(kFolderPrefix) ? focus->mid(kFolderPrefix.size()) : QString();
}
