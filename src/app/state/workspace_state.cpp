#include "app/state/workspace_state.h"

#include <algorithm>

namespace {

template <typename T>
Json recordsToJson(const SharedList<T>& records) {
  Json array = Json::array();
  array.get_ref<Json::array_t&>().reserve(listItems(records).size());
  for (const T& record : listItems(records)) array.push_back(record.toJson());
  return array;
}

Json routesToJson(const std::vector<WorkspaceRoute>& routes) {
  Json array = Json::array();
  for (WorkspaceRoute route : routes) array.push_back(toJson(toStorageName(route)));
  return array;
}

Json textsToJson(const SharedList<QString>& texts) {
  Json array = Json::array();
  for (const QString& text : listItems(texts)) array.push_back(toJson(text));
  return array;
}

}  // namespace

// Every field in declaration order, for copyWith.
#define VERDALIS_WORKSPACE_STATE_FIELDS(X)                                                                   \
  X(route) X(routeOrder) X(hiddenPrimaryRoutes) X(activeWorkspaceId) X(activeBoardId)                      \
  X(activeItToolCategoryId) X(activeItToolId) X(activeCanvasWorkspaceId) X(activeCanvasId)                 \
  X(activeNavSpaceId) X(activePasswordVaultId) X(activePasswordEntryId) X(activeNoteId) X(activeFolderId) \
  X(openFolders) X(storage) X(preferences) X(workspaces) X(navSpaces) X(passwordVaults) X(folders)        \
  X(notes) X(trashFolders) X(trashNotes) X(events) X(scheduleCategories) X(navCategories)                 \
  X(itToolCategories) X(passwordEntries) X(canvasWorkspaces) X(stickyNotes) X(stickyViewport)             \
  X(resourceNamespaces) X(resourceHosts) X(resources) X(resourcePorts) X(resourcePortPlans)               \
  X(resourceRedisDatabasePlans) X(resourceRedisDatabaseUsages) X(resourceTopologyPositions)               \
  X(resourceNamespace) X(resourceManagementSection)

WorkspaceState WorkspaceState::copyWith(const WorkspaceStateChanges& changes) const {
  WorkspaceState next = *this;
#define VERDALIS_COPY_FIELD(name) \
  if (changes.name) next.name = *changes.name;
  VERDALIS_WORKSPACE_STATE_FIELDS(VERDALIS_COPY_FIELD)
#undef VERDALIS_COPY_FIELD
  return next;
}

#undef VERDALIS_WORKSPACE_STATE_FIELDS

QList<TaskBoard> WorkspaceState::boards() const {
  QList<TaskBoard> result;
  for (const TaskWorkspace& space : listItems(workspaces)) result.append(space.boards);
  return result;
}

LayoutMode WorkspaceState::layoutMode() const { return layoutModeForRoute(route); }

std::vector<WorkspaceRoute> WorkspaceState::visibleRouteOrder() const {
  return buildVisiblePrimaryRoutes(listItems(routeOrder), listItems(hiddenPrimaryRoutes));
}

Json WorkspaceState::toJson() const {
  const std::vector<WorkspaceRoute>& order = listItems(routeOrder);
  const std::vector<WorkspaceRoute>& hidden = listItems(hiddenPrimaryRoutes);
  std::vector<WorkspaceRoute> hiddenInOrder;
  std::copy_if(order.begin(), order.end(), std::back_inserter(hiddenInOrder), [&](WorkspaceRoute r) {
    return std::find(hidden.begin(), hidden.end(), r) != hidden.end();
  });

  Json json = Json::object();
  json["route"] = ::toJson(toStorageName(route));
  json["routeOrder"] = routesToJson(order);
  json["hiddenPrimaryRoutes"] = routesToJson(hiddenInOrder);
  json["activeWorkspaceId"] = ::toJson(activeWorkspaceId);
  json["activeBoardId"] = ::toJson(activeBoardId);
  json["activeItToolCategoryId"] = ::toJson(activeItToolCategoryId);
  json["activeItToolId"] = ::toJson(activeItToolId);
  json["activeCanvasWorkspaceId"] = ::toJson(activeCanvasWorkspaceId);
  json["activeCanvasId"] = ::toJson(activeCanvasId);
  json["activeNavSpaceId"] = ::toJson(activeNavSpaceId);
  json["activePasswordVaultId"] = ::toJson(activePasswordVaultId);
  json["activePasswordEntryId"] = ::toJson(activePasswordEntryId);
  json["activeNoteId"] = ::toJson(activeNoteId);
  json["activeFolderId"] = ::toJson(activeFolderId);
  json["openFolders"] = textsToJson(openFolders);
  json["storage"] = storage.toJson();
  json["preferences"] = preferences.toJson();
  json["workspaces"] = recordsToJson(workspaces);
  json["navSpaces"] = recordsToJson(navSpaces);
  json["passwordVaults"] = recordsToJson(passwordVaults);
  json["folders"] = recordsToJson(folders);
  json["notes"] = recordsToJson(notes);
  json["trashFolders"] = recordsToJson(trashFolders);
  json["trashNotes"] = recordsToJson(trashNotes);
  json["events"] = recordsToJson(events);
  json["scheduleCategories"] = textsToJson(scheduleCategories);
  json["navCategories"] = recordsToJson(navCategories);
  json["itToolCategories"] = recordsToJson(itToolCategories);
  json["passwordEntries"] = recordsToJson(passwordEntries);
  json["canvasWorkspaces"] = recordsToJson(canvasWorkspaces);
  json["stickyNotes"] = recordsToJson(stickyNotes);
  json["stickyViewport"] = stickyViewport.toJson();
  json["resourceNamespaces"] = recordsToJson(resourceNamespaces);
  json["resourceHosts"] = recordsToJson(resourceHosts);
  json["resources"] = recordsToJson(resources);
  json["resourcePorts"] = recordsToJson(resourcePorts);
  json["resourcePortPlans"] = recordsToJson(resourcePortPlans);
  json["resourceRedisDatabasePlans"] = recordsToJson(resourceRedisDatabasePlans);
  json["resourceRedisDatabaseUsages"] = recordsToJson(resourceRedisDatabaseUsages);
  json["resourceTopologyPositions"] = resourceTopologyPositionsToJson(listItems(resourceTopologyPositions));
  json["resourceNamespace"] = ::toJson(resourceNamespace);
  json["resourceManagementSection"] = ::toJson(resourceManagementSection);
  return json;
}
