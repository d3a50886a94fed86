#include "app/shell/detached_task.h"

#include <atomic>

#include "app/diagnostics/diagnostic_log.h"
#include "app/platform/host_channels.h"

namespace {
std::atomic<bool> clipboardGuardInstalled{false};

QCoro::Task<void> runGuarded(QCoro::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!uncaughtErrorHandled(error)) {
      DiagnosticLog::error(QStringLiteral("uncaught_platform_error"), error);
    }
  }
}
}  // namespace

void startDetached(QCoro::Task<void>&& task) {
  // The wrapper runs eagerly up to its first wait and then lives on its own.
  runGuarded(std::move(task));
}

bool isIgnorableClipboardException(const std::exception_ptr& error) {
  if (!error) {
    return false;
  }
  try {
    std::rethrow_exception(error);
  } catch (const HostPlatformError& platform) {
    if (platform.error().code.trimmed().toLower() != QStringLiteral("clipboard error")) {
      return false;
    }
    const QString message = platform.error().message.trimmed().toLower();
    return message.contains(QStringLiteral("unable to get clipboard data")) ||
           message.contains(QStringLiteral("unable to set clipboard data"));
  } catch (...) {
    return false;
  }
}

void installClipboardErrorGuard() { clipboardGuardInstalled = true; }

bool uncaughtErrorHandled(const std::exception_ptr& error) {
  return clipboardGuardInstalled && isIgnorableClipboardException(error);
}
