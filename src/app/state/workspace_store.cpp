#include "app/state/workspace_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <cerrno>
#include <mutex>

#include "app/state/date_time.h"
#include "app/storage/io_queues.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"

namespace {
// Launcher-file reads and writes run here, one at a time and in the order they were asked
// for: each write is a read-modify-write of the whole object, and two of them overlapping
// would lose one of the changes.
QThreadPool* launcherQueue() {
  static QThreadPool* pool = [] {
    auto* created = new QThreadPool();
    created->setObjectName(QStringLiteral("verdalis-launcher"));
    created->setMaxThreadCount(1);
    created->setExpiryTimeout(30000);
    return created;
  }();
  return pool;
}

std::mutex rememberedMutex;
std::optional<QString> remembered;

QString homeFolder() {
  const QString value = qEnvironmentVariableIsSet("USERPROFILE") ? qEnvironmentVariable("USERPROFILE")
                                                                  : qEnvironmentVariable("HOME");
  return value.trimmed();
}

void makeFolder(const QString& path) {
  if (QFileInfo(path).isDir()) {
    return;
  }
  errno = 0;
  if (!QDir().mkpath(path)) {
    throw FileSystemError(QStringLiteral("create folder"), path, errno ? errno : EACCES);
  }
}

std::optional<QString> nonBlankTrimmed(const std::optional<QString>& value) {
  if (!value) {
    return std::nullopt;
  }
  const QString trimmed = value->trimmed();
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  return trimmed;
}
}  // namespace

const QStringList& WorkspaceStore::rootFolders() {
  static const QStringList folders = {
      QStringLiteral("boards"),     QStringLiteral("canvases"),  QStringLiteral("notes"),
      QStringLiteral("schedule"),   QStringLiteral("stickies"),  QStringLiteral("navigation"),
      QStringLiteral("passwords"),  QStringLiteral("resources"), QStringLiteral("settings"),
  };
  return folders;
}

const QStringList& WorkspaceStore::requiredRootFolders() {
  static const QStringList folders = {
      QStringLiteral("boards"),   QStringLiteral("canvases"),   QStringLiteral("notes"),
      QStringLiteral("schedule"), QStringLiteral("navigation"), QStringLiteral("settings"),
  };
  return folders;
}

QString WorkspaceStore::launcherConfigFile() {
  const QString home = homeFolder();
  const QString base = home.isEmpty() ? QDir::currentPath()
                                      : PathUtils::join(home, QStringLiteral("Library/Application Support"));
  return PathUtils::join(PathUtils::join(base, QStringLiteral("Orvik")), QStringLiteral("launcher.json"));
}

QString WorkspaceStore::suggestedRootPath() {
  const QString value = qEnvironmentVariableIsSet("USERPROFILE") ? qEnvironmentVariable("USERPROFILE")
                                                                  : qEnvironmentVariable("HOME");
  if (!value.isEmpty()) {
    return value + QStringLiteral("/orvik.d");
  }
  return QDir::currentPath() + QStringLiteral("/local_store");
}

QString WorkspaceStore::normalizeRootPath(const QString& path) {
  QString text = path.trimmed();
  text.remove(u'"');
  if (text.isEmpty()) {
    return suggestedRootPath();
  }
  return PathUtils::trimTrailingSeparators(text);
}

std::optional<QString> WorkspaceStore::rememberedRootPath() {
  std::lock_guard lock(rememberedMutex);
  return remembered;
}

void WorkspaceStore::rememberRoot(const QString& path) {
  std::lock_guard lock(rememberedMutex);
  remembered = path;
}

// A missing, blank, damaged or non-object file reads as an empty map.
Json WorkspaceStore::readLauncherConfigJson() { return StorageFs::readJsonIfExists(launcherConfigFile()); }

void WorkspaceStore::writeJsonFile(const QString& file, const Json& map) {
  StorageFs::writeTextFile(file, dumpJsonText(map));
}

void WorkspaceStore::writeLauncherConfigJson(const Json& map) {
  const QString file = launcherConfigFile();
  makeFolder(PathUtils::parentOf(file));
  writeJsonFile(file, map);
}

void WorkspaceStore::writeConfiguredRoot(const QString& normalizedPath, const std::optional<QString>& bookmark) {
  Json map = readLauncherConfigJson();
  map["rootPath"] = normalizedPath.toStdString();
  if (const std::optional<QString> kept = nonBlankTrimmed(bookmark)) {
    map["rootBookmarkBase64"] = kept->toStdString();
  } else {
    map.erase("rootBookmarkBase64");
  }
  writeLauncherConfigJson(map);
  rememberRoot(normalizedPath);
}

std::optional<QString> WorkspaceStore::launcherText(const char* key) {
  const Json map = readLauncherConfigJson();
  const Json* value = jsonField(map, key);
  if (value == nullptr || !value->is_string()) {
    return std::nullopt;
  }
  return nonBlankTrimmed(fromJsonString(*value));
}

std::optional<QString> WorkspaceStore::configuredRootPathNow() {
  const std::optional<QString> stored = launcherText("rootPath");
  if (!stored) {
    return std::nullopt;
  }
  const QString normalized = normalizeRootPath(*stored);
  rememberRoot(normalized);
  return normalized;
}

bool WorkspaceStore::isRootStructurallyValidNow(const QString& path) {
  const QString root = normalizeRootPath(path);
  if (!QFileInfo(root).isDir()) {
    return false;
  }
  if (!QFileInfo::exists(PathUtils::join(root, QStringLiteral("root.meta.json")))) {
    return false;
  }
  for (const QString& folder : requiredRootFolders()) {
    if (!QFileInfo(PathUtils::join(root, folder)).isDir()) {
      return false;
    }
  }
  return true;
}

void WorkspaceStore::ensureRootStructureNow(const QString& path) {
  const QString root = normalizeRootPath(path);
  makeFolder(root);
  for (const QString& folder : rootFolders()) {
    makeFolder(PathUtils::join(root, folder));
  }
  const QString meta = PathUtils::join(root, QStringLiteral("root.meta.json"));
  if (!QFileInfo::exists(meta)) {
    Json map = Json::object();
    map["schemaVersion"] = 1;
    map["app"] = "Orvik";
    writeJsonFile(meta, map);
  }
}

QCoro::Task<std::optional<QString>> WorkspaceStore::configuredRootPath() {
  auto reading = runOn(launcherQueue(), [] { return configuredRootPathNow(); });
  co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QString>> WorkspaceStore::validConfiguredRootPath() {
  auto reading = runOn(launcherQueue(), []() -> std::optional<QString> {
    const std::optional<QString> root = configuredRootPathNow();
    if (!root || !isRootStructurallyValidNow(*root)) {
      return std::nullopt;
    }
    return root;
  });
  co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QString>> WorkspaceStore::configuredRootBookmarkBase64() {
  auto reading = runOn(launcherQueue(), [] { return launcherText("rootBookmarkBase64"); });
  co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QString>> WorkspaceStore::configuredUpdateManifestUrl() {
  auto reading = runOn(launcherQueue(), [] { return launcherText("updateManifestUrl"); });
  co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QDateTime>> WorkspaceStore::configuredLastUpdateCheckAt() {
  auto reading = runOn(launcherQueue(), []() -> std::optional<QDateTime> {
    const std::optional<QString> text = launcherText("lastUpdateCheckAt");
    return text ? parseIso8601(*text) : std::nullopt;
  });
  co_return co_await std::move(reading);
}

QCoro::Task<void> WorkspaceStore::configureRoot(QString path, std::optional<QString> bookmarkBase64) {
  auto writing = runOn(launcherQueue(), [path, bookmarkBase64] {
    const QString root = normalizeRootPath(path);
    ensureRootStructureNow(root);
    writeConfiguredRoot(root, bookmarkBase64);
  });
  co_await std::move(writing);
}

QCoro::Task<void> WorkspaceStore::saveConfiguredRootAccess(QString path, std::optional<QString> bookmarkBase64) {
  auto writing = runOn(launcherQueue(), [path, bookmarkBase64] {
    writeConfiguredRoot(normalizeRootPath(path), bookmarkBase64);
  });
  co_await std::move(writing);
}

QCoro::Task<void> WorkspaceStore::configureUpdateManifestUrl(std::optional<QString> url) {
  auto writing = runOn(launcherQueue(), [url] {
    Json map = readLauncherConfigJson();
    if (const std::optional<QString> kept = nonBlankTrimmed(url)) {
      map["updateManifestUrl"] = kept->toStdString();
    } else {
      map.erase("updateManifestUrl");
    }
    writeLauncherConfigJson(map);
  });
  co_await std::move(writing);
}

QCoro::Task<void> WorkspaceStore::recordLastUpdateCheckAt(QDateTime at) {
  auto writing = runOn(launcherQueue(), [at] {
    Json map = readLauncherConfigJson();
    map["lastUpdateCheckAt"] = formatIso8601(at.toUTC()).toStdString();
    writeLauncherConfigJson(map);
  });
  co_await std::move(writing);
}

QCoro::Task<bool> WorkspaceStore::isRootStructurallyValid(QString path) {
  auto checking = runOn(fileIoPool(), [path] { return isRootStructurallyValidNow(path); });
  co_return co_await std::move(checking);
}

QCoro::Task<void> WorkspaceStore::ensureRootStructure(QString path) {
  auto creating = runOn(fileIoPool(), [path] { ensureRootStructureNow(path); });
  co_await std::move(creating);
}

bool WorkspaceStore::isLikelyHiddenContainerPath(const QString& path) {
  QString text = path.trimmed();
  text.replace(u'\\', u'/');
  return !text.isEmpty() && text.contains(QStringLiteral("/Library/Containers/"));
}

QString WorkspaceStore::sanitizeRootPathForPrompt(const QString& path) {
  const QString trimmed = path.trimmed();
  if (trimmed.isEmpty() || isLikelyHiddenContainerPath(trimmed)) {
    return QString();
  }
  return trimmed;
}
