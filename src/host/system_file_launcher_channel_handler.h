#pragma once

#include <QDBusConnection>
#include <QUrl>
#include <functional>

#include "app/platform/host_channels.h"

// Host side of "orvik.systemFileLauncher": opens targets with the desktop's default
// application, shows files in the file manager (org.freedesktop.FileManager1), falling back to
// opening the parent folder, and copies images to the clipboard. Paths are handed over as
// URLs, never put into a command line.
class OrvikSystemFileLauncherChannelHandler {
 public:
  using UrlOpener = std::function<bool(const QUrl&)>;

  explicit OrvikSystemFileLauncherChannelHandler(UrlOpener openUrl = {},
                                                 QDBusConnection connection = QDBusConnection::sessionBus());

  void registerOn(HostChannels& channels);
  QCoro::Task<HostAnswer> handleMethodCall(HostMethodCall call);

  // A target with a scheme is an address; anything else is a file path.
  static QUrl resolvedUrl(const QString& target);

 private:
  HostAnswer openPath(const QString& target);
  QCoro::Task<HostAnswer> revealPath(QString target);
  bool copyImage(const QString& target);

  UrlOpener openUrl_;
  QDBusConnection connection_;
};
