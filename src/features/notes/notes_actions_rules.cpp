// The pure rules of the notes actions: choosing the active folder and note, the folders to
// expand, and reading ids as paths.
#include <QSet>
#include <algorithm>

#include "app/storage/storage_fs.h"
#include "features/notes/infrastructure/note_asset_references.h"
#include "features/notes/infrastructure/notes_dates.h"
#include "features/notes/infrastructure/notes_files.h"
#include "features/notes/infrastructure/notes_paths.h"
#include "features/notes/notes_actions.h"

namespace {

// Searches the live folders only: a trashed folder's id gives false, and the root id counts only
// if it is listed, so a caller that accepts the root tests for it separately.
bool hasFolder(const NotesSnapshot& snapshot, const QString& id) {
  return std::any_of(snapshot.folders.begin(), snapshot.folders.end(), [&](const NoteFolder& f) { return f.id == id; });
}

// The pointer leads into snapshot.notes, so it holds only while that vector lives unchanged. Null
// means no live note has the id; the trash is not searched.
const NoteEntry* findNote(const NotesSnapshot& snapshot, const QString& id) {
  const auto it =
      std::find_if(snapshot.notes.begin(), snapshot.notes.end(), [&](const NoteEntry& n) { return n.id == id; });
  return it == snapshot.notes.end() ? nullptr : &*it;
}

// Replaces one match, the first, wherever it stands. For a path that begins with the prefix this
// is the front: "notes/a/b.md" with "notes/a" and "notes/x" gives "notes/x/b.md". Without a match
// the text comes back unchanged.
QString replaceFirst(const QString& text, const QString& from, const QString& to) {
  const qsizetype at = text.indexOf(from);
  return at < 0 ? text : text.left(at) + to + text.mid(at + from.size());
}

// For folders below the moved one: id and parentId must change together, or the parent links that
// expandedFolderIdsForSnapshot climbs would point at ids that are gone.
NoteFolder movedFolder(const NoteFolder& folder, const QString& oldPrefix, const QString& newPrefix) {
  NoteFolder copy = folder;
  copy.id = replaceFirst(folder.id, oldPrefix, newPrefix);
  if (folder.parentId) {
    copy.parentId = replaceFirst(*folder.parentId, oldPrefix, newPrefix);
  }
  return copy;
}

}  // namespace

// Moves the folders and notes inside oldPrefix from one pair of lists to the end of the other,
// re-prefixed, with trashedAt set; the others keep their order.
void NotesActions::moveSubtree(std::vector<NoteFolder>& fromFolders, std::vector<NoteFolder>& toFolders,
                               std::vector<NoteEntry>& fromNotes, std::vector<NoteEntry>& toNotes,
                               const QString& oldPrefix, const QString& newPrefix, const QString& trashedAt) {
  // The source and target lists must be different vectors: appending to the one being walked would
  // invalidate the loop, and the source is replaced by its kept entries at the end.
  std::vector<NoteFolder> keptFolders;
  for (NoteFolder& folder : fromFolders) {
    if (!pathIsInsideFolder(folder.id, oldPrefix)) {
      keptFolders.push_back(std::move(folder));
      continue;
    }
    // The folder itself keeps its parent until the next scan.
    NoteFolder moved = folder.id == oldPrefix ? folder : movedFolder(folder, oldPrefix, newPrefix);
    // The moved folder itself skipped movedFolder, so this is where its id becomes newPrefix. For
    // the folders below it the result is the same as before.
    moved.id = replaceFirst(folder.id, oldPrefix, newPrefix);
    moved.trashedAt = trashedAt;
    toFolders.push_back(std::move(moved));
  }
  // The kept entries were moved out one by one, so the old vector holds emptied shells until this
  // assignment.
  fromFolders = std::move(keptFolders);
  std::vector<NoteEntry> keptNotes;
  for (NoteEntry& note : fromNotes) {
    if (!pathIsInsideFolder(note.id, oldPrefix)) {
      keptNotes.push_back(std::move(note));
      continue;
    }
    const QString id = replaceFirst(note.id, oldPrefix, newPrefix);
    // The folder id is read from the new path, so it fits the re-prefixed folders. trashedAt is
    // passed even when empty, which clears the stamp on a restore.
    toNotes.push_back(movedNote(note, id, folderIdOfPath(id), trashedAt));
  }
  fromNotes = std::move(keptNotes);
}

QString NotesActions::resolveNextActiveFolderId(const NotesSnapshot& snapshot,
                                                const std::optional<QString>& preferredFolderId,
                                                const std::optional<QString>& preferredNoteId) {
  // The root is accepted without being listed among the folders; any other preferred folder must
  // still exist in the snapshot.
  if (preferredFolderId && (*preferredFolderId == kNotesRootId || hasFolder(snapshot, *preferredFolderId))) {
    return *preferredFolderId;
  }
  // The preferred folder is missing or gone, so the folder of the preferred note comes next, then
  // that of the first note, then the first folder, and the root when the snapshot has neither.
  if (preferredNoteId) {
    if (const NoteEntry* note = findNote(snapshot, *preferredNoteId)) {
      return note->folderId;
    }
  }
  if (!snapshot.notes.empty()) {
    return snapshot.notes.front().folderId;
  }
  if (!snapshot.folders.empty()) {
    return snapshot.folders.front().id;
  }
  return kNotesRootId;
}

QString NotesActions::resolveNextActiveNoteId(const NotesSnapshot& snapshot, const QString& folderId,
                                              const std::optional<QString>& preferredNoteId) {
  // An empty id is a wish for no active note, unlike an absent one, which lets the steps below
  // choose.
  if (preferredNoteId && preferredNoteId->isEmpty()) {
    return QString();
  }
  // A preferred note that exists wins even when it lies outside folderId.
  if (preferredNoteId && findNote(snapshot, *preferredNoteId) != nullptr) {
    return *preferredNoteId;
  }
  for (const NoteEntry& note : snapshot.notes) {
    if (note.folderId == folderId) {
      return note.id;
    }
  }
  // With no note in the folder, the first note of the whole snapshot is taken, so the active note
  // can lie in another folder than the active one.
  return snapshot.notes.empty() ? QString() : snapshot.notes.front().id;
}

// Collects the ancestors, nearest first, without the folder itself: for "notes/a/b/c" with listed
// parents it gives "notes/a/b", then "notes/a".
std::vector<QString> NotesActions::expandedFolderIdsForSnapshot(const NotesSnapshot& snapshot,
                                                                const QString& folderId) {
  std::vector<QString> ids;
  if (folderId.isEmpty() || folderId == kNotesRootId) {
    return ids;
  }
  QHash<QString, const NoteFolder*> byId;
  for (const NoteFolder& folder : snapshot.folders) {
    byId.insert(folder.id, &folder);
  }
  // An unknown id yields a null pointer here, so the loop does not run and the list stays empty.
  const NoteFolder* current = byId.value(folderId);
  QSet<QString> seen;
  while (current != nullptr) {
    const QString parent = current->parentId.value_or(QString());
    // The climb ends at the root, at a parent that is not listed, or at one already seen; the last
    // keeps parent ids that form a circle from looping forever.
    if (parent.isEmpty() || parent == kNotesRootId || seen.contains(parent) || !byId.contains(parent)) {
      break;
    }
    seen.insert(parent);
    ids.push_back(parent);
    current = byId.value(parent);
  }
  return ids;
}

NotesSnapshot NotesActions::snapshotFromState(const WorkspaceState& state) {
  // The lists are matched by position, so their order has to follow the members of NotesSnapshot.
  return NotesSnapshot{listItems(state.folders), listItems(state.notes), listItems(state.trashFolders),
                       listItems(state.trashNotes)};
}

WorkspaceState NotesActions::withNotesSnapshot(const WorkspaceState& state, const NotesSnapshot& snapshot,
                                               const std::optional<QString>& preferredFolderId,
                                               const std::optional<QString>& preferredNoteId) {
  const QString folder = resolveNextActiveFolderId(snapshot, preferredFolderId, preferredNoteId);
  // The folder has to be resolved first, because the note's fallback looks for a note in that
  // folder.
  const QString note = resolveNextActiveNoteId(snapshot, folder, preferredNoteId);
  std::vector<QString> open;
  QSet<QString> inSet;
  // Folders that are no longer in the snapshot, and repeated ids, drop out here; the rest keep
  // their order.
  for (const QString& id : listItems(state.openFolders)) {
    if (hasFolder(snapshot, id) && !inSet.contains(id)) {
      inSet.insert(id);
      open.push_back(id);
    }
  }
  // The ancestors of the active folder are opened too, so that it is not hidden under a closed
  // one.
  for (const QString& id : expandedFolderIdsForSnapshot(snapshot, folder)) {
    if (!inSet.contains(id)) {
      inSet.insert(id);
      open.push_back(id);
    }
  }
  return state.copyWith({.activeNoteId = note,
                         .activeFolderId = folder,
                         .openFolders = makeSharedList(std::move(open)),
                         .folders = makeSharedList(snapshot.folders),
                         .notes = makeSharedList(snapshot.notes),
                         .trashFolders = makeSharedList(snapshot.trashFolders),
                         .trashNotes = makeSharedList(snapshot.trashNotes)});
}

QString NotesActions::folderIdOfPath(const QString& path) {
  const QString normalized = QString(path).replace(u'\\', u'/');
  const qsizetype slash = normalized.lastIndexOf(u'/');
  // No slash, or only one at the very start, means there is no parent folder in the path.
  if (slash <= 0) {
    return kNotesRootId;
  }
  const QString parent = normalized.left(slash);
  // "notes/a/b.md" gives "notes/a", while "notes/b.md" leaves just "notes", which stands for the
  // root id.
  return parent == QLatin1String("notes") ? kNotesRootId : parent;
}

bool NotesActions::pathIsInsideFolder(const QString& path, const QString& folderId) {
  // Only leading blanks go: every id starts with "notes/", but a trailing blank belongs to a
  // name ("proj" and "proj " are two folders).
  const auto withoutLeadingBlanks = [](const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace()) {
      ++start;
    }
    return text.mid(start);
  };
  QString p = withoutLeadingBlanks(path);
  QString f = withoutLeadingBlanks(folderId);
  // The root as a path is inside no folder, not even itself, so no prefix change can rewrite it.
  if (p.isEmpty() || f.isEmpty() || p == kNotesRootId) {
    return false;
  }
  p.replace(u'\\', u'/');
  f.replace(u'\\', u'/');
  // A folder counts as inside itself. The added slash keeps siblings apart: "notes/ab" starts with
  // "notes/a" but not with "notes/a/".
  return p == f || p.startsWith(f + u'/');
}

QString NotesActions::preferredFolderAfterPrefix(const QString& activeFolderId, const QString& oldPrefix,
                                                 const QString& newPrefix) {
  // A selection outside the renamed or moved folder stays as it is.
  if (!pathIsInsideFolder(activeFolderId, oldPrefix)) {
    return activeFolderId;
  }
  return activeFolderId == oldPrefix ? newPrefix : replaceFirst(activeFolderId, oldPrefix, newPrefix);
}

QString NotesActions::preferredNoteAfterPrefix(const QString& activeNoteId, const QString& oldPrefix,
                                               const QString& newPrefix) {
  if (!activeNoteId.isEmpty() && pathIsInsideFolder(activeNoteId, oldPrefix)) {
    return replaceFirst(activeNoteId, oldPrefix, newPrefix);
  }
  return activeNoteId;
}

// Without trashedAt the old stamp stays, an empty text clears it, and any other text sets it.
NoteEntry NotesActions::movedNote(const NoteEntry& note, const QString& newId, const QString& folderId,
                                  const std::optional<QString>& trashedAt) {
  NoteEntry copy = note;
  copy.id = copy.relativePath = newId;
  copy.folderId = folderId;
  if (trashedAt) {
    copy.trashedAt = *trashedAt;
  }
  const QString oldName = StorageFs::entityName(note.id);
  const QString newName = StorageFs::entityName(newId);
  // When only the folders above changed, the file name is the same, so title, file name and asset
  // references must stay untouched.
  if (oldName == newName) {
    return copy;
  }
  // A numbered name ("Plan 2.md") is the file's name now; later renames and moves start from it.
  copy.fileName = newName;
  // Cuts as many characters as the extension has: "Plan 2.md" with ".md" gives "Plan 2".
  copy.title = newName.left(newName.size() - copy.extension.size());
  // A native note names its asset folder after its file, so "Plan.md.assets" in the content
  // becomes "Plan 2.md.assets". Without a rewritten text the content stays.
  if (note.kind == NoteEntryKind::nativeNote) {
    if (const auto rewritten = notes_fs::rewriteNoteAssetReferences(note.content, oldName + QStringLiteral(".assets"),
                                                                    newName + QStringLiteral(".assets"))) {
      copy.content = *rewritten;
    }
  }
  return copy;
}

NotesSnapshot NotesActions::withFolderPrefix(NotesSnapshot snapshot, const QString& newPrefix, const QString& oldPrefix,
                                             const std::optional<QString>& renamedFolderName) {
  for (NoteFolder& folder : snapshot.folders) {
    if (folder.id == oldPrefix) {
      // Only the folder itself takes the new name, and its parentId is left alone; those below it
      // get a new prefix in both ids.
      folder.id = newPrefix;
      if (renamedFolderName) {
        folder.name = *renamedFolderName;
      }
    } else if (pathIsInsideFolder(folder.id, oldPrefix)) {
      folder = movedFolder(folder, oldPrefix, newPrefix);
    }
  }
  for (NoteEntry& note : snapshot.notes) {
    if (pathIsInsideFolder(note.id, oldPrefix)) {
      const QString id = replaceFirst(note.id, oldPrefix, newPrefix);
      // No stamp is passed, so movedNote leaves trashedAt as it was. The trash lists are not
      // touched by a prefix change.
      note = movedNote(note, id, folderIdOfPath(id));
    }
  }
  return snapshot;
}

NotesSnapshot NotesActions::withFolderTrashed(NotesSnapshot snapshot, const QString& folderId, const QString& trashId,
                                              const QString& label) {
  // The snapshot is a by-value copy, so the caller's own stays as it was. The label becomes the
  // trashedAt of each moved folder and note.
  moveSubtree(snapshot.folders, snapshot.trashFolders, snapshot.notes, snapshot.trashNotes, folderId, trashId, label);
  return snapshot;
}

NotesSnapshot NotesActions::withFolderRestored(NotesSnapshot snapshot, const QString& trashFolderId,
                                               const QString& newId) {
  // The same move with the live and trash lists swapped; the empty stamp marks the entries as no
  // longer trashed.
  moveSubtree(snapshot.trashFolders, snapshot.folders, snapshot.trashNotes, snapshot.notes, trashFolderId, newId,
              QString());
  return snapshot;
}
