/*
 * Stores tool results under names that are still free and manages the private temporary folders
 * that tool runs work in. Files and folders are created exclusively, moving to the next number
 * when a name is taken, so existing entries are not overwritten. The temporary root's operations
 * start from path(), which prepares the private folders first. Removal goes depth first and takes
 * links away without following them.
 */
#include "features/it_tools/domain/file_tool_outputs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "app/storage/ensure_folder.h"
#include "app/storage/storage_fs.h"
#include "base/clock.h"
#include "base/unique_clock.h"

namespace {

// Far more numbered names than anyone keeps in one folder; past it the export fails.
constexpr int kMaxNumberedOutputName = 100000;
// 1 MiB, the most a copy holds in memory at a time.
constexpr qint64 kOutputCopyChunkBytes = 1 << 20;

QByteArray outputNativePath(const QString& path) { return QFile::encodeName(path); }

// Closes the file however a round of fillNextFreeFile() is left: by return, exception or continue.
// -1 means there is nothing to close.
struct OutputFileDescriptor {
  int fd = -1;
  ~OutputFileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

void writeAllToOutput(int fd, const char* data, qint64 size, const QString& path) {
  // write() may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
  // remaining 6. A call interrupted by a signal is repeated.
  while (size > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
    if (written < 0) {
      if (errno == EINTR) continue;
      throw FileSystemError(QStringLiteral("write file"), path, errno);
    }
    data += written;
    size -= written;
  }
}

// Creates the first free numbered file exclusively and fills it with write(fd, path).
template <typename Fill>
QString fillNextFreeFile(const QString& folder, const QString& name, int fileMode, Fill fill) {
  for (int n = 1; n <= kMaxNumberedOutputName; ++n) {
    const QString candidate = QDir(folder).filePath(n == 1 ? name : numberedFileToolFileName(name, n));
    OutputFileDescriptor file;
    // O_CREAT with O_EXCL checks and creates in one step, so two writers cannot both get the same
    // name. A link already at that name, even a dangling one, counts as taken.
    file.fd = ::open(outputNativePath(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                     static_cast<mode_t>(fileMode));
    if (file.fd < 0) {
      // Only a taken name leads to the next number; other errors, such as a missing folder, would
      // fail for every number.
      if (errno == EEXIST) continue;
      throw FileSystemError(QStringLiteral("create file"), candidate, errno);
    }
    try {
      // The mode asked for, whatever the process's umask says.
      if (::fchmod(file.fd, static_cast<mode_t>(fileMode)) != 0) {
        throw FileSystemError(QStringLiteral("set file mode"), candidate, errno);
      }
      fill(file.fd, candidate);
      // The path is returned only after the data has been flushed. A failed flush counts as a
      // failed write, and the file is removed again.
      if (::fsync(file.fd) != 0) throw FileSystemError(QStringLiteral("flush file"), candidate, errno);
    } catch (...) {
      ::unlink(outputNativePath(candidate).constData());
      throw;
    }
    return candidate;
  }
  throw FileSystemError(QStringLiteral("create file"), QDir(folder).filePath(name), EEXIST);
}

// mkdir() fails on an existing entry, so here too the check and the creation are one step. Unlike
// the files above, the mode is still narrowed by the umask.
QString makeNextFreeFolder(const QString& folder, const QString& name, mode_t mode) {
  for (int n = 1; n <= kMaxNumberedOutputName; ++n) {
    const QString candidate = QDir(folder).filePath(n == 1 ? name : numberedFileToolFolderName(name, n));
    if (::mkdir(outputNativePath(candidate).constData(), mode) == 0) return candidate;
    if (errno != EEXIST) throw FileSystemError(QStringLiteral("create folder"), candidate, errno);
  }
  throw FileSystemError(QStringLiteral("create folder"), QDir(folder).filePath(name), EEXIST);
}

// Removes a run folder with its contents; a link is removed itself, never followed.
void removeEntryWithoutLinks(const QString& path) {
  // lstat() describes a link itself, so a link to a folder is not taken for a folder and is
  // unlinked below.
  struct stat info {};
  if (::lstat(outputNativePath(path).constData(), &info) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    ::unlink(outputNativePath(path).constData());
    return;
  }
  const QDir dir(path);
  // Hidden and System make the listing include dot files, broken links and sockets. Anything left
  // out would keep the folder from being empty, and rmdir() would fail.
  const QStringList names =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
  for (const QString& name : names) removeEntryWithoutLinks(dir.filePath(name));
  ::rmdir(outputNativePath(path).constData());
}

// The path with its parent's links resolved; the last segment itself stays as it is.
QString resolvedParentPath(const QString& path) {
  // If /t/link points to /data, "/t/link/run" becomes "/data/run". The result is empty when the
  // parent does not exist.
  const QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
  const QString parent = QFileInfo(info.path()).canonicalFilePath();
  if (parent.isEmpty()) return QString();
  return QDir::cleanPath(parent + u'/' + info.fileName());
}

}  // namespace

// 1023 gives "1023 B", 1536 gives "1.5 KB" and 1048576 gives "1.0 MB".
QString formatImageBytes(qint64 bytes) {
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  if (bytes > 1048575) return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
  return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

FileToolNameParts splitFileToolName(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  // A dot at the start is not an extension: ".notes" stays whole, while "a.tar.gz" splits into
  // "a.tar" and ".gz".
  if (dot <= 0) return {name, QString()};
  return {name.left(dot), name.mid(dot)};
}

// "a:b.png" becomes "a_b". The cut at 200 bytes leaves room for a number and an extension within
// the usual limit of 255 bytes for a file name.
QString fileToolOutputStem(const QString& sourcePath) {
  QString stem = splitFileToolName(QFileInfo(sourcePath).fileName()).base;
  static const QString unsafe = QStringLiteral("\\/:*?\"<>|");
  for (QChar& c : stem) {
    if (unsafe.contains(c)) c = u'_';
  }
  return StorageFs::cutToUtf8Bytes(stem, 200);
}

QString numberedFileToolFileName(const QString& name, int n) {
  const FileToolNameParts parts = splitFileToolName(name);
  // The number goes before the extension: "scan.pdf" with 2 becomes "scan-2.pdf".
  return parts.base + u'-' + QString::number(n) + parts.extension;
}

// A dot in a folder name starts no extension, so "v1.2" with 2 becomes "v1.2-2".
QString numberedFileToolFolderName(const QString& name, int n) { return name + u'-' + QString::number(n); }

QString fileToolPrivateBase() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR").trimmed();
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
    return QDir::cleanPath(runtime + QStringLiteral("/verdalis"));
  }
  // The system's temporary folder is shared between users, so the user id keeps their folders
  // apart.
  return QDir::cleanPath(QDir::tempPath() + QStringLiteral("/verdalis-") + QString::number(::getuid()));
}

// Not a plain getter: each call makes sure that the base and then the root inside it are private
// folders, and it can throw.
QString FileToolTemporaryRoot::path() const {
  const QString base = fileToolPrivateBase();
  ensurePrivateFolder(base, PrivateFolderLinks::refuse);
  const QString root = base + u'/' + name_;
  ensurePrivateFolder(root, PrivateFolderLinks::refuse);
  return root;
}

QString FileToolTemporaryRoot::createRunFolder(const QString& name) const {
  const QString clean = StorageFs::cutToUtf8Bytes(name, 200);
  // The name must be a single path segment; "..", or one with a slash, would lead out of the root.
  // The check runs on the shortened name, the one actually used.
  if (clean.isEmpty() || clean == QStringLiteral(".") || clean == QStringLiteral("..") || clean.contains(u'/')) {
    throw FileSystemError(QStringLiteral("create folder"), name, EINVAL);
  }
  return makeNextFreeFolder(path(), clean, 0700);
}

QString FileToolTemporaryRoot::createMicrosecondRunFolder() const {
  return createRunFolder(QString::number(uniqueMicrosecondsSinceEpoch()));
}

void FileToolTemporaryRoot::cleanupExpiredTemporaryOutputs(const QString& preserveDirectory) const {
  const QString root = path();
  const qint64 cutoffSeconds = currentEpochMicros() / 1000000 - kExpirySeconds;
  // Compared as text with the direct children of the root, so the folder to keep must be named by
  // its own path, not by one inside it.
  const QString preserved =
      preserveDirectory.trimmed().isEmpty() ? QString() : QDir::cleanPath(QDir(preserveDirectory.trimmed()).absolutePath());
  const QStringList names =
      QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
  for (const QString& name : names) {
    const QString entry = root + u'/' + name;
    if (entry == preserved) continue;
    struct stat info {};
    // Only real folders expire; loose files and links in the root are left alone.
    if (::lstat(outputNativePath(entry).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    // The age is that of the folder's own modification time, which moves when entries are added to
    // it or removed, not when a file inside is rewritten.
    if (static_cast<qint64>(info.st_mtim.tv_sec) < cutoffSeconds) removeEntryWithoutLinks(entry);
  }
}

void FileToolTemporaryRoot::deleteTemporaryOutput(const QString& folder) const {
  const QString trimmed = folder.trimmed();
  if (trimmed.isEmpty()) return;
  QString root;
  try {
    root = QFileInfo(path()).canonicalFilePath();
  } catch (const FileSystemError&) {
    return;
  }
  const QString target = resolvedParentPath(trimmed);
  // Both sides have their links resolved, so the prefix compares real locations. The slash rules
  // out the root itself and siblings: with root "/t/x", "/t/xy/run" does not match.
  if (root.isEmpty() || target.isEmpty() || !target.startsWith(root + u'/')) return;
  removeEntryWithoutLinks(target);
}

QString writeNextFreeFile(const QString& folder, const QString& name, const QByteArray& bytes, int fileMode) {
  return fillNextFreeFile(folder, name, fileMode, [&bytes](int fd, const QString& path) {
    writeAllToOutput(fd, bytes.constData(), bytes.size(), path);
  });
}

// The source is opened before any target is created, so an unreadable source leaves no empty file
// behind.
QString copyToNextFreeFile(const QString& source, const QString& folder, const QString& name, int fileMode) {
  QFile input(source);
  if (!input.open(QIODevice::ReadOnly)) {
    throw FileSystemError(QStringLiteral("read file"), source, EACCES);
  }
  return fillNextFreeFile(folder, name, fileMode, [&input, &source](int fd, const QString& path) {
    QByteArray chunk(kOutputCopyChunkBytes, Qt::Uninitialized);
    for (;;) {
      const qint64 read = input.read(chunk.data(), chunk.size());
      // Thrown inside the fill step, so fillNextFreeFile() removes the partial copy.
      if (read < 0) throw FileSystemError(QStringLiteral("read file"), source, EIO);
      if (read == 0) break;
      writeAllToOutput(fd, chunk.constData(), read, path);
    }
  });
}

QString createNextFreeFolder(const QString& folder, const QString& name) { return makeNextFreeFolder(folder, name, 0755); }

PdfImageExportResult exportSingleImage(const QString& imagePath, const QString& folder) {
  const QFileInfo image(imagePath);
  if (!image.isFile() || !QFileInfo(folder).isDir()) {
    return {.success = false, .message = QStringLiteral("图片或导出文件夹不存在。")};
  }
  try {
    const QString written = copyToNextFreeFile(image.absoluteFilePath(), folder, image.fileName());
    // The message names the file actually written, including a number it may have been given;
    // outputPath is the folder, and files holds the full path.
    return {.success = true,
            .message = QStringLiteral("图片已另存为 ") + QFileInfo(written).fileName() + QStringLiteral("。"),
            .outputPath = folder,
            .files = {written}};
  } catch (const FileSystemError&) {
    return {.success = false, .message = QStringLiteral("无法写入所选导出文件夹。")};
  }
}
