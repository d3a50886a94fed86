#pragma once

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/update/app_update_backend.h"
#include "app/update/app_update_snapshot.h"

class QTimer;

// What the build fixes: the running version and the built-in manifest address.
struct AppUpdateBuildSettings {
  QString version;
  QString builtInManifestUrl;
  // The values this product was built with.
  static AppUpdateBuildSettings fromBuild();
};

// When automatic checks run.
struct AppUpdateTiming {
  int firstCheckDelayMs = 15000;
  int checkIntervalMs = 86400000;
};

// Follows new releases: checks the manifest (shortly after start, then daily), downloads and
// verifies the installer, and hands it to the system. Its whole state is one snapshot, replaced
// at every step; each replacement emits changed().
class AppUpdateController : public QObject {
  Q_OBJECT
 public:
  // Saves a check time (the launcher file's "lastUpdateCheckAt").
  using CheckRecorder = std::function<QCoro::Task<void>(QDateTime)>;

  AppUpdateController(std::unique_ptr<AppUpdateBackend> backend, std::optional<QString> savedManifestUrl,
                      std::optional<QDateTime> lastCheckedAt, CheckRecorder recordCheck,
                      AppUpdateBuildSettings build = AppUpdateBuildSettings::fromBuild(), AppUpdateTiming timing = {},
                      QObject* parent = nullptr);
  ~AppUpdateController() override;

  const AppUpdateSnapshot& snapshot() const { return snapshot_; }
  bool hasUnreadUpdate() const { return snapshot_.hasUnreadUpdate; }
  QString primaryActionLabel() const;
  // The trimmed address in use, or none.
  std::optional<QString> configuredManifestUrl() const;
  const QString& builtInManifestUrl() const { return build_.builtInManifestUrl; }

  // Sets up the automatic checks; only the first call acts.
  void start();
  // Ends when the check has ended; only a failure to save the check time reaches the caller.
  QCoro::Task<void> checkForUpdates(bool manual = false);
  // The settings page's update button.
  QCoro::Task<void> runPrimaryAction();
  void updateManifestUrl(std::optional<QString> url);
  void markUpdateSeen();
  // Stops the timers and aborts requests in flight; nothing is notified afterwards.
  void dispose();

  bool firstCheckScheduled() const;
  bool periodicCheckScheduled() const;

  static QString normalizeVersion(const QString& version);

 Q_SIGNALS:
  void changed();

 private:
  void setSnapshot(AppUpdateSnapshot next);
  bool shouldRunAutomaticCheck(const QDateTime& now) const;
  QString normalizeManifestUrl(const std::optional<QString>& saved) const;
  QCoro::Task<void> downloadLatestPackage();
  QCoro::Task<void> openUri(QUrl url);
  QCoro::Task<void> recordCheckTime(QDateTime at);
  void runAutomaticCheck();

  std::unique_ptr<AppUpdateBackend> backend_;
  AppUpdateBuildSettings build_;
  AppUpdateTiming timing_;
  QString manifestUrl_;
  CheckRecorder recordCheck_;
  AppUpdateSnapshot snapshot_;
  QTimer* firstCheckTimer_ = nullptr;
  QTimer* periodicTimer_ = nullptr;
  bool started_ = false;
  bool checkRunning_ = false;
  bool disposed_ = false;
};
