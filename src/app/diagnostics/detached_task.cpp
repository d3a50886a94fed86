/*
 * Runs tasks without a waiting caller by wrapping each in a guard that catches what it throws,
 * asks the installed filter and logs the rest.
 */
#include "app/diagnostics/detached_task.h"

#include <atomic>

#include "app/diagnostics/diagnostic_log.h"

namespace {
std::atomic<UncaughtErrorFilter> harmless{nullptr};

// Taken by value, so the guard's own frame keeps the task alive across its waits.
QCoro::Task<void> runGuarded(QCoro::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    const UncaughtErrorFilter filter = harmless.load();
    if (filter == nullptr || !filter(error)) {
      DiagnosticLog::error(QStringLiteral("uncaught_platform_error"), error);
    }
  }
}
}  // namespace

void startDetached(QCoro::Task<void>&& task) { runGuarded(std::move(task)); }

void setUncaughtErrorFilter(UncaughtErrorFilter filter) { harmless = filter; }
