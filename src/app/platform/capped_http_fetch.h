#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// Stops the downloads it is handed to: a running one ends at once, a later one never starts;
// both come back as failed.
class HttpFetchCancel : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void cancel();
  bool isCancelled() const { return cancelled_; }

 Q_SIGNALS:
  void cancelled();

 private:
  bool cancelled_ = false;
};

// What one download may take: the whole of it must end within the time and stay within the
// size; with a connect limit, reaching the server (and sending the request) must end within it.
struct HttpFetchLimits {
  qint64 maxBytes = 25 * 1024 * 1024;
  std::chrono::milliseconds timeout{15000};
  std::optional<std::chrono::milliseconds> connectTimeout;
};

// The one network client for fetching pictures from the web (note images, site icons): no
// cookies are sent or kept, no credentials are offered, and a redirect never goes from https
// to http.
QNetworkAccessManager& cappedFetchNetworkAccessManager();

// Downloads an http(s) address within the limits, with the user agent when one is given;
// none on a status outside 2xx, a body over the size, a time-out or any other failure.
QCoro::Task<std::optional<QByteArray>> fetchCappedBytes(QString url, HttpFetchLimits limits,
                                                        QByteArray userAgent = QByteArray(),
                                                        QPointer<HttpFetchCancel> cancel = nullptr);
