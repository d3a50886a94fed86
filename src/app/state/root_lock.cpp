#include "app/state/root_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/diagnostics/diagnostic_log.h"
#include "app/storage/path_utils.h"

namespace {
std::atomic<int> lockFault{0};

struct Held {
  int fd = -1;
  int users = 0;
};
std::mutex& heldMutex() {
  static std::mutex mutex;
  return mutex;
}
// The roots this process holds, by their canonical path; taken and given back under the mutex,
// so a root released here is never seen as held by another program.
QHash<QString, Held>& held() {
  static QHash<QString, Held> locks;
  return locks;
}

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

void logUnlocked(const QString& root, const QString& why) {
  DiagnosticLog::error(QStringLiteral("workspace.lock"),
                       QStringLiteral("%1 is opened without a lock: %2").arg(root, why));
}
}  // namespace

namespace detail {
void setRootLockFault(int osCode) { lockFault = osCode; }
}  // namespace detail

WorkspaceRootInUseError::WorkspaceRootInUseError(const QString& root)
    : std::runtime_error(QStringLiteral("the data root %1 is in use by another program").arg(root).toStdString()) {}

std::shared_ptr<WorkspaceRootLock> WorkspaceRootLock::acquire(const QString& root) {
  const QFileInfo info(root);
  const QString key = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
  const std::lock_guard guard(heldMutex());
  const auto mine = held().find(key);
  if (mine != held().end()) {
    ++mine->users;
    return std::shared_ptr<WorkspaceRootLock>(new WorkspaceRootLock(key, mine->fd));
  }
  const QByteArray file = QFile::encodeName(PathUtils::join(key, QString::fromLatin1(kFileName)));
  int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
    fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);  // a lock needs no write access
  }
  if (fd < 0) {
    logUnlocked(key, QStringLiteral("the lock file cannot be opened: ") + errnoText(errno));
  } else {
    const int injected = lockFault.load();
    const int result = injected != 0 ? -1 : ::flock(fd, LOCK_EX | LOCK_NB);
    const int code = injected != 0 ? injected : errno;
    if (result != 0 && code == EWOULDBLOCK) {
      ::close(fd);
      throw WorkspaceRootInUseError(key);
    }
    if (result != 0) {
      // NFS without a lock service, some FUSE file systems: the root still opens.
      ::close(fd);
      logUnlocked(key, QStringLiteral("the file system keeps no locks: ") + errnoText(code));
      fd = -1;
    }
  }
  held().insert(key, Held{fd, 1});
  return std::shared_ptr<WorkspaceRootLock>(new WorkspaceRootLock(key, fd));
}

bool WorkspaceRootLock::isOpenWithoutLock(const QString& root) {
  const QFileInfo info(root);
  const QString key = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
  const std::lock_guard guard(heldMutex());
  const auto mine = held().constFind(key);
  return mine != held().constEnd() && mine->fd < 0;
}

WorkspaceRootLock::~WorkspaceRootLock() {
  const std::lock_guard guard(heldMutex());
  const auto mine = held().find(key_);
  if (mine == held().end() || --mine->users > 0) {
    return;
  }
  if (mine->fd >= 0) {
    ::close(mine->fd);  // closing the descriptor releases the lock
  }
  held().erase(mine);
}
