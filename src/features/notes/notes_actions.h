#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/state/workspace_state.h"
#include "features/notes/domain/notes_snapshot.h"
#include "features/notes/infrastructure/notes_module_storage.h"

class WorkspaceController;

// The controller's notes operations, reached as NotesActions(controller). Tree operations write to
// disk first, then rebuild the four lists from the state with the known change applied and
// hand them, with a preferred active folder and note, to the snapshot application (which
// notifies and persists). Content and star changes replace the state at once and queue their
// file writes. Every disk step is timed under its "notes.*" diagnostics record.
class NotesActions {
 public:
  explicit NotesActions(WorkspaceController& controller) : controller_(controller) {}

  // --- scanning and selection ------------------------------------------------------------
  QCoro::Task<void> reloadNotesFromStorage(std::optional<QString> preferredFolderId = std::nullopt,
                                           std::optional<QString> preferredNoteId = std::nullopt, bool notify = true);
  QCoro::Task<void> refreshNotes();

  // Makes the note active and its folder the active folder (an unknown id throws).
  void toggleNote(const QString& noteId);
  // Makes the folder active and open, with no note active; the id is not checked.
  void setActiveFolder(const QString& folderId);
  // Opens or closes a folder in the tree.
  void toggleFolder(const QString& folderId);

  // --- note content, title, star and attachments ------------------------------------------
  // Replaces the note's content in the state, notifies, and queues the file write. A text
  // equal to the note's content changes nothing, so showing a note never rewrites it.
  // onConflict hears of another program's text found in the file at the write (kept beside it).
  void updateNoteContent(const QString& noteId, const QString& text,
                         NotesModuleStorage::ConflictHandler onConflict = {});
  // The note's text as another program left it in the file: the state takes it, nothing is
  // written.
  void takeNoteContentFromDisk(const QString& noteId, const QString& text, const QString& updatedAt);
  QCoro::Task<void> renameNote(QString noteId, QString title);
  void writeNoteContentOnDisk(const QString& noteId, const QString& text);
  void toggleNoteStar(const QString& noteId);
  void writeNoteStarOnDisk(const QString& noteId);
  QCoro::Task<QString> importFileIntoNote(QString noteId, QString sourcePath);
  QCoro::Task<QString> importClipboardImageIntoNote(QString noteId, QByteArray pngBytes);

  // --- tree operations ---------------------------------------------------------------------
  QCoro::Task<void> createFolder(QString name, std::optional<QString> parentId);
  QCoro::Task<void> createNote(QString folderId, QString title);
  QCoro::Task<void> deleteNote(QString noteId);
  QCoro::Task<void> deleteFolderOnDisk(QString folderId);
  QCoro::Task<void> restoreTrashNote(QString trashNoteId);
  QCoro::Task<void> restoreTrashFolder(QString trashFolderId);
  QCoro::Task<void> permanentlyDeleteTrashNote(QString trashNoteId);
  QCoro::Task<void> permanentlyDeleteTrashFolder(QString trashFolderId);
  QCoro::Task<void> emptyTrash();
  QCoro::Task<void> renameFolderOnDisk(QString folderId, QString name);
  QCoro::Task<void> moveFolderOnDisk(QString folderId, QString targetFolderId);
  QCoro::Task<void> moveNotesToFolder(QStringList noteIds, QString targetFolderId);
  QCoro::Task<QString> importFileIntoFolder(QString folderId, QString sourcePath);
  QCoro::Task<std::optional<QString>> importDirectoryIntoFolder(QString folderId, QString sourcePath);
  QCoro::Task<QString> importClipboardImageIntoFolder(QString folderId, QByteArray imageBytes);

  // --- rules (pure) ---------------------------------------------------------------------------
  static QString resolveNextActiveFolderId(const NotesSnapshot& snapshot,
                                           const std::optional<QString>& preferredFolderId,
                                           const std::optional<QString>& preferredNoteId);
  static QString resolveNextActiveNoteId(const NotesSnapshot& snapshot, const QString& folderId,
                                         const std::optional<QString>& preferredNoteId);
  static std::vector<QString> expandedFolderIdsForSnapshot(const NotesSnapshot& snapshot, const QString& folderId);
  static NotesSnapshot snapshotFromState(const WorkspaceState& state);
  // The state with the snapshot's lists, the resolved active folder and note, and the open
  // folders that still exist plus the ancestors of the active folder.
  static WorkspaceState withNotesSnapshot(const WorkspaceState& state, const NotesSnapshot& snapshot,
                                          const std::optional<QString>& preferredFolderId,
                                          const std::optional<QString>& preferredNoteId);
  // "__notes_root__" for a path directly in notes/, else the path's parent.
  static QString folderIdOfPath(const QString& path);
  // True when path is folderId or lies below it (ids compared case-sensitively).
  static bool pathIsInsideFolder(const QString& path, const QString& folderId);

  // --- list edits (pure) ------------------------------------------------------------------------
  // The active ids after the folder oldPrefix became newPrefix.
  static QString preferredFolderAfterPrefix(const QString& activeFolderId, const QString& oldPrefix,
                                            const QString& newPrefix);
  static QString preferredNoteAfterPrefix(const QString& activeNoteId, const QString& oldPrefix,
                                          const QString& newPrefix);
  // Folders and notes below oldPrefix re-prefixed in place; the folder itself takes the name.
  static NotesSnapshot withFolderPrefix(NotesSnapshot snapshot, const QString& newPrefix, const QString& oldPrefix,
                                        const std::optional<QString>& renamedFolderName);
  // Everything inside folderId moved to the trash lists under trashId, trashed at label.
  static NotesSnapshot withFolderTrashed(NotesSnapshot snapshot, const QString& folderId, const QString& trashId,
                                         const QString& label);
  // Everything inside trashFolderId moved back to the live lists under newId.
  static NotesSnapshot withFolderRestored(NotesSnapshot snapshot, const QString& trashFolderId, const QString& newId);
  // The note under a new id; a file whose name changed takes the new name and title, and a
  // native note also gets its attachment references rewritten, as the storage did in the file.
  static NoteEntry movedNote(const NoteEntry& note, const QString& newId, const QString& folderId,
                             const std::optional<QString>& trashedAt = std::nullopt);

 private:
  static QCoro::Task<void> moveEach(QString rootPath, std::vector<NoteEntry> notes, QString targetFolderId,
                                    std::shared_ptr<QHash<QString, QString>> moved);
  static void moveSubtree(std::vector<NoteFolder>& fromFolders, std::vector<NoteFolder>& toFolders,
                          std::vector<NoteEntry>& fromNotes, std::vector<NoteEntry>& toNotes, const QString& oldPrefix,
                          const QString& newPrefix, const QString& trashedAt);
  void applyNotesSnapshot(const NotesSnapshot& snapshot, const std::optional<QString>& preferredFolderId,
                          const std::optional<QString>& preferredNoteId, bool notify = true);
  void applyFolderPrefix(const QString& newPrefix, const QString& oldPrefix,
                         const std::optional<QString>& renamedFolderName);
  const WorkspaceState& state() const;
  QString rootPath() const;
  const NoteEntry& noteById(const QString& noteId) const;

  WorkspaceController& controller_;
};
