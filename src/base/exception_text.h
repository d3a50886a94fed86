#pragma once

#include <QString>
#include <exception>

// The message a caught failure carries, or the fallback when it carries none.
inline QString exceptionText(const std::exception_ptr& error, const QString& fallback) {
  if (!error) {
    return fallback;
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return QString::fromUtf8(failure.what());
  } catch (...) {
  }
  return fallback;
}
