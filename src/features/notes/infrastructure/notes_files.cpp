#include "features/notes/infrastructure/notes_files.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "features/notes/infrastructure/notes_paths.h"

namespace notes_fs {
namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// lstat: true when an entry (of any kind, a dangling link included) is at path.
bool entryExists(const QString& path, struct stat* out = nullptr) {
  struct stat st {};
  if (::lstat(native(path).constData(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return false;
    }
    throw FileSystemError(QStringLiteral("check existence"), path, errno);
  }
  if (out != nullptr) {
    *out = st;
  }
  return true;
}

bool statFollowing(const QString& path, struct stat* out) {
  if (::stat(native(path).constData(), out) != 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) {
      return false;
    }
    throw FileSystemError(QStringLiteral("check existence"), path, errno);
  }
  return true;
}

}  // namespace

QString nextAvailableBundleName(const QString& directory, const QString& fileName, const QString& excludingName) {
  return StorageFs::nextAvailableName(directory, fileName, false, excludingName, [](const QString& path) {
    return StorageFs::entryExists(path) || StorageFs::entryExists(sidecarPath(path)) ||
           StorageFs::entryExists(trashMetaPath(path)) || StorageFs::entryExists(noteAssetsDirectory(path));
  });
}

void renameNoReplace(const QString& from, const QString& to) {
  const QByteArray source = native(from);
  const QByteArray target = native(to);
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
    return;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    throw FileSystemError(QStringLiteral("rename"), from, errno);
  }
  // File systems without the no-replace flag: check first, then rename.
  if (entryExists(to)) {
    throw FileSystemError(QStringLiteral("rename"), to, EEXIST);
  }
  if (::rename(source.constData(), target.constData()) != 0) {
    throw FileSystemError(QStringLiteral("rename"), from, errno);
  }
}

void makeDirectories(const QString& directory) {
  if (isDirectory(directory)) {
    return;
  }
  errno = 0;
  if (!QDir().mkpath(directory)) {
    throw FileSystemError(QStringLiteral("create folder"), directory, errno ? errno : EACCES);
  }
}

void removeTree(const QString& path) {
  struct stat st {};
  if (!entryExists(path, &st)) {
    return;
  }
  const QByteArray name = native(path);
  if (S_ISDIR(st.st_mode)) {
    const QStringList children =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& child : children) {
      removeTree(PathUtils::join(path, child));
    }
    if (::rmdir(name.constData()) != 0) {
      throw FileSystemError(QStringLiteral("delete folder"), path, errno);
    }
    return;
  }
  if (::unlink(name.constData()) != 0) {
    throw FileSystemError(QStringLiteral("delete"), path, errno);
  }
}

void copyDirectoryRecursive(const QString& source, const QString& target) {
  makeDirectories(target);
  const QStringList children =
      QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& child : children) {
    const QString from = PathUtils::join(source, child);
    const QString to = PathUtils::join(target, child);
    struct stat st {};
    if (!entryExists(from, &st)) {
      continue;
    }
    if (S_ISLNK(st.st_mode) && !statFollowing(from, &st)) {
      continue;  // dangling link
    }
    if (S_ISDIR(st.st_mode)) {
      struct stat own {};
      entryExists(from, &own);
      if (!S_ISLNK(own.st_mode)) {
        copyDirectoryRecursive(from, to);
      }
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      continue;
    }
    if (isFile(to)) {
      removeTree(to);
    }
    QFile input(from);
    if (!input.copy(to)) {
      throw FileSystemError(QStringLiteral("copy"), from, errno ? errno : EIO);
    }
  }
}

bool isFile(const QString& path) {
  struct stat st {};
  return statFollowing(path, &st) && !S_ISDIR(st.st_mode);
}

bool isDirectory(const QString& path) {
  struct stat st {};
  return statFollowing(path, &st) && S_ISDIR(st.st_mode);
}

namespace {
ReadFaultInjector& readFaultInjector() {
  static ReadFaultInjector injector;
  return injector;
}
}  // namespace

void setReadFaultInjector(ReadFaultInjector injector) { readFaultInjector() = std::move(injector); }

int injectedReadFault(const QString& path) {
  const ReadFaultInjector& injector = readFaultInjector();
  return injector ? injector(path) : 0;
}

namespace {
BeforeReplaceHook& beforeReplaceHook() {
  static BeforeReplaceHook hook;
  return hook;
}
}  // namespace

void setBeforeReplaceHook(BeforeReplaceHook hook) { beforeReplaceHook() = std::move(hook); }

void runBeforeReplaceHook(const QString& path) {
  if (const BeforeReplaceHook& hook = beforeReplaceHook()) {
    hook(path);
  }
}

}  // namespace notes_fs
