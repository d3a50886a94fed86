#pragma once

#include <QString>

#include "app/storage/sidecar_path.h"
#include "model/notes/note_entry_kind.h"

// Paths and file names of the notes tree on disk, shared by the scan and every write.
namespace notes_fs {

inline const QString kTrashName = QStringLiteral(".trash");
inline const QString kFolderMetaName = QStringLiteral("meta.json");

QString notesDirectory(const QString& rootPath);
QString trashDirectory(const QString& rootPath);
// None or the notes root id give the notes directory, any other id the data root joined with it.
QString directoryPathForFolder(const QString& rootPath, const QString& folderId);

QString trashMetaPath(const QString& file);
QString folderMetaFile(const QString& directory);
QString noteAssetsDirectory(const QString& file);
QString noteAssetsDirectoryName(const QString& file);

// Helper files beside notes (sidecars, folder metadata, attachment folders, temporaries).
bool isHiddenHelperFile(const QString& name);
NoteEntryKind entryKindForFileName(const QString& fileName);

}  // namespace notes_fs
