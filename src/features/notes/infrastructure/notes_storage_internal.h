#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "app/storage/io_queues.h"
#include "base/json_value.h"
#include "model/notes/notes_records.h"

// Synchronous steps shared by the notes storage's operations; they run on worker threads.
namespace notes_storage_internal {

// A queued write found its note moved or deleted meanwhile.
class NoteGoneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A damaged sidecar does not fail the read; problem (when given) then says what was wrong.
NoteEntry readNoteEntryAt(const QString& rootPath, const QString& file, const QString& folderId, bool inTrash,
                          QString* problem = nullptr);
void writeNativeMeta(const QString& sidecar, const QDateTime& createdAt, bool starred, const QDateTime& updatedAt);
QString createFolderSync(const QString& rootPath, const QString& name, const std::optional<QString>& parentId);

// The absolute path of a note or folder id; throws unless it lies below the notes folder.
QString pathForId(const QString& rootPath, const QString& id);
// The directory of a folder id (the notes folder for none or the root id), checked the same way.
QString folderDirectory(const QString& rootPath, const QString& folderId);

// Moves a file with its sidecar and attachment folder; a note whose name changes gets its
// attachment references rewritten to the new folder name.
void moveFileBundle(const QString& from, const QString& to);
// Deletes the attachments the document text does not reference, keeping those the held delta's
// embeds reference too, and (given the root) those any other note below the notes folder names.
void cleanupNoteAssetsForContent(const QString& file, const QString& text, const Json& heldDelta = Json(),
                                 const QString& rootPath = QString());

// Queues a write on the path's write queue (WriteQueue). It is timed as "notes.write"; a
// failure is logged under that name and never stops the writes queued after it. With retry, a
// failure is kept (WriteRetries) until a later write of the path succeeds, and retry queues
// the write again with the next persist and before a quit; a write whose note is gone is given up.
void queueWrite(const QString& path, std::function<QCoro::Task<void>()> job, std::function<void()> retry = {});
// Ends when the queued writes of a file's whole bundle have ended: the file, its sidecar and
// its attachment folder.
QCoro::Task<void> waitForBundleWrites(QString file);

// Moves and deletions in the tree hold it exclusively, queued writes and attachment imports
// shared: a write then lands before a move (and travels with its file) or finds its file gone,
// and never brings back the old path.
std::shared_mutex& treeLock();
using TreeMoveLock = std::unique_lock<std::shared_mutex>;
using TreeWriteLock = std::shared_lock<std::shared_mutex>;

// Every move or deletion in the tree: waits for the queued writes it would displace (flush),
// then runs work on a worker while holding the tree lock exclusively.
template <typename F, typename R = std::invoke_result_t<F&>>
QCoro::Task<R> runTreeMove(QCoro::Task<void> flush, F work) {
  co_await std::move(flush);
  auto task = runOn(fileIoPool(), [work = std::move(work)]() mutable {
    const TreeMoveLock lock(treeLock());
    return work();
  });
  co_return co_await std::move(task);
}

}  // namespace notes_storage_internal
