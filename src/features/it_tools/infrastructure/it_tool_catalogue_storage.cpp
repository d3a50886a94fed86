/*
 * Keeps the user's favourites and run log in a JSON object keyed by tool id, apart from the
 * built-in catalogue. Reading starts from a copy of the catalogue passed in and lays the stored
 * values over it; writing turns the whole catalogue back into that object. Because a write
 * replaces what the file held, reading first puts aside a copy of content it could not take in
 * full, and reports its path.
 */
#include "features/it_tools/infrastructure/it_tool_catalogue_storage.h"

#include <QFileInfo>
#include <QSet>

#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "base/json_shape.h"

QString ItToolCatalogueStorage::catalogueFile(const QString& dataRoot) {
  return PathUtils::join(dataRoot, QStringLiteral("settings"), QStringLiteral("it_tool_catalogue.json"));
}

Json ItToolCatalogueStorage::toJson(const std::vector<ITToolCategory>& catalogue) {
  Json json = Json::object();
  for (const ITToolCategory& category : catalogue) {
    for (const ITToolItem& tool : category.tools) {
      const std::string key = tool.id.toStdString();
      if (json.contains(key)) continue;  // the lookups find the first tool of an id
      Json entry = Json::object();
      entry["favorite"] = tool.favorite;
      entry["lastEditedAt"] = ::toJson(tool.lastEditedAt);
      entry["lastRunAt"] = ::toJson(tool.lastRunAt);
      entry["recentRuns"] = recordsToJson(tool.recentRuns);
      json[key] = std::move(entry);
    }
  }
  return json;
}

bool ItToolCatalogueStorage::layOver(const Json& stored, std::vector<ITToolCategory>& catalogue) {
  using K = JsonKind;
  bool damaged = false;
  // Only the first tool of an id receives the stored values, matching toJson, which writes only
  // the first.
  QSet<QString> applied;
  for (ITToolCategory& category : catalogue) {
    for (ITToolItem& tool : category.tools) {
      const Json* entry = jsonField(stored, tool.id.toUtf8().constData());
      if (!entry || applied.contains(tool.id)) continue;
      applied.insert(tool.id);
      // An entry that is not an object marks the file as damaged, but the other tools are still
      // read.
      if (!entry->is_object()) {
        damaged = true;
        continue;
      }
      // One wrong kind marks the whole result; once it is marked, later entries skip the check but
      // still have their values read.
      damaged = damaged || jsonHasWrongKind(*entry, {{"favorite", K::Bool},
                                                     {"lastEditedAt", K::Text},
                                                     {"lastRunAt", K::Text},
                                                     {"recentRuns", K::Array}});
      tool.favorite = readJsonBool(*entry, "favorite", tool.favorite);
      tool.lastEditedAt = readJsonString(*entry, "lastEditedAt", tool.lastEditedAt);
      tool.lastRunAt = readJsonString(*entry, "lastRunAt", tool.lastRunAt);
      // A stored array replaces the tool's runs completely, even when it is empty; a missing or
      // wrong value leaves them as they were.
      if (const Json* runs = jsonField(*entry, "recentRuns"); runs && runs->is_array()) {
        tool.recentRuns.clear();
        for (const Json* run : readJsonObjectList(*entry, "recentRuns")) {
          tool.recentRuns.push_back(ITToolRunRecord::fromJson(*run));
        }
      }
    }
  }
  return damaged;
}

ItToolCatalogueStorage::ReadResult ItToolCatalogueStorage::read(const QString& dataRoot,
                                                                const std::vector<ITToolCategory>& catalogue) {
  // Starts as the catalogue passed in, so each early return below hands it back unchanged.
  ReadResult result{catalogue, {}, {}};
  const QString file = catalogueFile(dataRoot);
  if (!QFileInfo::exists(file)) {
    return result;
  }
  StorageFs::JsonRead stored = StorageFs::readJsonKeepingDamaged(file);
  // A file that could not be opened is reported apart from a damaged one, as no copy of it was
  // kept.
  if (!stored.leftUnread.isEmpty()) {
    result.leftUnread.append(stored.leftUnread);
    return result;
  }
  if (!stored.keptAsidePath.isEmpty()) {
    result.keptAsidePaths.append(stored.keptAsidePath);
    return result;
  }
  // The well-formed values are already applied at this point; the copy preserves the rest.
  if (layOver(stored.value, result.categories)) {
    // A value the read could not take would be lost by the next write: keep the bytes.
    result.keptAsidePaths.append(StorageFs::keepAside(file));
  }
  return result;
}

// Entries for ids that the catalogue does not hold vanish from the file here, since toJson builds
// the object from the catalogue alone.
void ItToolCatalogueStorage::write(const QString& dataRoot, const std::vector<ITToolCategory>& catalogue) {
  StorageFs::writeJsonIfChanged(catalogueFile(dataRoot), toJson(catalogue));
}
