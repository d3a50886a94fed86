/*
 * Loads the resource register from its JSON file and writes it back without losing what it does
 * not understand. Reading starts from the fallback, replaces its collections with the records
 * found, and gathers every mismatch in one damaged flag; if that is set, a copy is kept aside and
 * the file is held unwritten. Writing builds the full JSON from the register, lays the unknown
 * members of the current file over it and stores the result if it differs.
 */
#include "features/resources/infrastructure/resources_module_storage.h"

#include <QHash>

#include "app/storage/ensure_folder.h"
#include "app/storage/path_utils.h"
#include "app/storage/module_file_guard.h"
#include "app/storage/storage_fs.h"
#include "base/json_shape.h"

namespace {

constexpr int kSchemaVersion = 6;
using K = JsonKind;


// The pointer is only a tag that lets readRecords<T> pick the overload for its record type;
// callers pass null and it is not read. Each overload lists the members of one record with the
// JSON kind they should have.
bool hasWrongKind(const ResourceNamespace*, const Json& item) {
  return jsonHasWrongKind(item, {{"id", K::Text}, {"name", K::Text}, {"createdAt", K::Text},
                                 {"updatedAt", K::Text}});
}

bool hasWrongKind(const ResourceHost*, const Json& item) {
  return jsonHasWrongKind(item, {{"id", K::Text}, {"namespace", K::Text}, {"name", K::Text},
                                 {"aliases", K::Array}, {"note", K::Text}, {"createdAt", K::Text},
                                 {"updatedAt", K::Text}});
}

bool hasWrongKind(const ResourceEntry*, const Json& item) {
  return jsonHasWrongKind(item, {{"id", K::Text}, {"hostId", K::Text}, {"name", K::Text},
                                 {"type", K::Text}, {"technology", K::Text}, {"project", K::Text},
                                 {"deploy", K::Text}, {"note", K::Text}, {"tags", K::Array},
                                 {"createdAt", K::Text}, {"updatedAt", K::Text}});
}

bool hasWrongKind(const ResourcePort*, const Json& item) {
  return jsonHasWrongKind(
      item, {{"id", K::Text}, {"hostId", K::Text}, {"protocol", K::Text}, {"port", K::Number},
             {"label", K::Text}, {"resourceId", K::Text}, {"softwareName", K::Text},
             {"planId", K::Text}, {"allocationStrategy", K::Text}, {"allocatedAt", K::Text},
             {"credentialReference", K::Text}, {"note", K::Text}});
}

bool hasWrongKind(const ResourcePortPlan*, const Json& item) {
  return jsonHasWrongKind(item, {{"id", K::Text}, {"namespace", K::Text}, {"name", K::Text},
                                 {"startPort", K::Number}, {"endPort", K::Number},
                                 {"protocol", K::Text}, {"note", K::Text}, {"createdAt", K::Text},
                                 {"updatedAt", K::Text}});
}

bool hasWrongKind(const ResourceRedisDatabasePlan*, const Json& item) {
  return jsonHasWrongKind(item, {{"id", K::Text}, {"hostId", K::Text}, {"name", K::Text},
                                 {"startDatabase", K::Number}, {"endDatabase", K::Number},
                                 {"note", K::Text}, {"createdAt", K::Text}, {"updatedAt", K::Text}});
}

bool hasWrongKind(const ResourceRedisDatabaseUsage*, const Json& item) {
  return jsonHasWrongKind(item, {{"id", K::Text}, {"planId", K::Text}, {"hostId", K::Text},
                                 {"database", K::Number}, {"allocationStrategy", K::Text},
                                 {"allocatedAt", K::Text}, {"note", K::Text}});
}

// The valid records of the array under key, in file order. A value of the wrong type, here or
// in a record field, marks the file as not fully readable.
template <typename T>
std::vector<T> readRecords(const Json& file, const char* key, bool& damaged) {
  std::vector<T> records;
  const Json* array = jsonField(file, key);
  // A missing or null key is an empty list, not damage, so a file without the newer collections
  // still reads cleanly.
  if (!array || array->is_null()) {
    return records;
  }
  if (!array->is_array()) {
    damaged = true;
    return records;
  }
  for (const Json& item : *array) {
    // A record that is skipped here is gone after the next write: the file is kept aside.
    if (!item.is_object()) {
      damaged = true;
      continue;
    }
    // A wrong kind marks the file but does not drop the record: it is still converted, and kept if
    // it is valid. A host whose note is a number therefore still appears, while the file is kept
    // aside.
    if (hasWrongKind(static_cast<const T*>(nullptr), item)) {
      damaged = true;
    }
    T record = T::fromJson(item);
    if (record.isValid()) {
      records.push_back(std::move(record));
    } else {
      damaged = true;
    }
  }
  return records;
}

// One of these as an array, even an empty one, is enough for the file to replace the fallback;
// plans, usages or positions alone are not.
constexpr const char* kCountingKeys[] = {"namespaces", "hosts", "resources", "ports"};
// Used both to notice content in a file that does not count and to find the record arrays when
// unknown members are carried over. A new collection has to be added here as well as in read and
// toFileJson.
constexpr const char* kRegisterKeys[] = {"namespaces", "hosts", "resources", "ports", "portPlans",
                                         "redisDatabasePlans", "redisDatabaseUsages",
                                         "topologyPositions"};

}  // namespace

QString ResourcesModuleStorage::resourcesDirectory(const QString& dataRoot) {
  return PathUtils::join(dataRoot, QStringLiteral("resources"));
}

QString ResourcesModuleStorage::stateFile(const QString& dataRoot) {
  return PathUtils::join(resourcesDirectory(dataRoot), QStringLiteral("resources.json"));
}

ResourcesModuleStorage::ReadResult ResourcesModuleStorage::read(const QString& dataRoot,
                                                  const ResourceRegister& fallback) {
  ensureFolder(resourcesDirectory(dataRoot));
  const QString file = stateFile(dataRoot);
  // Each load judges the file afresh: one that reads cleanly now may be written again.
  ModuleFileGuard::releaseHeld(file);
  StorageFs::JsonRead stored = StorageFs::readJsonKeepingDamaged(file);
  // Starting from the fallback means that the two early returns below hand back its lists
  // untouched.
  ReadResult result{fallback, {}, {}};
  if (!stored.leftUnread.isEmpty()) {
    result.leftUnread.append(stored.leftUnread);
    // The hold was released above, so it has to be set again on each path where the file was not
    // taken in full.
    ModuleFileGuard::holdUnwritten(file);
    return result;
  }
  if (!stored.keptAsidePath.isEmpty()) {
    result.keptAsidePaths.append(stored.keptAsidePath);
    ModuleFileGuard::holdUnwritten(file);
    return result;
  }
  const Json& json = stored.value;

  bool counts = false;
  for (const char* key : kCountingKeys) {
    const Json* value = jsonField(json, key);
    counts = counts || (value && value->is_array());
  }
  bool damaged = false;
  if (!counts) {
    // Whatever register content such a file holds would be replaced by the fallback.
    for (const char* key : kRegisterKeys) {
      const Json* value = jsonField(json, key);
      damaged = damaged || (value && !value->is_null());
    }
  } else {
    // Hosts come first because the namespaces may have to be derived from them; they are moved
    // into the result only after that.
    std::vector<ResourceHost> hosts = readRecords<ResourceHost>(json, "hosts", damaged);
    const Json* namespaces = jsonField(json, "namespaces");
    if (namespaces && namespaces->is_array()) {
      result.value.namespaces =
          makeSharedList(readRecords<ResourceNamespace>(json, "namespaces", damaged));
    } else {
      // Absent or null namespaces are simply derived; another kind of value, such as text, is
      // derived too but also counts as damage.
      damaged = damaged || (namespaces && !namespaces->is_null());
      result.value.namespaces = deriveNamespacesFromHosts(hosts, fallback.namespaces);
    }
    result.value.hosts = makeSharedList(std::move(hosts));
    result.value.resources = makeSharedList(readRecords<ResourceEntry>(json, "resources", damaged));
    result.value.ports = makeSharedRecordList(readRecords<ResourcePort>(json, "ports", damaged));
    result.value.portPlans = makeSharedList(readRecords<ResourcePortPlan>(json, "portPlans", damaged));
    result.value.redisDatabasePlans =
        makeSharedList(readRecords<ResourceRedisDatabasePlan>(json, "redisDatabasePlans", damaged));
    result.value.redisDatabaseUsages = makeSharedList(
        readRecords<ResourceRedisDatabaseUsage>(json, "redisDatabaseUsages", damaged));
    const Json* positions = jsonField(json, "topologyPositions");
    // Positions are an object keyed by entry, not an array, so they bypass readRecords. When the
    // key is absent the fallback positions stay, unlike the record lists, which become empty.
    if (positions && positions->is_object()) {
      for (const auto& [key, value] : positions->items()) {
        // Once damaged is true the remaining checks are skipped, as one finding is enough.
        damaged = damaged || (!value.is_null() && !value.is_object()) ||
                  jsonHasWrongKind(value, {{"x", K::Number}, {"y", K::Number}});
      }
      result.value.topologyPositions = makeSharedList(resourceTopologyPositionsFromJson(*positions));
    } else {
      damaged = damaged || (positions && !positions->is_null());
    }
  }
  // Tested once at the end, so that a file with several faults gives one copy, not one for each.
  if (damaged) {
    // What could be read is shown; the file keeps every byte until the user decides.
    result.keptAsidePaths.append(StorageFs::keepAside(file));
    ModuleFileGuard::holdUnwritten(file);
  }
  return result;
}

// Builds one namespace for each distinct host namespace name, in order of first appearance. Hosts
// in "prod", "test", "prod" give "prod" with the suffix 0 and "test" with 1. The ids depend on
// that order alone, so the same host list gives the same ids on every load; both timestamps stay
// empty.
SharedList<ResourceNamespace> ResourcesModuleStorage::deriveNamespacesFromHosts(
    const std::vector<ResourceHost>& hosts, const SharedList<ResourceNamespace>& fallback) {
  // With no hosts there is nothing to derive from, and an empty list would leave the register
  // without a namespace.
  if (hosts.empty()) {
    return fallback;
  }
  QStringList names;
  for (const ResourceHost& host : hosts) {
    if (!names.contains(host.namespaceName)) {
      names.append(host.namespaceName);
    }
  }
  std::vector<ResourceNamespace> namespaces;
  for (qsizetype i = 0; i < names.size(); ++i) {
    namespaces.push_back({QStringLiteral("resource-namespace-legacy-") + QString::number(i), names[i],
                          QString(), QString()});
  }
  return makeSharedList(std::move(namespaces));
}

// Null lists are passed through listItems, so each key is written even when its collection is
// empty.
Json ResourcesModuleStorage::toFileJson(const ResourceRegister& value) {
  Json json = Json::object();
  json["schemaVersion"] = kSchemaVersion;
  json["namespaces"] = recordsToJson(listItems(value.namespaces));
  json["hosts"] = recordsToJson(listItems(value.hosts));
  json["resources"] = recordsToJson(listItems(value.resources));
  json["ports"] = recordsToJson(listItems(value.ports));
  json["portPlans"] = recordsToJson(listItems(value.portPlans));
  json["redisDatabasePlans"] = recordsToJson(listItems(value.redisDatabasePlans));
  json["redisDatabaseUsages"] = recordsToJson(listItems(value.redisDatabaseUsages));
  json["topologyPositions"] = resourceTopologyPositionsToJson(listItems(value.topologyPositions));
  return json;
}

bool ResourcesModuleStorage::write(const QString& dataRoot, const ResourceRegister& value) {
  ensureFolder(resourcesDirectory(dataRoot));
  const QString file = stateFile(dataRoot);
  Json json = toFileJson(value);
  // The file is read again at write time, so members added since the load survive too. If it is
  // missing or does not parse, the register is written without carrying anything over.
  const StorageFs::FileRead existing = StorageFs::readRegularFile(file);
  if (existing.ok()) {
    if (const std::optional<Json> stored = parseJson(existing.bytes)) keepUnknownKeys(*stored, json);
  }
  return StorageFs::writeJsonIfChanged(file, json);
}

void ResourcesModuleStorage::keepUnknownKeys(const Json& stored, Json& json) {
  if (!stored.is_object() || !json.is_object()) return;
  for (const char* key : kRegisterKeys) {
    const Json* before = jsonField(stored, key);
    Json* after = json.contains(key) ? &json[key] : nullptr;
    // Merging by id needs an array on both sides. A topologyPositions object is passed over here
    // and the register's value stands, so a position removed from the register is not brought
    // back.
    if (!before || !before->is_array() || !after || !after->is_array()) continue;
    // Every record writes all the members it knows: any other member of the same record (by
    // id) in the file was put there by someone else, and stays.
    QHash<QString, const Json*> byId;
    for (const Json& item : *before) {
      if (item.is_object() && jsonFieldIsText(item, "id")) byId.insert(fromJsonString(*jsonField(item, "id")), &item);
    }
    // Walks the new records only, so a record deleted from the register does not return from the
    // file.
    for (Json& item : *after) {
      const Json* old =
          item.is_object() && jsonFieldIsText(item, "id") ? byId.value(fromJsonString(*jsonField(item, "id"))) : nullptr;
      if (!old) continue;
      for (auto it = old->begin(); it != old->end(); ++it) {
        // Only absent members are copied: with {"id", "note": "old", "color"} in the file and a
        // new note in the register, the new note stays and color is added.
        if (!item.contains(it.key())) item[it.key()] = it.value();
      }
    }
  }
  // The same rule at the top level; schemaVersion is already set in json, so the file's older
  // value does not replace it.
  for (auto it = stored.begin(); it != stored.end(); ++it) {
    if (!json.contains(it.key())) json[it.key()] = it.value();
  }
}
