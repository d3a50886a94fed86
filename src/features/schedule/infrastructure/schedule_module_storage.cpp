#include "features/schedule/infrastructure/schedule_module_storage.h"

#include <QFileInfo>
#include <functional>
#include <optional>

#include "app/storage/ensure_folder.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "model/schedule/schedule_category.h"

namespace {

void ensureScheduleFolder(const QString& root) { ensureFolder(PathUtils::join(root, QStringLiteral("schedule"))); }

// Only when the text differs from the file's: most persists change neither schedule file.
void writeArray(const QString& file, const Json& array) { StorageFs::writeJsonIfChanged(file, array); }

// A schedule file's list. A missing file gets the fallback written; a blank one is an empty
// list. A file that is no JSON array, or whose array decode rejects, is copied aside first
// and the fallback is used, so the rewrite of the next persist cannot lose the user's data.
template <typename List>
List readArrayFile(const QString& root, const QString& file, const List& fallback, QStringList& keptAside,
                   QStringList& leftUnread, const std::function<std::optional<List>(const Json&)>& decode,
                   const std::function<void(const List&)>& writeFallback) {
  ensureScheduleFolder(root);
  if (!StorageFs::entryExists(file)) {
    writeFallback(fallback);
    return fallback;
  }
  const StorageFs::JsonRead stored = StorageFs::readJsonKeepingDamaged(file, StorageFs::JsonShape::Array);
  if (!stored.leftUnread.isEmpty()) {
    leftUnread.append(stored.leftUnread);
    return fallback;
  }
  if (!stored.keptAsidePath.isEmpty()) {
    keptAside.append(stored.keptAsidePath);
    return fallback;
  }
  std::optional<List> decoded = decode(stored.value);
  if (!decoded) {
    keptAside.append(StorageFs::keepAside(file));
    return fallback;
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
      root, eventsFile(root), sortScheduleEvents(fallback), result.keptAsidePaths, result.leftUnread,
      [&damagedElements](const Json& array) -> std::optional<std::vector<ScheduleEvent>> {
        std::vector<ScheduleEvent> events;
        events.reserve(array.size());
        for (const Json& element : array) {
          // One bad record costs only itself: without a text id and title it is skipped, and
          // any other member of the wrong kind reads as absent.
          if (!element.is_object() || !jsonFieldIsText(element, "id") || !jsonFieldIsText(element, "title")) {
            damagedElements = true;
            continue;
          }
          damagedElements = damagedElements || !ScheduleEvent::canReadJson(element);
          events.push_back(ScheduleEvent::fromJson(element));
        }
        return sortScheduleEvents(events);
      },
      [&root](const std::vector<ScheduleEvent>& events) { write(root, events); });
  // The list still loads, but the next rewrite drops or changes what was damaged: keep those bytes.
  if (damagedElements) {
    result.keptAsidePaths.append(StorageFs::keepAside(eventsFile(root)));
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
  result.categories = readArrayFile<QStringList>(
      root, categoriesFile(root), normalizeScheduleCategories(fallback), result.keptAsidePaths, result.leftUnread,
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
