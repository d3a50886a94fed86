#include "app/update/app_update_controller.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

#include "app/diagnostics/detached_task.h"
#include "app/update/app_update_errors.h"
#include "app/update/http_app_update_backend.h"
#include "base/clock.h"

#ifndef VERDALIS_UPDATE_MANIFEST_URL
#define VERDALIS_UPDATE_MANIFEST_URL ""
#endif

namespace {
const QString checksumMismatch = QStringLiteral("安装包与升级清单给出的 SHA-256 校验值不一致，已停止升级。");
const QString checksumMissing = QStringLiteral("升级清单没有提供安装包的 SHA-256 校验值，无法校验安装包。");
}  // namespace

AppUpdateBuildSettings AppUpdateBuildSettings::fromBuild() {
  return {QStringLiteral(VERDALIS_VERSION), QStringLiteral(VERDALIS_UPDATE_MANIFEST_URL)};
}

QString AppUpdateController::normalizeVersion(const QString& version) {
  const QString trimmed = version.trimmed();
  return trimmed.isEmpty() ? QStringLiteral("0.1.0-dev") : trimmed;
}

AppUpdateController::AppUpdateController(std::unique_ptr<AppUpdateBackend> backend,
                                         std::optional<QString> savedManifestUrl,
                                         std::optional<QDateTime> lastCheckedAt, CheckRecorder recordCheck,
                                         AppUpdateBuildSettings build, AppUpdateTiming timing, QObject* parent)
    : QObject(parent),
      backend_(std::move(backend)),
      build_(std::move(build)),
      timing_(std::move(timing)),
      recordCheck_(std::move(recordCheck)) {
  if (!backend_) {
    backend_ = std::make_unique<HttpAppUpdateBackend>();
  }
  build_.version = normalizeVersion(build_.version);
  build_.builtInManifestUrl = build_.builtInManifestUrl.trimmed();
  manifestUrl_ = normalizeManifestUrl(savedManifestUrl);
  snapshot_ = AppUpdateSnapshot::initial(build_.version, !manifestUrl_.isEmpty());
  snapshot_.lastCheckedAt = lastCheckedAt;
  firstCheckTimer_ = new QTimer(this);
  firstCheckTimer_->setSingleShot(true);
  connect(firstCheckTimer_, &QTimer::timeout, this, &AppUpdateController::runAutomaticCheck);
  periodicTimer_ = new QTimer(this);
  connect(periodicTimer_, &QTimer::timeout, this, &AppUpdateController::runAutomaticCheck);
}

AppUpdateController::~AppUpdateController() { dispose(); }

void AppUpdateController::dispose() {
  if (disposed_) {
    return;
  }
  disposed_ = true;
  firstCheckTimer_->stop();
  periodicTimer_->stop();
  backend_->dispose();
}

QString AppUpdateController::normalizeManifestUrl(const std::optional<QString>& saved) const {
  const QString trimmed = saved.value_or(QString()).trimmed();
  return trimmed.isEmpty() ? build_.builtInManifestUrl : trimmed;
}

std::optional<QString> AppUpdateController::configuredManifestUrl() const {
  return manifestUrl_.isEmpty() ? std::nullopt : std::optional(manifestUrl_);
}

bool AppUpdateController::firstCheckScheduled() const { return firstCheckTimer_->isActive(); }
bool AppUpdateController::periodicCheckScheduled() const { return periodicTimer_->isActive(); }

void AppUpdateController::setSnapshot(AppUpdateSnapshot next) {
  if (disposed_) {
    return;
  }
  snapshot_ = std::move(next);
  Q_EMIT changed();
}

bool AppUpdateController::shouldRunAutomaticCheck(const QDateTime& at) const {
  if (!snapshot_.lastCheckedAt) {
    return true;
  }
  return snapshot_.lastCheckedAt->toLocalTime().date() != at.toLocalTime().date();
}

void AppUpdateController::start() {
  if (started_ || disposed_) {
    return;
  }
  started_ = true;
  if (manifestUrl_.isEmpty()) {
    setSnapshot(snapshot_.copyWith({.status = AppUpdateStatus::unconfigured}));
    return;
  }
  if (shouldRunAutomaticCheck(currentLocalDateTime())) {
    firstCheckTimer_->start(timing_.firstCheckDelayMs);
  } else {
    setSnapshot(snapshot_.copyWith({.status = AppUpdateStatus::idle}));
  }
  periodicTimer_->start(timing_.checkIntervalMs);
}

void AppUpdateController::runAutomaticCheck() { startDetached(checkForUpdates(false)); }

QCoro::Task<void> AppUpdateController::recordCheckTime(QDateTime at) {
  if (recordCheck_) {
    auto record = recordCheck_(at);
    co_await std::move(record);
  }
}

QCoro::Task<void> AppUpdateController::checkForUpdates(bool manual) {
  const AppUpdateStatus status = snapshot_.status;
  if (disposed_ || checkRunning_ || status == AppUpdateStatus::downloading ||
      status == AppUpdateStatus::openingInstaller) {
    co_return;
  }
  if (manifestUrl_.isEmpty()) {
    AppUpdateSnapshotChanges changes{.status = AppUpdateStatus::unconfigured, .clearErrorMessage = true};
    if (manual) {
      changes.lastCheckedAt = currentLocalDateTime();
    }
    setSnapshot(snapshot_.copyWith(changes));
    co_return;
  }
  QPointer<AppUpdateController> self = this;
  checkRunning_ = true;
  setSnapshot(snapshot_.copyWith({.status = AppUpdateStatus::checking, .clearErrorMessage = true}));
  const QString address = manifestUrl_;
  std::exception_ptr failure;
  try {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
      throw AppUpdateFormatError(QStringLiteral("Not a valid manifest address."));
    }
    auto fetch = backend_->fetchManifest(url);
    const AppUpdateManifest manifest = co_await std::move(fetch);
    if (!self || disposed_) {
      co_return;
    }
    const QDateTime checkedAt = currentLocalDateTime();
    const std::optional<AppUpdatePlatformRelease> release = manifest.releaseForCurrentPlatform();
    AppUpdateSnapshotChanges changes{.lastCheckedAt = checkedAt,
                                     .clearErrorMessage = true,
                                     .clearDownloadProgress = true,
                                     .clearDownloadedInstallerPath = true};
    if (!release) {
      changes.status = AppUpdateStatus::upToDate;
      changes.latestVersion = build_.version;
      changes.publishedAt = manifest.publishedAt;
      changes.clearPublishedAt = !manifest.publishedAt;
      changes.releaseNotes = manifest.notes;
      changes.clearPackage = true;
      changes.clearReleasePageUrl = true;
      changes.hasUnreadUpdate = false;
    } else {
      const bool newer = compareVersionStrings(release->version, build_.version) > 0;
      changes.status = newer ? AppUpdateStatus::available : AppUpdateStatus::upToDate;
      changes.latestVersion = release->version;
      changes.publishedAt = release->publishedAt;
      changes.clearPublishedAt = !release->publishedAt;
      changes.releaseNotes = release->notes;
      changes.package = release->package;
      changes.clearPackage = !release->package;
      changes.releasePageUrl = release->releasePageUrl;
      changes.clearReleasePageUrl = !release->releasePageUrl;
      // The same version found again stays as seen or unseen as it was.
      changes.hasUnreadUpdate =
          newer && (snapshot_.latestVersion == release->version ? snapshot_.hasUnreadUpdate : true);
    }
    setSnapshot(snapshot_.copyWith(changes));
    auto record = recordCheckTime(checkedAt);
    co_await std::move(record);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || disposed_) {
    co_return;
  }
  if (failure) {
    const QDateTime failedAt = currentLocalDateTime();
    setSnapshot(snapshot_.copyWith({.status = AppUpdateStatus::failed,
                                    .lastCheckedAt = failedAt,
                                    .errorMessage = humanizeAppUpdateError(failure),
                                    .clearDownloadProgress = true}));
    try {
      auto record = recordCheckTime(failedAt);
      co_await std::move(record);
    } catch (...) {
      if (self) {
        checkRunning_ = false;
      }
      throw;
    }
  }
  if (self) {
    checkRunning_ = false;
  }
}

QCoro::Task<void> AppUpdateController::downloadLatestPackage() {
  if (!snapshot_.package || disposed_) {
    co_return;
  }
  const AppUpdatePackage package = *snapshot_.package;
  QPointer<AppUpdateController> self = this;
  setSnapshot(snapshot_.copyWith({.status = AppUpdateStatus::downloading,
                                  .downloadProgress = 0.0,
                                  .clearErrorMessage = true,
                                  .clearDownloadedInstallerPath = true}));
  // A "file" package is the user's own file: verified, never deleted. A download leaves the
  // cache folder again unless it was verified, whatever ends this task early.
  const bool downloaded = !QUrl(package.url.trimmed()).isLocalFile();
  struct UnverifiedDownload {
    QString path;
    ~UnverifiedDownload() {
      if (!path.isEmpty()) {
        QFile::remove(path);
      }
    }
  } unverified;
  std::exception_ptr failure;
  QString path;
  try {
    auto fetch = backend_->downloadPackage(package, [self](qint64 received, qint64 total) {
      if (self && total > 0) {
        self->setSnapshot(self->snapshot_.copyWith(
            {.status = AppUpdateStatus::downloading, .downloadProgress = double(received) / double(total)}));
      }
    });
    path = co_await std::move(fetch);
    if (downloaded) {
      unverified.path = path;
    }
    if (!self || disposed_) {
      co_return;
    }
    const QString expected = package.sha256.trimmed();
    if (expected.isEmpty()) {
      throw AppUpdateError(checksumMissing);
    }
    auto digest = sha256HexOfFile(path);
    const QString actual = co_await std::move(digest);
    if (!self || disposed_) {
      co_return;
    }
    if (actual.compare(expected, Qt::CaseInsensitive) != 0) {
      throw AppUpdateError(checksumMismatch);
    }
    unverified.path.clear();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || disposed_) {
    co_return;
  }
  if (failure) {
    setSnapshot(snapshot_.copyWith({.status = AppUpdateStatus::failed,
                                    .errorMessage = humanizeAppUpdateError(failure),
                                    .clearDownloadProgress = true,
                                    .clearDownloadedInstallerPath = true}));
    co_return;
  }
  setSnapshot(snapshot_.copyWith({.status = AppUpdateStatus::downloaded,
                                  .downloadProgress = 1.0,
                                  .downloadedInstallerPath = path,
                                  .clearErrorMessage = true}));
}

QCoro::Task<void> AppUpdateController::openUri(QUrl url) {
  QPointer<AppUpdateController> self = this;
  setSnapshot(snapshot_.copyWith({.status = AppUpdateStatus::openingInstaller, .clearErrorMessage = true}));
  std::exception_ptr failure;
  try {
    auto open = backend_->openUri(url);
    co_await std::move(open);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || disposed_) {
    co_return;
  }
  if (failure) {
    setSnapshot(snapshot_.copyWith(
        {.status = AppUpdateStatus::failed, .errorMessage = humanizeAppUpdateError(failure)}));
    co_return;
  }
  setSnapshot(snapshot_.copyWith(
      {.status = snapshot_.hasDownloadedInstaller() ? AppUpdateStatus::downloaded : AppUpdateStatus::available}));
}

QString AppUpdateController::primaryActionLabel() const {
  switch (snapshot_.status) {
    case AppUpdateStatus::available:
      if (snapshot_.package) {
        return QStringLiteral("下载更新");
      }
      if (!snapshot_.releasePageUrl.value_or(QString()).trimmed().isEmpty()) {
        return QStringLiteral("查看发布页");
      }
      return QStringLiteral("重新检查");
    case AppUpdateStatus::downloaded:
      return QStringLiteral("打开安装包");
    default:
      return QStringLiteral("检查更新");
  }
}

QCoro::Task<void> AppUpdateController::runPrimaryAction() {
  switch (snapshot_.status) {
    case AppUpdateStatus::checking:
    case AppUpdateStatus::downloading:
    case AppUpdateStatus::openingInstaller:
      co_return;
    case AppUpdateStatus::available: {
      if (snapshot_.package) {
        auto download = downloadLatestPackage();
        co_await std::move(download);
        co_return;
      }
      const QString page = snapshot_.releasePageUrl.value_or(QString()).trimmed();
      const QUrl url(page, QUrl::StrictMode);
      if (!page.isEmpty() && url.isValid()) {
        // The page comes from the manifest: only a web page is handed to the system. A local
        // address would open whatever file or program it names.
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
          setSnapshot(
              snapshot_.copyWith({.status = AppUpdateStatus::failed,
                                  .errorMessage = QStringLiteral("发布页地址只能是 http 或 https 网址，已拒绝打开：") +
                                                  url.toString(QUrl::RemoveUserInfo)}));
          co_return;
        }
        auto open = openUri(url);
        co_await std::move(open);
        co_return;
      }
      break;
    }
    case AppUpdateStatus::downloaded: {
      const QString path = snapshot_.downloadedInstallerPath.value_or(QString()).trimmed();
      if (path.isEmpty()) {
        setSnapshot(snapshot_.copyWith(
            {.status = AppUpdateStatus::failed, .errorMessage = QStringLiteral("找不到已下载的安装包。")}));
        co_return;
      }
      auto open = openUri(QUrl::fromLocalFile(path));
      co_await std::move(open);
      co_return;
    }
    default:
      break;
  }
  auto check = checkForUpdates(true);
  co_await std::move(check);
}

void AppUpdateController::updateManifestUrl(std::optional<QString> url) {
  const QString next = normalizeManifestUrl(url);
  if (next == manifestUrl_) {
    return;
  }
  manifestUrl_ = next;
  setSnapshot(snapshot_.copyWith({.status = next.isEmpty() ? AppUpdateStatus::unconfigured : AppUpdateStatus::idle,
                                  .releaseNotes = QStringList(),
                                  .hasUnreadUpdate = false,
                                  .clearLatestVersion = true,
                                  .clearPublishedAt = true,
                                  .clearPackage = true,
                                  .clearReleasePageUrl = true,
                                  .clearErrorMessage = true,
                                  .clearDownloadProgress = true,
                                  .clearDownloadedInstallerPath = true}));
}

void AppUpdateController::markUpdateSeen() {
  if (snapshot_.hasUnreadUpdate) {
    setSnapshot(snapshot_.copyWith({.hasUnreadUpdate = false}));
  }
}
