/*
 * Runs the jobs of one path in order by chaining gates: each job waits on the gate of the job
 * before it and opens its own on leaving. The map holds just the newest gate of each key, so
 * waiting on that one covers the whole chain. Waiters copy the gates first, so jobs queued later
 * do not prolong the wait.
 */
#include "app/storage/write_queue.h"

#include <QHash>
#include <vector>

namespace {

QHash<QString, std::shared_ptr<AsyncGate>>& tails() {
  static QHash<QString, std::shared_ptr<AsyncGate>> map;
  return map;
}

QCoro::Task<void> awaitAll(std::vector<std::shared_ptr<AsyncGate>> gates) {
  for (const std::shared_ptr<AsyncGate>& gate : gates) {
    if (!gate->isOpen()) {
      co_await *gate;
    }
  }
}

}  // namespace

// "A\\b//C/" becomes "a/b/c", while a lone "/" stays.
QString WriteQueue::key(const QString& path) {
  QString key;
  key.reserve(path.size());
  for (const QChar c : path) {
    const QChar slashed = c == u'\\' ? u'/' : c;
    if (slashed == u'/' && key.endsWith(u'/')) {
      continue;
    }
    key.append(slashed);
  }
  if (key.size() > 1 && key.endsWith(u'/')) {
    key.chop(1);
  }
  return key.toLower();
}

WriteQueue::Place WriteQueue::take(const QString& path) {
  Place place{key(path), nullptr, std::make_shared<AsyncGate>()};
  // A new key inserts a null gate, so its first job has nothing to wait for.
  std::shared_ptr<AsyncGate>& tail = tails()[place.key];
  place.previous = std::move(tail);
  tail = place.mine;
  return place;
}

void WriteQueue::leave(const Place& place) {
  place.mine->open();
  // A later job of the same key may already have taken the entry.
  const auto it = tails().find(place.key);
  // Erasing a later job's gate would let the next job start beside it.
  if (it != tails().end() && it.value() == place.mine) {
    tails().erase(it);
  }
}

QCoro::Task<void> WriteQueue::waitForWritesUnder(QString path) {
  const QString folder = key(path);
  // The added slash keeps "/a" from matching "/ab".
  const QString below = folder.endsWith(u'/') ? folder : folder + u'/';
  std::vector<std::shared_ptr<AsyncGate>> pending;
  for (auto it = tails().cbegin(); it != tails().cend(); ++it) {
    if (it.key() == folder || it.key().startsWith(below)) {
      pending.push_back(it.value());
    }
  }
  auto waiting = awaitAll(std::move(pending));
  co_await std::move(waiting);
}

QCoro::Task<void> WriteQueue::waitForIdle() {
  std::vector<std::shared_ptr<AsyncGate>> pending;
  for (auto it = tails().cbegin(); it != tails().cend(); ++it) {
    pending.push_back(it.value());
  }
  auto waiting = awaitAll(std::move(pending));
  co_await std::move(waiting);
}

int WriteQueue::pendingPaths() { return static_cast<int>(tails().size()); }
