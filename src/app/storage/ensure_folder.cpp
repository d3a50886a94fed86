#include "app/storage/ensure_folder.h"

#include <QDir>
#include <cerrno>

#include "app/storage/storage_fs.h"

void ensureFolder(const QString& folder) {
  errno = 0;
  if (!QDir().mkpath(folder)) {
    throw FileSystemError(QStringLiteral("create folder"), folder, errno ? errno : EIO);
  }
}
