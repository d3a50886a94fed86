#include "app/storage/storage_fs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/storage/ensure_folder.h"
#include "app/storage/file_change_stamp.h"
#include "app/storage/io_queues.h"
#include "app/storage/module_file_guard.h"
#include "app/storage/path_utils.h"
#include "app/storage/write_queue.h"
#include "base/clock.h"
#include "base/unique_clock.h"

FileSystemError::FileSystemError(const QString& operation, const QString& path, int osCode)
    : std::runtime_error(QStringLiteral("%1 failed for %2: %3 (errno %4)")
                             .arg(operation, path, QString::fromLocal8Bit(std::strerror(osCode)))
                             .arg(osCode)
                             .toStdString()),
      path_(path),
      osCode_(osCode) {}

namespace detail {
namespace {
std::mutex injectorMutex;
FsFaultInjector injector;

int injectedFault(FsStep step, const QString& path) {
  std::lock_guard lock(injectorMutex);
  return injector ? injector(step, path) : 0;
}
}  // namespace

void setFsFaultInjector(FsFaultInjector next) {
  std::lock_guard lock(injectorMutex);
  injector = std::move(next);
}
}  // namespace detail

namespace {
using detail::FsStep;

void ensureParentFolder(const QString& file) { ensureFolder(QFileInfo(file).absolutePath()); }

FileChangeStamp stampFrom(const struct stat& st) {
  return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), static_cast<qint64>(st.st_size),
          static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Writes bytes to a fresh file and flushes them to disk before closing it; stamp, when given,
// gets the written file's stamp.

void writeFlushed(const QString& path, const QByteArray& bytes, int fileMode, FileChangeStamp* stamp = nullptr) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(fileMode));
  if (fd < 0) {
    throw FileSystemError(QStringLiteral("open"), path, errno);
  }
  const int injected = detail::injectedFault(FsStep::WriteTemp, path);
  const qsizetype limit = injected ? bytes.size() / 2 : bytes.size();
  qsizetype written = 0;
  while (written < limit) {
    const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(limit - written));
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int code = errno;
      ::close(fd);
      throw FileSystemError(QStringLiteral("write"), path, code);
    }
    written += n;
  }
  if (injected) {
    ::close(fd);
    throw FileSystemError(QStringLiteral("write"), path, injected);
  }
  if (::fsync(fd) != 0) {
    const int code = errno;
    ::close(fd);
    throw FileSystemError(QStringLiteral("flush"), path, code);
  }
  if (stamp != nullptr) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int code = errno;
      ::close(fd);
      throw FileSystemError(QStringLiteral("flush"), path, code);
    }
    *stamp = stampFrom(st);
  }
  if (::close(fd) != 0) {
    throw FileSystemError(QStringLiteral("close"), path, errno);
  }
}

// rename(2) replaces the target atomically, so the target is never deleted first.
int renameOver(const QString& from, const QString& to) {
  if (const int injected = detail::injectedFault(FsStep::Rename, to)) {
    return injected;
  }
  const QByteArray src = QFile::encodeName(from);
  const QByteArray dst = QFile::encodeName(to);
  return ::rename(src.constData(), dst.constData()) == 0 ? 0 : errno;
}

void removeQuietly(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  ::unlink(native.constData());
}

std::mutex heldMutex;
QSet<QString>& heldFiles() {
  static QSet<QString> files;
  return files;
}

QString heldKey(const QString& file) { return QFileInfo(file).absoluteFilePath(); }

// Temporary sibling, flushed, renamed over the target; the temporary file never outlives a failure.
void replaceFile(const QString& file, const QByteArray& bytes, bool retryTransient,
                 int fileMode = StorageFs::kSharedFileMode, FileChangeStamp* written = nullptr) {
  if (ModuleFileGuard::isHeld(file)) {
    throw FileSystemError(QStringLiteral("write (left unwritten, the file did not read cleanly)"), file, EINVAL);
  }
  ensureParentFolder(file);
  const QString temporary = StorageFs::temporaryPathFor(file);
  try {
    writeFlushed(temporary, bytes, fileMode, written);
  } catch (...) {
    removeQuietly(temporary);
    throw;
  }
  const int attempts = retryTransient ? 6 : 1;
  for (int attempt = 1;; ++attempt) {
    const int code = renameOver(temporary, file);
    if (code == 0) {
      return;
    }
    if (attempt >= attempts || !StorageFs::isTransientReplaceError(code)) {
      removeQuietly(temporary);
      throw FileSystemError(QStringLiteral("replace"), file, code);
    }
    sleepOnClock(std::chrono::milliseconds(25 * attempt));
  }
}

QString keptAsideName(const QString& file, const QString& tag) {
  const QString stamp = currentLocalDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = file + tag + stamp;
  for (int n = 2; StorageFs::entryExists(target); ++n) {
    target = file + tag + stamp + u'-' + QString::number(n);
  }
  return target;
}

const QString kCorruptTag = QStringLiteral(".corrupt-");
const QString kTooLargeTag = QStringLiteral(".too-large-");

}  // namespace

QString StorageFs::temporaryPathFor(const QString& file) {
  return file + u'.' + QString::number(uniqueMicrosecondsSinceEpoch()) + QStringLiteral(".tmp");
}

bool StorageFs::isTransientReplaceError(int osCode) {
  switch (osCode) {
    case 2: case 3: case 5: case 32: case 33: case 80: case 183:
      return true;
    default:
      return false;
  }
}

QString StorageFs::FileRead::problem(const QString& path) const {
  switch (status) {
    case Status::missing:
    case Status::read:
      return QString();
    case Status::unreadable:
      return QStringLiteral("%1: cannot be read: %2 (errno %3)")
          .arg(path, QString::fromLocal8Bit(std::strerror(osCode)))
          .arg(osCode);
    case Status::notRegular:
      return path + QStringLiteral(": not a regular file, not opened");
    case Status::tooLarge:
      return QStringLiteral("%1: %2 bytes, more than a load reads").arg(path).arg(size);
  }
  return QString();
}

StorageFs::FileRead StorageFs::readRegularFile(const QString& file, qint64 limit) {
  FileRead out;
  const QByteArray native = QFile::encodeName(file);
  // Opened first and asked once what it is (one stat per file): non-blocking, so a FIFO or a
  // device in a file's place never stalls the load; only a regular file is ever read.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENXIO || errno == ENODEV) {
      out.status = FileRead::Status::notRegular;  // a socket, or a device with nothing behind it
    } else if (errno != ENOENT && errno != ENOTDIR) {
      out.status = FileRead::Status::unreadable;
      out.osCode = errno;
    }
    return out;
  }
  const auto finish = [fd, &out](FileRead::Status status, int code = 0) {
    ::close(fd);
    out.status = status;
    out.osCode = code;
    if (status != FileRead::Status::read) {
      out.bytes.clear();
    }
    return out;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return finish(FileRead::Status::unreadable, errno);
  }
  if (!S_ISREG(st.st_mode)) {
    return finish(FileRead::Status::notRegular);
  }
  if (const int injected = detail::injectedFault(FsStep::Read, file)) {
    return finish(FileRead::Status::unreadable, injected);
  }
  out.size = st.st_size;
  if (!ModuleFileGuard::withinLoadLimit(st.st_size, limit)) {
    return finish(FileRead::Status::tooLarge);
  }
  // One byte more than its size, so the read that finds its end needs no larger buffer.
  out.bytes.resize(static_cast<qsizetype>(std::max<off_t>(st.st_size, 0)) + 1);
  qsizetype filled = 0;
  for (;;) {
    if (filled == out.bytes.size()) {
      if (limit >= 0 && filled >= limit + 1) {
        out.size = filled;
        return finish(FileRead::Status::tooLarge);  // it grew past the bound while being read
      }
      out.bytes.resize(filled + 4096);
    }
    const ssize_t got = ::read(fd, out.bytes.data() + filled, static_cast<size_t>(out.bytes.size() - filled));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return finish(FileRead::Status::unreadable, errno);
    }
    if (got == 0) {
      break;
    }
    filled += got;
  }
  out.bytes.resize(filled);
  if (!ModuleFileGuard::withinLoadLimit(filled, limit)) {
    out.size = filled;
    return finish(FileRead::Status::tooLarge);
  }
  return finish(FileRead::Status::read);
}

QByteArray StorageFs::readRegularFileBytes(const QString& file, qint64 limit) {
  FileRead read = readRegularFile(file, limit);
  switch (read.status) {
    case FileRead::Status::read:
      return std::move(read.bytes);
    case FileRead::Status::missing:
      throw FileSystemError(QStringLiteral("read"), file, ENOENT);
    case FileRead::Status::unreadable:
      throw FileSystemError(QStringLiteral("read"), file, read.osCode);
    case FileRead::Status::notRegular:
      throw FileSystemError(QStringLiteral("read (not a regular file)"), file, EINVAL);
    case FileRead::Status::tooLarge:
      throw FileSystemError(QStringLiteral("read (too large to load)"), file, EFBIG);
  }
  throw FileSystemError(QStringLiteral("read"), file, EIO);
}

std::optional<QByteArray> StorageFs::readExistingForReplace(const QString& file, qint64 limit) {
  FileRead read = readRegularFile(file, limit);
  if (read.status == FileRead::Status::missing) {
    return std::nullopt;
  }
  if (!read.ok()) {
    // Replacing what could not be read would lose whatever it holds.
    throw FileSystemError(QStringLiteral("write (left unwritten, %1)").arg(read.problem(QStringLiteral("the file"))),
                          file,
                          read.status == FileRead::Status::unreadable ? read.osCode
                          : read.status == FileRead::Status::tooLarge ? EFBIG
                                                                      : EINVAL);
  }
  return std::move(read.bytes);
}

Json StorageFs::readJsonIfExists(const QString& file) {
  const FileRead read = readRegularFile(file);
  if (!read.ok()) {
    return Json::object();
  }
  const QByteArray& bytes = read.bytes;
  if (bytes.trimmed().isEmpty()) {
    return Json::object();
  }
  std::optional<Json> parsed = parseJson(bytes);
  if (!parsed || !parsed->is_object()) {
    return Json::object();
  }
  return std::move(*parsed);
}

// GCC 12 destroys temporaries inside a co_await expression twice: tasks are named first.
StorageFs::JsonRead StorageFs::readJsonKeepingDamaged(const QString& file, JsonShape shape) {
  const bool wantArray = shape == JsonShape::Array;
  JsonRead result{wantArray ? Json::array() : Json::object(), QString(), QString()};
  const FileRead read = readRegularFile(file);
  switch (read.status) {
    case FileRead::Status::missing:
      return result;
    case FileRead::Status::tooLarge:
      try {
        result.keptAsidePath = moveAsideTooLarge(file);
      } catch (const FileSystemError&) {
        result.leftUnread = read.problem(file);  // it stays where it is, unread and never replaced
      }
      return result;
    case FileRead::Status::unreadable:
    case FileRead::Status::notRegular:
      // Nothing can copy it, and nothing may replace it: the writes refuse it too.
      result.leftUnread = read.problem(file);
      return result;
    case FileRead::Status::read:
      break;
  }
  const QByteArray& bytes = read.bytes;
  if (bytes.trimmed().isEmpty()) {
    return result;
  }
  std::optional<Json> parsed = parseJson(bytes);
  if (!parsed || (wantArray ? !parsed->is_array() : !parsed->is_object())) {
    result.keptAsidePath = keepAside(file);
    return result;
  }
  result.value = std::move(*parsed);
  return result;
}

QString StorageFs::keepAside(const QString& file, const QString& tag) {
  // A file that stays damaged across several starts is kept once, not once per start.
  const QFileInfo info(file);
  const QByteArray bytes = readRegularFileBytes(file);
  const QStringList copies = info.dir().entryList({info.fileName() + tag + u'*'}, QDir::Files);
  for (const QString& name : copies) {
    QFile copy(info.dir().filePath(name));
    if (copy.size() == bytes.size() && copy.open(QIODevice::ReadOnly) && copy.readAll() == bytes) {
      return copy.fileName();
    }
  }
  const QString target = keptAsideName(file, tag);
  // A copy through a temporary sibling, so a crash never leaves a torn copy to be trusted.
  replaceFile(target, bytes, false);
  return target;
}

QString StorageFs::moveAsideTooLarge(const QString& file) {
  const QString target = keptAsideName(file, kTooLargeTag);
  const QByteArray src = QFile::encodeName(file);
  const QByteArray dst = QFile::encodeName(target);
  if (::rename(src.constData(), dst.constData()) != 0) {
    throw FileSystemError(QStringLiteral("move aside"), file, errno);
  }
  return target;
}

QString StorageFs::keptAsideOriginal(const QString& copy) {
  for (const QString& tag : {kCorruptTag, kTooLargeTag, QStringLiteral(".conflict-")}) {
    const qsizetype at = copy.lastIndexOf(tag);
    if (at > 0) {
      return copy.left(at);
    }
  }
  return copy;
}

QCoro::Task<Json> StorageFs::readJsonIfExistsAsync(QString file) {
  auto task = runOn(fileIoPool(), [file] { return readJsonIfExists(file); });
  co_return co_await std::move(task);
}

void ModuleFileGuard::holdUnwritten(const QString& file) {
  std::lock_guard lock(heldMutex);
  heldFiles().insert(heldKey(file));
}

void ModuleFileGuard::releaseHeld(const QString& file) {
  std::lock_guard lock(heldMutex);
  heldFiles().remove(heldKey(file));
}

bool ModuleFileGuard::isHeld(const QString& file) {
  std::lock_guard lock(heldMutex);
  return !heldFiles().isEmpty() && heldFiles().contains(heldKey(file));
}

bool StorageFs::writeJsonIfChanged(const QString& file, const Json& map, const Encoder& encoder, int fileMode) {
  const std::string encoded = encoder ? encoder(map) : dumpJson(map);
  if (!ModuleFileGuard::withinLoadLimit(static_cast<qint64>(encoded.size()))) {
    throw FileSystemError(QStringLiteral("write (refused: %1 bytes, more than a load reads)").arg(encoded.size()),
                          file, EFBIG);
  }
  const std::optional<QByteArray> existing = readExistingForReplace(file);
  if (existing && existing->size() == static_cast<qsizetype>(encoded.size()) &&
      std::memcmp(existing->constData(), encoded.data(), encoded.size()) == 0) {
    return false;
  }
  replaceFile(file, QByteArray::fromStdString(encoded), false, fileMode);
  return true;
}

QCoro::Task<bool> StorageFs::writeJsonIfChangedAsync(QString file, Json map,
                                                     Encoder encoder) {
  auto task = runOn(fileIoPool(), [file, map, encoder] { return writeJsonIfChanged(file, map, encoder); });
  co_return co_await std::move(task);
}

void StorageFs::writeTextFile(const QString& file, const QString& text) {
  replaceFile(file, text.toUtf8(), false);
}

void StorageFs::writeBytesFile(const QString& file, const QByteArray& bytes, int fileMode) {
  replaceFile(file, bytes, false, fileMode);
}

FileChangeStamp writeBytesFileStamped(const QString& file, const QByteArray& bytes, int fileMode) {
  FileChangeStamp written;
  replaceFile(file, bytes, false, fileMode, &written);
  return written;
}

std::optional<FileChangeStamp> fileChangeStampOf(const QString& file) {
  struct stat st {};
  if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return stampFrom(st);
}

std::optional<FileChangeStamp> fileChangeStampOfDescriptor(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return stampFrom(st);
}

QCoro::Task<void> StorageFs::writeTextFileAsync(QString file, QString text) {
  auto task = runOn(fileIoPool(), [file, text] { writeTextFile(file, text); });
  co_await std::move(task);
}

QCoro::Task<void> StorageFs::atomicWriteTextAsync(QString file, QString text) {
  const QByteArray bytes = text.toUtf8();
  auto task = WriteQueue::run(file, [file, bytes] { replaceFile(file, bytes, true); });
  co_await std::move(task);
}

QString StorageFs::sanitizeFileSystemName(const QString& name, const QString& fallback) {
  QString out = name.trimmed();
  for (QChar& c : out) {
    switch (c.unicode()) {
      case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
        c = u'_';
        break;
      default:
        break;
    }
  }
  static const QRegularExpression whitespaceRun(QStringLiteral("\\s+"));
  out.replace(whitespaceRun, QStringLiteral(" "));
  // Control characters left after the blanks would make names no file manager can show or type.
  for (QChar& c : out) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
      c = u'_';
    }
  }
  // A name too long for the file system would fail every write of its module.
  out = cutToUtf8Bytes(out, kNameByteLimit).trimmed();
  // "." and ".." name the folder itself or its parent; no name is made of dots alone.
  static const QRegularExpression dotsOnly(QStringLiteral("^\\.+$"));
  if (dotsOnly.match(out).hasMatch()) {
    return fallback;
  }
  return out.isEmpty() ? fallback : out;
}

QString StorageFs::cutToUtf8Bytes(const QString& text, qsizetype maxBytes) {
  if (text.toUtf8().size() <= maxBytes) {
    return text;
  }
  // Grapheme boundaries: a cut never splits a character, a surrogate pair or a combining mark.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype kept = 0;
  qsizetype bytes = 0;
  for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
    const qsizetype more = QStringView(text).mid(kept, next - kept).toUtf8().size();
    if (bytes + more > maxBytes) {
      break;
    }
    bytes += more;
    kept = next;
  }
  return text.left(kept);
}

bool StorageFs::entryExists(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
    return true;
  }
  if (errno == ENOENT || errno == ENOTDIR) {
    return false;
  }
  throw FileSystemError(QStringLiteral("check existence"), path, errno);
}

QString StorageFs::nextAvailableName(const QString& folder, const QString& name, bool directoryName,
                                     const QString& excludingName) {
  return nextAvailableName(folder, name, directoryName, excludingName,
                           [](const QString& path) { return entryExists(path); });
}

// Names are taken as they are: blanks at either end belong to the name, exactly as on disk.
QString StorageFs::nextAvailableName(const QString& folder, const QString& name, bool directoryName,
                                     const QString& excludingName, const std::function<bool(const QString&)>& isTaken) {
  const QString extension = directoryName ? QString() : extensionOf(name);
  QString stem = name.left(name.size() - extension.size());
  // A file system that takes shorter names than most (an encrypted home) gets a shorter stem;
  // the room kept is that of kNameByteLimit below the usual 255 bytes.
  const long nameMax = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
  if (nameMax > 0 && nameMax < 255) {
    stem = cutToUtf8Bytes(stem, std::max<qsizetype>(16, nameMax - (255 - kNameByteLimit))).trimmed();
  }
  const QString first = stem + extension;
  for (qint64 n = 1;; ++n) {
    const QString candidate = n > 1 ? stem + u' ' + QString::number(n) + extension : first;
    if (!excludingName.isEmpty() && candidate == excludingName) {
      return candidate;
    }
    if (!isTaken(PathUtils::join(folder, candidate))) {
      return candidate;
    }
  }
}

QString StorageFs::ensureNamedDirectory(const QString& title, const QString& currentFolder,
                                        const QString& parent) {
  const QString current = currentFolder.isEmpty() ? QString() : PathUtils::trimTrailingSeparators(currentFolder);
  const QString name = nextAvailableName(parent, sanitizeFileSystemName(title), true,
                                         current.isEmpty() ? QString() : entityName(current));
  const QString target = PathUtils::join(parent, name);
  if (current.isEmpty()) {
    ensureFolder(target);
    return target;
  }
  if (current != target && QFileInfo(current).isDir()) {
    ensureFolder(parent);
    const QByteArray src = QFile::encodeName(current);
    const QByteArray dst = QFile::encodeName(target);
    if (::rename(src.constData(), dst.constData()) != 0) {
      throw FileSystemError(QStringLiteral("move folder"), current, errno);
    }
    return target;
  }
  ensureFolder(current);
  return current;
}

QString StorageFs::entityName(const QString& path) {
  const QStringList parts = QString(path).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
  return parts.isEmpty() ? QString() : parts.last();
}

QString StorageFs::extensionOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot <= 0 || dot == name.size() - 1) {
    return QString();
  }
  return name.mid(dot);
}

QString StorageFs::relativePathFromRoot(const QString& dataRoot, const QString& path) {
  const QString root = QString(dataRoot).replace(u'\\', u'/');
  const QString normalized = QString(path).replace(u'\\', u'/');
  const QString prefix = root + u'/';
  return normalized.startsWith(prefix) ? normalized.mid(prefix.size()) : normalized;
}

QString StorageFs::readId(const Json& map, const QString& fallback) {
  return readString(map, "id", fallback);
}

QString StorageFs::readString(const Json& map, const char* key, const QString& fallback) {
  const Json* value = jsonField(map, key);
  if (!value || value->is_null()) {
    return fallback;
  }
  if (!value->is_string()) {
    throw JsonTypeError(std::string("\"") + key + "\" is not a text");
  }
  const QString text = fromJsonString(*value).trimmed();
  return text.isEmpty() ? fallback : text;
}

QString StorageFs::readHeaderValue(const QMap<QString, QString>& headers, const QString& key,
                                   const QString& fallback) {
  const QString text = headers.value(key).trimmed();
  return text.isEmpty() ? fallback : text;
}
