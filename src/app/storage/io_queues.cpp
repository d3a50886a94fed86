#include "app/storage/io_queues.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "app/storage/unwaited_pools.h"

namespace {
std::mutex poolsMutex;
std::vector<QThreadPool*>& pools() {
  static std::vector<QThreadPool*> all;
  return all;
}
std::vector<QThreadPool*>& unwaitedPools() {
  static std::vector<QThreadPool*> unwaited;
  return unwaited;
}

std::vector<std::pair<QPointer<QObject>, std::function<void()>>>& quitCancels() {
  static std::vector<std::pair<QPointer<QObject>, std::function<void()>>> cancels;
  return cancels;
}

QThreadPool* makePool(const QString& name, int threads, bool waited) {
  auto* pool = new QThreadPool();
  pool->setObjectName(name);
  pool->setMaxThreadCount(threads);
  // Idle threads go away; a single-thread queue still runs strictly in order.
  pool->setExpiryTimeout(30000);
  std::lock_guard lock(poolsMutex);
  pools().push_back(pool);
  if (!waited) {
    unwaitedPools().push_back(pool);
  }
  return pool;
}
}  // namespace

QThreadPool* makeWorkerPool(const QString& name, int threads) { return makePool(name, threads, true); }

QThreadPool* makeUnwaitedWorkerPool(const QString& name, int threads) { return makePool(name, threads, false); }

void addQuitCancel(QObject* owner, std::function<void()> cancel) {
  std::erase_if(quitCancels(), [](const auto& entry) { return entry.first.isNull(); });
  quitCancels().emplace_back(owner, std::move(cancel));
}

void cancelWorkAtQuit() {
  // A cancel may add or drop others: run over a copy.
  const auto cancels = quitCancels();
  for (const auto& [owner, cancel] : cancels) {
    if (owner) {
      cancel();
    }
  }
}

QStringList busyWorkerPools() {
  QStringList busy;
  std::lock_guard lock(poolsMutex);
  const std::vector<QThreadPool*>& unwaited = unwaitedPools();
  for (QThreadPool* pool : pools()) {
    if (std::find(unwaited.begin(), unwaited.end(), pool) != unwaited.end()) {
      continue;
    }
    // A queued job always has a thread taken: the pool queues only when all of them are.
    if (pool->activeThreadCount() > 0) {
      busy.append(pool->objectName());
    }
  }
  return busy;
}

bool stopWorkerPools(int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  std::vector<QThreadPool*> all;
  {
    std::lock_guard lock(poolsMutex);
    all = pools();
    // What such a pool has not started yet nobody waits for any more.
    for (QThreadPool* pool : unwaitedPools()) {
      pool->clear();
    }
  }
  bool stopped = true;
  for (QThreadPool* pool : all) {
    stopped = pool->waitForDone(int(std::max<qint64>(0, deadline.remainingTime()))) && stopped;
  }
  return stopped;
}

QThreadPool* rootIoQueue() {
  static QThreadPool* pool = makeWorkerPool(QStringLiteral("verdalis-root-io"), 1);
  return pool;
}

QThreadPool* fileIoPool() {
  static QThreadPool* pool = makeWorkerPool(QStringLiteral("verdalis-file-io"), 4);
  return pool;
}
