/*
 * Builds the paths of the notes tree by joining strings, without touching the disk, and sorts file
 * names into kinds by their endings. The companions of a file are named by a suffix on its whole
 * name, so a.note gets a.note.assets and a.note.trashmeta.json beside it.
 */
#include "features/notes/infrastructure/notes_paths.h"

#include <QSet>

#include "app/storage/path_utils.h"
#include "app/storage/sidecar_path.h"
#include "app/storage/storage_fs.h"
#include "base/date_time.h"
#include "model/notes/note_entry.h"

namespace notes_fs {
namespace {

// Entries are lower case and carry the dot, so a lookup has to lower its key first.
const QSet<QString>& textExtensions() {
  static const QSet<QString> set = {
      ".txt", ".md", ".markdown", ".json", ".yaml", ".yml", ".xml", ".html", ".css", ".js",
      ".sh", ".bash", ".zsh", ".fish", ".ps1", ".bat", ".cmd", ".ts", ".tsx", ".jsx",
      ".dart", ".java", ".kt", ".swift", ".properties", ".csv", ".log", ".note"};
  return set;
}

}  // namespace

QString notesDirectory(const QString& rootPath) { return PathUtils::join(rootPath, QStringLiteral("notes")); }

QString trashDirectory(const QString& rootPath) { return PathUtils::join(notesDirectory(rootPath), kTrashName); }

QString directoryPathForFolder(const QString& rootPath, const QString& folderId) {
  if (folderId.isEmpty() || folderId == kNotesRootId) {
    return notesDirectory(rootPath);
  }
  return PathUtils::join(rootPath, folderId);
}

QString trashMetaPath(const QString& file) { return file + QStringLiteral(".trashmeta.json"); }
QString folderMetaFile(const QString& directory) { return PathUtils::join(directory, kFolderMetaName); }
QString noteAssetsDirectory(const QString& file) { return file + QStringLiteral(".assets"); }
QString noteAssetsDirectoryName(const QString& file) { return StorageFs::entityName(noteAssetsDirectory(file)); }

bool isHiddenHelperFile(const QString& name) {
  const QString lower = name.toLower();
  if (lower == QLatin1String("meta.json") || lower == QLatin1String("root.meta.json") ||
      lower == QLatin1String(".ds_store")) {
    return true;
  }
  // Matched at the end of the name only: plan.note.meta.json is hidden, plan.json is not.
  for (const char* suffix : {".meta.json", ".trashmeta.json", ".icon.png", ".tmp", ".note.assets"}) {
    if (lower.endsWith(QLatin1String(suffix))) {
      return true;
    }
  }
  return false;
}

NoteEntryKind entryKindForFileName(const QString& fileName) {
  const QString extension = StorageFs::extensionOf(fileName);
  // Tested before the text set, which holds .note too. An extension outside the set gives
  // binaryFile, whose content readNoteEntryAt does not load.
  if (extension == QLatin1String(".note")) {
    return NoteEntryKind::nativeNote;
  }
  return textExtensions().contains(extension.toLower()) ? NoteEntryKind::textFile : NoteEntryKind::binaryFile;
}

}  // namespace notes_fs
