#include "features/stickies/infrastructure/stickies_module_storage.h"

#include <QFileInfo>

#include "app/storage/ensure_folder.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "base/json_shape.h"

namespace {

constexpr int kSchemaVersion = 1;
using K = JsonKind;

QString stickiesDirectory(const QString& dataRoot) {
  return PathUtils::join(dataRoot, QStringLiteral("stickies"));
}


bool noteHasWrongKind(const Json& note) {
  return jsonHasWrongKind(note, {{"id", K::Text}, {"title", K::Text}, {"text", K::Text},
                                 {"x", K::Number}, {"y", K::Number}, {"width", K::Number},
                                 {"height", K::Number}, {"zIndex", K::Number},
                                 {"checked", K::Bool}, {"createdAt", K::Text},
                                 {"updatedAt", K::Text}});
}

}  // namespace

QString StickiesModuleStorage::stateFile(const QString& dataRoot) {
  return PathUtils::join(stickiesDirectory(dataRoot), QStringLiteral("state.json"));
}

StickiesModuleStorage::ReadResult StickiesModuleStorage::read(const QString& dataRoot,
                                              const SharedList<StickyNote>& fallbackNotes,
                                              const StickyViewport& fallbackViewport) {
  ensureFolder(stickiesDirectory(dataRoot));
  const QString file = stateFile(dataRoot);
  ReadResult result{{fallbackNotes, fallbackViewport}, {}, {}};
  if (!QFileInfo::exists(file)) {
    return result;
  }
  StorageFs::JsonRead stored = StorageFs::readJsonKeepingDamaged(file);
  if (!stored.leftUnread.isEmpty()) {
    result.leftUnread.append(stored.leftUnread);
    return result;
  }
  if (!stored.keptAsidePath.isEmpty()) {
    result.keptAsidePaths.append(stored.keptAsidePath);
  }
  const Json& json = stored.value;

  bool damaged = false;
  std::vector<StickyNote> notes;
  const Json* storedNotes = jsonField(json, "notes");
  if (storedNotes && storedNotes->is_array()) {
    for (const Json& item : *storedNotes) {
      if (!item.is_object()) {
        damaged = true;
        continue;
      }
      damaged = damaged || noteHasWrongKind(item);
      StickyNote note = StickyNote::fromJson(item);
      if (note.id.isEmpty()) {
        damaged = true;  // dropped from the list, so the next write would lose it
        continue;
      }
      notes.push_back(std::move(note));
    }
  } else {
    damaged = damaged || (storedNotes && !storedNotes->is_null());
  }
  result.snapshot.notes = makeSharedList(std::move(notes));

  const Json* viewport = jsonField(json, "viewport");
  if (viewport && viewport->is_object()) {
    damaged = damaged || jsonHasWrongKind(*viewport, {{"scale", K::Number},
                                                      {"offsetX", K::Number},
                                                      {"offsetY", K::Number}});
    result.snapshot.viewport = StickyViewport::fromJson(*viewport);
  }
  if (damaged && result.keptAsidePaths.isEmpty()) {
    result.keptAsidePaths.append(StorageFs::keepAside(file));
  }
  return result;
}

Json StickiesModuleStorage::toFileJson(const SharedList<StickyNote>& notes, const StickyViewport& viewport) {
  Json json = Json::object();
  json["schemaVersion"] = kSchemaVersion;
  json["viewport"] = viewport.toJson();
  json["notes"] = recordsToJson(listItems(notes));
  return json;
}

bool StickiesModuleStorage::write(const QString& dataRoot, const SharedList<StickyNote>& notes,
                          const StickyViewport& viewport) {
  ensureFolder(stickiesDirectory(dataRoot));
  return StorageFs::writeJsonIfChanged(stateFile(dataRoot), toFileJson(notes, viewport));
}
