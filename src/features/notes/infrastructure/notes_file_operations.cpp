#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <stdexcept>
#include <unistd.h>

#include "app/storage/io_queues.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "app/storage/write_queue.h"
#include "base/clock.h"
#include "features/notes/infrastructure/note_asset_references.h"
#include "features/notes/infrastructure/notes_dates.h"
#include "features/notes/infrastructure/notes_files.h"
#include "features/notes/infrastructure/notes_module_storage.h"
#include "features/notes/infrastructure/notes_paths.h"
#include "features/notes/infrastructure/notes_storage_internal.h"
#include "model/notes/note_file_format.h"

using namespace notes_fs;
using namespace notes_storage_internal;

namespace {

const char* const kTrashKeys[] = {"trashedAt", "originalRelativePath", "kind"};

QString relative(const QString& rootPath, const QString& path) {
  return StorageFs::relativePathFromRoot(rootPath, path);
}

Json withTrashKeys(Json map, const QString& formerPath, const char* kind) {
  if (!map.is_object()) {
    map = Json::object();
  }
  map["trashedAt"] = ::toJson(currentStoredDateTime());
  map["originalRelativePath"] = ::toJson(formerPath);
  map["kind"] = kind;
  return map;
}

Json withoutTrashKeys(Json map) {
  for (const char* key : kTrashKeys) {
    map.erase(key);
  }
  return map;
}

// A former path from a metadata file, accepted only as a clean path below notes/ that is not
// in a trash and names no helper file; anything else counts as "no former path known".
std::optional<QString> acceptedFormerPath(const Json& map) {
  const Json* value = jsonField(map, "originalRelativePath");
  if (value == nullptr || value->is_null()) {
    return std::nullopt;
  }
  if (!value->is_string()) {
    throw JsonTypeError("\"originalRelativePath\" is not a text");
  }
  const QString text = fromJsonString(*value).replace(u'\\', u'/');
  if (text.isEmpty() || PathUtils::isAbsolute(text) || text.startsWith(u'/')) {
    return std::nullopt;
  }
  QStringList segments;
  for (const QString& segment : text.split(u'/', Qt::SkipEmptyParts)) {
    if (segment == QLatin1String(".")) {
      continue;
    }
    if (segment == QLatin1String("..") || segment == kTrashName || isHiddenHelperFile(segment)) {
      return std::nullopt;
    }
    segments.append(segment);
  }
  if (segments.size() < 2 || segments.first() != QLatin1String("notes")) {
    return std::nullopt;
  }
  return segments.join(u'/');
}

// True when the deepest existing folder on the way to path, links resolved, is below notes/.
bool staysInsideNotes(const QString& rootPath, const QString& path) {
  const QString notes = QFileInfo(notesDirectory(rootPath)).canonicalFilePath();
  QString existing = PathUtils::parentOf(path);
  while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
    existing = PathUtils::parentOf(existing);
  }
  const QString resolved = QFileInfo(existing).canonicalFilePath();
  return !notes.isEmpty() && !resolved.isEmpty() && PathUtils::isInside(notes, resolved);
}

bool inTrash(const QString& path) { return QString(path).replace(u'\\', u'/').split(u'/').contains(kTrashName); }

QString moveFileBundleToTrash(const QString& rootPath, const QString& file) {
  const QString trash = trashDirectory(rootPath);
  makeDirectories(trash);
  const QString formerPath = relative(rootPath, file);
  const QString target = PathUtils::join(trash, nextAvailableBundleName(trash, StorageFs::entityName(file)));
  const bool hadSidecar = isFile(sidecarPath(file));
  moveFileBundle(file, target);
  if (hadSidecar) {
    StorageFs::writeJsonIfChanged(sidecarPath(target),
                                  withTrashKeys(StorageFs::readJsonIfExists(sidecarPath(target)), formerPath, "note"));
  } else {
    StorageFs::writeJsonIfChanged(trashMetaPath(target), withTrashKeys(Json::object(), formerPath, "note"));
  }
  return relative(rootPath, target);
}

QString moveDirectoryToTrash(const QString& rootPath, const QString& directory) {
  const QString trash = trashDirectory(rootPath);
  makeDirectories(trash);
  const QString formerPath = relative(rootPath, directory);
  const QString target = PathUtils::join(trash, StorageFs::nextAvailableName(trash, StorageFs::entityName(directory), true));
  renameNoReplace(directory, target);
  const QString meta = folderMetaFile(target);
  StorageFs::writeJsonIfChanged(meta, withTrashKeys(StorageFs::readJsonIfExists(meta), formerPath, "folder"));
  return relative(rootPath, target);
}

std::optional<QString> restoreFileBundleFromTrash(const QString& rootPath, const QString& file) {
  if (!isFile(file)) {
    return std::nullopt;
  }
  const bool fromSidecar = isFile(sidecarPath(file));
  const QString metaFile = fromSidecar ? sidecarPath(file) : trashMetaPath(file);
  const Json map = StorageFs::readJsonIfExists(metaFile);
  const std::optional<QString> formerPath = acceptedFormerPath(map);
  if (!formerPath) {
    return std::nullopt;
  }
  // The former place when free, else the next free name beside it.
  QString target = PathUtils::join(rootPath, *formerPath);
  const QString folder = PathUtils::parentOf(target);
  target = PathUtils::join(folder, nextAvailableBundleName(folder, StorageFs::entityName(target)));
  if (!staysInsideNotes(rootPath, target)) {
    return std::nullopt;
  }
  makeDirectories(folder);
  moveFileBundle(file, target);
  if (fromSidecar) {
    StorageFs::writeJsonIfChanged(sidecarPath(target), withoutTrashKeys(map));
  } else if (isFile(metaFile)) {
    QFile::remove(metaFile);
  }
  return relative(rootPath, target);
}

std::optional<QString> restoreDirectoryFromTrash(const QString& rootPath, const QString& directory) {
  if (!isDirectory(directory)) {
    return std::nullopt;
  }
  const Json map = StorageFs::readJsonIfExists(folderMetaFile(directory));
  const std::optional<QString> formerPath = acceptedFormerPath(map);
  if (!formerPath) {
    return std::nullopt;
  }
  QString target = PathUtils::join(rootPath, *formerPath);
  const QString parent = PathUtils::parentOf(target);
  target = PathUtils::join(parent, StorageFs::nextAvailableName(parent, StorageFs::entityName(target), true));
  if (!staysInsideNotes(rootPath, target)) {
    return std::nullopt;
  }
  makeDirectories(parent);
  renameNoReplace(directory, target);
  StorageFs::writeJsonIfChanged(folderMetaFile(target), withoutTrashKeys(map));
  return relative(rootPath, target);
}

}  // namespace

QCoro::Task<QString> NotesModuleStorage::createNativeNote(QString rootPath, QString title,
                                                          QString folderId) {
  auto task = runOn(fileIoPool(), [=] {
    const QString directory = folderDirectory(rootPath, folderId);
    makeDirectories(directory);
    const QString name = StorageFs::sanitizeFileSystemName(title) + QStringLiteral(".note");
    const QString file = PathUtils::join(directory, nextAvailableBundleName(directory, name));
    const QDateTime now = currentLocalDateTime();
    StorageFs::writeTextFile(file, newNoteText());
    writeNativeMeta(sidecarPath(file), now, false, now);
    return relative(rootPath, file);
  });
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> NotesModuleStorage::deleteNote(QString rootPath, QString noteId) {
  const QString file = pathForId(rootPath, noteId);
  auto task = runTreeMove(waitForBundleWrites(file), [=]() -> std::optional<QString> {
    if (!isFile(file)) {
      return std::nullopt;
    }
    return moveFileBundleToTrash(rootPath, file);
  });
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> NotesModuleStorage::deleteFolder(QString rootPath, QString folderId) {
  if (folderId == kNotesRootId) {
    co_return std::nullopt;
  }
  const QString directory = pathForId(rootPath, folderId);
  auto task = runTreeMove(WriteQueue::waitForWritesUnder(directory), [=]() -> std::optional<QString> {
    if (!isDirectory(directory) || QDir::cleanPath(directory) == QDir::cleanPath(trashDirectory(rootPath))) {
      return std::nullopt;
    }
    return moveDirectoryToTrash(rootPath, directory);
  });
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> NotesModuleStorage::restoreTrashNote(QString rootPath, QString trashNoteId) {
  const QString file = pathForId(rootPath, trashNoteId);
  auto task = runTreeMove(waitForBundleWrites(file), [=] {
    return restoreFileBundleFromTrash(rootPath, file);
  });
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> NotesModuleStorage::restoreTrashFolder(QString rootPath, QString trashFolderId) {
  const QString directory = pathForId(rootPath, trashFolderId);
  auto task = runTreeMove(WriteQueue::waitForWritesUnder(directory), [=] {
    return restoreDirectoryFromTrash(rootPath, directory);
  });
  co_return co_await std::move(task);
}

QCoro::Task<void> NotesModuleStorage::permanentlyDeleteTrashNote(QString rootPath,
                                                                 QString trashNoteId) {
  const QString file = pathForId(rootPath, trashNoteId);
  if (!inTrash(trashNoteId)) {
    co_return;  // only what lies in a trash is ever deleted for good
  }
  auto task = runTreeMove(waitForBundleWrites(file), [=] {
    if (!isFile(file)) {
      return;
    }
    removeTree(file);
    removeTree(sidecarPath(file));
    removeTree(trashMetaPath(file));
    removeTree(noteAssetsDirectory(file));
  });
  co_await std::move(task);
}

QCoro::Task<void> NotesModuleStorage::permanentlyDeleteTrashFolder(QString rootPath,
                                                                   QString trashFolderId) {
  const QString directory = pathForId(rootPath, trashFolderId);
  if (!inTrash(trashFolderId)) {
    co_return;
  }
  auto task = runTreeMove(WriteQueue::waitForWritesUnder(directory), [=] {
    if (isDirectory(directory)) {
      removeTree(directory);
    }
  });
  co_await std::move(task);
}

QCoro::Task<void> NotesModuleStorage::emptyTrash(QString rootPath) {
  const QString trash = trashDirectory(rootPath);
  auto task = runTreeMove(WriteQueue::waitForWritesUnder(trash), [=] {
    if (isDirectory(trash)) {
      removeTree(trash);
    }
  });
  co_await std::move(task);
}

QCoro::Task<QString> NotesModuleStorage::renameFolder(QString rootPath, QString folderId, QString newName) {
  if (folderId == kNotesRootId) {
    co_return folderId;
  }
  const QString directory = pathForId(rootPath, folderId);
  // Writes still queued for notes inside must land before the folder changes its name.
  auto task = runTreeMove(WriteQueue::waitForWritesUnder(directory), [=]() -> QString {
    if (!isDirectory(directory)) {
      return folderId;
    }
    const QString parent = PathUtils::parentOf(directory);
    const QString target = PathUtils::join(
        parent, StorageFs::nextAvailableName(parent, StorageFs::sanitizeFileSystemName(newName), true, StorageFs::entityName(directory)));
    if (target == directory) {
      return folderId;
    }
    renameNoReplace(directory, target);
    return relative(rootPath, target);
  });
  co_return co_await std::move(task);
}

QCoro::Task<QString> NotesModuleStorage::moveNote(QString rootPath, NoteEntry entry, QString targetFolderId) {
  const QString file = pathForId(rootPath, entry.id);
  const QString directory = folderDirectory(rootPath, targetFolderId);
  auto task = runTreeMove(waitForBundleWrites(file), [=]() -> QString {
    if (!isFile(file)) {
      return entry.id;
    }
    makeDirectories(directory);
    const QString name = entry.fileName.isEmpty() ? StorageFs::entityName(file) : entry.fileName;
    const QString excluding = PathUtils::parentOf(file) == directory ? name : QString();
    const QString target = PathUtils::join(directory, nextAvailableBundleName(directory, name, excluding));
    if (target != file) {
      moveFileBundle(file, target);
    }
    return relative(rootPath, target);
  });
  co_return co_await std::move(task);
}

QCoro::Task<QString> NotesModuleStorage::moveFolder(QString rootPath, QString folderId, QString targetFolderId) {
  if (folderId == kNotesRootId) {
    co_return folderId;
  }
  const QString source = pathForId(rootPath, folderId);
  const QString directory = folderDirectory(rootPath, targetFolderId);
  if (PathUtils::isInside(source, directory)) {
    co_return folderId;  // a folder cannot go into itself
  }
  auto task = runTreeMove(WriteQueue::waitForWritesUnder(source), [=]() -> QString {
    if (!isDirectory(source)) {
      return folderId;
    }
    makeDirectories(directory);
    const QString name = StorageFs::entityName(source);
    const QString excluding = PathUtils::parentOf(source) == directory ? name : QString();
    const QString target = PathUtils::join(directory, StorageFs::nextAvailableName(directory, name, true, excluding));
    if (target != source) {
      renameNoReplace(source, target);
    }
    return relative(rootPath, target);
  });
  co_return co_await std::move(task);
}

QCoro::Task<QString> NotesModuleStorage::importFileIntoFolder(QString rootPath, QString folderId,
                                                              QString sourcePath) {
  auto task = runOn(fileIoPool(), [=]() -> QString {
    if (!isFile(sourcePath)) {
      return sourcePath;
    }
    const QString directory = folderDirectory(rootPath, folderId);
    makeDirectories(directory);
    const QString target = PathUtils::join(directory, StorageFs::nextAvailableName(directory, StorageFs::entityName(sourcePath), false));
    if (target != sourcePath && !QFile::copy(sourcePath, target)) {
      throw FileSystemError(QStringLiteral("copy"), sourcePath, errno ? errno : EIO);
    }
    return relative(rootPath, target);
  });
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> NotesModuleStorage::importDirectoryIntoFolder(QString rootPath,
                                                                                  QString folderId,
                                                                                  QString sourcePath) {
  auto task = runOn(fileIoPool(), [=]() -> std::optional<QString> {
    if (!isDirectory(sourcePath)) {
      return std::nullopt;
    }
    const QString directory = folderDirectory(rootPath, folderId);
    // A copy into the source itself would read its own output.
    QString existing = directory;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
      existing = PathUtils::parentOf(existing);
    }
    const QString resolvedSource = QFileInfo(sourcePath).canonicalFilePath();
    if (PathUtils::isInside(resolvedSource, QFileInfo(existing).canonicalFilePath())) {
      return std::nullopt;
    }
    makeDirectories(directory);
    const QString target = PathUtils::join(directory, StorageFs::nextAvailableName(directory, StorageFs::entityName(resolvedSource), true));
    copyDirectoryRecursive(resolvedSource, target);
    return relative(rootPath, target);
  });
  co_return co_await std::move(task);
}

QCoro::Task<QString> NotesModuleStorage::importClipboardImageIntoFolder(QString rootPath,
                                                                        QString folderId,
                                                                        QByteArray imageBytes) {
  auto task = runOn(fileIoPool(), [=] {
    const QString directory = folderDirectory(rootPath, folderId);
    makeDirectories(directory);
    const QString name =
        QStringLiteral("pasted-image-") + QString::number(currentEpochMillis()) + QStringLiteral(".png");
    const QString target = PathUtils::join(directory, StorageFs::nextAvailableName(directory, name, false));
    StorageFs::writeBytesFile(target, imageBytes);
    return relative(rootPath, target);
  });
  co_return co_await std::move(task);
}
