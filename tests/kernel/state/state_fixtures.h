/*
 * Supplies the state tests with a populated WorkspaceState and with small helpers that turn JSON
 * text into the shared lists the state holds. The records are parsed through each type's own
 * fromJson, so fixture data takes the same reading code as stored data. The selected ids match
 * records in the lists, and tests depend on those links when they change a few values and check
 * which selection survives. Each call builds new lists, so a test can alter its state without
 * touching another's.
 */
#pragma once

#include <type_traits>

#include "app/state/workspace_state.h"

namespace state_fixtures {

using R = WorkspaceRoute;

// The state's list kind for T: ports share their records, the rest are plain lists.
template <typename T>
auto records(const char* jsonArray) {
  std::vector<T> out;
  // The parsed array is a temporary bound directly as the range, so it stays alive until the loop
  // ends.
  for (const Json& item : Json::parse(jsonArray)) out.push_back(T::fromJson(item));
  // The choice has to be made at compile time: a discarded branch takes no part in deducing the
  // auto return type, so the two branches may return different list types.
  if constexpr (std::is_same_v<T, ResourcePort>) {
    return makeSharedRecordList(std::move(out));
  } else {
    return makeSharedList(std::move(out));
  }
}

inline SharedList<QString> texts(std::vector<QString> items) { return makeSharedList(std::move(items)); }

// A state in which every field holds something, so identity checks mean something.
inline WorkspaceState populatedState() {
  WorkspaceState state;
  state.route = R::notes;
  // Normalizing completes the two given routes to all ten: notes and boards lead, then overview
  // and the rest follow in default order.
  state.routeOrder = makeSharedList(normalizePrimaryRouteOrder({R::notes, R::boards}));
  // The hidden route must not be the current one, since reading replaces a hidden current route
  // and the state would not survive a round trip.
  state.hiddenPrimaryRoutes = makeSharedList(std::vector<R>{R::canvases});
  state.activeWorkspaceId = "workspace-default";
  state.activeBoardId = "board-mvp";
  state.activeItToolCategoryId = "tool-category-general";
  state.activeItToolId = "tool-json";
  state.activeCanvasWorkspaceId = "canvas-workspace-default";
  state.activeCanvasId = "canvas-ia";
  state.activeNavSpaceId = "nav-space-default";
  state.activePasswordVaultId = "vault-1";
  state.activePasswordEntryId = "entry-1";
  state.activeNoteId = "notes/a.md";
  state.activeFolderId = "notes";
  state.openFolders = texts({"notes", "notes/sub"});
  state.storage = StorageProfile{"/data/root"};
  state.preferences.compactSidebar = true;
  // Three shapes of workspace: one with two boards, the first of them holding a task, one with no
  // boards, and one whose single board has no tasks. As board-2 sits beside board-mvp, a test can
  // switch boards without switching workspace.
  state.workspaces = records<TaskWorkspace>(R"([
    {"id":"workspace-default","name":"默认","description":"","boards":[
      {"id":"board-mvp","name":"MVP","focus":"","team":"","tasks":[
        {"id":"task-1","title":"写计划","description":"","status":"planned","priority":"high"}]},
      {"id":"board-2","name":"二","focus":"","team":"","tasks":[]}]},
    {"id":"workspace-empty","name":"空","description":"","boards":[]},
    {"id":"workspace-c","name":"C","description":"","boards":[
      {"id":"board-c1","name":"C1","focus":"","team":"","tasks":[]}]}])");
  state.navCategories = records<NavCategory>(R"([{"id":"navigation/s/c","name":"c","description":"","items":[]}])");
  state.navSpaces = records<NavSpace>(R"([{"id":"nav-space-default","name":"默认","description":"",
                                           "categoryIds":["navigation/s/c"]}])");
  state.passwordVaults = records<PasswordVault>(R"([{"id":"vault-1","name":"个人"},{"id":"vault-2","name":"工作"}])");
  // Each vault has one entry, so vault-1 with entry-2 makes a mismatched pair for the selection
  // tests.
  state.passwordEntries = records<PasswordEntry>(
      R"([{"id":"entry-1","vaultId":"vault-1","title":"邮箱"},{"id":"entry-2","vaultId":"vault-2","title":"VPN"}])");
  state.passwordsGeneration = PasswordsGeneration{7};
  state.folders = records<NoteFolder>(R"([{"id":"notes/sub","name":"sub","parentId":null,"createdAt":""}])");
  state.notes = records<NoteEntry>(R"([{"id":"notes/a.md","folderId":"__notes_root__","title":"a","content":"",
                                        "updatedAt":"2026-03-21 10:58","starred":false,"tags":[]}])");
  state.trashFolders = records<NoteFolder>(R"([{"id":"notes/.trash/old","name":"old"}])");
  state.trashNotes = records<NoteEntry>(R"([{"id":"notes/.trash/b.md","folderId":"notes/.trash","title":"b",
                                             "content":"","updatedAt":"","starred":false,"tags":[]}])");
  state.events = records<ScheduleEvent>(R"([{"id":"event-1","title":"周会","date":"2026-03-23","time":"10:00"}])");
  state.scheduleCategories = texts({"待办::#2D68C4", "会议::#E78B7D"});
  // The order of tools matters: tool-json leads its category and is what a foreign tool id
  // resolves to there, as tool-http is in the network category.
  state.itToolCategories = records<ITToolCategory>(R"([{"id":"tool-category-general","name":"通用","description":"",
      "focus":"","tools":[{"id":"tool-json","title":"JSON"},{"id":"tool-regex","title":"正则"}]},
      {"id":"tool-category-network","name":"网络","description":"","focus":"","tools":[{"id":"tool-http","title":"HTTP"}]}])");
  // An unknown canvas id is expected to resolve to canvas-ia, which leads both the list and
  // canvasOrder.
  state.canvasWorkspaces = records<CanvasWorkspace>(R"([{"id":"canvas-workspace-default","name":"默认","description":"",
      "relativePath":"","canvases":[{"id":"canvas-ia","name":"IA"},{"id":"canvas-editor","name":"Editor"}],
      "canvasOrder":["canvas-ia","canvas-editor"]}])");
  state.stickyNotes = records<StickyNote>(R"([{"id":"sticky-1","title":"记得","text":"买牛奶","createdAt":"",
                                              "updatedAt":""}])");
  state.stickyViewport = StickyViewport{1.5, -20, 40};
  state.resourceNamespaces = records<ResourceNamespace>(R"([{"id":"ns-1","name":"默认"},{"id":"ns-2","name":"生产"}])");
  // The host refers to its namespace by name and not by id: 生产 is the name of ns-2. The selected
  // resourceNamespace below uses the same name, and a name found in no namespace would read back
  // as 全部.
  state.resourceHosts = records<ResourceHost>(R"([{"id":"host-1","name":"db-01","namespace":"生产"}])");
  state.resources = records<ResourceEntry>(R"([{"id":"res-1","name":"订单库"}])");
  // Unlike the namespace link, ports and Redis usages point at their host by id, here host-1.
  state.resourcePorts = records<ResourcePort>(R"([{"id":"port-1","hostId":"host-1","port":5432}])");
  state.resourcePortPlans = records<ResourcePortPlan>(R"([{"id":"plan-1","name":"web"}])");
  state.resourceRedisDatabasePlans = records<ResourceRedisDatabasePlan>(R"([{"id":"rplan-1","name":"cache"}])");
  state.resourceRedisDatabaseUsages =
      records<ResourceRedisDatabaseUsage>(R"([{"id":"rusage-1","hostId":"host-1","databaseNumber":3}])");
  // Positions are an object keyed by texts such as host:host-1 and not an array of records, so
  // they have their own reader and do not pass through records().
  state.resourceTopologyPositions =
      makeSharedList(resourceTopologyPositionsFromJson(Json::parse(R"({"host:host-1":{"x":10.5,"y":-4}})")));
  state.resourceNamespace = "生产";
  state.resourceManagementSection = "ports";
  return state;
}

}  // namespace state_fixtures
