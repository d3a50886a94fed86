/*
 * Routes named method calls between the library and the host, and turns the answers into values or
 * exceptions. callHost and callLibrary share dispatch and differ only in the handler table they
 * pass to it. Library code calls invokeHostMethod, which goes through the shared registry and
 * throws for an answer that is not a value; invokeOptionalHostMethod wraps it and turns those two
 * exceptions into an empty result. The tables have no lock, so registering and calling belong on
 * one thread.
 */
#include "app/platform/host_channels.h"

#include <utility>

HostAnswer HostAnswer::ofValue(QVariant value) {
  HostAnswer answer;
  answer.kind_ = Kind::value;
  answer.value_ = std::move(value);
  return answer;
}

HostAnswer HostAnswer::ofError(QString code, QString message, QVariant details) {
  HostAnswer answer;
  answer.kind_ = Kind::error;
  answer.error_ = HostChannelError{std::move(code), std::move(message), std::move(details)};
  return answer;
}

HostAnswer HostAnswer::notImplemented() {
  HostAnswer answer;
  answer.kind_ = Kind::notImplemented;
  return answer;
}

// The base class is initialised before error_, so the text is built while error is still whole,
// and only then is it moved. Code "denied" with message "No access" gives "denied No access".
HostPlatformError::HostPlatformError(HostChannelError error)
    : std::runtime_error((error.code + u' ' + error.message).toStdString()), error_(std::move(error)) {}

HostServiceMissing::HostServiceMissing(QString channel, QString method)
    : std::runtime_error(("No implementation for " + method + " on channel " + channel).toStdString()),
      channel_(std::move(channel)),
      method_(std::move(method)) {}

HostChannels& HostChannels::shared() {
  static HostChannels channels;
  return channels;
}

void HostChannels::setHostHandler(const QString& channel, HostMethodHandler handler) {
  if (!handler) {
    hostHandlers_.remove(channel);
    return;
  }
  // Removal leaves the name in hostOrder_, so a channel set again later gets its old place back:
  // set a, set b, remove a, set a lists a, b.
  if (!hostOrder_.contains(channel)) {
    hostOrder_.append(channel);
  }
  hostHandlers_.insert(channel, std::move(handler));
}

void HostChannels::setLibraryHandler(const QString& channel, HostMethodHandler handler) {
  if (!handler) {
    libraryHandlers_.remove(channel);
    return;
  }
  libraryHandlers_.insert(channel, std::move(handler));
}

bool HostChannels::hasHostHandler(const QString& channel) const { return hostHandlers_.contains(channel); }

bool HostChannels::hasLibraryHandler(const QString& channel) const { return libraryHandlers_.contains(channel); }

QStringList HostChannels::hostChannelNames() const {
  QStringList names;
  for (const QString& name : hostOrder_) {
    if (hostHandlers_.contains(name)) {
      names.append(name);
    }
  }
  return names;
}

QCoro::Task<HostAnswer> HostChannels::callHost(QString channel, HostMethodCall call) {
  auto task = dispatch(hostHandlers_, std::move(channel), std::move(call));
  co_return co_await std::move(task);
}

QCoro::Task<HostAnswer> HostChannels::callLibrary(QString channel, HostMethodCall call) {
  auto task = dispatch(libraryHandlers_, std::move(channel), std::move(call));
  co_return co_await std::move(task);
}

QCoro::Task<HostAnswer> HostChannels::dispatch(const QHash<QString, HostMethodHandler>& handlers, QString channel,
                                               HostMethodCall call) {
  const auto found = handlers.constFind(channel);
  if (found == handlers.constEnd()) {
    co_return HostAnswer::notImplemented();
  }
  // A copy, so a handler that replaces itself while a call runs does not pull the rug.
  const HostMethodHandler handler = found.value();
  // The frame holds the handler until the awaited task ends, which keeps the captures of a handler
  // written as a lambda coroutine alive across its suspensions. It cannot be empty, since the
  // setters remove the entry instead of storing an empty function.
  auto task = handler(std::move(call));
  co_return co_await std::move(task);
}

QCoro::Task<QVariant> invokeHostMethod(QString channel, QString method, std::optional<QVariantMap> arguments) {
  // channel and method are copied here, not moved, because the exception at the end still needs
  // them.
  auto task = HostChannels::shared().callHost(channel, HostMethodCall{method, std::move(arguments)});
  const HostAnswer answer = co_await std::move(task);
  switch (answer.kind()) {
    case HostAnswer::Kind::value:
      co_return answer.value();
    case HostAnswer::Kind::error:
      throw HostPlatformError(answer.error());
    case HostAnswer::Kind::notImplemented:
      break;
  }
  throw HostServiceMissing(channel, method);
}

bool isHostText(const QVariant& value) { return value.typeId() == QMetaType::QString; }

bool isHostBool(const QVariant& value) { return value.typeId() == QMetaType::Bool; }

// Tests the stored type and converts nothing, so a bool or the text "12" is not a number here.
bool isHostNumber(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

QString hostTextArgument(const QVariantMap& arguments, const QString& key) {
  const QVariant value = arguments.value(key);
  // toString alone would turn a number such as 5 into "5"; the type test gives an empty text
  // instead.
  return isHostText(value) ? value.toString() : QString();
}

// A host that answers with nothing still gives an engaged optional holding a null QVariant; only
// the two caught failures give nullopt, so callers can tell the cases apart.
QCoro::Task<std::optional<QVariant>> invokeOptionalHostMethod(QString channel, QString method,
                                                              std::optional<QVariantMap> arguments) {
  try {
    auto task = invokeHostMethod(std::move(channel), std::move(method), std::move(arguments));
    co_return co_await std::move(task);
  } catch (const HostPlatformError&) {
  } catch (const HostServiceMissing&) {
  }
  co_return std::nullopt;
}

bool hostAnswerAsBool(const QVariant& value, const QString& method) {
  if (value.isNull()) {
    return false;
  }
  if (!isHostBool(value)) {
    throw HostAnswerTypeError(("Expected a bool answer to " + method).toStdString());
  }
  return value.toBool();
}

void hostDebugLine(const QString& line) { qDebug().noquote() << line; }
