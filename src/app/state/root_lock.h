#pragma once

#include <QString>
#include <memory>
#include <stdexcept>

// Another program holds the data root: loading it here would let two programs write one
// workspace and undo each other's changes.
class WorkspaceRootInUseError : public std::runtime_error {
 public:
  explicit WorkspaceRootInUseError(const QString& root);
};

// The advisory lock a program holds on the data root it has loaded: a lock file in the root
// ("<root>/.verdalis.lock"), locked with flock(2). The kernel releases it when the process
// ends, however it ends, so a crash leaves no stale lock. Within one process a root is locked
// once and shared by whoever loads it. A root whose file system keeps no locks (or where the
// lock file cannot be made) is opened all the same, without a lock, and the log says so.
class WorkspaceRootLock {
 public:
  static constexpr const char* kFileName = ".verdalis.lock";

  // The lock of root, taken now or shared with its holder in this process. Throws
  // WorkspaceRootInUseError when another process holds it. Never blocks.
  static std::shared_ptr<WorkspaceRootLock> acquire(const QString& root);
  ~WorkspaceRootLock();

  WorkspaceRootLock(const WorkspaceRootLock&) = delete;
  WorkspaceRootLock& operator=(const WorkspaceRootLock&) = delete;

  // False when the root is open without a lock.
  bool isLocked() const { return fd_ >= 0; }
  // True while this process holds root open without a lock (its file system keeps none):
  // another program may write it meanwhile.
  static bool isOpenWithoutLock(const QString& root);

 private:
  WorkspaceRootLock(QString key, int fd) : key_(std::move(key)), fd_(fd) {}
  QString key_;
  int fd_ = -1;
};

namespace detail {
// Test seam: a non-zero errno makes every flock fail with it (a file system without locks).
void setRootLockFault(int osCode);
}  // namespace detail
