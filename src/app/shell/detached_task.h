#pragma once

#include <exception>
#include <functional>

#include <qcoro/qcorotask.h>

// Starts a task nobody waits for. Its failure is an uncaught error: the installed guard may
// swallow it (clipboard errors of the host), everything else goes to the diagnostics log.
void startDetached(QCoro::Task<void>&& task);
template <typename T>
void startDetached(QCoro::Task<T>&& task) {
  startDetached([](QCoro::Task<T> inner) -> QCoro::Task<void> { co_await std::move(inner); }(std::move(task)));
}

// Whether an uncaught error is one of the host's harmless clipboard errors: a platform error
// whose code is "clipboard error" and whose message speaks of getting or setting clipboard
// data (letter case and surrounding blanks do not matter).
bool isIgnorableClipboardException(const std::exception_ptr& error);
// Makes uncaught clipboard errors harmless for the rest of the process.
void installClipboardErrorGuard();
// What the guard answers for an uncaught error (false while no guard is installed).
bool uncaughtErrorHandled(const std::exception_ptr& error);
