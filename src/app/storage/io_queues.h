#pragma once

#include <QFuture>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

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
