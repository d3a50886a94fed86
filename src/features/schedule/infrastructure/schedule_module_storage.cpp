#include "features/schedule/infrastructure/schedule_module_storage.h"

#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "app/storage/ensure_folder.h"
#include "app/storage/io_queues.h"
#include "app/storage/path_utils.h"
#include "app/storage/module_file_guard.h"
#include "app/storage/storage_fs.h"
#include "model/schedule/schedule_category.h"

namespace {

void ensureScheduleFolder(const QString& root) { ensureFolder(PathUtils::join(root, QStringLiteral("schedule"))); }

// Only when the text differs from the file's: most persists change neither schedule file.
void writeArray(const QString& file, const Json& array) { StorageFs::writeJsonIfChanged(file, array); }

// A schedule file's list. A missing file gets the fallback written; a blank one is an empty
// list. A file that is no JSON array, or whose array decode rejects, is copied aside and held
// unwritten (ModuleFileGuard::holdUnwritten), and the list is the damaged one's (empty by default):
// no rewrite can lose the user's data, nor put built-in values in its place.
template <typename List>
List readArrayFile(const QString& root, const QString& file, const List& fallback, const List& damagedList,
                   QStringList& keptAside, QStringList& leftUnread,
                   const std::function<std::optional<List>(const Json&)>& decode,
                   const std::function<void(const List&)>& writeFallback) {
  ensureScheduleFolder(root);
  ModuleFileGuard::releaseHeld(file);
  if (!StorageFs::entryExists(file)) {
    writeFallback(fallback);
    return fallback;
  }
  const StorageFs::JsonRead stored = StorageFs::readJsonKeepingDamaged(file, StorageFs::JsonShape::Array);
  if (!stored.leftUnread.isEmpty()) {
    leftUnread.append(stored.leftUnread);
    ModuleFileGuard::holdUnwritten(file);
    return damagedList;
  }
  if (!stored.keptAsidePath.isEmpty()) {
    keptAside.append(stored.keptAsidePath);
    ModuleFileGuard::holdUnwritten(file);
    return damagedList;
  }
  std::optional<List> decoded = decode(stored.value);
  if (!decoded) {
    keptAside.append(StorageFs::keepAside(file));
    ModuleFileGuard::holdUnwritten(file);
    return damagedList;
  }
  return std::move(*decoded);
}

QString elementText(const Json& element) {
  return element.is_string() ? fromJsonString(element) : QString::fromStdString(element.dump());
}

}  // namespace

QString ScheduleModuleStorage::eventsFile(const QString& root) {
  return PathUtils::join(root, QStringLiteral("schedule"), QStringLiteral("events.json"));
}

QString ScheduleModuleStorage::categoriesFile(const QString& root) {
  return PathUtils::join(root, QStringLiteral("schedule"), QStringLiteral("categories.json"));
}

ScheduleEventsRead ScheduleModuleStorage::read(const QString& root, const std::vector<ScheduleEvent>& fallback) {
  ScheduleEventsRead result;
  bool damagedElements = false;
  result.events = readArrayFile<std::vector<ScheduleEvent>>(
      root, eventsFile(root), sortScheduleEvents(fallback), {}, result.keptAsidePaths, result.leftUnread,
      [&damagedElements](const Json& array) -> std::optional<std::vector<ScheduleEvent>> {
        // The records are read in blocks side by side, each into its own places.
        constexpr std::size_t kBlock = 256;
        const std::size_t count = array.size();
        const std::size_t blocks = (count + kBlock - 1) / kBlock;
        std::vector<std::optional<ScheduleEvent>> read(count);
        std::vector<char> damaged(blocks, 0);
        runSideBySide(blocks, [&](std::size_t block) {
          for (std::size_t at = block * kBlock; at < std::min(count, (block + 1) * kBlock); ++at) {
            const Json& element = array[at];
            // One bad record costs only itself: without a text id and title it is skipped, and
            // any other member of the wrong kind reads as absent.
            if (!element.is_object() || !jsonFieldIsText(element, "id") || !jsonFieldIsText(element, "title")) {
              damaged[block] = 1;
              continue;
            }
            if (!ScheduleEvent::canReadJson(element)) {
              damaged[block] = 1;
            }
            read[at] = ScheduleEvent::fromJson(element);
          }
        });
        damagedElements = std::find(damaged.begin(), damaged.end(), 1) != damaged.end();
        std::vector<ScheduleEvent> events;
        events.reserve(count);
        for (std::optional<ScheduleEvent>& event : read) {
          if (event) {
            events.push_back(std::move(*event));
          }
        }
        return sortScheduleEvents(events);
      },
      [&root](const std::vector<ScheduleEvent>& events) { write(root, events); });
  // The list still loads, but the next rewrite drops or changes what was damaged: keep those bytes.
  if (damagedElements) {
    result.keptAsidePaths.append(StorageFs::keepAside(eventsFile(root)));
    ModuleFileGuard::holdUnwritten(eventsFile(root));
  }
  return result;
}

void ScheduleModuleStorage::write(const QString& root, const std::vector<ScheduleEvent>& events) {
  Json array = Json::array();
  for (const ScheduleEvent& event : sortScheduleEvents(events)) {
    array.push_back(event.toJson());
  }
  writeArray(eventsFile(root), array);
}

ScheduleCategoriesRead ScheduleModuleStorage::readCategories(const QString& root, const QStringList& fallback) {
  ScheduleCategoriesRead result;
  // The page needs its categories: a damaged file shows the built-in ones, and stays unwritten.
  const QStringList builtIn = normalizeScheduleCategories(fallback);
  result.categories = readArrayFile<QStringList>(
      root, categoriesFile(root), builtIn, builtIn, result.keptAsidePaths, result.leftUnread,
      [](const Json& array) -> std::optional<QStringList> {
        QStringList entries;
        for (const Json& element : array) {
          entries.append(elementText(element));
        }
        return normalizeScheduleCategories(entries);
      },
      [&root](const QStringList& entries) { writeCategories(root, entries); });
  return result;
}

void ScheduleModuleStorage::writeCategories(const QString& root, const QStringList& entries) {
  writeArray(categoriesFile(root), toJsonArray(normalizeScheduleCategories(entries)));
}
