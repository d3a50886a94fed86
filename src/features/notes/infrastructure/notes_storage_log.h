#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <utility>

#include <qcoro/qcorotask.h>

// Diagnostics of the notes storage: one place, so every operation records the same way.
void logNotesError(const QString& name, const QString& message);
QString describeError(const std::exception_ptr& error);

// Runs the action; a failure is recorded under name and passed on unchanged.
template <typename T>
QCoro::Task<T> measureNotes(QString name, std::function<QCoro::Task<T>()> action) {
  std::exception_ptr failure;
  try {
    auto task = action();
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      co_return;
    } else {
      co_return co_await std::move(task);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  logNotesError(name, describeError(failure));
  std::rethrow_exception(failure);
}
