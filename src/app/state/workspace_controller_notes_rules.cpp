// The pure rules of the notes actions: choosing the active folder and note, the folders to
// expand, and reading ids as paths.
#include <QSet>
#include <algorithm>

#include "app/state/workspace_controller_notes.h"

namespace {

bool hasFolder(const NotesSnapshot& snapshot, const QString& id) {
  return std::any_of(snapshot.folders.begin(), snapshot.folders.end(), [&](const NoteFolder& f) { return f.id == id; });
}

const NoteEntry* findNote(const NotesSnapshot& snapshot, const QString& id) {
  const auto it = std::find_if(snapshot.notes.begin(), snapshot.notes.end(), [&](const NoteEntry& n) { return n.id == id; });
  return it == snapshot.notes.end() ? nullptr : &*it;
}

}  // namespace

QString WorkspaceControllerNotesActions::resolveNextActiveFolderId(const NotesSnapshot& snapshot,
                                                                   const std::optional<QString>& preferredFolderId,
                                                                   const std::optional<QString>& preferredNoteId) {
  if (preferredFolderId && (*preferredFolderId == kNotesRootId || hasFolder(snapshot, *preferredFolderId))) {
    return *preferredFolderId;
  }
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

QString WorkspaceControllerNotesActions::resolveNextActiveNoteId(const NotesSnapshot& snapshot, const QString& folderId,
                                                                 const std::optional<QString>& preferredNoteId) {
  if (preferredNoteId && preferredNoteId->isEmpty()) {
    return QString();
  }
  if (preferredNoteId && findNote(snapshot, *preferredNoteId) != nullptr) {
    return *preferredNoteId;
  }
  for (const NoteEntry& note : snapshot.notes) {
    if (note.folderId == folderId) {
      return note.id;
    }
  }
  return snapshot.notes.empty() ? QString() : snapshot.notes.front().id;
}

std::vector<QString> WorkspaceControllerNotesActions::expandedFolderIdsForSnapshot(const NotesSnapshot& snapshot,
                                                                                   const QString& folderId) {
  std::vector<QString> ids;
  if (folderId.isEmpty() || folderId == kNotesRootId) {
    return ids;
  }
  QHash<QString, const NoteFolder*> byId;
  for (const NoteFolder& folder : snapshot.folders) {
    byId.insert(folder.id, &folder);
  }
  const NoteFolder* current = byId.value(folderId);
  QSet<QString> seen;
  while (current != nullptr) {
    const QString parent = current->parentId.value_or(QString());
    if (parent.isEmpty() || parent == kNotesRootId || seen.contains(parent) || !byId.contains(parent)) {
      break;
    }
    seen.insert(parent);
    ids.push_back(parent);
    current = byId.value(parent);
  }
  return ids;
}

NotesSnapshot WorkspaceControllerNotesActions::snapshotFromState(const WorkspaceState& state) {
  return NotesSnapshot{listItems(state.folders), listItems(state.notes), listItems(state.trashFolders),
                       listItems(state.trashNotes)};
}

WorkspaceState WorkspaceControllerNotesActions::withNotesSnapshot(const WorkspaceState& state,
                                                                  const NotesSnapshot& snapshot,
                                                                  const std::optional<QString>& preferredFolderId,
                                                                  const std::optional<QString>& preferredNoteId) {
  const QString folder = resolveNextActiveFolderId(snapshot, preferredFolderId, preferredNoteId);
  const QString note = resolveNextActiveNoteId(snapshot, folder, preferredNoteId);
  std::vector<QString> open;
  QSet<QString> inSet;
  for (const QString& id : listItems(state.openFolders)) {
    if (hasFolder(snapshot, id) && !inSet.contains(id)) {
      inSet.insert(id);
      open.push_back(id);
    }
  }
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

QString WorkspaceControllerNotesActions::folderIdOfPath(const QString& path) {
  const QString normalized = QString(path).replace(u'\\', u'/');
  const qsizetype slash = normalized.lastIndexOf(u'/');
  if (slash <= 0) {
    return kNotesRootId;
  }
  const QString parent = normalized.left(slash);
  return parent == QLatin1String("notes") ? kNotesRootId : parent;
}

bool WorkspaceControllerNotesActions::pathIsInsideFolder(const QString& path, const QString& folderId) {
  QString p = path.trimmed();
  QString f = folderId.trimmed();
  if (p.isEmpty() || f.isEmpty() || p == kNotesRootId) {
    return false;
  }
  p.replace(u'\\', u'/');
  f.replace(u'\\', u'/');
  return p == f || p.startsWith(f + u'/');
}
