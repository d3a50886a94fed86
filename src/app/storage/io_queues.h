#pragma once

#include <QFuture>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <cstddef>
#include <exception>
#include <numeric>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

// The process-wide root I/O queue: one worker thread, so every whole-state read and
// write of every controller runs one after another, in the order they were queued.
QThreadPool* rootIoQueue();

// Workers for file operations that may run side by side (single-file writes, tree scans).
QThreadPool* fileIoPool();

// Every worker pool of the library is made here, so a quit can wait for all of them. Pools
// live until the process ends.
QThreadPool* makeWorkerPool(const QString& name, int threads);
// The names of the pools with work queued or running.
QStringList busyWorkerPools();
// Blocks until every pool has run dry and its threads have ended, for at most timeoutMs;
// true when they have. Static objects that workers use are safe to destroy only after that.
bool stopWorkerPools(int timeoutMs);

namespace detail {
template <typename R>
struct Outcome {
  std::optional<R> value;
  std::exception_ptr error;
};
template <>
struct Outcome<void> {
  std::exception_ptr error;
};
}  // namespace detail

// work(0) .. work(count - 1) on the file workers and the calling thread together, for a read
// whose parts are independent; returns when all have run. The first failure, in index order,
// is rethrown as it was thrown.
template <typename Work>
void runSideBySide(std::size_t count, Work work) {
  std::vector<std::exception_ptr> failures(count);
  std::vector<std::size_t> parts(count);
  std::iota(parts.begin(), parts.end(), std::size_t{0});
  QtConcurrent::blockingMap(fileIoPool(), parts, [&](std::size_t at) {
    try {
      work(at);
    } catch (...) {
      failures[at] = std::current_exception();
    }
  });
  for (const std::exception_ptr& failure : failures) {
    if (failure) {
      std::rethrow_exception(failure);
    }
  }
}

// Runs f on a pool thread and resumes the awaiting coroutine on its own thread with
// f's result; an exception thrown by f is rethrown to the awaiting coroutine.
template <typename F, typename R = std::invoke_result_t<std::decay_t<F>&>>
QCoro::Task<R> runOn(QThreadPool* pool, F f) {
  QFuture<detail::Outcome<R>> future = QtConcurrent::run(pool, [f = std::move(f)]() mutable {
    detail::Outcome<R> outcome;
    try {
      if constexpr (std::is_void_v<R>) {
        f();
      } else {
        outcome.value.emplace(f());
      }
    } catch (...) {
      outcome.error = std::current_exception();
    }
    return outcome;
  });
  detail::Outcome<R> outcome = co_await future;
  if (outcome.error) {
    std::rethrow_exception(outcome.error);
  }
  if constexpr (!std::is_void_v<R>) {
    co_return std::move(*outcome.value);
  }
}
