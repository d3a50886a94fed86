#include "features/notes/notes_actions.h"

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <algorithm>

#include "app/diagnostics/diagnostic_log.h"
#include "app/state/workspace_controller.h"
#include "base/date_time.h"
#include "features/notes/infrastructure/notes_module_storage.h"

namespace {

template <typename T, typename Pred>
std::vector<T> without(const std::vector<T>& list, Pred drop) {
  std::vector<T> kept;
  kept.reserve(list.size());
  std::copy_if(list.begin(), list.end(), std::back_inserter(kept), [&](const T& item) { return !drop(item); });
  return kept;
}

// Runs one disk step of the notes storage timed under its record name.
template <typename Make>
auto measured(const char* name, Make make) {
  return DiagnosticLog::measure(QString::fromLatin1(name), std::move(make));
}

// The entry (when there is one) first, then the list without the given ids, in its order.
std::vector<NoteEntry> entryFirst(const std::optional<NoteEntry>& entry, const std::vector<NoteEntry>& list,
                                  const QSet<QString>& dropIds) {
  std::vector<NoteEntry> out;
  out.reserve(list.size() + 1);
  if (entry) {
    out.push_back(*entry);
  }
  for (const NoteEntry& other : list) {
    if (!dropIds.contains(other.id)) {
      out.push_back(other);
    }
  }
  return out;
}

}  // namespace

// ---- controller glue ------------------------------------------------------------------------
// The actions object of a call is often a temporary, and the controller may go while a disk
// step runs: after a suspension the operations use only their own copies and a controller
// that is still alive (the QPointer "owner").

const WorkspaceState& NotesActions::state() const { return controller_.state(); }

QString NotesActions::rootPath() const { return controller_.state().storage.path; }

const NoteEntry& NotesActions::noteById(const QString& noteId) const {
  for (const NoteEntry& note : listItems(state().notes)) {
    if (note.id == noteId) {
      return note;
    }
  }
  throw std::invalid_argument("no note with the id " + noteId.toStdString());
}

void NotesActions::applyNotesSnapshot(const NotesSnapshot& snapshot, const std::optional<QString>& preferredFolderId,
                                      const std::optional<QString>& preferredNoteId, bool notify) {
  controller_.replaceState(withNotesSnapshot(state(), snapshot, preferredFolderId, preferredNoteId));
  if (notify) {
    controller_.notifyAndPersist();
  }
}

// ---- selection ------------------------------------------------------------------------------

void NotesActions::toggleNote(const QString& noteId) {
  const NoteEntry note = noteById(noteId);
  controller_.replaceState(state().copyWith({.activeNoteId = note.id, .activeFolderId = note.folderId}));
  controller_.notifyAndPersist();
}

void NotesActions::setActiveFolder(const QString& folderId) {
  std::vector<QString> open = listItems(state().openFolders);
  if (std::find(open.begin(), open.end(), folderId) == open.end()) {
    open.push_back(folderId);
  }
  controller_.replaceState(state().copyWith(
      {.activeNoteId = QString(), .activeFolderId = folderId, .openFolders = makeSharedList(std::move(open))}));
  controller_.notifyAndPersist();
}

void NotesActions::toggleFolder(const QString& folderId) {
  std::vector<QString> open = listItems(state().openFolders);
  const auto it = std::find(open.begin(), open.end(), folderId);
  if (it != open.end()) {
    open.erase(it);
  } else {
    open.push_back(folderId);
  }
  controller_.replaceState(state().copyWith({.openFolders = makeSharedList(std::move(open))}));
  controller_.notifyAndPersist();
}

// ---- scanning -------------------------------------------------------------------------------

QCoro::Task<void> NotesActions::reloadNotesFromStorage(std::optional<QString> preferredFolderId,
                                                       std::optional<QString> preferredNoteId, bool notify) {
  const QPointer<WorkspaceController> owner(&controller_);
  auto scan = NotesModuleStorage::read(rootPath());
  const NotesSnapshot snapshot = co_await std::move(scan);
  if (!owner) {
    co_return;
  }
  NotesActions self(*owner);
  self.applyNotesSnapshot(snapshot, preferredFolderId, preferredNoteId, notify);
}

QCoro::Task<void> NotesActions::refreshNotes() {
  auto task = reloadNotesFromStorage(state().activeFolderId, state().activeNoteId, true);
  co_await std::move(task);
}

// ---- content, title, star, attachments -------------------------------------------------------

QCoro::Task<void> NotesActions::renameNote(QString noteId, QString title) {
  const QPointer<WorkspaceController> owner(&controller_);
  title = title.trimmed();
  if (title.isEmpty()) {
    co_return;
  }
  const NoteEntry note = noteById(noteId);
  const QString root = rootPath();
  auto rename =
      measured("notes.rename", [root, note, title] { return NotesModuleStorage::renameNote(root, note, title); });
  const QString newId = co_await std::move(rename);
  auto read = NotesModuleStorage::readNoteEntry(root, newId, note.folderId);
  const std::optional<NoteEntry> entry = co_await std::move(read);
  if (!owner) {
    co_return;
  }
  NotesActions self(*owner);
  NotesSnapshot snapshot = snapshotFromState(self.state());
  snapshot.notes = entryFirst(entry, snapshot.notes, {noteId, newId});
  self.applyNotesSnapshot(snapshot, note.folderId, newId);
}

void NotesActions::updateNoteContent(const QString& noteId, const QString& text,
                                     NotesModuleStorage::ConflictHandler onConflict) {
  std::vector<NoteEntry> notes = listItems(state().notes);
  const auto it = std::find_if(notes.begin(), notes.end(), [&](const NoteEntry& n) { return n.id == noteId; });
  if (it == notes.end() || it->content == text) {
    return;
  }
  // The text the file held when it was read (or last written): anything else found there at
  // the write is another program's.
  const std::optional<QString> readText = it->contentDeferred ? std::nullopt : std::optional<QString>(it->content);
  *it = it->copyWith(text, currentTimestamp());
  const NoteEntry written = *it;
  controller_.replaceState(state().copyWith({.notes = makeSharedList(std::move(notes))}));
  controller_.notify();
  if (written.kind != NoteEntryKind::binaryFile) {
    NotesModuleStorage::writeNoteContent(rootPath(), written, text, readText, std::move(onConflict));
  }
}

void NotesActions::takeNoteContentFromDisk(const QString& noteId, const QString& text, const QString& updatedAt) {
  std::vector<NoteEntry> notes = listItems(state().notes);
  const auto it = std::find_if(notes.begin(), notes.end(), [&](const NoteEntry& n) { return n.id == noteId; });
  if (it == notes.end() || it->content == text) {
    return;
  }
  *it = it->copyWith(text, updatedAt);
  controller_.replaceState(state().copyWith({.notes = makeSharedList(std::move(notes))}));
  controller_.notify();
}

void NotesActions::writeNoteContentOnDisk(const QString& noteId, const QString& text) {
  for (const NoteEntry& note : listItems(state().notes)) {
    if (note.id == noteId) {
      NotesModuleStorage::writeNoteContent(rootPath(), note, text);
      return;
    }
  }
}

void NotesActions::toggleNoteStar(const QString& noteId) {
  std::vector<NoteEntry> notes = listItems(state().notes);
  for (NoteEntry& note : notes) {
    if (note.id == noteId) {
      note.starred = !note.starred;
      note.trashedAt.clear();
    }
  }
  controller_.replaceState(state().copyWith({.notes = makeSharedList(std::move(notes))}));
  controller_.notify();
  writeNoteStarOnDisk(noteId);
}

void NotesActions::writeNoteStarOnDisk(const QString& noteId) {
  for (const NoteEntry& note : listItems(state().notes)) {
    if (note.id == noteId) {
      NotesModuleStorage::writeNoteStar(rootPath(), note);
      return;
    }
  }
}

QCoro::Task<QString> NotesActions::importFileIntoNote(QString noteId, QString sourcePath) {
  const NoteEntry note = noteById(noteId);
  const QString root = rootPath();
  auto task = measured("notes.importFile", [root, note, sourcePath] {
    return NotesModuleStorage::importFileIntoNote(root, note, sourcePath);
  });
  co_return co_await std::move(task);
}

QCoro::Task<QString> NotesActions::importClipboardImageIntoNote(QString noteId, QByteArray pngBytes) {
  const NoteEntry note = noteById(noteId);
  const QString root = rootPath();
  auto task = measured("notes.importImage", [root, note, pngBytes] {
    return NotesModuleStorage::importClipboardImageIntoNote(root, note, pngBytes);
  });
  co_return co_await std::move(task);
}

// ---- tree operations --------------------------------------------------------------------------

QCoro::Task<void> NotesActions::createFolder(QString name, std::optional<QString> parentId) {
  const QPointer<WorkspaceController> owner(&controller_);
  name = name.trimmed();
  if (name.isEmpty()) {
    co_return;
  }
  const QString root = rootPath();
  auto create = measured("notes.createFolder",
                         [root, name, parentId] { return NotesModuleStorage::createFolder(root, name, parentId); });
  const QString id = co_await std::move(create);
  if (!owner) {
    co_return;
  }
  NotesActions self(*owner);
  NotesSnapshot snapshot = snapshotFromState(self.state());
  std::optional<QString> parent = parentId;
  if (parent && *parent == kNotesRootId) {
    parent.reset();
  }
  snapshot.folders.push_back(NoteFolder{id, name, parent, currentTimestamp(), QString()});
  self.applyNotesSnapshot(snapshot, id, self.state().activeNoteId);
}

QCoro::Task<void> NotesActions::createNote(QString folderId, QString title) {
  const QPointer<WorkspaceController> owner(&controller_);
  title = title.trimmed();
  if (title.isEmpty()) {
    co_return;
  }
  const QString root = rootPath();
  auto create = measured(
      "notes.create", [root, title, folderId] { return NotesModuleStorage::createNativeNote(root, title, folderId); });
  const QString id = co_await std::move(create);
  auto read = NotesModuleStorage::readNoteEntry(root, id, folderId);
  const std::optional<NoteEntry> entry = co_await std::move(read);
  if (!owner) {
    co_return;
  }
  NotesActions self(*owner);
  NotesSnapshot snapshot = snapshotFromState(self.state());
  snapshot.notes = entryFirst(entry, snapshot.notes, {id});
  self.applyNotesSnapshot(snapshot, folderId, id);
}

QCoro::Task<void> NotesActions::deleteNote(QString noteId) {
  const QPointer<WorkspaceController> owner(&controller_);
  const QString root = rootPath();
  auto remove = measured("notes.delete", [root, noteId] { return NotesModuleStorage::deleteNote(root, noteId); });
  const std::optional<QString> trashId = co_await std::move(remove);
  std::optional<NoteEntry> trashed;
  if (trashId) {
    auto read = NotesModuleStorage::readNoteEntry(root, *trashId, kNotesRootId, true);
    trashed = co_await std::move(read);
  }
  if (!owner) {
    co_return;
  }
  NotesActions self(*owner);
  NotesSnapshot snapshot = snapshotFromState(self.state());
  snapshot.notes = without(snapshot.notes, [&](const NoteEntry& n) { return n.id == noteId; });
  snapshot.trashNotes = entryFirst(trashed, snapshot.trashNotes, trashId ? QSet<QString>{*trashId} : QSet<QString>{});
  const QString activeNote = self.state().activeNoteId;
  self.applyNotesSnapshot(snapshot, self.state().activeFolderId,
                          activeNote == noteId ? std::nullopt : std::optional<QString>(activeNote));
}

QCoro::Task<void> NotesActions::deleteFolderOnDisk(QString folderId) {
  const QPointer<WorkspaceController> owner(&controller_);
  const QString root = rootPath();
  QString preferredFolder = state().activeFolderId;
  QString preferredNote = state().activeNoteId;
  if (pathIsInsideFolder(preferredFolder, folderId) || pathIsInsideFolder(preferredNote, folderId)) {
    preferredFolder = kNotesRootId;
    preferredNote.clear();
    for (const NoteEntry& note : listItems(state().notes)) {
      if (!pathIsInsideFolder(note.id, folderId)) {
        preferredFolder = note.folderId;
        preferredNote = note.id;
        break;
      }
    }
    // Show the new selection before the folder goes, so nothing inside stays open meanwhile.
    // Views redraw inside notify() (the shell syncs its pages on the changed signal), so once it
    // returns nothing inside the folder is shown; there is nothing left to wait for.
    controller_.replaceState(state().copyWith({.activeNoteId = preferredNote, .activeFolderId = preferredFolder}));
    controller_.notify();
  }
  auto remove =
      measured("notes.deleteFolder", [root, folderId] { return NotesModuleStorage::deleteFolder(root, folderId); });
  const std::optional<QString> trashId = co_await std::move(remove);
  if (!owner) {
    co_return;
  }
  NotesActions self(*owner);
  if (!trashId) {
    co_return;
  }
  const NotesSnapshot snapshot =
      withFolderTrashed(snapshotFromState(self.state()), folderId, *trashId, currentTimestamp());
  self.applyNotesSnapshot(snapshot, preferredFolder, preferredNote);
}

QCoro::Task<void> NotesActions::restoreTrashNote(QString trashNoteId) {
  const QPointer<WorkspaceController> owner(&controller_);
  const QString root = rootPath();
  auto restore = measured("notes.restore",
                          [root, trashNoteId] { return NotesModuleStorage::restoreTrashNote(root, trashNoteId); });
  const std::optional<QString> newId = co_await std::move(restore);
  if (!newId) {
    co_return;
  }
  auto read = NotesModuleStorage::readNoteEntry(root, *newId, folderIdOfPath(*newId));
  const std::optional<NoteEntry> entry = co_await std::move(read);
  if (!owner) {
    co_return;
  }
  NotesActions self(*owner);
  NotesSnapshot snapshot = snapshotFromState(self.state());
  snapshot.notes = entryFirst(entry, snapshot.notes, {*newId});
  snapshot.trashNotes = without(snapshot.trashNotes, [&](const NoteEntry& n) { return n.id == trashNoteId; });
  self.applyNotesSnapshot(snapshot, self.state().activeFolderId, self.state().activeNoteId);
}

QCoro::Task<void> NotesActions::restoreTrashFolder(QString trashFolderId) {
  const QPointer<WorkspaceController> owner(&controller_);
  const QString root = rootPath();
  auto restore = measured("notes.restoreFolder", [root, trashFolderId] {
    return NotesModuleStorage::restoreTrashFolder(root, trashFolderId);
  });
  const std::optional<QString> newId = co_await std::move(restore);
  if (!owner) {
    co_return;
  }
  NotesActions self(*owner);
  if (!newId) {
    co_return;
  }
  self.applyNotesSnapshot(withFolderRestored(snapshotFromState(self.state()), trashFolderId, *newId),
                          self.state().activeFolderId, self.state().activeNoteId);
}

QCoro::Task<void> NotesActions::permanentlyDeleteTrashNote(QString trashNoteId) {
  const QPointer<WorkspaceController> owner(&controller_);
  const QString root = rootPath();
  auto purge = measured(
      "notes.purge", [root, trashNoteId] { return NotesModuleStorage::permanentlyDeleteTrashNote(root, trashNoteId); });
  co_await std::move(purge);
  if (!owner) {
    co_return;
  }
  NotesActions self(*owner);
  NotesSnapshot snapshot = snapshotFromState(self.state());
  snapshot.trashNotes = without(snapshot.trashNotes, [&](const NoteEntry& n) { return n.id == trashNoteId; });
  self.applyNotesSnapshot(snapshot, self.state().activeFolderId, self.state().activeNoteId);
}

QCoro::Task<void> NotesActions::permanentlyDeleteTrashFolder(QString trashFolderId) {
  const QPointer<WorkspaceController> owner(&controller_);
  const QString root = rootPath();
  auto purge = measured("notes.purgeFolder", [root, trashFolderId] {
    return NotesModuleStorage::permanentlyDeleteTrashFolder(root, trashFolderId);
  });
  co_await std::move(purge);
  if (!owner) {
    co_return;
  }
  NotesActions self(*owner);
  NotesSnapshot snapshot = snapshotFromState(self.state());
  snapshot.trashFolders =
      without(snapshot.trashFolders, [&](const NoteFolder& f) { return pathIsInsideFolder(f.id, trashFolderId); });
  snapshot.trashNotes =
      without(snapshot.trashNotes, [&](const NoteEntry& n) { return pathIsInsideFolder(n.id, trashFolderId); });
  self.applyNotesSnapshot(snapshot, self.state().activeFolderId, self.state().activeNoteId);
}

QCoro::Task<void> NotesActions::emptyTrash() {
  const QPointer<WorkspaceController> owner(&controller_);
  const QString root = rootPath();
  auto empty = measured("notes.emptyTrash", [root] { return NotesModuleStorage::emptyTrash(root); });
  co_await std::move(empty);
  if (!owner) {
    co_return;
  }
  NotesActions self(*owner);
  NotesSnapshot snapshot = snapshotFromState(self.state());
  snapshot.trashFolders.clear();
  snapshot.trashNotes.clear();
  self.applyNotesSnapshot(snapshot, self.state().activeFolderId, self.state().activeNoteId);
}

QCoro::Task<void> NotesActions::renameFolderOnDisk(QString folderId, QString name) {
  name = name.trimmed();
  if (name.isEmpty()) {
    co_return;
  }
  const QPointer<WorkspaceController> owner(&controller_);
  const QString root = rootPath();
  auto rename = measured("notes.renameFolder",
                         [root, folderId, name] { return NotesModuleStorage::renameFolder(root, folderId, name); });
  const QString newId = co_await std::move(rename);
  if (owner) {
    NotesActions(*owner).applyFolderPrefix(newId, folderId, name);
  }
}

QCoro::Task<void> NotesActions::moveFolderOnDisk(QString folderId, QString targetFolderId) {
  if (targetFolderId == folderId || pathIsInsideFolder(targetFolderId, folderId)) {
    co_return;
  }
  const QPointer<WorkspaceController> owner(&controller_);
  const QString root = rootPath();
  auto move = measured("notes.moveFolder", [root, folderId, targetFolderId] {
    return NotesModuleStorage::moveFolder(root, folderId, targetFolderId);
  });
  const QString newId = co_await std::move(move);
  if (owner) {
    NotesActions(*owner).applyFolderPrefix(newId, folderId, std::nullopt);
  }
}

// The preferred ids follow the prefix as the state stands after the disk step.
void NotesActions::applyFolderPrefix(const QString& newPrefix, const QString& oldPrefix,
                                     const std::optional<QString>& renamedFolderName) {
  const QString preferredFolder = preferredFolderAfterPrefix(state().activeFolderId, oldPrefix, newPrefix);
  const QString preferredNote = preferredNoteAfterPrefix(state().activeNoteId, oldPrefix, newPrefix);
  applyNotesSnapshot(withFolderPrefix(snapshotFromState(state()), newPrefix, oldPrefix, renamedFolderName),
                     preferredFolder, preferredNote);
}

QCoro::Task<void> NotesActions::moveNotesToFolder(QStringList noteIds, QString targetFolderId) {
  const QPointer<WorkspaceController> owner(&controller_);
  const QSet<QString> ids(noteIds.begin(), noteIds.end());
  if (ids.isEmpty()) {
    co_return;
  }
  std::vector<NoteEntry> toMove;
  for (const NoteEntry& note : listItems(state().notes)) {
    if (ids.contains(note.id) && note.folderId != targetFolderId) {
      toMove.push_back(note);
    }
  }
  if (toMove.empty()) {
    co_return;
  }
  const QString activeNote = state().activeNoteId;
  const QString root = rootPath();
  auto moved = std::make_shared<QHash<QString, QString>>();
  auto moveAll = measured("notes.moveMany", [root, toMove, targetFolderId, moved]() -> QCoro::Task<void> {
    return moveEach(root, toMove, targetFolderId, moved);
  });
  co_await std::move(moveAll);
  if (!owner) {
    co_return;
  }
  NotesActions self(*owner);
  NotesSnapshot snapshot = snapshotFromState(self.state());
  for (NoteEntry& note : snapshot.notes) {
    if (moved->contains(note.id)) {
      note = movedNote(note, moved->value(note.id), targetFolderId);
    }
  }
  const QString preferredFolder = ids.contains(activeNote) ? targetFolderId : self.state().activeFolderId;
  self.applyNotesSnapshot(snapshot, preferredFolder, moved->value(activeNote, activeNote));
}

QCoro::Task<void> NotesActions::moveEach(QString rootPath, std::vector<NoteEntry> notes, QString targetFolderId,
                                         std::shared_ptr<QHash<QString, QString>> moved) {
  for (const NoteEntry& note : notes) {
    auto task = NotesModuleStorage::moveNote(rootPath, note, targetFolderId);
    const QString newId = co_await std::move(task);
    moved->insert(note.id, newId);
  }
}

QCoro::Task<QString> NotesActions::importFileIntoFolder(QString folderId, QString sourcePath) {
  const QString root = rootPath();
  auto task = measured("notes.importFileToFolder", [root, folderId, sourcePath] {
    return NotesModuleStorage::importFileIntoFolder(root, folderId, sourcePath);
  });
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> NotesActions::importDirectoryIntoFolder(QString folderId, QString sourcePath) {
  const QString root = rootPath();
  auto task = measured("notes.importDirectory", [root, folderId, sourcePath] {
    return NotesModuleStorage::importDirectoryIntoFolder(root, folderId, sourcePath);
  });
  co_return co_await std::move(task);
}

QCoro::Task<QString> NotesActions::importClipboardImageIntoFolder(QString folderId, QByteArray imageBytes) {
  const QString root = rootPath();
  auto task = measured("notes.importImageToFolder", [root, folderId, imageBytes] {
    return NotesModuleStorage::importClipboardImageIntoFolder(root, folderId, imageBytes);
  });
  co_return co_await std::move(task);
}
