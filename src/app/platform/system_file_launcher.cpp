/*
 * Asks the host to open, reveal or copy a file, sending the trimmed path as "target". Blank paths
 * never reach the host, and host errors or a missing service are absorbed by
 * invokeOptionalHostMethod. Only image copying has a fallback inside the library, which decodes
 * the file and fills the clipboard itself.
 */
#include "app/platform/system_file_launcher.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QVariantMap>

#include "app/platform/host_channels.h"

namespace {

QCoro::Task<void> sendTarget(QString method, QString path) {
  const QString target = path.trimmed();
  if (target.isEmpty()) {
    co_return;
  }
  auto task =
      invokeOptionalHostMethod(kSystemFileLauncherChannel, method, QVariantMap{{QStringLiteral("target"), target}});
  co_await std::move(task);
}

// When the host could not copy the image, the library puts it on the clipboard itself; the
// path only ever reaches the image reader, never a command line.
bool copyImageLocally(const QString& path) {
  QImageReader reader(path);
  // Must be set before read, which then applies the orientation stored in the image's metadata;
  // otherwise a rotated photo would be copied unturned.
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  auto* clipboard = QGuiApplication::clipboard();
  if (image.isNull() || clipboard == nullptr) {
    hostDebugLine(QStringLiteral("[copy-image] local copy failed: ") +
                  (image.isNull() ? reader.errorString() : QStringLiteral("no clipboard")));
    return false;
  }
  clipboard->setImage(image);
  return true;
}

}  // namespace

QCoro::Task<void> openSystemPath(QString path) {
  auto task = sendTarget(QStringLiteral("openPath"), path);
  co_await std::move(task);
}

QCoro::Task<bool> openSystemPathChecked(QString path) {
  const QString target = path.trimmed();
  if (target.isEmpty()) {
    co_return false;
  }
  auto task = invokeOptionalHostMethod(kSystemFileLauncherChannel, QStringLiteral("openPath"),
                                       QVariantMap{{QStringLiteral("target"), target}});
  const std::optional<QVariant> answer = co_await std::move(task);
  // Success means that the host answered without an error; the value itself is not looked at, so a
  // null answer gives true.
  co_return answer.has_value();
}

QCoro::Task<void> revealSystemPath(QString path) {
  auto task = sendTarget(QStringLiteral("revealPath"), path);
  co_await std::move(task);
}

QCoro::Task<bool> copySystemImage(QString path) {
  const QString target = path.trimmed();
  if (target.isEmpty() || !QFileInfo::exists(target)) {
    co_return false;
  }
  auto task = invokeOptionalHostMethod(kSystemFileLauncherChannel, QStringLiteral("copyImage"),
                                       QVariantMap{{QStringLiteral("target"), target}});
  const auto answer = co_await std::move(task);
  // Only a real bool true ends here. No answer, null, false or another type leads to the local
  // copy, and a wrong type does not throw as it would through hostAnswerAsBool.
  if (answer && isHostBool(*answer) && answer->toBool()) {
    co_return true;
  }
  co_return copyImageLocally(target);
}
