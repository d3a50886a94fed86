/*
 * Reads single notes with their sidecars and carries out saves, stars, attachment clean-up,
 * renames, imports and folder creation. A save queues a content job on the note's path and, for a
 * native note, a second job on the sidecar's path; a shared future tells the second whether the
 * first wrote anything. Saves run on the I/O pool with treeLock held shared, while a rename waits
 * for the bundle's queued writes and then holds it exclusively. A save therefore checks under the
 * lock that its note is still there and gives up with NoteGoneError if not.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qcoro/qcorofuture.h>

#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/storage/io_queues.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "app/storage/write_queue.h"
#include "app/storage/write_retries.h"
#include "base/clock.h"
#include "base/date_time.h"
#include "features/notes/infrastructure/note_asset_references.h"
#include "features/notes/infrastructure/notes_dates.h"
#include "features/notes/infrastructure/notes_files.h"
#include "features/notes/infrastructure/notes_module_storage.h"
#include "features/notes/infrastructure/notes_paths.h"
#include "features/notes/infrastructure/notes_storage_internal.h"
#include "model/notes/note_file_format.h"

using namespace notes_fs;

namespace notes_storage_internal {
namespace {


struct stat statOrThrow(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
    throw FileSystemError(QStringLiteral("read status"), path, errno);
  }
  return st;
}

// The status comes from the same open descriptor as the bytes, so size and time belong to the file
// that was read even if the path is replaced meanwhile.
struct FileBytes {
  QByteArray bytes;
  struct stat st {};
};

// One open, one status call and the reads: the scan does this for thousands of files. A file
// larger than sizeLimit is not read: its bytes stay empty.
std::optional<FileBytes> readFileWithStatus(const QString& path, bool missingIsNone, qint64 sizeLimit = -1) {
  const QByteArray name = QFile::encodeName(path);
  if (const int fault = injectedReadFault(path)) {
    throw FileSystemError(QStringLiteral("read"), path, fault);
  }
  // Non-blocking: a FIFO or a device in a file's place must not stall the scan.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR means a parent in the path is no folder, so the file cannot exist either. Permission
    // and other errors still throw.
    if (missingIsNone && (errno == ENOENT || errno == ENOTDIR)) {
      return std::nullopt;
    }
    throw FileSystemError(QStringLiteral("read"), path, errno);
  }
  FileBytes out;
  // Failures are collected here and thrown after the close below, so a failed status or read call
  // does not leak the descriptor.
  int failure = 0;
  if (::fstat(fd, &out.st) != 0) {
    failure = errno;
  } else if (S_ISDIR(out.st.st_mode)) {
    failure = EISDIR;
  } else if (!S_ISREG(out.st.st_mode)) {
    failure = EINVAL;  // not a regular file: never read
  } else if (sizeLimit >= 0 && out.st.st_size > sizeLimit) {
    // Left unread; the caller marks the content as read on demand.
  } else {
    // The reported size is only a first guess for the buffer; the loop reads until end of file.
    out.bytes.resize(static_cast<qsizetype>(std::max<off_t>(out.st.st_size, 0)));
    qsizetype filled = 0;
    for (;;) {
      // A 100-byte file fills the buffer with its first read; the buffer then grows to 4196 and
      // the next read returns 0, which ends the loop. Without the growth a full buffer would
      // request 0 bytes and take the answer for end of file.
      if (filled == out.bytes.size()) {
        out.bytes.resize(filled + 4096);  // the file may have grown
      }
      const ssize_t got = ::read(fd, out.bytes.data() + filled, static_cast<size_t>(out.bytes.size() - filled));
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0) {
        failure = errno;
        break;
      }
      if (got == 0) {
        break;
      }
      filled += got;
    }
    // Drops the spare space, which would otherwise end up as stray bytes behind the content.
    out.bytes.resize(filled);
  }
  ::close(fd);
  if (failure != 0) {
    // A folder in the file's place counts as no file when the caller accepts a missing one.
    if (missingIsNone && failure == EISDIR) {
      return std::nullopt;
    }
    throw FileSystemError(QStringLiteral("read"), path, failure);
  }
  return out;
}

// The dereference relies on missingIsNone being false: a missing file throws here instead of
// giving none.
QByteArray readBytes(const QString& path) { return readFileWithStatus(path, false)->bytes; }

// A missing, null or blank value keeps current, while a wrong type or an unreadable date throws;
// readNoteEntryAt catches that and treats the sidecar as damaged.
QString strictLabel(const Json& map, const char* key, const QString& current) {
  const Json* value = jsonField(map, key);
  if (value == nullptr || value->is_null()) {
    return current;
  }
  if (!value->is_string()) {
    throw JsonTypeError(std::string("sidecar \"") + key + "\" is not a text");
  }
  const QString text = fromJsonString(*value).trimmed();
  if (text.isEmpty()) {
    return current;
  }
  const std::optional<QString> label = iso8601TimestampLabel(text);
  if (!label) {
    throw std::runtime_error(std::string("sidecar \"") + key + "\" is no date");
  }
  return *label;
}


}  // namespace

// Later sources override earlier ones: name and kind come from the path, both dates from the
// file's modification time, then star and dates from a native note's sidecar. A note file that
// cannot be read still throws.
NoteEntry readNoteEntryAt(const QString& rootPath, const QString& file, const QString& folderId, bool inTrash,
                          QString* problem) {
  NoteEntry entry;
  entry.fileName = StorageFs::entityName(file);
  entry.extension = StorageFs::extensionOf(entry.fileName);
  entry.kind = entryKindForFileName(entry.fileName);
  entry.id = StorageFs::relativePathFromRoot(rootPath, file);
  entry.relativePath = entry.id;
  entry.folderId = folderId;
  // Cuts the extension with its dot: plan.note has 9 characters, less 5 for .note leaves plan.
  entry.title = entry.fileName.left(entry.fileName.size() - entry.extension.size());
  const bool native = entry.kind == NoteEntryKind::nativeNote;
  struct stat st {};
  if (entry.kind == NoteEntryKind::binaryFile) {
    st = statOrThrow(file);
  } else {
    FileBytes read = *readFileWithStatus(file, false, NotesModuleStorage::kLoadSizeLimit);
    st = read.st;
    // The bytes are empty in this case, so the text decodes to nothing; this flag tells the entry
    // from a note that really is empty.
    if (st.st_size > NotesModuleStorage::kLoadSizeLimit) {
      entry.contentDeferred = true;
    }
    // Stateless makes a sequence cut off at the end an error, and ConvertInitialBom keeps a
    // leading byte order mark in the text, so a save can give it back. Qt decodes only on
    // conversion to QString, so hasError has to be asked after that.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString text = decoder(read.bytes);
    if (decoder.hasError()) {
      // Not UTF-8: shown read-only, so an edit can never rewrite bytes it could not read.
      entry.kind = NoteEntryKind::binaryFile;
    } else {
      entry.content = std::move(text);
    }
  }
  entry.updatedAt = localTimestampLabel(st.st_mtim);
  entry.createdAt = entry.updatedAt;
  if (native) {
    try {
      if (const std::optional<FileBytes> sidecar =
              readFileWithStatus(sidecarPath(file), true, NotesModuleStorage::kLoadSizeLimit)) {
        const std::optional<Json> map = parseJson(sidecar->bytes);
        if (!map || !map->is_object()) {
          throw std::runtime_error("sidecar is no JSON object");
        }
        bool starred = false;
        if (const Json* value = jsonField(*map, "starred"); value != nullptr && !value->is_null()) {
          if (!value->is_boolean()) {
            throw JsonTypeError("sidecar \"starred\" is not a boolean");
          }
          starred = value->get<bool>();
        }
        entry.createdAt = strictLabel(*map, "createdAt", entry.createdAt);
        entry.updatedAt = strictLabel(*map, "updatedAt", entry.updatedAt);
        entry.starred = starred;
        // With a readable sidecar the trash date is taken from here, and the trash meta file
        // further down is not looked at.
        if (inTrash) {
          entry.trashedAt = trashedAtLabel(*map, localTimestampLabel(sidecar->st.st_mtim));
        }
        return entry;
      }
    } catch (const std::exception& e) {
      if (problem != nullptr) {
        *problem = sidecarPath(file) + QStringLiteral(": damaged sidecar: ") + QString::fromUtf8(e.what());
      }
      // Dates read before the failure stay: with a good createdAt and a bad updatedAt, the entry
      // keeps the sidecar's createdAt and the file's own time as updatedAt.
      entry.starred = false;
      entry.trashedAt.clear();
      return entry;
    }
  }
  if (inTrash) {
    // Also a note trashed without a sidecar: its trash meta file tells when.
    const QString meta = trashMetaPath(file);
    struct stat metaStat {};
    if (::stat(QFile::encodeName(meta).constData(), &metaStat) == 0 && !S_ISDIR(metaStat.st_mode)) {
      entry.trashedAt = trashedAtLabel(StorageFs::readJsonIfExists(meta), localTimestampLabel(metaStat.st_mtim));
    }
  }
  return entry;
}

// Builds the sidecar anew from these three fields, so another key the file held is not carried
// over.
void writeNativeMeta(const QString& sidecar, const QDateTime& createdAt, bool starred, const QDateTime& updatedAt) {
  Json meta = Json::object();
  meta["starred"] = starred;
  meta["createdAt"] = ::toJson(formatStoredDateTime(createdAt));
  meta["updatedAt"] = ::toJson(formatStoredDateTime(updatedAt));
  StorageFs::writeTextFile(sidecar, dumpJsonText(meta));
}

QString pathForId(const QString& rootPath, const QString& id) {
  const QString path = PathUtils::join(rootPath, id);
  const QString notes = notesDirectory(rootPath);
  // The notes folder itself is refused too, because a rename or move given its id would act on the
  // whole tree. After cleaning, notes/. is the same path as notes and throws as well.
  if (id.trimmed().isEmpty() || !PathUtils::isInside(notes, path) ||
      QDir::cleanPath(path) == QDir::cleanPath(notes)) {
    throw std::invalid_argument("not a path below the notes folder: " + id.toStdString());
  }
  return path;
}

QString folderDirectory(const QString& rootPath, const QString& folderId) {
  if (folderId.isEmpty() || folderId == kNotesRootId) {
    return notesDirectory(rootPath);
  }
  return pathForId(rootPath, folderId);
}

QString createFolderSync(const QString& rootPath, const QString& name, const std::optional<QString>& parentId) {
  const QString parent = folderDirectory(rootPath, parentId.value_or(QString()));
  makeDirectories(parent);
  const QString folderName = StorageFs::nextAvailableName(parent, StorageFs::sanitizeFileSystemName(name), true);
  const QString directory = PathUtils::join(parent, folderName);
  // nextAvailableName only proposes a name; mkdir claims it. If another program creates the folder
  // in between, this fails with EEXIST instead of adopting that folder.
  if (::mkdir(QFile::encodeName(directory).constData(), 0777) != 0) {
    throw FileSystemError(QStringLiteral("create folder"), directory, errno);
  }
  Json meta = Json::object();
  meta["createdAt"] = ::toJson(currentStoredDateTime());
  StorageFs::writeJsonIfChanged(folderMetaFile(directory), meta);
  return StorageFs::relativePathFromRoot(rootPath, directory);
}

// The renames are separate steps, so the caller has to hold the tree lock exclusively, or a writer
// could meet a half-moved bundle. The target's companion names must be free as well, since none of
// the renames replaces anything.
void moveFileBundle(const QString& from, const QString& to) {
  renameNoReplace(from, to);
  if (isFile(sidecarPath(from))) {
    renameNoReplace(sidecarPath(from), sidecarPath(to));
  }
  const QString oldAssets = noteAssetsDirectory(from);
  if (isDirectory(oldAssets)) {
    renameNoReplace(oldAssets, noteAssetsDirectory(to));
  }
  // A move to another folder under the same name needs no rewrite: references hold the attachment
  // folder's name, not the path to it.
  if (entryKindForFileName(StorageFs::entityName(to)) != NoteEntryKind::nativeNote || StorageFs::entityName(from) == StorageFs::entityName(to)) {
    return;
  }
  // The document names its attachments by folder name; keep them pointing at the moved folder.
  const QByteArray bytes = readBytes(to);
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
  const QString text = decoder(bytes);
  // Text that is not UTF-8 stays untouched, since writing back its decoded form would lose the
  // unreadable bytes.
  if (decoder.hasError()) {
    return;
  }
  // After a rename from a.note to b.note, a reference to a.note.assets/x.png has to read
  // b.note.assets/x.png.
  if (const auto rewritten =
          rewriteNoteAssetReferences(text, noteAssetsDirectoryName(from), noteAssetsDirectoryName(to))) {
    StorageFs::writeTextFile(to, *rewritten);
  }
}

namespace {
// Keeps a job's failure away from the queue and reports the outcome to WriteRetries only when a
// retry was given. The parameters are taken by value because the coroutine outlives the call that
// started it.
QCoro::Task<void> runLogged(QString path, std::function<QCoro::Task<void>()> job, std::function<void()> retry = {}) {
  std::exception_ptr failure;
  try {
    auto task = DiagnosticLog::measure(QStringLiteral("notes.write"), job);
    co_await std::move(task);
  } catch (...) {
    // The queue goes on with the next write.
    failure = std::current_exception();
    DiagnosticLog::error(QStringLiteral("notes.write"), failure);
  }
  if (!retry) {
    co_return;
  }
  bool gone = false;
  try {
    // Rethrown only to learn its type. A vanished note counts as settled, since repeating the
    // write could not succeed.
    if (failure) std::rethrow_exception(failure);
  } catch (const NoteGoneError&) {
    gone = true;  // moved or deleted meanwhile: nothing is left to write to
  } catch (...) {
  }
  if (failure && !gone) {
    WriteRetries::failed(path, QStringLiteral("笔记"), std::move(retry), failure);
  } else {
    WriteRetries::resolved(path);
  }
}
}  // namespace

void queueWrite(const QString& path, std::function<QCoro::Task<void>()> job, std::function<void()> retry) {
  // A plain lambda calls the coroutine, so path, job and retry are copied into runLogged's own
  // frame and do not depend on the lambda staying alive.
  startDetached(WriteQueue::enqueue(
      path, [path, job = std::move(job), retry = std::move(retry)] { return runLogged(path, job, retry); }));
}

QCoro::Task<void> waitForBundleWrites(QString file) {
  const QStringList parts = {file, sidecarPath(file), noteAssetsDirectory(file)};
  // The parts are waited for one after another, so a write may still be queued for a part already
  // passed. The tree lock covers that case: the write lands before the move or finds its note
  // gone.
  for (const QString& part : parts) {
    auto task = WriteQueue::waitForWritesUnder(part);
    co_await std::move(task);
  }
}

std::shared_mutex& treeLock() {
  static std::shared_mutex lock;
  return lock;
}

namespace {
// The attachment files that notes other than file name, among candidates (absolute paths). Every
// note below the notes folder is looked at, the trash's too: a note moved or pasted from another
// may point into this one's folder.
QSet<QString> keptByOtherNotes(const QString& rootPath, const QString& file, const QSet<QString>& candidates) {
  QSet<QString> kept;
  const QString self = QDir::cleanPath(file);
  QDirIterator it(notesDirectory(rootPath), {QStringLiteral("*.note")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                  QDirIterator::Subdirectories);
  // Ends early once every candidate has been found, as further notes could add nothing.
  while (it.hasNext() && kept.size() < candidates.size()) {
    const QString other = QDir::cleanPath(it.next());
    if (other == self) {
      continue;
    }
    const StorageFs::FileRead read = StorageFs::readRegularFile(other);
    // The byte search is cheap and spares parsing notes that name no attachment folder.
    if (!read.ok() || !read.bytes.contains(".note.assets")) {
      continue;
    }
    // References are relative to the note holding them, so they are resolved against the other
    // note's folder before the comparison with absolute candidates.
    const QSet<QString> named = noteAssetFilesReferencedBy(QString::fromUtf8(read.bytes), PathUtils::parentOf(other));
    for (const QString& path : named) {
      if (candidates.contains(path)) {
        kept.insert(path);
      }
    }
  }
  return kept;
}
}  // namespace

// Works by exclusion: it lists the files in the attachment folder, takes away those the text, the
// held delta or another note names, and unlinks the rest. It returns without deleting when the
// text is damaged, its references cannot be extracted or they point elsewhere.
void cleanupNoteAssetsForContent(const QString& file, const QString& text, const Json& heldDelta,
                                 const QString& rootPath) {
  const QString directory = noteAssetsDirectory(file);
  if (!isDirectory(directory) || noteTextIsDamaged(text)) {
    return;
  }
  // While a damaged original is kept beside the note, the attachments it names stay with it.
  const QFileInfo info(file);
  if (!info.dir().entryList({info.fileName() + QStringLiteral(".corrupt-*")}, QDir::Files).isEmpty()) {
    return;
  }
  std::optional<NoteAssetReferences> references = extractReferencedNoteAssets(text, noteAssetsDirectoryName(file));
  if (!references || references->pointsElsewhere) {
    return;
  }
  // Joined to the same set, so an image cut from the text but still within reach of undo survives.
  references->paths.unite(referencedNoteAssetsInDelta(heldDelta, noteAssetsDirectoryName(file)));
  QStringList folders;
  QSet<QString> unreferenced;
  QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    // A link to a folder is handled like a file: it is not entered, and only the link itself is
    // unlinked when unreferenced.
    if (info.isDir() && !info.isSymLink()) {
      folders.append(path);
      continue;
    }
    // The extra 1 skips the slash after the folder: a.note.assets/img/x.png is looked up as
    // img/x.png.
    const QString inside = path.mid(directory.size() + 1).replace(u'\\', u'/');
    if (!references->paths.contains(inside)) {
      unreferenced.insert(QDir::cleanPath(path));
    }
  }
  // Searching the other notes means opening each one, so it is done only when something is up for
  // deletion.
  if (!unreferenced.isEmpty() && !rootPath.isEmpty()) {
    unreferenced.subtract(keptByOtherNotes(rootPath, file, unreferenced));
  }
  for (const QString& path : std::as_const(unreferenced)) {
    ::unlink(QFile::encodeName(path).constData());  // a failure leaves it for a later write
  }
  // A nested folder has a longer path than its parent and so comes first; rmdir can remove the
  // parent only once the child is gone.
  std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& folder : std::as_const(folders)) {
    ::rmdir(QFile::encodeName(folder).constData());  // only empty folders go
  }
  ::rmdir(QFile::encodeName(directory).constData());
}

}  // namespace notes_storage_internal

using namespace notes_storage_internal;

namespace {

// A queued write of a note that has been moved away meanwhile must not bring it back.
void requireNoteFile(const QString& file) {
  // Call this with the tree lock held; otherwise a move could slip in between the check and the
  // write that relies on it.
  if (!isFile(file)) {
    throw NoteGoneError("the note file no longer exists: " + file.toStdString());
  }
}

// Sets a new updatedAt only if the content job really wrote. The star and creation date are those
// of the moment the save was queued.
QCoro::Task<void> writeSidecarAfterContent(QString file, QDateTime createdAt, bool starred,
                                           QFuture<bool> contentChanged) {
  // Awaited as a plain future: a content job that never ran leaves a future without a result.
  QFuture<void> ended(contentChanged);
  if (!ended.isFinished()) {
    co_await ended;
  }
  // The count is checked first because result() must not be called on a finished future that holds
  // no result.
  if (contentChanged.resultCount() == 0 || !contentChanged.result()) {
    co_return;  // nothing was written, so nothing was updated
  }
  auto task = runOn(fileIoPool(), [file, createdAt, starred] {
    const TreeWriteLock lock(treeLock());
    // Checked again although the content job did so: the lock was released in between, and the
    // note may have moved since.
    requireNoteFile(file);
    writeNativeMeta(sidecarPath(file), createdAt, starred, currentLocalDateTime());
  });
  co_await std::move(task);
}

// A bad id becomes a log entry and none, because the queued writes return at once and give their
// caller no task that could carry the exception.
std::optional<QString> queuedNotePath(const QString& rootPath, const NoteEntry& entry) {
  try {
    return pathForId(rootPath, entry.id);
  } catch (const std::exception& e) {
    DiagnosticLog::error(QStringLiteral("notes.write"), QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

// The form the document stores, relative to the note's own folder: for a.note and x.png it is
// a.note.assets/x.png.
QString attachmentReference(const QString& file, const QString& name) {
  return noteAssetsDirectoryName(file) + u'/' + name;
}

QString pastedImageName() {
  return QStringLiteral("pasted-image-") + QString::number(currentEpochMillis()) + QStringLiteral(".png");
}

}  // namespace

namespace {

// "<name> (冲突副本 <time>)<extension>" beside the file, made unique, holding the bytes.
QString keepConflictCopy(const QString& file, const QByteArray& bytes) {
  const QFileInfo info(file);
  const QString extension = StorageFs::extensionOf(info.fileName());
  const QString stem = info.fileName().chopped(extension.size());
  const QString stamp = currentLocalDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target;
  // Two conflicts within one second share a stamp, so from the second on a number follows it
  // inside the parentheses. The empty target makes the body run at least once.
  for (int n = 1; target.isEmpty() || QFileInfo::exists(target); ++n) {
    const QString suffix = n == 1 ? QString() : u' ' + QString::number(n);
    target = info.dir().filePath(stem + QStringLiteral(" (冲突副本 ") + stamp + suffix + u')' + extension);
  }
  StorageFs::writeBytesFile(target, bytes);
  return target;
}

// Compares, keeps copies and replaces on a worker. The sidecar job waits for changed, so success
// and failure both have to finish the promise, or that job would go on waiting.
QCoro::Task<void> writeContentJob(QString file, QString text, bool native, std::optional<QString> readText,
                                  std::shared_ptr<QPromise<bool>> changed,
                                  NotesModuleStorage::ConflictHandler onConflict) {
  auto writing = runOn(fileIoPool(), [file, text, native, readText, changed] {
    bool wrote = false;
    QString kept;
    try {
      // Held from the check to the replacement, so a move cannot take the file away in between.
      const TreeWriteLock lock(treeLock());
      requireNoteFile(file);
      const QByteArray bytes = text.toUtf8();
      // Showing a note must not rewrite it: only a different text is written.
      const QByteArray stored = readBytes(file);
      if (stored != bytes) {
        // Another program changed the file since it was read: its text is kept beside it.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        // If the program last read A, the disk holds B and the new text is C, then B goes to a
        // conflict copy and C is written. With A still on disk, or C already there, no copy is
        // made. Without readText there is nothing to compare with.
        if (readText && QString(decoder(stored)) != *readText) {
          kept = keepConflictCopy(file, stored);
        }
        // A note shown as its raw text is copied aside before the first write over it: the
        // original and the attachments it names are the user's.
        if (native && noteTextIsDamaged(QString::fromUtf8(stored))) {
          // Has to come before the write, while the file still holds the original bytes.
          StorageFs::keepAside(file);
        }
        runBeforeReplaceHook(file);
        StorageFs::writeBytesFile(file, bytes);
        wrote = true;
      }
    } catch (...) {
      // A failed write reports false, so the sidecar job waiting for it leaves the dates as they
      // were.
      changed->addResult(wrote);
      changed->finish();
      throw;
    }
    changed->addResult(wrote);
    changed->finish();
    return kept;
  });
  const QString kept = co_await std::move(writing);
  // Runs after the worker has ended and released the tree lock, so the handler is not called while
  // the note is locked.
  if (!kept.isEmpty() && onConflict) {
    onConflict(kept);
  }
}

}  // namespace

// A retry comes back through this method and so gets a new promise and a new sidecar job; the
// earlier sidecar job has already ended on the failed result.
void NotesModuleStorage::writeNoteContent(const QString& rootPath, const NoteEntry& entry, const QString& text,
                                          std::optional<QString> readText, ConflictHandler onConflict) {
  // This also covers files that readNoteEntryAt marked binary because their bytes are not UTF-8.
  if (entry.kind == NoteEntryKind::binaryFile) {
    return;
  }
  const std::optional<QString> file = queuedNotePath(rootPath, entry);
  if (!file) {
    return;
  }
  const bool native = entry.kind == NoteEntryKind::nativeNote;
  // Shared by the copies of the job. If the job is dropped without running, destroying the promise
  // finishes the future without a result, which writeSidecarAfterContent expects.
  auto changed = std::make_shared<QPromise<bool>>();
  changed->start();
  QFuture<bool> changedFuture = changed->future();
  const auto retry = [rootPath, entry, text, readText, onConflict] {
    NotesModuleStorage::writeNoteContent(rootPath, entry, text, readText, onConflict);
  };
  queueWrite(
      *file,
      [file = *file, text, native, readText, changed, onConflict] {
        return writeContentJob(file, text, native, readText, changed, onConflict);
      },
      retry);
  if (native) {
    const QDateTime createdAt = parseStoredDateTime(entry.createdAt);
    const bool starred = entry.starred;
    queueWrite(sidecarPath(*file), [file = *file, createdAt, starred, changedFuture] {
      return writeSidecarAfterContent(file, createdAt, starred, changedFuture);
    });
  }
}

void NotesModuleStorage::cleanUpNoteAttachments(const QString& rootPath, const QString& noteId, const Json& heldDelta) {
  std::optional<QString> file;
  try {
    file = pathForId(rootPath, noteId);
  } catch (const std::exception& e) {
    DiagnosticLog::error(QStringLiteral("notes.write"), QString::fromUtf8(e.what()));
    return;
  }
  // Queued behind the note's own writes, so it judges the text last written.
  queueWrite(*file, [file = *file, heldDelta, rootPath] {
    return runOn(fileIoPool(), [file, heldDelta, rootPath] {
      const TreeWriteLock lock(treeLock());
      // A note that is gone is passed over quietly: without its text nothing tells which
      // attachments are in use.
      if (isFile(file)) {
        cleanupNoteAssetsForContent(file, QString::fromUtf8(readBytes(file)), heldDelta, rootPath);
      }
    });
  });
}

void NotesModuleStorage::writeNoteStar(const QString& rootPath, const NoteEntry& entry) {
  if (entry.kind != NoteEntryKind::nativeNote) {
    return;
  }
  const std::optional<QString> file = queuedNotePath(rootPath, entry);
  if (!file) {
    return;
  }
  const QDateTime createdAt = parseStoredDateTime(entry.createdAt);
  const bool starred = entry.starred;
  // Uses the same queue as the sidecar job of a save, so the two do not write the file at once.
  // The note file stays untouched, but updatedAt becomes the time of this write.
  queueWrite(
      sidecarPath(*file),
      [file = *file, createdAt, starred] {
        return runOn(fileIoPool(), [file, createdAt, starred] {
          const TreeWriteLock lock(treeLock());
          requireNoteFile(file);
          writeNativeMeta(sidecarPath(file), createdAt, starred, currentLocalDateTime());
        });
      },
      [rootPath, entry] { NotesModuleStorage::writeNoteStar(rootPath, entry); });
}

QCoro::Task<QString> NotesModuleStorage::renameNote(QString rootPath, NoteEntry entry, QString newTitle) {
  const QString file = pathForId(rootPath, entry.id);
  // The lambda captures copies, as it runs on a worker after the wait. It returns the id the note
  // has afterwards; a note that is no longer there keeps its old id instead of raising an error.
  auto task = runTreeMove(waitForBundleWrites(file), [=]() -> QString {
    if (!isFile(file)) {
      return entry.id;
    }
    const QString directory = PathUtils::parentOf(file);
    // The old extension is put back, so a new title cannot change the note's kind.
    const QString name = StorageFs::sanitizeFileSystemName(newTitle) + entry.extension;
    const QString current = entry.fileName.isEmpty() ? StorageFs::entityName(file) : entry.fileName;
    // The current name is passed as the excluded one so that the note does not block itself; if
    // the target comes out as the same path, nothing is moved.
    const QString target = PathUtils::join(directory, nextAvailableBundleName(directory, name, current));
    if (target != file) {
      moveFileBundle(file, target);
    }
    return StorageFs::relativePathFromRoot(rootPath, target);
  });
  co_return co_await std::move(task);
}

QCoro::Task<QString> NotesModuleStorage::importFileIntoNote(QString rootPath, NoteEntry entry,
                                                            QString sourcePath) {
  const QString file = pathForId(rootPath, entry.id);
  auto task = runOn(fileIoPool(), [=]() -> QString {
    // A source that is no file is handed back unchanged, so the caller gets its own path instead
    // of an attachment reference.
    if (!isFile(sourcePath)) {
      return sourcePath;
    }
    // An attachment folder beside a note that has moved away would be an orphan.
    const TreeWriteLock lock(treeLock());
    requireNoteFile(file);
    const QString assets = noteAssetsDirectory(file);
    makeDirectories(assets);
    const QString name = StorageFs::nextAvailableName(assets, StorageFs::entityName(sourcePath), false);
    const QString target = PathUtils::join(assets, name);
    // QFile::copy does not overwrite, so if another import takes the proposed name first, this
    // throws and leaves that file alone. EIO stands in when errno was not set.
    if (target != sourcePath && !QFile::copy(sourcePath, target)) {
      throw FileSystemError(QStringLiteral("copy"), sourcePath, errno ? errno : EIO);
    }
    return attachmentReference(file, name);
  });
  co_return co_await std::move(task);
}

QCoro::Task<QString> NotesModuleStorage::importClipboardImageIntoNote(QString rootPath, NoteEntry entry,
                                                                      QByteArray pngBytes) {
  const QString file = pathForId(rootPath, entry.id);
  auto task = runOn(fileIoPool(), [=]() -> QString {
    const TreeWriteLock lock(treeLock());
    requireNoteFile(file);
    const QString assets = noteAssetsDirectory(file);
    makeDirectories(assets);
    // Two pastes in the same millisecond produce the same base name, so a free one still has to be
    // looked up.
    const QString name = StorageFs::nextAvailableName(assets, pastedImageName(), false);
    StorageFs::writeBytesFile(PathUtils::join(assets, name), pngBytes);
    return attachmentReference(file, name);
  });
  co_return co_await std::move(task);
}

QCoro::Task<QString> NotesModuleStorage::createFolder(QString rootPath, QString name,
                                                      std::optional<QString> parentId) {
  // Only adds a directory under a free name, so unlike renameNote it has no queued writes to wait
  // for.
  auto task = runOn(fileIoPool(), [=] { return createFolderSync(rootPath, name, parentId); });
  co_return co_await std::move(task);
}
