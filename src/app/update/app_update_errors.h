#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

// The kinds of updater failure that the settings page words differently.
class AppUpdateError : public std::runtime_error {
 public:
  explicit AppUpdateError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString text() const { return QString::fromUtf8(what()); }
};
// The server could not be reached, the connection broke or went silent.
class AppUpdateSocketError : public AppUpdateError {
  using AppUpdateError::AppUpdateError;
};
// The server answered with a status outside 200 to 299.
class AppUpdateHttpError : public AppUpdateError {
  using AppUpdateError::AppUpdateError;
};
// Text that is not valid UTF-8 or JSON, a manifest that is not an object, an unusable address.
class AppUpdateFormatError : public AppUpdateError {
  using AppUpdateError::AppUpdateError;
};

// The message the settings page shows for a failure.
QString humanizeAppUpdateError(const std::exception_ptr& error);
