#pragma once

#include <exception>

// Whether an uncaught error is one of the host's harmless clipboard errors: a platform error
// whose code is "clipboard error" and whose message speaks of getting or setting clipboard
// data (letter case and surrounding blanks do not matter).
bool isIgnorableClipboardException(const std::exception_ptr& error);
// Makes uncaught clipboard errors of detached tasks harmless for the rest of the process.
void installClipboardErrorGuard();
// What the guard answers for an uncaught error (false while no guard is installed).
bool uncaughtErrorHandled(const std::exception_ptr& error);
