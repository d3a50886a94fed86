#include "features/it_tools/infrastructure/it_tool_runtime_file.h"

#include "app/storage/ensure_folder.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "base/json_shape.h"
#include "features/it_tools/domain/it_tool_registry.h"

namespace {

const QString kTabIdPrefix = QStringLiteral("it-tool-tab-");

// A key that must hold an object (or be missing or null).
const Json* objectAt(const Json& document, const char* key) {
  const Json* value = jsonField(document, key);
  if (!value || value->is_null()) return nullptr;
  if (!value->is_object()) throw ItToolTabStateReadError(std::string("\"") + key + "\" is not an object");
  return value;
}

}  // namespace

QString ItToolRuntimeFile::filePath(const QString& dataRoot) {
  return dataRoot + QStringLiteral("/settings/it_tool_runtime.json");
}

Json ItToolRuntimeFile::encode(const ItToolTabSet& set) {
  Json json = Json::object();
  json["tabs"] = recordsToJson(set.tabs);
  Json active = Json::object();
  for (const auto& [toolId, tabId] : set.activeTabIds.entries()) active[toolId.toStdString()] = ::toJson(tabId);
  json["activeTabIds"] = std::move(active);
  for (const ItToolTabKindEntry& kind : itToolTabKinds()) {
    Json records = Json::object();
    if (const ItToolStateMap* states = set.statesOf(kind.toolId)) {
      for (const auto& [tabId, record] : states->entries()) {
        if (record) records[tabId.toStdString()] = record->toJson();
      }
    }
    json[kind.kind->mapKey] = std::move(records);
  }
  return json;
}

int ItToolRuntimeFile::nextTabCounter(const std::vector<ItToolTabEntry>& tabs) {
  qint64 highest = 0;
  for (const ItToolTabEntry& tab : tabs) {
    QString rest = tab.id;
    const qsizetype at = rest.indexOf(kTabIdPrefix);
    if (at >= 0) rest.remove(at, kTabIdPrefix.size());
    bool ok = false;
    const qint64 number = rest.toLongLong(&ok);
    if (ok && number > highest) highest = number;
  }
  return static_cast<int>(std::min<qint64>(highest, std::numeric_limits<int>::max() - 1) + 1);
}

ItToolRuntimeFile::Restored ItToolRuntimeFile::decode(const Json& document, const QSet<QString>& catalogueToolIds) {
  if (!document.is_object()) throw ItToolTabStateReadError("the runtime file is not an object");
  Restored restored;
  restored.set = ItToolTabSet::empty();
  ItToolTabSet& set = restored.set;

  if (const Json* tabs = jsonField(document, "tabs"); tabs && !tabs->is_null()) {
    if (!tabs->is_array()) throw ItToolTabStateReadError("\"tabs\" is not a list");
    for (const Json& tab : *tabs) {
      if (!tab.is_object()) continue;
      const ItToolTabStateJson fields(tab);
      ItToolTabEntry entry{fields.text("id"), fields.text("toolId"), fields.text("title")};
      if (catalogueToolIds.contains(entry.toolId)) set.tabs.push_back(std::move(entry));
    }
  }
  auto keptTab = [&](const QString& tabId) -> const ItToolTabEntry* {
    for (const ItToolTabEntry& tab : set.tabs) {
      if (tab.id == tabId) return &tab;
    }
    return nullptr;
  };

  if (const Json* active = objectAt(document, "activeTabIds")) {
    for (const auto& [key, value] : active->items()) {
      const QString toolId = QString::fromStdString(key).trimmed();
      const QString tabId = jsonTextForm(value).trimmed();
      const ItToolTabEntry* tab = keptTab(tabId);
      if (!toolId.isEmpty() && !tabId.isEmpty() && tab && tab->toolId == toolId) set.activeTabIds.set(toolId, tabId);
    }
  }

  for (auto& [toolId, states] : set.stateMaps) {
    const ItToolTabStateKind* kind = itToolTabKind(toolId);
    const Json* records = objectAt(document, kind->mapKey);
    if (!records) continue;
    for (const auto& [key, value] : records->items()) {
      const QString tabId = QString::fromStdString(key).trimmed();
      if (tabId.isEmpty() || !keptTab(tabId)) continue;
      if (!value.is_object()) {
        if (kind->skipsNonObjectRecords) continue;
        throw ItToolTabStateReadError(std::string("a record under \"") + kind->mapKey + "\" is not an object");
      }
      states.set(tabId, kind->fromJson(value));
    }
  }
  restored.tabCounter = nextTabCounter(set.tabs);
  return restored;
}

ItToolRuntimeFile::ReadOutcome ItToolRuntimeFile::read(const QString& dataRoot, const QSet<QString>& catalogueToolIds) {
  ReadOutcome outcome;
  const QString file = filePath(dataRoot);
  const StorageFs::FileRead bytes = StorageFs::readRegularFile(file);
  switch (bytes.status) {
    case StorageFs::FileRead::Status::missing:
      return outcome;
    case StorageFs::FileRead::Status::read:
      break;
    default:
      outcome.status = ReadOutcome::Status::unreadable;
      outcome.problem = bytes.problem(file);
      return outcome;
  }
  try {
    const std::optional<Json> document = parseJson(bytes.bytes);
    if (!document) throw ItToolTabStateReadError("the runtime file is no JSON");
    outcome.restored = decode(*document, catalogueToolIds);
    outcome.status = ReadOutcome::Status::restored;
  } catch (const std::exception& error) {
    outcome.status = ReadOutcome::Status::damaged;
    outcome.problem = file + QStringLiteral(": ") + QString::fromUtf8(error.what());
    outcome.keptAsidePath = StorageFs::keepAside(file);
  }
  return outcome;
}

void ItToolRuntimeFile::write(const QString& dataRoot, const ItToolTabSet& set) {
  ensureFolder(PathUtils::join(dataRoot, QStringLiteral("settings")));
  StorageFs::writeTextFile(filePath(dataRoot), dumpJsonText(encode(set)));
}
