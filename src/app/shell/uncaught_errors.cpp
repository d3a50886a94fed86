/*
 * Sorts uncaught errors into ignorable and real ones: the guard sets a process-wide flag and
 * registers the filter, which unpacks the stored exception and compares its type, code and
 * message.
 */
#include "app/shell/uncaught_errors.h"

#include <atomic>

#include "app/diagnostics/detached_task.h"
#include "app/platform/host_channels.h"

namespace {
std::atomic<bool> clipboardGuardInstalled{false};

}  // namespace

bool isIgnorableClipboardException(const std::exception_ptr& error) {
  if (!error) {
    return false;
  }
  // An exception_ptr has no accessors, so it is rethrown here to reach the platform error's
  // fields.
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

void installClipboardErrorGuard() {
  clipboardGuardInstalled = true;
  setUncaughtErrorFilter(&uncaughtErrorHandled);
}

bool uncaughtErrorHandled(const std::exception_ptr& error) {
  return clipboardGuardInstalled && isIgnorableClipboardException(error);
}
