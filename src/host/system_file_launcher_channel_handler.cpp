/*
 * Opens a target, shows it in the file manager or copies it as an image, as channel calls ask.
 * handleMethodCall trims the target and passes it to the method for that call. Opening, and
 * revealing when the file manager does not answer, both go through open, which prefers the opener
 * given at construction and otherwise runs the desktop's own. An empty target is a quiet success
 * for opening and revealing, but false for copying.
 */
#include "host/system_file_launcher_channel_handler.h"

#include <QClipboard>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcoroprocess.h>

#include "host/host_log.h"

namespace {

// When this runs out the call ends in an error reply, which sends revealPath on to opening the
// parent folder.
constexpr int kFileManagerTimeoutMs = 5000;

// Qt's own opener answers once the opener process has started, however it ends; this one waits
// for its exit status.
QCoro::Task<bool> openWithDesktopOpener(QUrl url, std::chrono::milliseconds settle) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  // Without xdg-open Qt's opener decides, and no exit status is seen.
  if (opener.isEmpty()) co_return QDesktopServices::openUrl(url);
  // On the heap and without a parent, because it may outlive this coroutine: destroying a QProcess
  // kills a program that is still running. Each way out below therefore arranges a deleteLater.
  auto* process = new QProcess;
  // With the default pipes, whatever a long-running application prints would be collected in this
  // program's memory.
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  // The waits are coroutines of the wrapper: it lives as long as they do.
  auto waiting = qCoro(*process);
  // The settle time applies to the start and again to the finish, so with 5000 ms the two waits
  // together may take up to about 10 seconds.
  auto start = waiting.start(opener, {url.toString(QUrl::FullyEncoded)}, QIODevice::ReadOnly, settle);
  co_await std::move(start);
  // A process that failed to start or has already ended needs no second wait and is judged below.
  if (process->state() != QProcess::NotRunning) {
    auto finish = waiting.waitForFinished(settle);
    co_await std::move(finish);
  }
  if (process->state() != QProcess::NotRunning) {
    hostLog(QStringLiteral("[system_file_launcher] opener still running, taken as opened"));
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    co_return true;
  }
  // UnknownError is what QProcess reports while nothing has gone wrong. The exit code means
  // something only after a normal exit, so a failed start and a crash are ruled out first; an
  // opener that ends normally with code 3 then gives false.
  const bool opened = process->error() == QProcess::UnknownError && process->exitStatus() == QProcess::NormalExit &&
                      process->exitCode() == 0;
  if (!opened) {
    hostLog(QStringLiteral("[system_file_launcher] opener failed, exit status ") +
            QString::number(process->exitCode()));
  }
  process->deleteLater();
  co_return opened;
}

}  // namespace

OrvikSystemFileLauncherChannelHandler::OrvikSystemFileLauncherChannelHandler(UrlOpener openUrl,
                                                                             QDBusConnection connection,
                                                                             std::chrono::milliseconds openerSettle)
    : openUrl_(std::move(openUrl)), connection_(std::move(connection)), openerSettle_(openerSettle) {}

QCoro::Task<bool> OrvikSystemFileLauncherChannelHandler::open(QUrl url) {
  // A given opener answers at once with its own result; the settle time plays no part.
  if (openUrl_) co_return openUrl_(url);
  auto task = openWithDesktopOpener(url, openerSettle_);
  co_return co_await std::move(task);
}

void OrvikSystemFileLauncherChannelHandler::registerOn(HostChannels& channels) {
  channels.setHostHandler(QStringLiteral("orvik.systemFileLauncher"),
                          [this](HostMethodCall call) { return handleMethodCall(std::move(call)); });
}

QUrl OrvikSystemFileLauncherChannelHandler::resolvedUrl(const QString& target) {
  const QUrl url(target);
  // A target starting with "file:" or "mailto:" is kept as an address. "notes.txt" has no scheme
  // and becomes a file URL, made absolute from the current working directory.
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
    auto task = openPath(target);
    co_return co_await std::move(task);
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

QCoro::Task<HostAnswer> OrvikSystemFileLauncherChannelHandler::openPath(QString target) {
  if (target.isEmpty()) {
    co_return HostAnswer::ofValue();
  }
  auto opening = open(resolvedUrl(target));
  const bool opened = co_await std::move(opening);
  if (!opened) {
    co_return HostAnswer::ofError(QStringLiteral("open_failed"),
                                  QStringLiteral("NSWorkspace failed to open the target."), target);
  }
  co_return HostAnswer::ofValue();
}

QCoro::Task<HostAnswer> OrvikSystemFileLauncherChannelHandler::revealPath(QString target) {
  if (target.isEmpty()) {
    co_return HostAnswer::ofValue();
  }
  // Here the target is read as a file path, not as an address, so resolvedUrl is not used.
  const QFileInfo info(target);
  const QString path = info.absoluteFilePath();
  const QString parent = info.absolutePath();
  // Three cases follow. An existing target goes to the file manager; a missing one in an existing
  // folder, say a deleted /data/a/b.txt, opens /data/a; with the folder missing too, the answer is
  // an error. A symbolic link whose target is gone counts as missing.
  if (info.exists()) {
    QDBusMessage show = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // File managers take URIs in their escaped form; a blank or a Chinese name stays intact.
    show << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    QDBusPendingCall pending = connection_.asyncCall(show, kFileManagerTimeoutMs);
    co_await pending;
    // A D-Bus error, a timeout or an absent file manager all give another message type and fall
    // through to the folder.
    if (pending.reply().type() == QDBusMessage::ReplyMessage) {
      co_return HostAnswer::ofValue();
    }
    hostLog(QStringLiteral("[system_file_launcher] file manager unavailable, opening the folder: ") +
            pending.reply().errorName());
  } else if (!QFileInfo(parent).isDir()) {
    co_return HostAnswer::ofError(QStringLiteral("reveal_failed"),
                                  QStringLiteral("Target path and its parent directory do not exist."), target);
  }
  auto opening = open(QUrl::fromLocalFile(parent));
  const bool opened = co_await std::move(opening);
  if (!opened) {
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
  // Must be set before read: it applies the orientation stored in the file, so a photo saved
  // sideways is pasted upright.
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  QClipboard* clipboard = QGuiApplication::clipboard();
  // A missing file or one that cannot be decoded gives a null image; the clipboard then keeps what
  // it held.
  if (image.isNull() || clipboard == nullptr) {
    return false;
  }
  clipboard->setImage(image);
  return true;
}
