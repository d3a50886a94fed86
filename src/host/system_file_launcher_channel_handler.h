#pragma once

#include <QDBusConnection>
#include <QUrl>
#include <chrono>
#include <functional>

#include "app/platform/host_channels.h"

// Host side of "orvik.systemFileLauncher": opens targets with the desktop's default
// application, shows files in the file manager (org.freedesktop.FileManager1), falling back to
// opening the parent folder, and copies images to the clipboard. Paths are handed over as
// URLs, never put into a command line. Without an opener of its own it runs the desktop's
// "xdg-open" with the URL as its one argument and answers from its exit status: a failure
// that shows within openerSettle is a failure; an opener still running then (some run the
// application until it closes) has opened the target.
class OrvikSystemFileLauncherChannelHandler {
 public:
  using UrlOpener = std::function<bool(const QUrl&)>;
  static constexpr std::chrono::milliseconds kOpenerSettle{5000};

  explicit OrvikSystemFileLauncherChannelHandler(UrlOpener openUrl = {},
                                                 QDBusConnection connection = QDBusConnection::sessionBus(),
                                                 std::chrono::milliseconds openerSettle = kOpenerSettle);

  void registerOn(HostChannels& channels);
  QCoro::Task<HostAnswer> handleMethodCall(HostMethodCall call);

  // A target with a scheme is an address; anything else is a file path.
  static QUrl resolvedUrl(const QString& target);

 private:
  QCoro::Task<bool> open(QUrl url);
  QCoro::Task<HostAnswer> openPath(QString target);
  QCoro::Task<HostAnswer> revealPath(QString target);
  bool copyImage(const QString& target);

  UrlOpener openUrl_;
  QDBusConnection connection_;
  std::chrono::milliseconds openerSettle_;
};
