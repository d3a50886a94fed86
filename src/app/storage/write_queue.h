#pragma once

#include <QString>
#include <memory>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "app/storage/async_gate.h"
#include "app/storage/io_queues.h"

// The one background write path of every storage: process-wide per-path queues of
// asynchronous jobs. Jobs of one path run one after another in the order they were queued,
// each starting when the one before has ended, whatever its outcome; jobs of different paths
// run side by side. Paths are compared by key() everywhere: when queueing, when waiting and
// when waiting for everything below a folder. Used from the UI thread only.
class WriteQueue {
 public:
  // Backslashes read as slashes, repeated and trailing slashes dropped, letter case ignored.
  static QString key(const QString& path);

  // Queues job under path and ends with the job's own outcome. The place in the queue is
  // taken by this call, so the order is the order of the calls. The returned task may be
  // dropped (or handed to startDetached); the job still runs.
  template <typename Job, typename R = typename std::invoke_result_t<Job&>::value_type>
  static QCoro::Task<R> enqueue(QString path, Job job) {
    const Place place = take(path);
    if (place.previous && !place.previous->isOpen()) {
      co_await *place.previous;
    }
    const Leave leave{place};
    auto running = job();
    co_return co_await std::move(running);
  }

  // The same for synchronous file work, which runs on the file I/O pool.
  template <typename F, typename R = std::invoke_result_t<std::decay_t<F>&>>
  static QCoro::Task<R> run(QString path, F work) {
    return enqueue(std::move(path), [work = std::move(work)]() mutable { return runOn(fileIoPool(), std::move(work)); });
  }

  // Ends when every job queued so far under path, or under a path below it, has ended.
  static QCoro::Task<void> waitForWritesUnder(QString path);
  // Ends when every job queued so far has ended (the drain before a quit).
  static QCoro::Task<void> waitForIdle();
  // The number of keys with a job queued or running.
  static int pendingPaths();

 private:
  struct Place {
    QString key;
    std::shared_ptr<AsyncGate> previous;
    std::shared_ptr<AsyncGate> mine;
  };
  struct Leave {
    const Place& place;
    ~Leave() { leave(place); }
  };
  static Place take(const QString& path);
  static void leave(const Place& place);
};
