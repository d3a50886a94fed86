#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <shared_mutex>

#include "features/notes/domain/notes_records.h"

// Synchronous steps shared by the notes storage's operations; they run on worker threads.
namespace notes_storage_internal {

NoteEntry readNoteEntryAt(const QString& rootPath, const QString& file, const QString& folderId, bool inTrash);
void writeNativeMeta(const QString& sidecar, const QDateTime& createdAt, bool starred, const QDateTime& updatedAt);
QString createFolderSync(const QString& rootPath, const QString& name, const std::optional<QString>& parentId);

// The absolute path of a note or folder id; throws unless it lies below the notes folder.
QString pathForId(const QString& rootPath, const QString& id);
// The directory of a folder id (the notes folder for none or the root id), checked the same way.
QString folderDirectory(const QString& rootPath, const QString& folderId);

// Moves a file with its sidecar and attachment folder; a note whose name changes gets its
// attachment references rewritten to the new folder name.
void moveFileBundle(const QString& from, const QString& to);
void cleanupNoteAssetsForContent(const QString& file, const QString& text);

// Moves and deletions in the tree hold it exclusively, queued writes and attachment imports
// shared: a write then lands before a move (and travels with its file) or finds its file gone,
// and never brings back the old path.
std::shared_mutex& treeLock();
using TreeMoveLock = std::unique_lock<std::shared_mutex>;
using TreeWriteLock = std::shared_lock<std::shared_mutex>;

}  // namespace notes_storage_internal
