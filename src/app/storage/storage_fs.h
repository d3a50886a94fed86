#pragma once

#include <QMap>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "base/json_value.h"

// A failed file-system operation: the operating-system error code (errno) and the path.
class FileSystemError : public std::runtime_error {
 public:
  FileSystemError(const QString& operation, const QString& path, int osCode);
  int osCode() const { return osCode_; }
  const QString& path() const { return path_; }

 private:
  QString path_;
  int osCode_;
};

// The file operations shared by every module storage. The plain functions are synchronous
// and meant for worker threads; the *Async ones run the same work on the file I/O pool.
class StorageFs {
 public:
  using Encoder = std::function<std::string(const Json&)>;

  // The most any load reads of one file; a larger file is kept aside instead.
  static constexpr qint64 kLoadSizeLimit = 16 * 1024 * 1024;
  // The most bytes a name made from user text takes: a file system allows 255, and the name
  // still needs room for " 2", an extension, a sidecar suffix and the temporary file's suffix.
  static constexpr qsizetype kNameByteLimit = 180;

  // One file read for a load or before a replace. Only a regular file is ever opened, and
  // without blocking, so a FIFO or a device in a file's place cannot stall the caller.
  struct FileRead {
    enum class Status { missing, read, unreadable, notRegular, tooLarge };
    Status status = Status::missing;
    QByteArray bytes;  // set when read
    int osCode = 0;    // why it could not be opened, when unreadable
    qint64 size = 0;   // its size, when too large
    bool ok() const { return status == Status::read; }
    // "<path>: <reason>" for the log, empty when read or missing.
    QString problem(const QString& path) const;
  };
  static FileRead readRegularFile(const QString& file, qint64 limit = kLoadSizeLimit);
  // The same, for a caller that needs the bytes: anything but a readable regular file within
  // the limit (-1: none) throws FileSystemError.
  static QByteArray readRegularFileBytes(const QString& file, qint64 limit = kLoadSizeLimit);
  // The bytes of a file about to be compared or replaced; a file that exists but is not a
  // readable regular file within the bound throws FileSystemError, and must not be replaced.
  // None when no file is there.
  static std::optional<QByteArray> readExistingForReplace(const QString& file, qint64 limit = kLoadSizeLimit);

  // Missing, blank, damaged or non-object files all read as an empty object.
  static Json readJsonIfExists(const QString& file);
  static QCoro::Task<Json> readJsonIfExistsAsync(QString file);

  // As readJsonIfExists, but a file that exists with content that is no JSON value of the
  // expected shape is first copied aside (keepAside) so a later write over it cannot lose the
  // user's bytes. Missing, blank or damaged files read as an empty value of that shape.
  enum class JsonShape { Object, Array };
  struct JsonRead {
    Json value;
    QString keptAsidePath;  // set when the file was damaged or too large and has been kept aside
    QString leftUnread;     // "<path>: <reason>" when the file exists but could not be opened
  };
  static JsonRead readJsonKeepingDamaged(const QString& file, JsonShape shape = JsonShape::Object);
  // Copies file to "<file>.corrupt-<yyyyMMdd-HHmmss>" (made unique) and returns that path;
  // another tag names a copy kept for another reason (".conflict-": changed on disk meanwhile).
  static QString keepAside(const QString& file, const QString& tag = QStringLiteral(".corrupt-"));
  // Moves a file too large to load to "<file>.too-large-<yyyyMMdd-HHmmss>" (made unique)
  // and returns that path: its bytes stay whole, and the load goes on without them.
  static QString moveAsideTooLarge(const QString& file);
  // The file a copy made by keepAside or moveAsideTooLarge was taken from.
  static QString keptAsideOriginal(const QString& copy);

  // Modes a new file gets (less the umask): most files may be read by others, files that hold
  // secrets (vaults, password hashes) by their owner alone. A replaced file takes the new mode.
  static constexpr int kSharedFileMode = 0644;
  static constexpr int kPrivateFileMode = 0600;

  // Writes only when the encoded text differs from the file's text; returns whether it wrote.
  static bool writeJsonIfChanged(const QString& file, const Json& map, const Encoder& encoder = {},
                                 int fileMode = kSharedFileMode);
  static QCoro::Task<bool> writeJsonIfChangedAsync(QString file, Json map,
                                                   Encoder encoder = {});

  // Replaces a text file: temporary sibling, flushed to disk, renamed over the target.
  // The old file survives every failure and the temporary file is removed.
  static void writeTextFile(const QString& file, const QString& text);
  static void writeBytesFile(const QString& file, const QByteArray& bytes, int fileMode = kSharedFileMode);
  static QCoro::Task<void> writeTextFileAsync(QString file, QString text);

  // As writeTextFile, but queued on the file's write queue (WriteQueue) and the final rename
  // retried on transient errors.
  static QCoro::Task<void> atomicWriteTextAsync(QString file, QString text);

  // Also cut to kNameByteLimit bytes of UTF-8, on a character boundary.
  static QString sanitizeFileSystemName(const QString& name,
                                        const QString& fallback = QStringLiteral("untitled"));
  // The text cut to at most maxBytes bytes of UTF-8 without splitting a character.
  static QString cutToUtf8Bytes(const QString& text, qsizetype maxBytes);
  // The first free name in folder: "notes.txt", "notes 2.txt", "notes 3.txt"... (a folder name
  // has no extension). An entry of any kind takes a name, a dangling link included; an
  // excludingName (the item's own current name) counts as free.
  static QString nextAvailableName(const QString& folder, const QString& name, bool directoryName,
                                   const QString& excludingName = QString());
  // The same, with the caller's test of whether a candidate's path is taken.
  static QString nextAvailableName(const QString& folder, const QString& name, bool directoryName,
                                   const QString& excludingName,
                                   const std::function<bool(const QString& path)>& isTaken);
  // Whether any entry is at path (a link is not followed); throws FileSystemError when the
  // check itself fails.
  static bool entryExists(const QString& path);
  // The folder named after title under parent; an existing currentFolder is moved there.
  static QString ensureNamedDirectory(const QString& title, const QString& currentFolder,
                                      const QString& parent);

  // The last non-empty segment of a path, split at "/" or "\".
  static QString entityName(const QString& path);
  static QString extensionOf(const QString& name);
  static QString relativePathFromRoot(const QString& dataRoot, const QString& path);

  static QString readId(const Json& map, const QString& fallback);
  static QString readString(const Json& map, const char* key, const QString& fallback = QString());
  static QString readHeaderValue(const QMap<QString, QString>& headers, const QString& key,
                                 const QString& fallback = QString());

  static QString temporaryPathFor(const QString& file);
  static bool isTransientReplaceError(int osCode);
};

namespace detail {
// Test seam: called before each file-system step; a non-zero errno makes that step fail (a
// Read step: as if the file could not be opened, which a test running as root cannot make).
enum class FsStep { WriteTemp, Rename, Read };
using FsFaultInjector = std::function<int(FsStep step, const QString& path)>;
void setFsFaultInjector(FsFaultInjector injector);
}  // namespace detail
