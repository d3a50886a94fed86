#include "app/storage/storage_fs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "app/storage/ensure_folder.h"
#include "app/storage/io_queues.h"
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

// Writes bytes to a fresh file and flushes them to disk before closing it.
void writeFlushed(const QString& path, const QByteArray& bytes, int fileMode) {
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

// Temporary sibling, flushed, renamed over the target; the temporary file never outlives a failure.
void replaceFile(const QString& file, const QByteArray& bytes, bool retryTransient,
                 int fileMode = StorageFs::kSharedFileMode) {
  ensureParentFolder(file);
  const QString temporary = StorageFs::temporaryPathFor(file);
  try {
    writeFlushed(temporary, bytes, fileMode);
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

QByteArray readWholeFile(const QString& file) {
  QFile handle(file);
  if (!handle.open(QIODevice::ReadOnly)) {
    throw FileSystemError(QStringLiteral("read"), file, errno ? errno : EIO);
  }
  QByteArray bytes = handle.readAll();
  if (handle.error() != QFileDevice::NoError) {
    throw FileSystemError(QStringLiteral("read"), file, EIO);
  }
  return bytes;
}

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

Json StorageFs::readJsonIfExists(const QString& file) {
  const QFileInfo info(file);
  if (!info.exists() || info.isDir()) {
    return Json::object();
  }
  QFile handle(file);
  if (!handle.open(QIODevice::ReadOnly)) {
    return Json::object();
  }
  const QByteArray bytes = handle.readAll();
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
  JsonRead result{wantArray ? Json::array() : Json::object(), QString()};
  const QFileInfo info(file);
  if (!info.exists() || info.isDir()) {
    return result;
  }
  QFile handle(file);
  if (!handle.open(QIODevice::ReadOnly)) {
    result.keptAsidePath = keepAside(file);
    return result;
  }
  const QByteArray bytes = handle.readAll();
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

QString StorageFs::keepAside(const QString& file) {
  // A file that stays damaged across several starts is kept once, not once per start.
  const QFileInfo info(file);
  const QByteArray bytes = readWholeFile(file);
  const QStringList copies = info.dir().entryList({info.fileName() + QStringLiteral(".corrupt-*")}, QDir::Files);
  for (const QString& name : copies) {
    QFile copy(info.dir().filePath(name));
    if (copy.size() == bytes.size() && copy.open(QIODevice::ReadOnly) && copy.readAll() == bytes) {
      return copy.fileName();
    }
  }
  const QString stamp = currentLocalDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = file + QStringLiteral(".corrupt-") + stamp;
  for (int n = 2; QFileInfo::exists(target); ++n) {
    target = file + QStringLiteral(".corrupt-") + stamp + u'-' + QString::number(n);
  }
  if (!QFile::copy(file, target)) {
    throw FileSystemError(QStringLiteral("keep aside"), file, errno ? errno : EIO);
  }
  return target;
}

QCoro::Task<Json> StorageFs::readJsonIfExistsAsync(QString file) {
  auto task = runOn(fileIoPool(), [file] { return readJsonIfExists(file); });
  co_return co_await std::move(task);
}

bool StorageFs::writeJsonIfChanged(const QString& file, const Json& map, const Encoder& encoder, int fileMode) {
  const std::string encoded = encoder ? encoder(map) : dumpJson(map);
  const QFileInfo info(file);
  if (info.exists() && !info.isDir()) {
    const QByteArray existing = readWholeFile(file);
    if (existing.size() == static_cast<qsizetype>(encoded.size()) &&
        std::memcmp(existing.constData(), encoded.data(), encoded.size()) == 0) {
      return false;
    }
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
  return out.isEmpty() ? fallback : out;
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
  const QString stem = name.left(name.size() - extension.size());
  for (qint64 n = 1;; ++n) {
    const QString candidate = n > 1 ? stem + u' ' + QString::number(n) + extension : name;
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
