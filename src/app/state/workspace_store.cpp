/*
 * Finds, checks and creates the data root, and reads and writes the whole workspace state through
 * the module table. The coroutine methods for the launcher file go through WriteQueue under that
 * file's path, while whole-state loads and writes run on the root I/O queue, which also owns the
 * prefetched load. A load locks the root, reads the rows side by side, gathers their fields in
 * table order and lays the settings maps over the result. A write goes to the root named in its
 * own snapshot and lets the remaining rows continue when one fails.
 */
#include "app/state/workspace_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <mutex>
#include <sys/stat.h>

#include "app/diagnostics/diagnostic_log.h"
#include "app/state/root_lock.h"
#include "app/state/workspace_module_table.h"
#include "app/state/workspace_seed.h"
#include "app/storage/ensure_folder.h"
#include "app/storage/io_queues.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "app/storage/write_queue.h"
#include "base/date_time.h"
#include "base/json_shape.h"
#include "base/shared_string_list.h"
#include "model/workspace/workspace_module_order.h"

namespace {
// Guards remembered, which is set through rootPathFrom both by launcher jobs and by loads on the
// root I/O queue.
std::mutex rememberedMutex;
// Unset until a root path has been read from or written to the launcher file. A later read that
// finds no path leaves the former value in place.
std::optional<QString> remembered;

// USERPROFILE decides as soon as it is set, even to a blank value; HOME is asked only when it is
// not set. The result may be empty, and launcherConfigFile then falls back on the current folder.
QString homeFolder() {
  const QString value = qEnvironmentVariableIsSet("USERPROFILE") ? qEnvironmentVariable("USERPROFILE")
                                                                  : qEnvironmentVariable("HOME");
  return value.trimmed();
}

// Does nothing when the folder is already there, so ensureRootStructureNow can run again on a
// complete root. Throws FileSystemError when the folder cannot be made.
void makeFolder(const QString& path, bool ownerOnly = false) {
  if (QFileInfo(path).isDir()) {
    return;
  }
  // Cleared so that an error left over from an earlier call is not reported as the reason here.
  // mkpath returns only a bool; when it fails without setting errno, EACCES is reported in its
  // place.
  errno = 0;
  if (ownerOnly && QFileInfo(QFileInfo(path).path()).isDir()) {
    // Passing 0700 to mkdir gives the folder its narrow mode from the moment it exists. mkdir
    // makes a single level, hence the check that the parent is there. EEXIST counts as success,
    // because another thread or program may have made the folder after the check at the top.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
      throw FileSystemError(QStringLiteral("create folder"), path, errno);
    }
    return;
  }
  if (!QDir().mkpath(path)) {
    throw FileSystemError(QStringLiteral("create folder"), path, errno ? errno : EACCES);
  }
}

// One row that marks the folder as owner-only is enough, even if another row names the same folder
// without the mark.
bool isOwnerOnlyFolder(const QString& name) {
  for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
    for (const WorkspaceRootFolder& folder : row.folders) {
      if (folder.ownerOnly && name == QLatin1String(folder.name)) return true;
    }
  }
  return false;
}

// The names in the documented folder order; names it does not list come last.
QStringList inRootFolderOrder(QStringList names) {
  const auto rank = [](const QString& name) {
    // The view points into the temporary that toLatin1 returns. That temporary lives until the end
    // of this statement, which covers the whole search; the view must not be kept longer. A name
    // that is not found gives the list's end, so its rank is the length of the list.
    const auto found = std::find(kWorkspaceRootFolderOrder.begin(), kWorkspaceRootFolderOrder.end(),
                                 std::string_view(name.toLatin1().constData()));
    return std::distance(kWorkspaceRootFolderOrder.begin(), found);
  };
  std::stable_sort(names.begin(), names.end(),
                   [&rank](const QString& a, const QString& b) { return rank(a) < rank(b); });
  return names;
}

// Makes missing and blank text the same thing for the launcher values: a text of spaces gives
// nullopt, and a text with spaces around it comes back without them.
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
  // Gathered once and kept, so the first call has the same condition as the module table: the
  // registrations must have run.
  static const QStringList folders = [] {
    QStringList names;
    for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
      for (const WorkspaceRootFolder& folder : row.folders) names.append(QString::fromLatin1(folder.name));
    }
    return inRootFolderOrder(names);
  }();
  return folders;
}

const QStringList& WorkspaceStore::requiredRootFolders() {
  static const QStringList folders = [] {
    QStringList names;
    for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
      for (const WorkspaceRootFolder& folder : row.folders) {
        if (folder.required) names.append(QString::fromLatin1(folder.name));
      }
    }
    return inRootFolderOrder(names);
  }();
  return folders;
}

QString WorkspaceStore::launcherConfigFile() {
  const QString home = homeFolder();
  // With the home folder /Users/me the file is /Users/me/Library/Application
  // Support/Orvik/launcher.json. Without a home folder the path starts at the current folder, so
  // it then depends on where the program was started.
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
  // Removes double quotes wherever they stand, so a path pasted in quotes works: a quoted /data/x/
  // loses its quotes here and its trailing separator below, giving /data/x. Blank text and bare
  // quotes leave nothing and select the suggested path.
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
  // The launcher names the data root: a file for this user's eyes only.
  ensurePrivateFolder(PathUtils::parentOf(file));
  writeJsonFile(file, map);
}

// Reads the map, changes two keys and writes it back, so the update settings in the same file
// survive. Keep calls inside a launcher job, as both callers do: two such sequences running at
// once could each write back a map that lacks the other's change.
void WorkspaceStore::writeConfiguredRoot(const QString& normalizedPath, const std::optional<QString>& bookmark) {
  Json map = readLauncherConfigJson();
  map["rootPath"] = normalizedPath.toStdString();
  if (const std::optional<QString> kept = nonBlankTrimmed(bookmark)) {
    map["rootBookmarkBase64"] = kept->toStdString();
  } else {
    // Without a usable bookmark the stored one goes, so a bookmark saved for the former path does
    // not stay beside the new one.
    map.erase("rootBookmarkBase64");
  }
  writeLauncherConfigJson(map);
  // Comes after the write, so if the write throws, the remembered root is still the former one.
  rememberRoot(normalizedPath);
}

std::optional<QString> WorkspaceStore::launcherText(const char* key) {
  return launcherText(readLauncherConfigJson(), key);
}

// A value that is not text is treated like a missing key, so a launcher file with a number under
// the key reads as not configured instead of failing.
std::optional<QString> WorkspaceStore::launcherText(const Json& map, const char* key) {
  const Json* value = jsonField(map, key);
  if (value == nullptr || !value->is_string()) {
    return std::nullopt;
  }
  return nonBlankTrimmed(fromJsonString(*value));
}

// Reading has a side effect: the path found becomes the remembered root, which
// defaultStorageProfile uses when it is given none. This happens before any check that the folder
// exists.
std::optional<QString> WorkspaceStore::rootPathFrom(const Json& map) {
  const std::optional<QString> stored = launcherText(map, "rootPath");
  if (!stored) {
    return std::nullopt;
  }
  const QString normalized = normalizeRootPath(*stored);
  rememberRoot(normalized);
  return normalized;
}

std::optional<QString> WorkspaceStore::configuredRootPathNow() { return rootPathFrom(readLauncherConfigJson()); }

// Tests for presence only: the root folder, root.meta.json and the required folders must be there,
// but the content of the meta file is not read. An optional folder may be missing without making
// the root invalid. Nothing is created here.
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
    makeFolder(PathUtils::join(root, folder), isOwnerOnlyFolder(folder));
  }
  // The meta file comes last because the validity check asks for it. If making a folder throws, a
  // new root is left without the file and is not accepted until a later call completes it. An
  // existing meta file is not rewritten.
  const QString meta = PathUtils::join(root, QStringLiteral("root.meta.json"));
  if (!QFileInfo::exists(meta)) {
    Json map = Json::object();
    map["schemaVersion"] = 1;
    map["app"] = "Orvik";
    writeJsonFile(meta, map);
  }
}

QCoro::Task<std::optional<QString>> WorkspaceStore::configuredRootPath() {
  auto reading = WriteQueue::run(launcherConfigFile(), [] { return configuredRootPathNow(); });
  co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QString>> WorkspaceStore::validConfiguredRootPath() {
  auto reading = WriteQueue::run(launcherConfigFile(), []() -> std::optional<QString> {
    // No configured root and a root that lacks a part both give nullopt, so the caller cannot tell
    // them apart. Even in the second case the path has become the remembered root.
    const std::optional<QString> root = configuredRootPathNow();
    if (!root || !isRootStructurallyValidNow(*root)) {
      return std::nullopt;
    }
    return root;
  });
  co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QString>> WorkspaceStore::configuredRootBookmarkBase64() {
  auto reading = WriteQueue::run(launcherConfigFile(), [] { return launcherText("rootBookmarkBase64"); });
  co_return co_await std::move(reading);
}

QCoro::Task<std::optional<QString>> WorkspaceStore::configuredUpdateManifestUrl() {
  auto reading = configuredLauncherValues();
  co_return (co_await std::move(reading)).updateManifestUrl;
}

QCoro::Task<std::optional<QDateTime>> WorkspaceStore::configuredLastUpdateCheckAt() {
  auto reading = configuredLauncherValues();
  co_return (co_await std::move(reading)).lastUpdateCheckAt;
}

QCoro::Task<WorkspaceStore::LauncherValues> WorkspaceStore::configuredLauncherValues() {
  auto reading = WriteQueue::run(launcherConfigFile(), [] {
    // Reads the file once for all four values, so they come from the same content. Four separate
    // getters could see a write in between.
    const Json map = readLauncherConfigJson();
    LauncherValues values;
    values.rootPath = rootPathFrom(map);
    values.rootBookmarkBase64 = launcherText(map, "rootBookmarkBase64");
    values.updateManifestUrl = launcherText(map, "updateManifestUrl");
    const std::optional<QString> lastCheck = launcherText(map, "lastUpdateCheckAt");
    values.lastUpdateCheckAt = lastCheck ? parseIso8601(*lastCheck) : std::nullopt;
    return values;
  });
  co_return co_await std::move(reading);
}

QCoro::Task<void> WorkspaceStore::configureRoot(QString path, std::optional<QString> bookmarkBase64) {
  auto writing = WriteQueue::run(launcherConfigFile(), [path, bookmarkBase64] {
    const QString root = normalizeRootPath(path);
    // The folders are made before the launcher names the root. If that throws, the launcher file
    // is untouched and still points at the former root.
    ensureRootStructureNow(root);
    writeConfiguredRoot(root, bookmarkBase64);
  });
  co_await std::move(writing);
}

QCoro::Task<void> WorkspaceStore::saveConfiguredRootAccess(QString path, std::optional<QString> bookmarkBase64) {
  auto writing = WriteQueue::run(launcherConfigFile(), [path, bookmarkBase64] {
    // Unlike configureRoot this neither creates nor checks the folders; it records the path and
    // the bookmark and nothing else.
    writeConfiguredRoot(normalizeRootPath(path), bookmarkBase64);
  });
  co_await std::move(writing);
}

QCoro::Task<void> WorkspaceStore::configureUpdateManifestUrl(std::optional<QString> url) {
  auto writing = WriteQueue::run(launcherConfigFile(), [url] {
    Json map = readLauncherConfigJson();
    if (const std::optional<QString> kept = nonBlankTrimmed(url)) {
      map["updateManifestUrl"] = kept->toStdString();
    } else {
      // A missing or blank address removes the key, so the next read reports it as not configured.
      map.erase("updateManifestUrl");
    }
    writeLauncherConfigJson(map);
  });
  co_await std::move(writing);
}

QCoro::Task<void> WorkspaceStore::recordLastUpdateCheckAt(QDateTime at) {
  auto writing = WriteQueue::run(launcherConfigFile(), [at] {
    Json map = readLauncherConfigJson();
    // Stored in UTC, so the text names the same moment if the local time zone changes before it is
    // read back.
    map["lastUpdateCheckAt"] = formatIso8601(at.toUTC()).toStdString();
    writeLauncherConfigJson(map);
  });
  co_await std::move(writing);
}

QCoro::Task<bool> WorkspaceStore::isRootStructurallyValid(QString path) {
  // Runs on the file pool and not as a launcher job, since the check looks at the given path and
  // does not open the launcher file.
  auto checking = runOn(fileIoPool(), [path] { return isRootStructurallyValidNow(path); });
  co_return co_await std::move(checking);
}

QCoro::Task<void> WorkspaceStore::ensureRootStructure(QString path) {
  auto creating = runOn(fileIoPool(), [path] { ensureRootStructureNow(path); });
  co_await std::move(creating);
}

// On macOS a sandboxed program's own folders lie under Library/Containers. Backslashes are turned
// into slashes first so that one search text covers both spellings:
// /Users/me/Library/Containers/app/Data gives true, /Users/me/data gives false.
bool WorkspaceStore::isLikelyHiddenContainerPath(const QString& path) {
  QString text = path.trimmed();
  text.replace(u'\\', u'/');
  return !text.isEmpty() && text.contains(QStringLiteral("/Library/Containers/"));
}

// An empty result means there is no path to offer the user. Otherwise the trimmed text comes back
// with its separators as they were, because the conversion above works on a copy.
QString WorkspaceStore::sanitizeRootPathForPrompt(const QString& path) {
  const QString trimmed = path.trimmed();
  if (trimmed.isEmpty() || isLikelyHiddenContainerPath(trimmed)) {
    return QString();
  }
  return trimmed;
}

// ---- Whole-state read and write ----

namespace {
// An unreadable module or settings file has been copied aside before anything can overwrite it;
// one that could not be opened at all is left as it is, and nothing writes over it.
void noteRowRead(const WorkspaceModuleRow& row, const QStringList& keptAside, const QStringList& leftUnread,
                 std::vector<WorkspaceLoadNotice>& notices) {
  // A row that sets no damagedLog logs under its own name.
  const QString log = QString::fromLatin1(row.damagedLog ? row.damagedLog : row.name);
  for (const QString& path : keptAside) {
    const QString problem = QStringLiteral("unreadable file kept aside as %1").arg(path);
    DiagnosticLog::error(log, problem);
    notices.push_back({QString::fromLatin1(row.name), StorageFs::keptAsideOriginal(path), path, problem});
  }
  for (const QString& problem : leftUnread) {
    DiagnosticLog::error(log, QStringLiteral("left unread: ") + problem);
    // The problem text already begins with the path, and no copy was made, so both path members
    // stay empty.
    notices.push_back({QString::fromLatin1(row.name), QString(), QString(), problem});
  }
}

// Touched only on the root I/O queue, whose single thread runs its jobs in order.
struct PrefetchedLoad {
  QString configuredRoot;  // as the launcher named it
  WorkspaceLoad load;
};
std::optional<PrefetchedLoad>& prefetchedLoad() {
  static std::optional<PrefetchedLoad> held;
  return held;
}
// Taking the load empties the slot in the same step, so one prefetched load is handed out at most
// once.
std::optional<PrefetchedLoad> takePrefetchedLoad() { return std::exchange(prefetchedLoad(), std::nullopt); }

// One row's private result. Its job fills it and the caller reads it after the wait, so no lock is
// needed.
struct RowRead {
  WorkspaceRead read;
  QStringList keptAside;
  std::exception_ptr failure;
};

QThreadPool* rowReadPool() {
  // Uses one to four threads: a machine that reports ten gets four, one that reports one gets one.
  static QThreadPool* pool = makeWorkerPool(QStringLiteral("verdalis-row-read"),
                                            std::clamp(QThread::idealThreadCount(), 1, 4));
  return pool;
}

// Each row on a pool thread, into its own copy of the fallbacks; a row's exception is kept for
// the caller, which stops at the first in table order as a load one row after another did.
std::vector<RowRead> readRowsSideBySide(const std::vector<WorkspaceModuleRow>& table, const QString& root,
                                        const WorkspaceRead& fallbacks) {
  // Sized in full before the first job starts, because the jobs hold pointers to these elements
  // and a growing vector would move them. Each element begins as a copy of the fallbacks; the
  // lists in it are shared pointers, so the copies are cheap.
  std::vector<RowRead> rows(table.size(), RowRead{fallbacks, {}, {}});
  std::vector<QFuture<void>> running;
  running.reserve(table.size());
  for (std::size_t at = 0; at < table.size(); ++at) {
    if (table[at].read == nullptr) {
      continue;
    }
    RowRead* part = &rows[at];
    const WorkspaceModuleRow* row = &table[at];
    running.push_back(QtConcurrent::run(rowReadPool(), [part, row, &root] {
      try {
        part->keptAside = row->read(root, part->read);
      } catch (...) {
        part->failure = std::current_exception();
      }
    }));
  }
  // Waits for every started job, also when one has failed. The jobs use root by reference and rows
  // and table by pointer, so returning earlier would leave them with dangling ones.
  for (QFuture<void>& future : running) {
    future.waitForFinished();
  }
  return rows;
}

// Needs an exception that is really there: rethrowing a null pointer is undefined. The failures
// passed in come from current_exception inside a catch block, where it is set.
QString describeFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// A settings map, and the copies of its file kept aside. A file that holds a value of the wrong
// kind loads every value of the right kind and is rewritten by the next persist, so its bytes
// are kept aside first.
QStringList readSettingsFile(const QString& file, Json& map, const std::function<bool(const Json&)>& hasWrongKind,
                             QStringList& leftUnread) {
  StorageFs::JsonRead read = StorageFs::readJsonKeepingDamaged(file);
  // Whatever the file held, the caller gets an object, so a list or a bare number at the top level
  // counts as no settings.
  map = read.value.is_object() ? read.value : Json::object();
  if (!read.leftUnread.isEmpty()) {
    leftUnread.append(read.leftUnread);
  }
  if (!read.keptAsidePath.isEmpty()) {
    return {read.keptAsidePath};
  }
  // Reached only when the read itself kept nothing aside, so the file is copied at most once in a
  // load.
  if (read.value.is_object() && hasWrongKind(read.value)) {
    return {StorageFs::keepAside(file)};
  }
  return {};
}

bool uiStateHasWrongKind(const Json& uiState) {
  for (const char* key : {"routeOrder", "hiddenPrimaryRoutes", "openFolders"}) {
    const Json* list = jsonField(uiState, key);
    // A missing or null list is no fault, but one item that is not text marks the whole file: a
    // list of a route name and the number 3 has the file kept aside, and the merge later drops the
    // 3.
    if (list != nullptr && !list->is_null() &&
        (!list->is_array() || std::any_of(list->begin(), list->end(), [](const Json& item) { return !item.is_string(); }))) {
      return true;
    }
  }
  return jsonHasWrongKind(uiState, {{"route", JsonKind::Text},
#define VERDALIS_UI_TEXT_KIND(name) {#name, JsonKind::Text},
                                    VERDALIS_UI_STATE_TEXT_FIELDS(VERDALIS_UI_TEXT_KIND)
#undef VERDALIS_UI_TEXT_KIND
                                   });
}

Json routeNames(const std::vector<WorkspaceRoute>& routes) {
  Json names = Json::array();
  for (WorkspaceRoute route : routes) {
    names.push_back(toStorageName(route).toStdString());
  }
  return names;
}

// A new list of the text items of a JSON list; other items are dropped.
Json textItems(const Json& list) {
  Json items = Json::array();
  for (const Json& item : list) {
    if (item.is_string()) {
      items.push_back(item);
    }
  }
  return items;
}

}  // namespace

StorageProfile WorkspaceStore::defaultStorageProfile(const std::optional<QString>& root) {
  StorageProfile profile;
  // The given root comes first, then the remembered one, then the suggested path. Loads pass their
  // root, so that a root remembered in the meantime cannot slip into their state.
  if (root) {
    profile.path = normalizeRootPath(*root);
  } else if (const std::optional<QString> current = rememberedRootPath()) {
    profile.path = normalizeRootPath(*current);
  } else {
    profile.path = normalizeRootPath(suggestedRootPath());
  }
  return profile;
}

QString WorkspaceStore::settingsPreferencesFile(const QString& root) {
  return PathUtils::join(root, QStringLiteral("settings/preferences.json"));
}

QString WorkspaceStore::settingsUiStateFile(const QString& root) {
  return PathUtils::join(root, QStringLiteral("settings/ui_state.json"));
}

QStringList WorkspaceStore::readPreferencesFile(const QString& root, WorkspaceRead& read) {
  return readSettingsFile(settingsPreferencesFile(root), read.preferences, &PreferenceProfile::hasWrongKind,
                          read.leftUnread);
}

QStringList WorkspaceStore::readUiStateFile(const QString& root, WorkspaceRead& read) {
  return readSettingsFile(settingsUiStateFile(root), read.uiState, &uiStateHasWrongKind, read.leftUnread);
}

void WorkspaceStore::writePreferencesFile(const QString& root, const WorkspaceState& state) {
  StorageFs::writeJsonIfChanged(settingsPreferencesFile(root), state.preferences.toJson());
}

void WorkspaceStore::writeUiStateFile(const QString& root, const WorkspaceState& state) {
  StorageFs::writeJsonIfChanged(settingsUiStateFile(root), uiStateJson(state));
}

// Hidden routes are listed in rail order, so the same set gives the same JSON however it was
// built. With the order a, b, c and the hidden set c, a the list is a, c.
Json WorkspaceStore::uiStateJson(const WorkspaceState& state) {
  const std::vector<WorkspaceRoute>& order = listItems(state.routeOrder);
  const std::vector<WorkspaceRoute>& hidden = listItems(state.hiddenPrimaryRoutes);
  std::vector<WorkspaceRoute> hiddenInOrder;
  for (WorkspaceRoute route : order) {
    if (std::find(hidden.begin(), hidden.end(), route) != hidden.end()) {
      hiddenInOrder.push_back(route);
    }
  }
  Json map = Json::object();
  map["route"] = toStorageName(state.route).toStdString();
  map["routeOrder"] = routeNames(order);
  map["hiddenPrimaryRoutes"] = routeNames(hiddenInOrder);
// Uses each member's name as its key. mergeUiStateIntoJson expands the same macro for reading, so
// a text field added to that list is written and read without further code.
#define VERDALIS_UI_TEXT_WRITE(name) map[#name] = state.name.toStdString();
  VERDALIS_UI_STATE_TEXT_FIELDS(VERDALIS_UI_TEXT_WRITE)
#undef VERDALIS_UI_TEXT_WRITE
  map["openFolders"] = toJsonArray(toStringList(state.openFolders));
  return map;
}

void WorkspaceStore::mergeUiStateIntoJson(Json& stateObject, const Json& uiState) {
  if (const Json* route = jsonField(uiState, "route"); route != nullptr && route->is_string()) {
    const QString name = fromJsonString(*route);
    // Only a name that belongs to a known route replaces the state's; with another name the value
    // already in the object stays.
    for (WorkspaceRoute known : allWorkspaceRoutes()) {
      if (toStorageName(known) == name) {
        stateObject["route"] = *route;
        break;
      }
    }
  }
  for (const char* key : {"routeOrder", "hiddenPrimaryRoutes", "openFolders"}) {
    // A value that is no list leaves the state's list in place. An empty list does replace it,
    // since the user may have hidden no route or opened no folder.
    if (const Json* list = jsonField(uiState, key); list != nullptr && list->is_array()) {
      stateObject[key] = textItems(*list);
    }
  }
  for (const char* key : {
#define VERDALIS_UI_TEXT_KEY(name) #name,
           VERDALIS_UI_STATE_TEXT_FIELDS(VERDALIS_UI_TEXT_KEY)
#undef VERDALIS_UI_TEXT_KEY
       }) {
    if (const Json* text = jsonField(uiState, key); text != nullptr && text->is_string()) {
      stateObject[key] = *text;
    }
  }
}

WorkspaceState WorkspaceStore::restoreSettingsState(const WorkspaceState& state, const Json& preferences,
                                                    const Json& uiState) {
  const bool noPreferences = !preferences.is_object() || preferences.empty();
  const bool noUiState = !uiState.is_object() || uiState.empty();
  if (noPreferences && noUiState) {
    // With nothing to lay over it, the state comes back as it was read, without its selections
    // being resolved again.
    return state;
  }
  try {
    // Only the values the settings files carry go through JSON; every list stays the one its
    // storage just read (the same object), and the read-back resolves the selections against
    // those lists exactly as a full round trip would, without converting every record twice.
    Json object = uiStateJson(state);
    object["activePasswordEntryId"] = state.activePasswordEntryId.toStdString();
    object["preferences"] = state.preferences.toJson();
    // The preferences map replaces the whole object, and PreferenceProfile::fromJson sorts out its
    // flags. The UI map goes in key by key instead, so a value of the wrong kind leaves the
    // state's own value standing.
    if (!noPreferences) {
      object["preferences"] = preferences;
    }
    if (!noUiState) {
      mergeUiStateIntoJson(object, uiState);
    }
    // A key the files cannot supply keeps the loaded value, never an empty default.
    return WorkspaceState::fromJson(object, state);
  } catch (...) {
    // Neither file applies for this load; the next write replaces both with this state's values.
    return state;
  }
}

// The base class is initialised before failures_, so the lambda reads the parameter before the
// last line moves it away. Two failed rows read as could not write boards: reason; schedule:
// reason.
WorkspaceWriteError::WorkspaceWriteError(std::vector<Failure> failures)
    : std::runtime_error([&failures] {
        QStringList parts;
        for (const Failure& failure : failures) {
          parts.append(failure.row + QStringLiteral(": ") + describeFailure(failure.error));
        }
        return (QStringLiteral("could not write ") + parts.join(QStringLiteral("; "))).toStdString();
      }()),
      failures_(std::move(failures)) {}

// Gives nullopt when there is no usable root, and throws when a row's read fails, so callers can
// tell the two apart. It runs as a job of the root I/O queue, for a load and for a prefetch alike.
std::optional<WorkspaceLoad> WorkspaceStore::loadNow() {
  const std::optional<QString> configured = configuredRootPathNow();
  if (!configured || !isRootStructurallyValidNow(*configured)) {
    return std::nullopt;
  }
  const QString root = *configured;
  WorkspaceLoad load;
  // Before any file is read: a root another program works on is neither read nor written here.
  load.rootLock = WorkspaceRootLock::acquire(root);
  WorkspaceState seed = WorkspaceSeed::build();
  seed.storage = defaultStorageProfile(root);

  // A row reads only its own files into its own fields, so the rows read side by side, each
  // into a copy of the built-in state (its fallbacks); their fields are gathered in table order.
  const std::vector<WorkspaceModuleRow>& table = workspaceModuleTable();
  // Serves twice: as the fallbacks each row starts from, and below as the measure of whether a row
  // has filled in a settings map.
  const WorkspaceRead untouched{seed};
  std::vector<RowRead> rows = readRowsSideBySide(table, root, untouched);
  // Starts from the built-in state, so a field that no row lists among its fields keeps its
  // built-in value.
  WorkspaceRead read{seed};
  for (std::size_t at = 0; at < table.size(); ++at) {
    const WorkspaceModuleRow& row = table[at];
    RowRead& part = rows[at];
    if (row.read == nullptr) {
      continue;
    }
    if (part.failure) {
      // Ends the whole load at the first failed row in table order; the fields gathered so far and
      // the root lock go with it.
      std::rethrow_exception(part.failure);
    }
    for (const WorkspaceStateField field : row.fields) {
      // Takes just the fields the row lists. Whatever else its read changed in its private copy is
      // dropped, so a module has to list each field its files hold.
      WorkspaceState::takeField(field, part.read.state, read.state);
    }
    // The settings rows hand on the file they read.
    if (part.read.preferences != untouched.preferences) {
      // The comparison matters because each row carries its own copy of both maps. Taking the map
      // from each row would let a later module's empty copy wipe out what the preferences row had
      // read.
      read.preferences = std::move(part.read.preferences);
    }
    if (part.read.uiState != untouched.uiState) {
      read.uiState = std::move(part.read.uiState);
    }
    noteRowRead(row, part.keptAside, part.read.leftUnread, load.notices);
  }
  // Set once more after the gathering, so the state names the root it was read from whatever the
  // rows handed over. writeNow takes its target from this path.
  read.state.storage = defaultStorageProfile(root);
  // Comes last because the selections in the UI state are resolved against the lists just
  // gathered; done earlier, they would be checked against the built-in ones.
  load.state = restoreSettingsState(read.state, read.preferences, read.uiState);
  return load;
}

void WorkspaceStore::writeNow(const WorkspaceState& state, const WorkspaceWriteScope& scope) {
  // A load read before this write would bring back what it replaces.
  takePrefetchedLoad();
  // The snapshot's own root: a write queued before a root switch must not land in the new root.
  const QString root = state.storage.path.trimmed();
  // The test for an empty path cannot be left to the validity check, which would replace an empty
  // path with the suggested root and might accept it. The write would then land in a root the
  // snapshot never named.
  if (root.isEmpty() || !isRootStructurallyValidNow(root)) {
    throw WorkspaceRootError(QStringLiteral("not a valid data root: %1").arg(root).toStdString());
  }
  // Rows in table order, each on its own: one that fails (a full disk, a name the file system
  // refuses, a file that cannot be read) keeps no other from the disk.
  std::vector<WorkspaceWriteError::Failure> failures;
  const std::vector<WorkspaceModuleRow>& table = workspaceModuleTable();
  for (std::size_t row = 0; row < table.size(); ++row) {
    // The scope speaks of rows by their position in the table, so it has to be built from this
    // same table.
    if (table[row].inWriteScope && scope.includes(row) && table[row].write != nullptr) {
      try {
        table[row].write(root, state);
      } catch (...) {
        failures.push_back({QString::fromLatin1(table[row].name), std::current_exception()});
      }
    }
  }
  if (!failures.empty()) {
    // Thrown after the last row has had its turn. The rows that succeeded stay written; the error
    // names just those that failed.
    throw WorkspaceWriteError(std::move(failures));
  }
}

QCoro::Task<std::optional<WorkspaceState>> WorkspaceStore::read() {
  auto reading = load();
  std::optional<WorkspaceLoad> loaded = co_await std::move(reading);
  if (!loaded) {
    co_return std::nullopt;
  }
  // Hands on the state alone: the load's notices and its root lock end with this coroutine, so a
  // caller that needs either must use load.
  co_return std::move(loaded->state);
}

QCoro::Task<std::optional<WorkspaceLoad>> WorkspaceStore::load() {
  auto reading = runOn(rootIoQueue(), [] {
    std::optional<PrefetchedLoad> early = takePrefetchedLoad();
    // The early result counts only if the launcher still names the root it was read from. After a
    // switch of roots, or with no root configured, the comparison fails and the root is read
    // afresh.
    if (early && configuredRootPathNow() == early->configuredRoot) {
      return std::optional<WorkspaceLoad>(std::move(early->load));
    }
    early.reset();  // its root's lock goes before the root is read again
    return loadNow();
  });
  co_return co_await std::move(reading);
}

QFuture<void> WorkspaceStore::prefetchLoad() {
  // Shares the single-threaded queue with load and write. A load requested afterwards waits for
  // this job and finds its result, and a write queued between the two throws the result away.
  return QtConcurrent::run(rootIoQueue(), [] {
    const std::optional<QString> configured = configuredRootPathNow();
    std::optional<WorkspaceLoad> early;
    try {
      // May find no valid root and give nullopt; the slot is then left as it was and the load
      // repeats the check.
      early = loadNow();
    } catch (...) {
      // The load proper meets the same failure and reports it.
      return;
    }
    // Kept only when the launcher named the same root all along.
    if (early && configured && configuredRootPathNow() == configured) {
      prefetchedLoad() = PrefetchedLoad{*configured, std::move(*early)};
    }
  });
}

QCoro::Task<void> WorkspaceStore::write(WorkspaceState state, WorkspaceWriteScope scope) {
  // The job owns its state and scope, so it writes the snapshot as it was when write was called,
  // even if the caller has moved on to a newer state before the queue gets to it.
  auto writing = runOn(rootIoQueue(), [state = std::move(state), scope] { writeNow(state, scope); });
  co_await std::move(writing);
}

// The settings files are the store's own rows of the module table.
const WorkspaceModuleRegistration WorkspaceStore::preferencesRow({
    .name = "preferences",
    .label = "偏好设置",
    .fields = {WorkspaceStateField::preferences},
    .unstoredFields = {WorkspaceStateField::storage},
    .inWriteScope = true,
    .damagedLog = "settings.corrupt",
    .read = WorkspaceStore::readPreferencesFile,
    .write = WorkspaceStore::writePreferencesFile,
});

// Names the settings folder for both settings files, since the preferences row lists no folder.
// Being required, the folder also decides whether a root is accepted. The text fields come from
// the macro that uiStateJson writes, so what is stored and what loadNow takes over stay in step.
const WorkspaceModuleRegistration WorkspaceStore::uiStateRow({
    .name = "uiState",
    .label = "界面状态",
    .fields =
        {
#define VERDALIS_UI_TEXT_FIELD(name) WorkspaceStateField::name,
            WorkspaceStateField::route,
            WorkspaceStateField::routeOrder,
            WorkspaceStateField::hiddenPrimaryRoutes,
            VERDALIS_UI_STATE_TEXT_FIELDS(VERDALIS_UI_TEXT_FIELD) WorkspaceStateField::openFolders,
#undef VERDALIS_UI_TEXT_FIELD
        },
    .inWriteScope = true,
    .damagedLog = "settings.corrupt",
    .read = WorkspaceStore::readUiStateFile,
    .write = WorkspaceStore::writeUiStateFile,
    .folders = {{"settings", true}},
});
