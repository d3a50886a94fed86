#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/update/app_update_manifest.h"

enum class AppUpdateStatus {
  idle,
  unconfigured,
  checking,
  upToDate,
  available,
  downloading,
  downloaded,
  openingInstaller,
  failed,
};

// The fields AppUpdateSnapshot::copyWith replaces; the clear flags set theirs to none.
struct AppUpdateSnapshotChanges {
  std::optional<AppUpdateStatus> status;
  std::optional<QString> latestVersion;
  std::optional<QDateTime> lastCheckedAt;
  std::optional<QDateTime> publishedAt;
  std::optional<QStringList> releaseNotes;
  std::optional<AppUpdatePackage> package;
  std::optional<QString> releasePageUrl;
  std::optional<QString> errorMessage;
  std::optional<double> downloadProgress;
  std::optional<QString> downloadedInstallerPath;
  std::optional<bool> hasUnreadUpdate;
  bool clearLatestVersion = false;
  bool clearPublishedAt = false;
  bool clearPackage = false;
  bool clearReleasePageUrl = false;
  bool clearErrorMessage = false;
  bool clearDownloadProgress = false;
  bool clearDownloadedInstallerPath = false;
};

// The updater's whole state; replaced, never changed.
struct AppUpdateSnapshot {
  QString currentVersion;
  AppUpdateStatus status = AppUpdateStatus::idle;
  std::optional<QString> latestVersion;
  std::optional<QDateTime> lastCheckedAt;
  std::optional<QDateTime> publishedAt;
  QStringList releaseNotes;
  std::optional<AppUpdatePackage> package;
  std::optional<QString> releasePageUrl;
  std::optional<QString> errorMessage;
  std::optional<double> downloadProgress;
  std::optional<QString> downloadedInstallerPath;
  bool hasUnreadUpdate = false;

  static AppUpdateSnapshot initial(const QString& currentVersion, bool configured);
  AppUpdateSnapshot copyWith(const AppUpdateSnapshotChanges& changes) const;
  bool hasDownloadedInstaller() const;
};
