/*
 * Downloads one http(s) body through a shared network manager and gives up when a size, time or
 * cancel limit is hit. Limits met during the transfer act alike: a handler aborts the reply, the
 * reply finishes, and the waiting coroutine resumes and returns none. The size is checked on the
 * announced length, on the bytes as they arrive and once more on the final body.
 */
#include "app/platform/capped_http_fetch.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>

#include <qcoro/qcorosignal.h>

QNetworkAccessManager& cappedFetchNetworkAccessManager() {
  // The application object becomes the parent, so it must exist before the first call. A manager
  // may be used only from the thread it lives in, which ties all downloads to the thread of that
  // first call.
  static QNetworkAccessManager* manager = [] {
    auto* created = new QNetworkAccessManager(QCoreApplication::instance());
    created->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return created;
  }();
  return *manager;
}

void HttpFetchCancel::cancel() {
  if (cancelled_) {
    return;
  }
  // Set before the signal goes out, so a slot that asks isCancelled already sees true.
  cancelled_ = true;
  Q_EMIT cancelled();
}

QCoro::Task<std::optional<QByteArray>> fetchCappedBytes(QString url, HttpFetchLimits limits, QByteArray userAgent,
                                                        QPointer<HttpFetchCancel> cancel) {
  const QUrl address(url);
  const QString scheme = address.scheme().toLower();
  if ((cancel && cancel->isCancelled()) || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    co_return std::nullopt;
  }
  QNetworkRequest request{address};
  // The manager is shared, so its cookie jar and stored credentials could carry over from one
  // download to the next; Manual keeps this request out of them.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  if (!userAgent.isEmpty()) {
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
  }
  // The deleter runs on each way out, also when the coroutine is destroyed while it waits. It uses
  // deleteLater because the reply may still be inside the signal that resumed this coroutine.
  const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(cappedFetchNetworkAccessManager().get(request),
                                                                       [](QNetworkReply* r) {
                                                                         // Closing drops any connection still open.
                                                                         r->abort();
                                                                         r->deleteLater();
                                                                       });
  QNetworkReply* raw = reply.get();
  // The flag outlives this frame: the reply may still signal while it is being closed.
  const auto tooLarge = std::make_shared<bool>(false);
  // Ends an oversized download before its body is read: with maxBytes 1000, an announced 1001
  // aborts and 1000 passes. Without a Content-Length, the progress handler below has to catch it.
  QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, tooLarge, limits] {
    const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > limits.maxBytes) {
      *tooLarge = true;
      raw->abort();
    }
  });
  QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, tooLarge, limits](qint64 received, qint64) {
    if (received > limits.maxBytes) {
      *tooLarge = true;
      raw->abort();
    }
  });
  if (cancel) {
    QObject::connect(cancel.data(), &HttpFetchCancel::cancelled, raw, [raw] { raw->abort(); });
  }
  // Both timers are declared after reply, so they are destroyed before it and cannot fire while it
  // is being closed.
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, raw, [raw] { raw->abort(); });
  deadline.start(limits.timeout);
  QTimer connectDeadline;
  connectDeadline.setSingleShot(true);
  if (limits.connectTimeout) {
    QObject::connect(&connectDeadline, &QTimer::timeout, raw, [raw] { raw->abort(); });
    // Whichever signal comes first stops the connect limit; from then on only the overall deadline
    // applies.
    for (auto signal : {&QNetworkReply::requestSent, &QNetworkReply::metaDataChanged}) {
      QObject::connect(raw, signal, &connectDeadline, &QTimer::stop);
    }
    connectDeadline.start(*limits.connectTimeout);
  }
  // A reply that has already finished will not signal again, and waiting for it would hang.
  if (!raw->isFinished()) {
    auto finished = qCoro(raw, &QNetworkReply::finished);
    co_await std::move(finished);
  }
  deadline.stop();
  connectDeadline.stop();
  // Without an HTTP answer the attribute is missing and toInt gives 0, which the range check
  // rejects.
  const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (*tooLarge || raw->error() != QNetworkReply::NoError || status < 200 || status > 299) {
    co_return std::nullopt;
  }
  QByteArray body = raw->readAll();
  if (body.size() > limits.maxBytes) {
    co_return std::nullopt;
  }
  co_return body;
}
