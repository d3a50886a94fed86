#pragma once

#include <exception>

#include <qcoro/qcorotask.h>

// Starts a task nobody waits for: it runs up to its first wait now and then lives on by
// itself. Its failure is an uncaught error: it goes to the diagnostics log as
// "uncaught_platform_error" unless the installed filter declares it harmless.
void startDetached(QCoro::Task<void>&& task);
template <typename T>
void startDetached(QCoro::Task<T>&& task) {
  startDetached([](QCoro::Task<T> inner) -> QCoro::Task<void> { co_await std::move(inner); }(std::move(task)));
}

// The test for harmless uncaught errors; none until one is installed.
using UncaughtErrorFilter = bool (*)(const std::exception_ptr& error);
void setUncaughtErrorFilter(UncaughtErrorFilter filter);
