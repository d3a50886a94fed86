#pragma once

#include <QString>
#include <QUrl>
#include <functional>

#include <qcoro/qcorotask.h>

#include "app/update/app_update_manifest.h"

// The updater's network, file and process work, so the controller can be driven by a fake.
class AppUpdateBackend {
 public:
  // Bytes received so far and the total (-1 when the server gives none).
  using Progress = std::function<void(qint64 received, qint64 total)>;

  virtual ~AppUpdateBackend() = default;
  virtual QCoro::Task<AppUpdateManifest> fetchManifest(QUrl url) = 0;
  // The local installer file: a "file" package's own file, else the finished download.
  virtual QCoro::Task<QString> downloadPackage(AppUpdatePackage package, Progress progress) = 0;
  // Hands a web page or a local installer to the system.
  virtual QCoro::Task<void> openUri(QUrl url) = 0;
  // Aborts every request in flight; later requests fail.
  virtual void dispose() = 0;
};
