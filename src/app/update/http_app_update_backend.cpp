#include "app/update/http_app_update_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <cerrno>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qcoro/qcorosignal.h>

#include "app/platform/host_channels.h"
#include "app/platform/system_file_launcher.h"
#include "app/storage/io_queues.h"
#include "app/update/app_update_errors.h"
#include "app/update/app_update_file_name.h"

namespace {

constexpr int kMaxRedirects = 10;

QString mimeTypeOf(const QNetworkReply* reply) {
  return reply->header(QNetworkRequest::ContentTypeHeader).toString().section(u';', 0, 0).trimmed();
}

std::optional<int> httpStatusOf(const QNetworkReply* reply) {
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  return status.isValid() ? std::optional(status.toInt()) : std::nullopt;
}

void requireSuccessStatus(const QNetworkReply* reply, const QString& prefix) {
  const std::optional<int> status = httpStatusOf(reply);
  if (status && (*status < 200 || *status > 299)) {
    throw AppUpdateHttpError(prefix + QString::number(*status));
  }
}

[[noreturn]] void throwReplyFailure(const QNetworkReply* reply, bool timedOut, const QString& statusPrefix) {
  if (timedOut) {
    throw AppUpdateSocketError(QStringLiteral("The update server did not answer in time."));
  }
  const QNetworkReply::NetworkError error = reply->error();
  // Checked before the status, which is still the 3xx of the refused redirect.
  if (error == QNetworkReply::InsecureRedirectError) {
    throw AppUpdateError(QStringLiteral("升级服务把请求重定向到了不安全的地址，已拒绝。"));
  }
  requireSuccessStatus(reply, statusPrefix);
  if (error < QNetworkReply::ContentAccessDenied) {
    throw AppUpdateSocketError(reply->errorString());
  }
  throw AppUpdateHttpError(reply->errorString());
}

// Waits for the reply to finish; a reply that receives nothing for timeoutMs is aborted.
// onData runs for every chunk that arrives.
QCoro::Task<bool> finishReply(QNetworkReply* reply, int timeoutMs, std::function<void()> onData) {
  auto timedOut = std::make_shared<bool>(false);
  auto* timer = new QTimer(reply);
  timer->setSingleShot(true);
  timer->setInterval(timeoutMs);
  QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
    *timedOut = true;
    reply->abort();
  });
  auto restart = [timer] { timer->start(); };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, restart);
  QObject::connect(reply, &QNetworkReply::downloadProgress, timer, restart);
  QObject::connect(reply, &QNetworkReply::readyRead, timer, [restart, onData] {
    restart();
    if (onData) {
      onData();
    }
  });
  timer->start();
  auto finished = qCoro(reply, &QNetworkReply::finished);
  co_await std::move(finished);
  timer->stop();
  co_return *timedOut;
}

QString decodeStrictUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  const QString text = decoder(bytes);
  if (decoder.hasError()) {
    throw AppUpdateFormatError(QStringLiteral("Update manifest is not valid UTF-8."));
  }
  return text;
}

AppUpdateManifest parseManifest(const QByteArray& bytes) {
  const QString text = decodeStrictUtf8(bytes);
  const std::optional<Json> json = parseJson(text.toUtf8());
  if (!json) {
    throw AppUpdateFormatError(QStringLiteral("Update manifest is not valid JSON."));
  }
  if (!json->is_object()) {
    throw AppUpdateFormatError(QStringLiteral("Update manifest must be a JSON object."));
  }
  return AppUpdateManifest::fromJson(*json);
}

QUrl parseAddress(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) {
    throw AppUpdateFormatError(QStringLiteral("Not a valid address: ") + text);
  }
  return url;
}

QCoro::Task<void> openThroughHost(QString target) {
  auto open = invokeHostMethod(kSystemFileLauncherChannel, QStringLiteral("openPath"),
                               QVariantMap{{QStringLiteral("target"), target}});
  co_await std::move(open);
}

}  // namespace

void requireSecureUpdateAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https") || scheme == QLatin1String("file")) {
    return;
  }
  // A manifest over plain http lets anyone on the path swap both the installer and its digest.
  throw AppUpdateError(QStringLiteral("升级地址必须使用 HTTPS 或本地文件（file://）地址，已拒绝：") +
                       url.toString(QUrl::RemoveUserInfo));
}

QCoro::Task<QString> sha256HexOfFile(QString path) {
  auto digest = runOn(fileIoPool(), [path] {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      throw AppUpdateError(QStringLiteral("无法读取安装包：") + file.errorString());
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
      throw AppUpdateError(QStringLiteral("无法计算安装包的 SHA-256 校验值。"));
    }
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
      const qint64 read = file.read(chunk.data(), chunk.size());
      if (read < 0) {
        throw AppUpdateError(QStringLiteral("无法读取安装包：") + file.errorString());
      }
      if (read == 0) {
        break;
      }
      EVP_DigestUpdate(context.get(), chunk.constData(), static_cast<size_t>(read));
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), out, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), int(length)).toHex());
  });
  co_return co_await std::move(digest);
}

HttpAppUpdateBackend::HttpAppUpdateBackend(HttpAppUpdateBackendOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  manager_ = new QNetworkAccessManager(this);
  if (!options_.openTarget) {
    options_.openTarget = openThroughHost;
  }
}

HttpAppUpdateBackend::~HttpAppUpdateBackend() { dispose(); }

QString HttpAppUpdateBackend::defaultDownloadFolder() {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  return cache.isEmpty() ? QString() : QDir(cache).filePath(QStringLiteral("orvik_updates"));
}

QString HttpAppUpdateBackend::ensureDownloadFolder() const {
  const QString folder = options_.downloadFolder.isEmpty() ? defaultDownloadFolder() : options_.downloadFolder;
  if (folder.isEmpty()) {
    throw AppUpdateError(QStringLiteral("找不到存放安装包的本机缓存目录。"));
  }
  const QByteArray native = QFile::encodeName(QFileInfo(folder).absoluteFilePath());
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0) {
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
      throw AppUpdateError(QStringLiteral("无法创建安装包缓存目录：") + folder);
    }
    if (::lstat(native.constData(), &info) != 0) {
      throw AppUpdateError(QStringLiteral("无法创建安装包缓存目录：") + folder);
    }
  }
  // Another user's folder, or a link planted in its place, could swap a verified installer.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    throw AppUpdateError(QStringLiteral("安装包缓存目录不属于当前用户，已拒绝使用：") + folder);
  }
  if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
    throw AppUpdateError(QStringLiteral("无法把安装包缓存目录设为仅当前用户可用：") + folder);
  }
  return QFileInfo(folder).absoluteFilePath();
}

QNetworkRequest HttpAppUpdateBackend::makeRequest(const QUrl& url) const {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  if (options_.sslConfiguration) {
    request.setSslConfiguration(*options_.sslConfiguration);
  }
  return request;
}

QNetworkReply* HttpAppUpdateBackend::track(QNetworkReply* reply) {
  replies_.insert(reply);
  connect(reply, &QObject::destroyed, this, [this, reply] { replies_.erase(reply); });
  return reply;
}

void HttpAppUpdateBackend::dispose() {
  if (disposed_) {
    return;
  }
  disposed_ = true;
  const std::set<QNetworkReply*> open = replies_;
  for (QNetworkReply* reply : open) {
    reply->abort();
  }
}

QCoro::Task<QByteArray> HttpAppUpdateBackend::readRemoteText(QUrl url) {
  if (disposed_) {
    throw AppUpdateSocketError(QStringLiteral("The update client is closed."));
  }
  QPointer<HttpAppUpdateBackend> self = this;
  QNetworkRequest request = makeRequest(url);
  request.setRawHeader("accept", "application/json");
  QPointer<QNetworkReply> reply = track(manager_->get(request));
  auto wait = finishReply(reply, options_.transferTimeoutMs, {});
  const bool timedOut = co_await std::move(wait);
  if (!self || disposed_ || !reply) {
    throw AppUpdateSocketError(QStringLiteral("The update client is closed."));
  }
  reply->deleteLater();
  if (timedOut || reply->error() != QNetworkReply::NoError) {
    throwReplyFailure(reply, timedOut, QStringLiteral("Unexpected manifest status: "));
  }
  requireSuccessStatus(reply, QStringLiteral("Unexpected manifest status: "));
  co_return reply->readAll();
}

QCoro::Task<AppUpdateManifest> HttpAppUpdateBackend::fetchManifest(QUrl url) {
  requireSecureUpdateAddress(url);
  if (url.isLocalFile()) {
    const QString path = url.toLocalFile();
    auto read = runOn(fileIoPool(), [path] {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) {
        throw AppUpdateError(QStringLiteral("无法读取升级清单文件：") + path);
      }
      return file.readAll();
    });
    const QByteArray bytes = co_await std::move(read);
    co_return parseManifest(bytes);
  }
  auto fetch = readRemoteText(url);
  const QByteArray bytes = co_await std::move(fetch);
  co_return parseManifest(bytes);
}

QCoro::Task<QString> HttpAppUpdateBackend::downloadPackage(AppUpdatePackage package, Progress progress) {
  const QUrl url = parseAddress(package.url);
  requireSecureUpdateAddress(url);
  if (url.isLocalFile()) {
    co_return url.toLocalFile();
  }
  if (disposed_) {
    throw AppUpdateSocketError(QStringLiteral("The update client is closed."));
  }
  const QString folder = ensureDownloadFolder();
  QPointer<HttpAppUpdateBackend> self = this;
  QPointer<QNetworkReply> reply = track(manager_->get(makeRequest(url)));

  // The body goes to a temporary sibling that becomes the named file only once complete.
  struct Download {
    std::unique_ptr<QSaveFile> file;
    QString path;
    qint64 received = 0;
    qint64 total = -1;
    std::exception_ptr error;
  };
  auto download = std::make_shared<Download>();
  const QString statusPrefix = QStringLiteral("Unexpected download status: ");
  auto open = [download, folder, package, statusPrefix](QNetworkReply* source) {
    requireSuccessStatus(source, statusPrefix);
    const QString name = resolveDownloadedPackageFileName(
        QString::fromUtf8(source->rawHeader("content-disposition")), package.fileName, mimeTypeOf(source), package.url);
    download->path = QDir(folder).filePath(name);
    download->file = std::make_unique<QSaveFile>(download->path);
    if (!download->file->open(QIODevice::WriteOnly)) {
      throw AppUpdateError(QStringLiteral("无法写入安装包：") + download->file->errorString());
    }
    const QVariant length = source->header(QNetworkRequest::ContentLengthHeader);
    download->total = length.isValid() ? length.toLongLong() : -1;
  };
  auto write = [download, progress](const QByteArray& chunk) {
    if (download->file->write(chunk) != chunk.size()) {
      throw AppUpdateError(QStringLiteral("无法写入安装包：") + download->file->errorString());
    }
    download->received += chunk.size();
    if (progress) {
      progress(download->received, download->total);
    }
  };
  QNetworkReply* raw = reply.data();
  auto onData = [download, open, write, raw] {
    if (download->error) {
      raw->readAll();
      return;
    }
    try {
      if (!download->file) {
        open(raw);
      }
      write(raw->readAll());
    } catch (...) {
      download->error = std::current_exception();
      QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
    }
  };
  auto wait = finishReply(raw, options_.transferTimeoutMs, onData);
  const bool timedOut = co_await std::move(wait);
  if (!self || disposed_ || !reply) {
    throw AppUpdateSocketError(QStringLiteral("The update client is closed."));
  }
  reply->deleteLater();
  try {
    if (download->error) {
      std::rethrow_exception(download->error);
    }
    if (timedOut || reply->error() != QNetworkReply::NoError) {
      throwReplyFailure(reply, timedOut, statusPrefix);
    }
    if (!download->file) {
      open(reply);
    }
    const QByteArray rest = reply->readAll();
    if (!rest.isEmpty()) {
      write(rest);
    }
    if (!download->file->commit()) {
      throw AppUpdateError(QStringLiteral("无法写入安装包：") + download->file->errorString());
    }
  } catch (...) {
    // An uncommitted file takes its partial bytes with it.
    download->file.reset();
    throw;
  }
  if (progress) {
    progress(download->received, download->total);
  }
  co_return download->path;
}

QCoro::Task<void> HttpAppUpdateBackend::openUri(QUrl url) {
  const QString scheme = url.scheme().toLower();
  QString target;
  if (url.isLocalFile()) {
    target = url.toLocalFile();
  } else if (scheme == QLatin1String("https") || scheme == QLatin1String("http")) {
    target = url.toString(QUrl::FullyEncoded);
  } else {
    // A release page comes from the manifest: only web pages are handed on, never other schemes.
    throw AppUpdateError(QStringLiteral("只能打开 http(s) 发布页或本地安装包：") + url.toString());
  }
  auto open = options_.openTarget(target);
  co_await std::move(open);
}
