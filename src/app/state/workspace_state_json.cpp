#include "app/state/workspace_state.h"

#include <exception>

#include "app/state/workspace_seed.h"
#include "base/json_shape.h"
#include "features/it_tools/domain/it_tool_catalogue_merge.h"

namespace {

template <typename T>
bool canReadRecord(const Json& item) {
  if (!item.is_object()) return false;
  if constexpr (requires { T::canReadJson(item); }) {
    return T::canReadJson(item);
  } else {
    return true;
  }
}

// The records of json[key]; none when the key is missing or not a list, or when any item is
// not a readable record: a partial list would drop records that the next persist then deletes.
template <typename T>
std::optional<std::vector<T>> readRecords(const Json& json, const char* key) {
  const Json* value = jsonField(json, key);
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<T> records;
  records.reserve(value->size());
  try {
    for (const Json& item : *value) {
      if (!canReadRecord<T>(item)) return std::nullopt;
      records.push_back(T::fromJson(item));
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return records;
}

template <typename T>
SharedList<T> recordsOr(const Json& json, const char* key, const SharedList<T>& fallback) {
  std::optional<std::vector<T>> records = readRecords<T>(json, key);
  return records ? makeSharedList(std::move(*records)) : fallback;
}

// The register's lists keep what its file reader keeps: object items that read as valid records.
template <typename T>
SharedList<T> validRecordsOr(const Json& json, const char* key, const SharedList<T>& fallback) {
  const Json* value = jsonField(json, key);
  if (!value || !value->is_array()) return fallback;
  std::vector<T> records;
  records.reserve(value->size());
  for (const Json& item : *value) {
    if (!item.is_object()) continue;
    try {
      T record = T::fromJson(item);
      if (record.isValid()) records.push_back(std::move(record));
    } catch (const std::exception&) {
    }
  }
  return makeSharedList(std::move(records));
}

std::optional<QStringList> readTexts(const Json& json, const char* key) {
  const Json* value = jsonField(json, key);
  if (!value || !value->is_array()) return std::nullopt;
  QStringList texts;
  for (const Json& item : *value) texts.append(jsonTextForm(item));
  return texts;
}

std::optional<std::vector<WorkspaceRoute>> readRoutes(const Json& json, const char* key) {
  const std::optional<QStringList> names = readTexts(json, key);
  if (!names) return std::nullopt;
  std::vector<WorkspaceRoute> routes;
  for (const QString& name : *names) {
    if (const std::optional<WorkspaceRoute> route = workspaceRouteFromStorageName(name)) routes.push_back(*route);
  }
  return routes;
}

QString textOr(const Json& json, const char* key, const QString& fallback) {
  return readJsonOptionalString(json, key).value_or(fallback);
}

// A non-blank stored selection, trimmed; otherwise the given default.
QString nonBlankOr(const QString& stored, const QString& otherwise) {
  const QString trimmed = stored.trimmed();
  return trimmed.isEmpty() ? otherwise : trimmed;
}

template <typename T>
const T* findById(const std::vector<T>& records, const QString& id) {
  for (const T& record : records) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

template <typename T>
QString firstId(const std::vector<T>& records) {
  return records.empty() ? QString() : records.front().id;
}

struct NestedSelection {
  QString parentId;
  QString childId;
};

// A selection inside a list of lists (tool categories and their tools, canvas spaces and their
// canvases): the stored parent when it exists, else the first; the stored child when that
// parent holds it, else the parent's first child; empty texts when there is no parent.
template <typename Parent, typename Child>
NestedSelection resolveNestedSelection(const std::vector<Parent>& parents, std::vector<Child> Parent::*children,
                                       const QString& storedParent, const QString& storedChild) {
  const QString wantedParent = storedParent.trimmed();
  const Parent* parent = wantedParent.isEmpty() ? nullptr : findById(parents, wantedParent);
  if (!parent && !parents.empty()) parent = &parents.front();
  if (!parent) return {};
  const std::vector<Child>& items = parent->*children;
  const QString firstChild = firstId(items);
  QString child = nonBlankOr(storedChild, firstChild);
  if (!findById(items, child)) child = firstChild;
  return {parent->id, child};
}

QString resolvePasswordEntry(const std::vector<PasswordEntry>& entries, const QString& vaultId, const QString& stored) {
  const QString wanted = stored.trimmed();
  if (wanted.isEmpty()) return QString();
  for (const PasswordEntry& entry : entries) {
    if (entry.vaultId == vaultId && entry.id == wanted) return wanted;
  }
  return QString();
}

SharedList<QString> readOpenFolders(const Json& json, const SharedList<QString>& fallback) {
  const Json* value = jsonField(json, "openFolders");
  if (!value || !value->is_array()) return fallback;
  std::vector<QString> folders;
  for (const Json& item : *value) {
    if (!item.is_string()) continue;
    const QString id = fromJsonString(item);
    if (std::find(folders.begin(), folders.end(), id) == folders.end()) folders.push_back(id);
  }
  return makeSharedList(std::move(folders));
}

SharedList<ResourceTopologyPositionEntry> readTopologyPositions(
    const Json& json, const SharedList<ResourceTopologyPositionEntry>& fallback) {
  const Json* value = jsonField(json, "resourceTopologyPositions");
  if (!value || !value->is_object()) return fallback;
  return makeSharedList(resourceTopologyPositionsFromJson(*value));
}

const Json& fieldOrNull(const Json& json, const char* key) {
  static const Json null;
  const Json* value = jsonField(json, key);
  return value ? *value : null;
}

}  // namespace

WorkspaceState WorkspaceState::fromJson(const Json& json) { return fromJson(json, WorkspaceState{}); }

WorkspaceState WorkspaceState::fromJson(const Json& json, const WorkspaceState& fallback) {
  WorkspaceState state = fallback;

  // Routes: a well-formed order and hidden set, and a route the rail can show.
  const std::vector<WorkspaceRoute> order =
      normalizePrimaryRouteOrder(readRoutes(json, "routeOrder").value_or(listItems(fallback.routeOrder)));
  const std::vector<WorkspaceRoute> hidden = normalizeHiddenPrimaryRoutes(
      readRoutes(json, "hiddenPrimaryRoutes").value_or(listItems(fallback.hiddenPrimaryRoutes)), order);
  const std::vector<WorkspaceRoute> visible = buildVisiblePrimaryRoutes(order, hidden);
  const std::optional<WorkspaceRoute> storedRoute =
      workspaceRouteFromStorageName(readJsonOptionalString(json, "route"));
  state.route = normalizeVisibleWorkspaceRoute(storedRoute.value_or(fallback.route), visible);
  state.routeOrder = makeSharedList(order);
  state.hiddenPrimaryRoutes = makeSharedList(hidden);

  // Developer tools: a stored catalogue gains the built-in tools it lacks; then its selection.
  if (std::optional<std::vector<ITToolCategory>> categories = readRecords<ITToolCategory>(json, "itToolCategories")) {
    state.itToolCategories =
        makeSharedList(mergeMissingDefaultItTools(*categories, WorkspaceSeed::buildDefaultITToolCategories()));
  } else if (listItems(state.itToolCategories).empty()) {
    // The catalogue has no file: with nothing stored and nothing to keep, the built-in one stands.
    state.itToolCategories = makeSharedList(WorkspaceSeed::buildDefaultITToolCategories());
  }
  const NestedSelection tool = resolveNestedSelection(
      listItems(state.itToolCategories), &ITToolCategory::tools,
      textOr(json, "activeItToolCategoryId", fallback.activeItToolCategoryId),
      textOr(json, "activeItToolId", fallback.activeItToolId));
  state.activeItToolCategoryId = tool.parentId;
  state.activeItToolId = tool.childId;

  // Navigator: an unknown stored space is kept; the reload resolves it.
  state.navCategories = recordsOr(json, "navCategories", fallback.navCategories);
  state.navSpaces = recordsOr(json, "navSpaces", fallback.navSpaces);
  if (listItems(state.navSpaces).empty()) {
    QStringList categoryIds;
    for (const NavCategory& category : listItems(state.navCategories)) categoryIds.append(category.id);
    state.navSpaces = makeSharedList(std::vector<NavSpace>{NavSpace::defaultSpace(categoryIds)});
  }
  state.activeNavSpaceId =
      nonBlankOr(textOr(json, "activeNavSpaceId", fallback.activeNavSpaceId), firstId(listItems(state.navSpaces)));

  // Passwords: the vault selection may name a vault not read yet; the entry must be the vault's.
  state.passwordVaults = recordsOr(json, "passwordVaults", fallback.passwordVaults);
  state.passwordEntries = recordsOr(json, "passwordEntries", fallback.passwordEntries);
  state.activePasswordVaultId = nonBlankOr(textOr(json, "activePasswordVaultId", fallback.activePasswordVaultId),
                                           firstId(listItems(state.passwordVaults)));
  state.activePasswordEntryId =
      resolvePasswordEntry(listItems(state.passwordEntries), state.activePasswordVaultId,
                           textOr(json, "activePasswordEntryId", fallback.activePasswordEntryId));
  if (const Json* generation = jsonField(json, "passwordsGeneration"); generation && generation->is_number_unsigned()) {
    state.passwordsGeneration = PasswordsGeneration{generation->get<quint64>()};
  }

  // Canvases.
  state.canvasWorkspaces = recordsOr(json, "canvasWorkspaces", fallback.canvasWorkspaces);
  const NestedSelection canvas = resolveNestedSelection(
      listItems(state.canvasWorkspaces), &CanvasWorkspace::canvases,
      textOr(json, "activeCanvasWorkspaceId", fallback.activeCanvasWorkspaceId),
      textOr(json, "activeCanvasId", fallback.activeCanvasId));
  state.activeCanvasWorkspaceId = canvas.parentId;
  state.activeCanvasId = canvas.childId;

  // Sticky board.
  state.stickyNotes = recordsOr(json, "stickyNotes", fallback.stickyNotes);
  if (const Json* viewport = jsonField(json, "stickyViewport"); viewport && viewport->is_object()) {
    state.stickyViewport = StickyViewport::fromJson(*viewport);
  }

  // Resource register: invalid records are dropped as the register file's reader drops them.
  state.resources = validRecordsOr(json, "resources", fallback.resources);
  state.resourceNamespaces = validRecordsOr(json, "resourceNamespaces", fallback.resourceNamespaces);
  state.resourceHosts = validRecordsOr(json, "resourceHosts", fallback.resourceHosts);
  state.resourcePorts = validRecordsOr(json, "resourcePorts", fallback.resourcePorts);
  state.resourcePortPlans = validRecordsOr(json, "resourcePortPlans", fallback.resourcePortPlans);
  state.resourceRedisDatabasePlans =
      validRecordsOr(json, "resourceRedisDatabasePlans", fallback.resourceRedisDatabasePlans);
  state.resourceRedisDatabaseUsages =
      validRecordsOr(json, "resourceRedisDatabaseUsages", fallback.resourceRedisDatabaseUsages);
  state.resourceTopologyPositions = readTopologyPositions(json, fallback.resourceTopologyPositions);
  state.resourceNamespace = resolveResourceNamespaceSelection(
      listItems(state.resourceNamespaces), textOr(json, "resourceNamespace", fallback.resourceNamespace));
  state.resourceManagementSection = textOr(json, "resourceManagementSection", fallback.resourceManagementSection);

  // Board spaces and the notes selection are resolved later, by the load and the notes reload.
  state.workspaces = recordsOr(json, "workspaces", fallback.workspaces);
  state.activeWorkspaceId = textOr(json, "activeWorkspaceId", fallback.activeWorkspaceId);
  state.activeBoardId = textOr(json, "activeBoardId", fallback.activeBoardId);
  state.activeNoteId = textOr(json, "activeNoteId", fallback.activeNoteId);
  state.activeFolderId = textOr(json, "activeFolderId", fallback.activeFolderId);
  state.openFolders = readOpenFolders(json, fallback.openFolders);

  // Profiles: each preference flag stands on its own.
  state.storage = StorageProfile::fromJson(fieldOrNull(json, "storage"), fallback.storage);
  // Without a preferences object there is nothing to read: the schedule flags must not turn
  // back on just because the key is absent.
  if (const Json* preferences = jsonField(json, "preferences"); preferences && preferences->is_object()) {
    state.preferences = PreferenceProfile::fromJson(*preferences, fallback.preferences);
  }

  state.folders = recordsOr(json, "folders", fallback.folders);
  state.notes = recordsOr(json, "notes", fallback.notes);
  state.trashFolders = recordsOr(json, "trashFolders", fallback.trashFolders);
  state.trashNotes = recordsOr(json, "trashNotes", fallback.trashNotes);
  state.events = recordsOr(json, "events", fallback.events);
  // Values taken from the fallback are already clean and stay the same objects.
  if (const std::optional<QStringList> categories = readTexts(json, "scheduleCategories")) {
    const QStringList cleaned = normalizeScheduleCategories(*categories);
    state.scheduleCategories = makeSharedList(std::vector<QString>(cleaned.begin(), cleaned.end()));
  }
  return state;
}
