#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

// One call on a named channel: a method name and, unless the caller sent none, a map of
// string keys. Values are Qt value types, so they cross the boundary as copies. The few
// methods whose argument is not a map (a canvas view's "setScene" and "message" take a text)
// carry it in `value`, with `arguments` left empty.
struct HostMethodCall {
  QString method;
  std::optional<QVariantMap> arguments;
  QVariant value = {};
};

// An error answer: a code of lower-case words joined by underscores, an English message and
// optional details (usually a text).
struct HostChannelError {
  QString code;
  QString message;
  QVariant details;
};

// What the other side answers: a value (a null QVariant is "nothing"), an error, or that it
// does not implement the method.
class HostAnswer {
 public:
  enum class Kind { value, error, notImplemented };

  static HostAnswer ofValue(QVariant value = {});
  static HostAnswer ofError(QString code, QString message, QVariant details = {});
  static HostAnswer notImplemented();

  Kind kind() const { return kind_; }
  bool isValue() const { return kind_ == Kind::value; }
  bool isError() const { return kind_ == Kind::error; }
  bool isNotImplemented() const { return kind_ == Kind::notImplemented; }
  const QVariant& value() const { return value_; }
  const HostChannelError& error() const { return error_; }

 private:
  Kind kind_ = Kind::value;
  QVariant value_;
  HostChannelError error_;
};

using HostMethodHandler = std::function<QCoro::Task<HostAnswer>(HostMethodCall)>;

// The other side answered with an error.
class HostPlatformError : public std::runtime_error {
 public:
  explicit HostPlatformError(HostChannelError error);
  const HostChannelError& error() const { return error_; }

 private:
  HostChannelError error_;
};

// Nobody handles the channel, or the handler does not implement the method.
class HostServiceMissing : public std::runtime_error {
 public:
  HostServiceMissing(QString channel, QString method);
  const QString& channel() const { return channel_; }
  const QString& method() const { return method_; }

 private:
  QString channel_;
  QString method_;
};

// The answer had a shape the caller cannot use.
class HostAnswerTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The named channels between the library and the host, one registry per process. Each
// channel has at most one handler on each side: the host's answers the library's calls, the
// library's answers the few calls the host makes back. Everything runs on the UI thread.
class HostChannels {
 public:
  static HostChannels& shared();

  // Installs (or replaces, or with an empty function removes) a side's handler.
  void setHostHandler(const QString& channel, HostMethodHandler handler);
  void setLibraryHandler(const QString& channel, HostMethodHandler handler);
  bool hasHostHandler(const QString& channel) const;
  bool hasLibraryHandler(const QString& channel) const;
  // The channels that have a host handler, in the order they were first registered.
  QStringList hostChannelNames() const;

  // A call from the library to the host. A missing handler answers not implemented.
  QCoro::Task<HostAnswer> callHost(QString channel, HostMethodCall call);
  // A call from the host back into the library, answered the same way.
  QCoro::Task<HostAnswer> callLibrary(QString channel, HostMethodCall call);

 private:
  QCoro::Task<HostAnswer> dispatch(const QHash<QString, HostMethodHandler>& handlers, QString channel,
                                   HostMethodCall call);

  QHash<QString, HostMethodHandler> hostHandlers_;
  QHash<QString, HostMethodHandler> libraryHandlers_;
  QStringList hostOrder_;
};

// The library's way to call the host: the answer's value, or HostPlatformError /
// HostServiceMissing thrown for the other two kinds of answer.
QCoro::Task<QVariant> invokeHostMethod(QString channel, QString method,
                                       std::optional<QVariantMap> arguments = std::nullopt);

// Helpers shared by both sides for reading answers and arguments.
bool isHostText(const QVariant& value);
bool isHostBool(const QVariant& value);
bool isHostNumber(const QVariant& value);
// A text value of the map, or an empty text when the key is missing or not a text.
QString hostTextArgument(const QVariantMap& arguments, const QString& key);

// For optional services: the answer's value, or nothing when the host answered with an error
// or lacks the method. Other failures still reach the caller.
QCoro::Task<std::optional<QVariant>> invokeOptionalHostMethod(QString channel, QString method,
                                                              std::optional<QVariantMap> arguments = std::nullopt);
// An answer that must be a bool or nothing (which counts as false); anything else is an
// ordinary error for the caller.
bool hostAnswerAsBool(const QVariant& value, const QString& method);
// A line for developers on the debug console; never written to a file.
void hostDebugLine(const QString& line);
