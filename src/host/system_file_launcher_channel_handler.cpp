#include "host/system_file_launcher_channel_handler.h"

#include <QClipboard>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>

#include <qcoro/qcorodbuspendingcall.h>

#include "host/host_log.h"

namespace {

constexpr int kFileManagerTimeoutMs = 5000;

}  // namespace

OrvikSystemFileLauncherChannelHandler::OrvikSystemFileLauncherChannelHandler(UrlOpener openUrl,
                                                                             QDBusConnection connection)
    : openUrl_(openUrl ? std::move(openUrl) : UrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); })),
      connection_(std::move(connection)) {}

void OrvikSystemFileLauncherChannelHandler::registerOn(HostChannels& channels) {
  channels.setHostHandler(QStringLiteral("orvik.systemFileLauncher"),
                          [this](HostMethodCall call) { return handleMethodCall(std::move(call)); });
}

QUrl OrvikSystemFileLauncherChannelHandler::resolvedUrl(const QString& target) {
  const QUrl url(target);
  if (url.isValid() && !url.scheme().isEmpty() && !QDir::isAbsolutePath(target)) {
    return url;
  }
  return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}

QCoro::Task<HostAnswer> OrvikSystemFileLauncherChannelHandler::handleMethodCall(HostMethodCall call) {
  if (!call.arguments) {
    co_return HostAnswer::notImplemented();
  }
  const QString target = hostTextArgument(*call.arguments, QStringLiteral("target")).trimmed();
  if (call.method == QLatin1String("openPath")) {
    co_return openPath(target);
  }
  if (call.method == QLatin1String("revealPath")) {
    auto task = revealPath(target);
    co_return co_await std::move(task);
  }
  if (call.method == QLatin1String("copyImage")) {
    co_return HostAnswer::ofValue(copyImage(target));
  }
  co_return HostAnswer::notImplemented();
}

HostAnswer OrvikSystemFileLauncherChannelHandler::openPath(const QString& target) {
  if (target.isEmpty()) {
    return HostAnswer::ofValue();
  }
  if (!openUrl_(resolvedUrl(target))) {
    return HostAnswer::ofError(QStringLiteral("open_failed"), QStringLiteral("NSWorkspace failed to open the target."),
                               target);
  }
  return HostAnswer::ofValue();
}

QCoro::Task<HostAnswer> OrvikSystemFileLauncherChannelHandler::revealPath(QString target) {
  if (target.isEmpty()) {
    co_return HostAnswer::ofValue();
  }
  const QFileInfo info(target);
  const QString path = info.absoluteFilePath();
  const QString parent = info.absolutePath();
  if (info.exists()) {
    QDBusMessage show = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // File managers take URIs in their escaped form; a blank or a Chinese name stays intact.
    show << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    QDBusPendingCall pending = connection_.asyncCall(show, kFileManagerTimeoutMs);
    co_await pending;
    if (pending.reply().type() == QDBusMessage::ReplyMessage) {
      co_return HostAnswer::ofValue();
    }
    hostLog(QStringLiteral("[system_file_launcher] file manager unavailable, opening the folder: ") +
            pending.reply().errorName());
  } else if (!QFileInfo(parent).isDir()) {
    co_return HostAnswer::ofError(QStringLiteral("reveal_failed"),
                                  QStringLiteral("Target path and its parent directory do not exist."), target);
  }
  if (!openUrl_(QUrl::fromLocalFile(parent))) {
    co_return HostAnswer::ofError(QStringLiteral("reveal_failed"),
                                  QStringLiteral("NSWorkspace failed to reveal the target path."), target);
  }
  co_return HostAnswer::ofValue();
}

bool OrvikSystemFileLauncherChannelHandler::copyImage(const QString& target) {
  if (target.isEmpty()) {
    return false;
  }
  QImageReader reader(target);
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (image.isNull() || clipboard == nullptr) {
    return false;
  }
  clipboard->setImage(image);
  return true;
}
