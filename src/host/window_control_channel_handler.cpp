/*
 * Answers calls on the window channel by checking the arguments first and acting on the main
 * window after that. Malformed arguments get an error and leave the window untouched, and an
 * unknown method name gets the not-implemented answer. The window is held through a QPointer,
 * which turns null once the window is destroyed; a valid call then still reports success and does
 * nothing.
 */
#include "host/window_control_channel_handler.h"

#include "host/main_host_window.h"

namespace {

HostAnswer invalidArgs(const char* message) {
  return HostAnswer::ofError(QStringLiteral("invalid_args"), QString::fromUtf8(message));
}

}  // namespace

OrvikWindowControlChannelHandler::OrvikWindowControlChannelHandler(MainHostWindow* window) : window_(window) {}

void OrvikWindowControlChannelHandler::registerOn(HostChannels& channels) {
  // The lambda captures this, so the handler must stay alive for as long as the channels can
  // deliver calls.
  channels.setHostHandler(QStringLiteral("orvik.windowControl"),
                          [this](HostMethodCall call) { return handleMethodCall(std::move(call)); });
}

// The call is taken by value so that the coroutine owns it; the references to its method and
// arguments below then stay valid until the answer is given.
QCoro::Task<HostAnswer> OrvikWindowControlChannelHandler::handleMethodCall(HostMethodCall call) {
  const QString& method = call.method;
  if (method == QLatin1String("closeMainWindow")) {
    if (window_) {
      window_->close();
    }
    co_return HostAnswer::ofValue();
  }
  if (method == QLatin1String("toggleMainWindowZoom")) {
    if (window_) {
      window_->toggleZoom();
    }
    co_return HostAnswer::ofValue();
  }
  if (method == QLatin1String("setTitlebarDoubleClickEnabled")) {
    // Missing arguments become an invalid QVariant, so they go through the same type check as a
    // value of the wrong kind.
    const QVariant enabled = call.arguments ? call.arguments->value(QStringLiteral("enabled")) : QVariant();
    if (!isHostBool(enabled)) {
      co_return invalidArgs("Expected titlebar double click enabled flag.");
    }
    if (window_) {
      window_->setTitlebarDoubleClickEnabled(enabled.toBool());
    }
    co_return HostAnswer::ofValue();
  }
  if (method == QLatin1String("setTitlebarExclusionRect")) {
    if (!call.arguments || !isHostText(call.arguments->value(QStringLiteral("id")))) {
      co_return invalidArgs("Expected titlebar exclusion rect arguments.");
    }
    const QVariantMap& args = *call.arguments;
    for (const char* key : {"x", "y", "width", "height"}) {
      if (!isHostNumber(args.value(QString::fromLatin1(key)))) {
        co_return invalidArgs("Expected titlebar exclusion rect arguments.");
      }
    }
    if (window_) {
      window_->setTitlebarExclusionRect(args.value(QStringLiteral("id")).toString(),
                                        QRectF(args.value(QStringLiteral("x")).toDouble(),
                                               args.value(QStringLiteral("y")).toDouble(),
                                               args.value(QStringLiteral("width")).toDouble(),
                                               args.value(QStringLiteral("height")).toDouble()));
    }
    co_return HostAnswer::ofValue();
  }
  if (method == QLatin1String("clearTitlebarExclusionRect")) {
    if (!call.arguments || !isHostText(call.arguments->value(QStringLiteral("id")))) {
      co_return invalidArgs("Expected titlebar exclusion rect id.");
    }
    if (window_) {
      window_->clearTitlebarExclusionRect(call.arguments->value(QStringLiteral("id")).toString());
    }
    co_return HostAnswer::ofValue();
  }
  co_return HostAnswer::notImplemented();
}
