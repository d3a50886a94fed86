#include "app/storage/ensure_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "app/storage/storage_fs.h"

void ensureFolder(const QString& folder) {
  errno = 0;
  if (!QDir().mkpath(folder)) {
    throw FileSystemError(QStringLiteral("create folder"), folder, errno ? errno : EIO);
  }
}

void ensurePrivateFolder(const QString& folder, PrivateFolderLinks links) {
  const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
  // Missing folders are made from the top down, each one closed from the start.
  QStringList missing;
  const auto present = [](const QString& path) {
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0;
  };
  for (QString current = clean; !present(current); current = QFileInfo(current).path()) {
    missing.prepend(current);
    if (QFileInfo(current).path() == current) {
      break;
    }
  }
  for (const QString& path : missing) {
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
      throw FileSystemError(QStringLiteral("create folder"), path, errno);
    }
  }
  const QByteArray native = QFile::encodeName(clean);
  struct stat info {};
  const int status = links == PrivateFolderLinks::refuse ? ::lstat(native.constData(), &info)
                                                         : ::stat(native.constData(), &info);
  if (status != 0) {
    throw FileSystemError(QStringLiteral("create folder"), clean, errno);
  }
  if (S_ISLNK(info.st_mode)) {
    throw FileSystemError(QStringLiteral("create folder"), clean, ELOOP);
  }
  if (!S_ISDIR(info.st_mode)) {
    throw FileSystemError(QStringLiteral("create folder"), clean, ENOTDIR);
  }
  if (info.st_uid != ::getuid()) {
    throw FileSystemError(QStringLiteral("create folder"), clean, EPERM);
  }
  if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
    throw FileSystemError(QStringLiteral("close folder"), clean, errno);
  }
}
