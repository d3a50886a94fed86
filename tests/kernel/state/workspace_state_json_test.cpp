/*
 * Takes WorkspaceState through its JSON form and back, and pins down what reading does with values
 * that are unknown, blank, malformed or absent. Several tests follow one path: the populated
 * fixture is written with toJson, a few keys are changed, and fromJson reads the result with a
 * fallback state that supplies values for what cannot be read. Selections are resolved against the
 * lists that come out of that reading, so a changed list can also change an active id. Shared
 * lists are compared as objects, because a list kept from the fallback must be the same one and
 * not an equal copy.
 */
#include "app/state/workspace_seed.h"
#include "app/state/workspace_state.h"
#include "model/it_tools/it_tool_catalogue_merge.h"
#include "features/it_tools/domain/it_tool_registry.h"
#include "kernel/state/state_fixtures.h"
#include "support/test_support.h"
#include "support/json_text.h"

namespace {

using namespace state_fixtures;

std::vector<R> routes(const SharedList<R>& list) { return listItems(list); }

TEST(WorkspaceStateJson, KeysInOrderAndRoundTrip) {
  WorkspaceState state = populatedState();
  // Reading completes the catalogue with the built-in tools; start from a complete one.
  state.itToolCategories =
      makeSharedList(mergeMissingDefaultItTools(listItems(state.itToolCategories), buildDefaultITToolCategories()));
  const Json json = state.toJson();
  // The keys are compared in sequence, so a new field has to be entered here at the place where
  // toJson writes it, and moving a field fails the test too.
  EXPECT_EQ(keysOf(json),
            (std::vector<std::string>{
                "route", "routeOrder", "hiddenPrimaryRoutes", "activeWorkspaceId", "activeBoardId",
                "activeItToolCategoryId", "activeItToolId", "activeCanvasWorkspaceId", "activeCanvasId",
                "activeNavSpaceId", "activePasswordVaultId", "activePasswordEntryId", "activeNoteId", "activeFolderId",
                "openFolders", "storage", "preferences", "workspaces", "navSpaces", "passwordVaults", "folders", "notes",
                "trashFolders", "trashNotes", "events", "scheduleCategories", "navCategories", "itToolCategories",
                "passwordEntries", "passwordsGeneration", "canvasWorkspaces", "stickyNotes", "stickyViewport", "resourceNamespaces",
                "resourceHosts", "resources", "resourcePorts", "resourcePortPlans", "resourceRedisDatabasePlans",
                "resourceRedisDatabaseUsages", "resourceTopologyPositions", "resourceNamespace",
                "resourceManagementSection"}));
  EXPECT_EQ(dumpJson(json["routeOrder"]), R"([
  "notes",
  "boards",
  "overview",
  "stickies",
  "schedule",
  "navigator",
  "itTools",
  "passwords",
  "canvases",
  "resources"
])");
  EXPECT_EQ(dumpJson(json["storage"]), "{\n  \"path\": \"/data/root\"\n}");

  const WorkspaceState back = WorkspaceState::fromJson(json);
  // Compares the dumped text, so that key order counts along with the values.
  EXPECT_EQ(dumpJson(back.toJson()), dumpJson(json));
  EXPECT_EQ(back.route, R::notes);
  EXPECT_EQ(listItems(back.hiddenPrimaryRoutes), std::vector<R>{R::canvases});
  EXPECT_EQ(listItems(back.workspaces).size(), 3u);
  // The hidden set is written in rail order, whatever order it was built in.
  WorkspaceState unordered = state.copyWith({.hiddenPrimaryRoutes = makeSharedList(std::vector<R>{R::canvases, R::notes})});
  // Canvases was put in first and comes out second, whereas normalizeHiddenPrimaryRoutes on its
  // own leaves the given order alone.
  EXPECT_EQ(unordered.toJson()["hiddenPrimaryRoutes"], Json::parse(R"(["notes","canvases"])"));
}

// Each case lays a few values over the JSON of the populated state and checks the result.
TEST(WorkspaceStateJson, ReadingResolvesRoutesAndSelections) {
  struct Case {
    const char* name;
    const char* overlay;
    std::function<void(const WorkspaceState&)> check;
  };
  // Selections follow two rules here. An unknown tool category, tool, canvas space, canvas or
  // namespace filter is replaced by a valid value. An unknown vault or navigator space is kept,
  // and a blank one is replaced if there is something to replace it with. Ids are trimmed before
  // they are looked up, while resourceManagementSection keeps its spaces.
  const std::vector<Case> cases = {
      {"route order with junk", R"({"routeOrder":[" notes ","Boards","settings","notes",5]})",
       [](const WorkspaceState& s) {
         // Boards with a capital letter is no route name, so boards is filled in later, after
         // overview, and does not come second. The number 5 is skipped without spoiling the rest
         // of the list.
         EXPECT_EQ(routes(s.routeOrder), (std::vector<R>{R::notes, R::overview, R::boards, R::stickies, R::schedule,
                                                          R::navigator, R::itTools, R::passwords, R::canvases,
                                                          R::resources}));
       }},
      {"hidden route shown", R"({"hiddenPrimaryRoutes":["settings","itTools"],"route":"itTools"})",
       [](const WorkspaceState& s) {
         // Settings is dropped from the hidden set. The wanted route itTools is hidden, so the
         // state opens on notes, the first visible route in the populated order.
         EXPECT_EQ(routes(s.hiddenPrimaryRoutes), std::vector<R>{R::itTools});
         EXPECT_EQ(s.route, R::notes);
       }},
      {"all hidden",
       R"({"hiddenPrimaryRoutes":["overview","boards","notes","stickies","schedule","navigator","itTools",
           "passwords","canvases","resources"],"route":"notes"})",
       [](const WorkspaceState& s) {
         // With all ten routes hidden, settings is what remains to open. The hidden set is kept
         // whole and is not trimmed to leave one route visible.
         EXPECT_EQ(s.route, R::settings);
         EXPECT_EQ(routes(s.hiddenPrimaryRoutes).size(), 10u);
       }},
      {"unknown route name keeps the fallback route", R"({"route":"Notes"})",
       [](const WorkspaceState& s) { EXPECT_EQ(s.route, R::notes); }},
      {"unknown tool category, tool of the first category",
       R"({"activeItToolCategoryId":"nope","activeItToolId":" tool-regex "})",
       [](const WorkspaceState& s) {
         // The tool is looked up in the category that replaced the unknown one. Since tool-regex
         // belongs to it, it is kept although it is not the first tool there.
         EXPECT_EQ(s.activeItToolCategoryId, "tool-category-general");
         EXPECT_EQ(s.activeItToolId, "tool-regex");
       }},
      {"unknown tool category, tool of another category",
       R"({"activeItToolCategoryId":"nope","activeItToolId":"tool-http"})",
       [](const WorkspaceState& s) {
         // A tool does not pull its category along: tool-http exists, but in the network category,
         // so it gives way to a tool of the category that was settled on.
         EXPECT_EQ(s.activeItToolCategoryId, "tool-category-general");
         EXPECT_EQ(s.activeItToolId, "tool-json");
       }},
      {"tool outside the selected category",
       R"({"activeItToolCategoryId":" tool-category-network ","activeItToolId":"tool-json"})",
       [](const WorkspaceState& s) {
         // The reverse of the case above: the category is known once trimmed, so it stays and the
         // foreign tool is replaced.
         EXPECT_EQ(s.activeItToolCategoryId, "tool-category-network");
         EXPECT_EQ(s.activeItToolId, "tool-http");
       }},
      {"blank vault", R"({"activePasswordVaultId":"   ","activePasswordEntryId":"entry-1"})",
       [](const WorkspaceState& s) {
         EXPECT_EQ(s.activePasswordVaultId, "vault-1");
         EXPECT_EQ(s.activePasswordEntryId, "entry-1");
       }},
      {"blank vault and no vaults", R"({"activePasswordVaultId":"","passwordVaults":[]})",
       [](const WorkspaceState& s) { EXPECT_EQ(s.activePasswordVaultId, ""); }},
      {"entry of another vault", R"({"activePasswordVaultId":"vault-1","activePasswordEntryId":"entry-2"})",
       [](const WorkspaceState& s) { EXPECT_EQ(s.activePasswordEntryId, ""); }},
      {"unknown vault kept", R"({"activePasswordVaultId":" vault-9 "})",
       [](const WorkspaceState& s) {
         // The unknown vault stays, but entry-1, still selected in the base document, does not
         // belong to it, so the entry selection is cleared.
         EXPECT_EQ(s.activePasswordVaultId, "vault-9");
         EXPECT_EQ(s.activePasswordEntryId, "");
       }},
      {"unknown navigator space kept", R"({"activeNavSpaceId":"nav-unknown"})",
       [](const WorkspaceState& s) { EXPECT_EQ(s.activeNavSpaceId, "nav-unknown"); }},
      {"blank navigator space", R"({"activeNavSpaceId":" "})",
       [](const WorkspaceState& s) { EXPECT_EQ(s.activeNavSpaceId, "nav-space-default"); }},
      {"no navigator spaces", R"({"navSpaces":[]})",
       [](const WorkspaceState& s) {
         // ASSERT leaves the check here if the size is wrong, because front() below needs an
         // element. An empty stored list still yields one default space, which lists the known
         // category.
         ASSERT_EQ(listItems(s.navSpaces).size(), 1u);
         EXPECT_EQ(s.navSpaces->front().id, "nav-space-default");
         EXPECT_EQ(s.navSpaces->front().categoryIds, QStringList{"navigation/s/c"});
       }},
      {"unknown canvas space", R"({"activeCanvasWorkspaceId":"nope","activeCanvasId":"canvas-editor"})",
       [](const WorkspaceState& s) {
         // The canvas is looked up in the space that replaced the unknown one, and canvas-editor
         // is found there, so it stays selected.
         EXPECT_EQ(s.activeCanvasWorkspaceId, "canvas-workspace-default");
         EXPECT_EQ(s.activeCanvasId, "canvas-editor");
       }},
      {"unknown canvas", R"({"activeCanvasId":"nope"})",
       [](const WorkspaceState& s) { EXPECT_EQ(s.activeCanvasId, "canvas-ia"); }},
      {"no canvas spaces", R"({"canvasWorkspaces":[],"activeCanvasId":"canvas-ia"})",
       [](const WorkspaceState& s) {
         // With no spaces there is nothing to select, so both ids become empty although the
         // document names a canvas.
         EXPECT_EQ(s.activeCanvasWorkspaceId, "");
         EXPECT_EQ(s.activeCanvasId, "");
       }},
      {"unknown namespace filter", R"({"resourceNamespace":"不存在"})",
       [](const WorkspaceState& s) { EXPECT_EQ(s.resourceNamespace, "全部"); }},
      {"blank namespace filter", R"({"resourceNamespace":"  "})",
       [](const WorkspaceState& s) { EXPECT_EQ(s.resourceNamespace, "全部"); }},
      {"port bounds",
       R"({"resourcePorts":[{"id":"p0","hostId":"h","port":0},{"id":"p1","hostId":"h","port":1},
           {"id":"p2","hostId":"h","port":65535},{"id":"p3","hostId":"h","port":65536},{"id":"p4","port":80},7]})",
       [](const WorkspaceState& s) {
         // Ports 0 and 65536 lie just outside the range 1 to 65535, p4 has no hostId, and 7 is no
         // object. Bad ports are dropped one by one, unlike workspaces, notes or events, where one
         // bad record keeps the whole fallback list.
         QStringList ids;
         for (const ResourcePort& port : listItems(s.resourcePorts)) ids.append(port.id);
         EXPECT_EQ(ids, QStringList({"p1", "p2"}));
       }},
      {"open folders as a set of texts", R"({"openFolders":["a",3,"a","b"]})",
       [](const WorkspaceState& s) {
         EXPECT_EQ(listItems(s.openFolders), (std::vector<QString>{"a", "b"}));
       }},
      {"schedule categories cleaned", R"({"scheduleCategories":["待办::#2D68C4","待办::#000000"," ::#111111"]})",
       [](const WorkspaceState& s) {
         // The text before the :: decides what counts as a repeat: the second 待办 is dropped
         // although the part after it differs. An entry with nothing but a space there is dropped
         // as well.
         EXPECT_EQ(listItems(s.scheduleCategories), std::vector<QString>{"待办::#2D68C4"});
       }},
      {"an empty stored catalogue reads as the built-in one", R"({"itToolCategories":[]})",
       [](const WorkspaceState& s) {
         const std::vector<ITToolCategory> builtIn = buildDefaultITToolCategories();
         // An empty catalogue counts as a readable value, so it is filled with the built-in
         // categories and not with the fallback's. The size is asserted before the loop because
         // the loop indexes one list by the length of the other.
         ASSERT_EQ(listItems(s.itToolCategories).size(), builtIn.size());
         for (size_t i = 0; i < builtIn.size(); ++i) EXPECT_EQ(s.itToolCategories->at(i).id, builtIn[i].id);
         EXPECT_EQ(s.activeItToolCategoryId, builtIn.empty() ? QString() : builtIn.front().id);
       }},
      {"section taken as it is", R"({"resourceManagementSection":" redis "})",
       [](const WorkspaceState& s) { EXPECT_EQ(s.resourceManagementSection, " redis "); }},
  };
  const WorkspaceState fallback = populatedState();
  // The base is written from the same state that serves as the fallback, so what a case shows
  // comes from its own overlay.
  const Json base = fallback.toJson();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json json = base;
    // The update replaces top-level values whole and does not merge into them: an overlay with an
    // empty passwordVaults leaves none of the base's vaults. The json copy is made anew for each
    // case, so overlays do not add up.
    json.update(Json::parse(c.overlay));
    c.check(WorkspaceState::fromJson(json, fallback));
  }
}

// The settings merge lays preferences.json over the state whole. A bad or missing flag must
// cost only that flag: the other flags and every user-interface value still apply.
TEST(WorkspaceStateJson, BadPreferenceFlagsKeepTheRestOfTheSettings) {
  WorkspaceState loaded = populatedState();
  PreferenceProfile builtIn;
  loaded.preferences = builtIn;
  struct Case {
    const char* preferences;
    std::vector<bool> expected;
  };
  // The loaded flags are the defaults: true, true, true, false, true, true, in the order of the
  // vector. The first case therefore turns one flag off and takes the rest from there, and a text
  // in place of the object leaves all six as loaded.
  const std::vector<Case> cases = {
      {R"({"desktopNotify":false})", {false, true, true, false, true, true}},
      {R"({"desktopNotify":false,"offlineCache":false,"autoOpenLastBoard":false,"compactSidebar":true})",
       {false, false, false, true, true, true}},
      {R"({"desktopNotify":true,"offlineCache":false,"autoOpenLastBoard":true,"compactSidebar":true,
           "scheduleShowCompletedEvents":false,"scheduleShowTaskDueItems":"yes"})",
       {true, false, true, true, false, true}},
      {R"("broken")", {true, true, true, false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preferences);
    Json json = loaded.toJson();
    json["preferences"] = Json::parse(c.preferences);
    // This value and the four below differ from the populated state, so one that was lost together
    // with a bad flag would show its old value.
    json["route"] = "schedule";
    json["routeOrder"] = Json::parse(R"(["schedule","notes"])");
    json["hiddenPrimaryRoutes"] = Json::parse(R"(["boards"])");
    json["activeBoardId"] = "board-2";
    json["openFolders"] = Json::parse(R"(["notes/sub"])");
    WorkspaceState merged;
    EXPECT_NO_THROW(merged = WorkspaceState::fromJson(json, loaded));
    const PreferenceProfile& p = merged.preferences;
    EXPECT_EQ((std::vector<bool>{p.desktopNotify, p.offlineCache, p.autoOpenLastBoard, p.compactSidebar,
                                 p.scheduleShowCompletedEvents, p.scheduleShowTaskDueItems}),
              c.expected);
    EXPECT_EQ(merged.route, R::schedule);
    // Reading completes the two named routes to the full order, so the check looks at the front,
    // which the document decides.
    EXPECT_EQ(routes(merged.routeOrder).front(), R::schedule);
    EXPECT_EQ(routes(merged.hiddenPrimaryRoutes), std::vector<R>{R::boards});
    EXPECT_EQ(merged.activeBoardId, "board-2");
    EXPECT_EQ(listItems(merged.openFolders), std::vector<QString>{"notes/sub"});
  }
}

TEST(WorkspaceStateJson, MalformedInputNeverThrowsAndKeepsWhatItCannotRead) {
  WorkspaceState fallback = populatedState();
  // Flags away from their defaults, so a preferences value that cannot be read shows.
  fallback.preferences.scheduleShowCompletedEvents = false;
  fallback.preferences.scheduleShowTaskDueItems = false;
  // Five documents offer no key to read. The last has known keys with wrong values: either the
  // value itself, such as 7 for stickyNotes, or a record within a list, such as 1 in events.
  const std::vector<const char*> documents = {
      "null", "[]", "\"state\"", "42", "{}",
      R"({"route":5,"routeOrder":"notes","hiddenPrimaryRoutes":{},"openFolders":"a","storage":5,"preferences":[],
          "workspaces":{},"navSpaces":null,"passwordVaults":[1],"folders":[null],"notes":[{"id":3}],"events":[1],
          "scheduleCategories":"x","itToolCategories":[[]],"canvasWorkspaces":[true],"stickyNotes":7,
          "stickyViewport":[],"resourceHosts":"h","resourceTopologyPositions":[],"resourceNamespace":[],
          "resourceManagementSection":false,"activeWorkspaceId":1,"activeNoteId":{}})",
  };
  for (const char* text : documents) {
    SCOPED_TRACE(text);
    // Parsed outside the throw checks, since these texts are valid JSON and it is the reading of
    // the state that is tested.
    const Json json = Json::parse(text);
    WorkspaceState read;
    ASSERT_NO_THROW(read = WorkspaceState::fromJson(json, fallback));
    // Without a fallback argument there is no earlier state to keep values from, and reading must
    // still not throw.
    EXPECT_NO_THROW(WorkspaceState::fromJson(json));
    // Lists that cannot be read are the fallback's very lists: nothing is dropped.
    EXPECT_EQ(read.workspaces, fallback.workspaces);
    EXPECT_EQ(read.notes, fallback.notes);
    EXPECT_EQ(read.folders, fallback.folders);
    EXPECT_EQ(read.events, fallback.events);
    EXPECT_EQ(read.passwordVaults, fallback.passwordVaults);
    EXPECT_EQ(read.canvasWorkspaces, fallback.canvasWorkspaces);
    EXPECT_EQ(read.stickyNotes, fallback.stickyNotes);
    EXPECT_EQ(read.resourceHosts, fallback.resourceHosts);
    EXPECT_EQ(read.resourceTopologyPositions, fallback.resourceTopologyPositions);
    EXPECT_EQ(read.route, fallback.route);
    EXPECT_EQ(read.activeWorkspaceId, fallback.activeWorkspaceId);
    EXPECT_EQ(read.activeNoteId, fallback.activeNoteId);
    EXPECT_EQ(read.storage.path, fallback.storage.path);
    // Going through JSON compares all six flags at once, including the two turned off above.
    EXPECT_EQ(read.preferences.toJson(), fallback.preferences.toJson());
    EXPECT_EQ(read.resourceNamespace, fallback.resourceNamespace);
    EXPECT_EQ(read.resourceManagementSection, fallback.resourceManagementSection);
    EXPECT_EQ(read.stickyViewport.scale, fallback.stickyViewport.scale);
  }
}

// With nothing to fall back on, absent keys read as the built-in values.
TEST(WorkspaceStateJson, EmptyDocumentReadsTheBuiltInValues) {
  const WorkspaceState read = WorkspaceState::fromJson(Json::object());
  const std::vector<ITToolCategory> builtIn = buildDefaultITToolCategories();
  ASSERT_EQ(listItems(read.itToolCategories).size(), builtIn.size());
  for (size_t i = 0; i < builtIn.size(); ++i) EXPECT_EQ(read.itToolCategories->at(i).id, builtIn[i].id);
  // The check for an empty catalogue comes first, so front() is not reached without an element.
  // With no tool at all, the expected id is an empty string.
  const bool anyTool = !builtIn.empty() && !builtIn.front().tools.empty();
  EXPECT_EQ(read.activeItToolCategoryId, builtIn.empty() ? QString() : builtIn.front().id);
  EXPECT_EQ(read.activeItToolId, anyTool ? builtIn.front().tools.front().id : QString());
  ASSERT_EQ(listItems(read.navSpaces).size(), 1u);
  EXPECT_EQ(read.navSpaces->front().id, "nav-space-default");
  EXPECT_EQ(read.activeNavSpaceId, "nav-space-default");
  EXPECT_EQ(read.route, R::overview);
  EXPECT_EQ(listItems(read.routeOrder), defaultPrimaryRouteOrder());
  EXPECT_EQ(read.preferences.toJson(), PreferenceProfile{}.toJson());
  EXPECT_EQ(read.stickyViewport.toJson(), StickyViewport{}.toJson());
  // The same value that a blank or unknown filter is read as.
  EXPECT_EQ(read.resourceNamespace, "全部");
  EXPECT_EQ(read.resourceManagementSection, "hosts");
  // Unlike the navigator spaces, no default canvas space is made up, so the active id has nothing
  // to point at.
  EXPECT_TRUE(listItems(read.canvasWorkspaces).empty());
  EXPECT_EQ(read.activeCanvasWorkspaceId, "");
}

// One record that cannot be read keeps its whole list as it was; the rest of the document applies.
TEST(WorkspaceStateJson, OneUnreadableRecordKeepsItsList) {
  const WorkspaceState fallback = populatedState();
  Json json = fallback.toJson();
  // The damage sits three levels down, in a task, and still the whole workspace list is kept, not
  // just the board or workspace around it.
  json["workspaces"][0]["boards"][0]["tasks"][0].erase("title");
  // A text in place of the flag makes the note unreadable; it is not converted.
  json["notes"][0]["starred"] = "yes";
  // The readable event-1 stands ahead of this one, so a reader that merely skipped the bad record
  // would return a new list and fail the identity check below.
  json["events"].push_back(Json::parse(R"({"title":"无 id"})"));
  json["activeBoardId"] = "board-2";
  const WorkspaceState read = WorkspaceState::fromJson(json, fallback);
  EXPECT_EQ(read.workspaces, fallback.workspaces);
  EXPECT_EQ(read.notes, fallback.notes);
  EXPECT_EQ(read.events, fallback.events);
  // This list has the same content as the fallback's but is another object, which shows that
  // keeping one list does not keep the others.
  EXPECT_NE(read.trashNotes, fallback.trashNotes);  // read afresh
  EXPECT_EQ(read.activeBoardId, "board-2");
}

// The settings merge hands over only the settings files' values; every loaded list must come
// back as the very same object, so the next persist does not see changes that never happened.
TEST(WorkspaceStateJson, SettingsOnlyDocumentKeepsEveryLoadedList) {
  const WorkspaceState loaded = populatedState();
  // No list key is present, because absent and empty differ: an absent list is kept, while an
  // empty one is a value and would be applied, as the case with no vaults shows.
  const Json settings = Json::parse(R"({"route":"schedule","activeBoardId":"board-2","activeCanvasId":"canvas-editor",
      "preferences":{"desktopNotify":false,"offlineCache":true,"autoOpenLastBoard":true,"compactSidebar":false}})");
  const WorkspaceState read = WorkspaceState::fromJson(settings, loaded);
  EXPECT_EQ(read.route, R::schedule);
  EXPECT_EQ(read.activeBoardId, "board-2");
  // The document brings no canvas spaces, so the id is resolved against the loaded ones, where
  // canvas-editor exists.
  EXPECT_EQ(read.activeCanvasId, "canvas-editor");
  EXPECT_FALSE(read.preferences.desktopNotify);
  // From here on the list objects are compared and not their contents, so a list rebuilt from
  // equal records fails. A list newly added to the state needs its own line here.
  EXPECT_EQ(read.openFolders, loaded.openFolders);
  EXPECT_EQ(read.workspaces, loaded.workspaces);
  EXPECT_EQ(read.navSpaces, loaded.navSpaces);
  EXPECT_EQ(read.passwordVaults, loaded.passwordVaults);
  EXPECT_EQ(read.folders, loaded.folders);
  EXPECT_EQ(read.notes, loaded.notes);
  EXPECT_EQ(read.trashFolders, loaded.trashFolders);
  EXPECT_EQ(read.trashNotes, loaded.trashNotes);
  EXPECT_EQ(read.events, loaded.events);
  EXPECT_EQ(read.scheduleCategories, loaded.scheduleCategories);
  EXPECT_EQ(read.navCategories, loaded.navCategories);
  // The catalogue stays the loaded object although this test has not completed it with the
  // built-in tools: a catalogue taken over from the fallback is left as it is.
  EXPECT_EQ(read.itToolCategories, loaded.itToolCategories);
  EXPECT_EQ(read.passwordEntries, loaded.passwordEntries);
  EXPECT_EQ(read.canvasWorkspaces, loaded.canvasWorkspaces);
  EXPECT_EQ(read.stickyNotes, loaded.stickyNotes);
  EXPECT_EQ(read.resourceNamespaces, loaded.resourceNamespaces);
  EXPECT_EQ(read.resourceHosts, loaded.resourceHosts);
  EXPECT_EQ(read.resources, loaded.resources);
  EXPECT_EQ(read.resourcePorts, loaded.resourcePorts);
  EXPECT_EQ(read.resourcePortPlans, loaded.resourcePortPlans);
  EXPECT_EQ(read.resourceRedisDatabasePlans, loaded.resourceRedisDatabasePlans);
  EXPECT_EQ(read.resourceRedisDatabaseUsages, loaded.resourceRedisDatabaseUsages);
  EXPECT_EQ(read.resourceTopologyPositions, loaded.resourceTopologyPositions);
}

}  // namespace
