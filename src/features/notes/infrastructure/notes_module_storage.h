#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/storage/storage_fs.h"
#include "base/json_value.h"
#include "features/notes/domain/notes_snapshot.h"

// The notes tree under "<data root>/notes": folders are directories, notes are files, with
// hidden sidecars, folder metadata and attachment folders beside them. Every operation takes
// the data root first and answers with data-root-relative ids ("/"-separated). Asynchronous
// operations are started on the UI thread; their file work runs on the file I/O pool.
class NotesModuleStorage {
 public:
  struct ScanResult {
    NotesSnapshot snapshot;
    QStringList skipped;  // "<path>: <reason>" for every entry skipped or read only in part
  };

  // --- reading ---------------------------------------------------------------------------
  // A note or text file larger than this is listed without its content (contentDeferred).
  static constexpr qint64 kLoadSizeLimit = StorageFs::kLoadSizeLimit;
  // The whole text of one file, for an entry whose content was deferred.
  static QCoro::Task<QString> readContent(QString rootPath, QString relativePath);
  // Scans the tree (seeding an empty one), timed and logged as "notes.scan".
  static QCoro::Task<NotesSnapshot> read(QString rootPath);
  // The same, synchronously, for worker threads.
  static ScanResult scan(const QString& rootPath);
  // One file read exactly as the scan reads it; none when no file is at that path.
  static QCoro::Task<std::optional<NoteEntry>> readNoteEntry(QString rootPath, QString relativePath,
                                                             QString folderId, bool inTrash = false);

  // --- queued writes (return at once; failures are logged as "notes.write") ---------------
  // Called on the UI thread with the path another program's text was kept under.
  using ConflictHandler = std::function<void(QString keptPath)>;
  // readText is the text the program last read or wrote for the file, when known: a file
  // that holds another text by then was changed by another program, and that text is kept
  // beside it under a conflict name before the write (onConflict is told).
  static void writeNoteContent(const QString& rootPath, const NoteEntry& entry, const QString& text,
                               std::optional<QString> readText = std::nullopt, ConflictHandler onConflict = {});
  static void writeNoteStar(const QString& rootPath, const NoteEntry& entry);
  // Deletes the note's attachments its stored document no longer references, except those the
  // held delta's embeds (what undo or paste may still bring back) reference. A note that is
  // no block document keeps them all. Content writes never delete attachments.
  static void cleanUpNoteAttachments(const QString& rootPath, const QString& noteId, const Json& heldDelta);

  // --- note files --------------------------------------------------------------------------
  // The operations that wait for queued writes before their file work take their arguments by
  // value: a caller's temporaries are gone by the time the wait ends.
  static QCoro::Task<QString> renameNote(QString rootPath, NoteEntry entry, QString newTitle);
  static QCoro::Task<QString> importFileIntoNote(QString rootPath, NoteEntry entry,
                                                 QString sourcePath);
  static QCoro::Task<QString> importClipboardImageIntoNote(QString rootPath, NoteEntry entry,
                                                           QByteArray pngBytes);
  static QCoro::Task<QString> createNativeNote(QString rootPath, QString title,
                                               QString folderId);
  static QCoro::Task<QString> moveNote(QString rootPath, NoteEntry entry, QString targetFolderId);

  // --- folders -----------------------------------------------------------------------------
  static QCoro::Task<QString> createFolder(QString rootPath, QString name,
                                           std::optional<QString> parentId = std::nullopt);
  static QCoro::Task<QString> renameFolder(QString rootPath, QString folderId, QString newName);
  static QCoro::Task<QString> moveFolder(QString rootPath, QString folderId, QString targetFolderId);

  // --- trash -------------------------------------------------------------------------------
  static QCoro::Task<std::optional<QString>> deleteNote(QString rootPath, QString noteId);
  static QCoro::Task<std::optional<QString>> deleteFolder(QString rootPath, QString folderId);
  static QCoro::Task<std::optional<QString>> restoreTrashNote(QString rootPath, QString trashNoteId);
  static QCoro::Task<std::optional<QString>> restoreTrashFolder(QString rootPath, QString trashFolderId);
  static QCoro::Task<void> permanentlyDeleteTrashNote(QString rootPath, QString trashNoteId);
  static QCoro::Task<void> permanentlyDeleteTrashFolder(QString rootPath, QString trashFolderId);
  static QCoro::Task<void> emptyTrash(QString rootPath);

  // --- imports into folders ----------------------------------------------------------------
  static QCoro::Task<QString> importFileIntoFolder(QString rootPath, QString folderId,
                                                   QString sourcePath);
  // None when no folder is at the source, or when the target lies inside the source.
  static QCoro::Task<std::optional<QString>> importDirectoryIntoFolder(QString rootPath,
                                                                       QString folderId,
                                                                       QString sourcePath);
  static QCoro::Task<QString> importClipboardImageIntoFolder(QString rootPath, QString folderId,
                                                             QByteArray imageBytes);
};
