#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state.h"
#include "app/state/workspace_write_scope.h"
#include "base/json_value.h"
#include "model/workspace/storage_profile.h"

class WorkspaceRootLock;

// A whole-state read or write found no usable data root; nothing was read or written.
class WorkspaceRootError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A whole-state write in which some rows failed; every other row of its scope was written.
class WorkspaceWriteError : public std::runtime_error {
 public:
  struct Failure {
    QString row;
    std::exception_ptr error;
  };
  explicit WorkspaceWriteError(std::vector<Failure> failures);
  const std::vector<Failure>& failures() const { return failures_; }

 private:
  std::vector<Failure> failures_;
};

// What a load brings: the state, the files it could not use as they stood, and the lock it
// holds on the root for as long as it is kept.
struct WorkspaceLoad {
  WorkspaceState state;
  std::vector<WorkspaceLoadNotice> notices;
  std::shared_ptr<WorkspaceRootLock> rootLock;
};

// The launcher file outside the data root, the data root's own structure, and the whole-state
// read and write that assemble the workspace from the module files under the root.
// Every operation that touches a file is a task; launcher-file reads and writes run one after
// another on the launcher file's write queue, so two overlapping writes never lose each
// other's keys.
class WorkspaceStore {
 public:
  // Every launcher value a start needs, as one read of the launcher file gives them.
  struct LauncherValues {
    std::optional<QString> rootPath;
    std::optional<QString> rootBookmarkBase64;
    std::optional<QString> updateManifestUrl;
    std::optional<QDateTime> lastUpdateCheckAt;
  };

  // The folders of a new root that the registered modules name, in the order they are created.
  static const QStringList& rootFolders();
  // The ones a root must hold to be accepted.
  static const QStringList& requiredRootFolders();

  // Launcher values; none when missing, blank or not a text.
  static QCoro::Task<std::optional<QString>> configuredRootPath();
  static QCoro::Task<std::optional<QString>> validConfiguredRootPath();
  static QCoro::Task<std::optional<QString>> configuredRootBookmarkBase64();
  static QCoro::Task<std::optional<QString>> configuredUpdateManifestUrl();
  static QCoro::Task<std::optional<QDateTime>> configuredLastUpdateCheckAt();
  // All of the above but the root's validity, from one read.
  static QCoro::Task<LauncherValues> configuredLauncherValues();

  // Creates the root's structure, then stores "rootPath" and the bookmark (a blank bookmark
  // removes the key). A failure while creating folders leaves the launcher file unchanged.
  static QCoro::Task<void> configureRoot(QString path, std::optional<QString> bookmarkBase64);
  // Stores "rootPath" and the bookmark without touching any folder.
  static QCoro::Task<void> saveConfiguredRootAccess(QString path, std::optional<QString> bookmarkBase64);
  static QCoro::Task<void> configureUpdateManifestUrl(std::optional<QString> url);
  static QCoro::Task<void> recordLastUpdateCheckAt(QDateTime at);

  static QString suggestedRootPath();
  static QCoro::Task<bool> isRootStructurallyValid(QString path);
  static QCoro::Task<void> ensureRootStructure(QString path);
  static QString sanitizeRootPathForPrompt(const QString& path);
  static bool isLikelyHiddenContainerPath(const QString& path);

  // The state read from the configured, valid data root, or none when there is no such root.
  // Runs on the root I/O queue, behind every write queued before it. Fails with
  // WorkspaceRootInUseError when another program holds the root.
  static QCoro::Task<std::optional<WorkspaceState>> read();
  // The same, with the notices of the read and the root's lock, which the caller keeps for as
  // long as it works on the root.
  static QCoro::Task<std::optional<WorkspaceLoad>> load();
  // Queues a load of the configured root now, while the program is still starting; the next
  // load() takes it when the launcher still names that root and nothing was written since.
  // The future ends when that load has been read.
  static QFuture<void> prefetchLoad();
  // Writes the state's groups into its own root (state.storage.path), never into whatever
  // root the launcher file names by then. A root that is not a valid data root gets nothing
  // and the write fails with WorkspaceRootError. Each row is written on its own: a failing row
  // does not keep the others from the disk, and the write then fails with WorkspaceWriteError
  // naming the rows that failed. Runs on the root I/O queue.
  static QCoro::Task<void> write(WorkspaceState state, WorkspaceWriteScope scope = WorkspaceWriteScope::all());

  // A profile whose path is the given root, else the remembered root, else the suggested
  // root, in each case normalised.
  static StorageProfile defaultStorageProfile(const std::optional<QString>& root = std::nullopt);

  // Synchronous forms for code that already runs on a worker thread.
  static bool isRootStructurallyValidNow(const QString& path);
  static void ensureRootStructureNow(const QString& path);
  // The root most recently read or written through the launcher file, if any.
  static std::optional<QString> rememberedRootPath();

 private:
  // The settings files are the store's own rows of the module table.
  static const WorkspaceModuleRegistration preferencesRow;
  static const WorkspaceModuleRegistration uiStateRow;
  static QStringList readPreferencesFile(const QString& root, WorkspaceRead& read);
  static QStringList readUiStateFile(const QString& root, WorkspaceRead& read);
  static void writePreferencesFile(const QString& root, const WorkspaceState& state);
  static void writeUiStateFile(const QString& root, const WorkspaceState& state);
  static QString settingsPreferencesFile(const QString& root);
  static QString settingsUiStateFile(const QString& root);
  // The object of "settings/ui_state.json" for a state.
  static Json uiStateJson(const WorkspaceState& state);
  static std::optional<WorkspaceLoad> loadNow();
  static void writeNow(const WorkspaceState& state, const WorkspaceWriteScope& scope);
  static WorkspaceState restoreSettingsState(const WorkspaceState& state, const Json& preferences,
                                             const Json& uiState);
  static void mergeUiStateIntoJson(Json& stateObject, const Json& uiState);
  static QString normalizeRootPath(const QString& path);
  static QString launcherConfigFile();
  static Json readLauncherConfigJson();
  static void writeLauncherConfigJson(const Json& map);
  static void writeConfiguredRoot(const QString& normalizedPath, const std::optional<QString>& bookmark);
  static void writeJsonFile(const QString& file, const Json& map);
  static std::optional<QString> launcherText(const char* key);
  static std::optional<QString> launcherText(const Json& map, const char* key);
  static std::optional<QString> configuredRootPathNow();
  static std::optional<QString> rootPathFrom(const Json& map);
  static void rememberRoot(const QString& path);
};
