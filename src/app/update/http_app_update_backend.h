#pragma once

#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <functional>
#include <optional>
#include <set>

#include "app/update/app_update_backend.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

struct HttpAppUpdateBackendOptions {
  // Where downloads go; empty for the per-user "orvik_updates" cache folder.
  QString downloadFolder;
  // A request that receives nothing for this long fails.
  int transferTimeoutMs = 30000;
  // Replaces the system's TLS settings for every request (tests trust their own server).
  std::optional<QSslConfiguration> sslConfiguration;
  // Opens a page address or a local file path; empty for the host's file launcher.
  std::function<QCoro::Task<void>(QString target)> openTarget;
};

// The updater's transport: manifests and installers over HTTPS or from "file" addresses, one
// HTTP client, downloads streamed into a private folder.
class HttpAppUpdateBackend : public QObject, public AppUpdateBackend {
  Q_OBJECT
 public:
  explicit HttpAppUpdateBackend(HttpAppUpdateBackendOptions options = {}, QObject* parent = nullptr);
  ~HttpAppUpdateBackend() override;

  QCoro::Task<AppUpdateManifest> fetchManifest(QUrl url) override;
  QCoro::Task<QString> downloadPackage(AppUpdatePackage package, Progress progress) override;
  QCoro::Task<void> openUri(QUrl url) override;
  void dispose() override;

  // The folder downloads go to, created with mode 0700 when missing; fails when it is not a
  // folder of this user, or cannot be made private.
  QString ensureDownloadFolder() const;
  static QString defaultDownloadFolder();

 private:
  QNetworkRequest makeRequest(const QUrl& url) const;
  QCoro::Task<QByteArray> readRemoteText(QUrl url);
  QNetworkReply* track(QNetworkReply* reply);

  HttpAppUpdateBackendOptions options_;
  QNetworkAccessManager* manager_ = nullptr;
  std::set<QNetworkReply*> replies_;
  bool disposed_ = false;
};

// The two address kinds the updater fetches from; anything else (plain http included)
// fails with a message saying why.
void requireSecureUpdateAddress(const QUrl& url);
// Hex SHA-256 of a file, read in chunks on a worker thread.
QCoro::Task<QString> sha256HexOfFile(QString path);
