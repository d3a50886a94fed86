#include "app/update/app_update_snapshot.h"

namespace {
template <typename T>
void apply(std::optional<T>& field, const std::optional<T>& value, bool clear) {
  if (clear) {
    field.reset();
  } else if (value) {
    field = value;
  }
}
}  // namespace

AppUpdateSnapshot AppUpdateSnapshot::initial(const QString& currentVersion, bool configured) {
  AppUpdateSnapshot snapshot;
  snapshot.currentVersion = currentVersion;
  snapshot.status = configured ? AppUpdateStatus::idle : AppUpdateStatus::unconfigured;
  return snapshot;
}

AppUpdateSnapshot AppUpdateSnapshot::copyWith(const AppUpdateSnapshotChanges& changes) const {
  AppUpdateSnapshot next = *this;
  if (changes.status) {
    next.status = *changes.status;
  }
  apply(next.latestVersion, changes.latestVersion, changes.clearLatestVersion);
  apply(next.lastCheckedAt, changes.lastCheckedAt, false);
  apply(next.publishedAt, changes.publishedAt, changes.clearPublishedAt);
  if (changes.releaseNotes) {
    next.releaseNotes = *changes.releaseNotes;
  }
  apply(next.package, changes.package, changes.clearPackage);
  apply(next.releasePageUrl, changes.releasePageUrl, changes.clearReleasePageUrl);
  apply(next.errorMessage, changes.errorMessage, changes.clearErrorMessage);
  apply(next.downloadProgress, changes.downloadProgress, changes.clearDownloadProgress);
  apply(next.downloadedInstallerPath, changes.downloadedInstallerPath, changes.clearDownloadedInstallerPath);
  if (changes.hasUnreadUpdate) {
    next.hasUnreadUpdate = *changes.hasUnreadUpdate;
  }
  return next;
}

bool AppUpdateSnapshot::hasDownloadedInstaller() const {
  return downloadedInstallerPath && !downloadedInstallerPath->trimmed().isEmpty();
}
