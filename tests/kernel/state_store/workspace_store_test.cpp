/*
 * Runs workspace state through a data root on disk and back, and checks what reaches the files,
 * what falls back to the built-in state and what is refused. The fixture supplies a root and a
 * home folder; a typical test reads a state, changes its copy, writes it and then inspects the
 * JSON files. The read comes first because the state carries the storage path that a later write
 * goes to. One test needs no disk: it compares two states in memory to see which groups a write
 * would cover. Some tests install a file-step hook, which stays in force until it is replaced, to
 * fail a step or count reads.
 */
#include <QDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>

#include "app/state/workspace_module_table.h"
#include "app/state/workspace_seed.h"
#include "app/state/workspace_store.h"
#include "app/state/workspace_write_scope.h"
#include "support/data_root_fixture.h"
#include "features/resources/infrastructure/resources_module_storage.h"
#include "features/schedule/infrastructure/schedule_module_storage.h"
#include "features/stickies/infrastructure/stickies_module_storage.h"
#include "support/json_text.h"

namespace {

using WorkspaceStoreTest = DataRootTest;

// Both stamps are the same fixed text, so a note made here does not depend on the clock.
StickyNote stickyNote(const QString& id, const QString& text) {
  StickyNote note;
  note.id = id;
  note.text = text;
  note.createdAt = QStringLiteral("2026-03-21 10:00");
  note.updatedAt = note.createdAt;
  return note;
}

// Goes through fromJson with just an id and a name, so the remaining fields get whatever the
// parser gives for absent keys, as they would for a sparse file.
ResourceHost host(const QString& id, const QString& name) {
  Json json = {{"id", id.toStdString()}, {"name", name.toStdString()}};
  return ResourceHost::fromJson(json);
}

TEST_F(WorkspaceStoreTest, NewRootReadsAsTheBuiltInStateAndGetsItsScheduleFiles) {
  const std::optional<WorkspaceState> read = await(WorkspaceStore::read());
  ASSERT_TRUE(read.has_value());
  const WorkspaceState seed = WorkspaceSeed::build();
  EXPECT_EQ(read->storage.path, root());
  EXPECT_EQ(read->route, WorkspaceRoute::overview);
  EXPECT_EQ(listItems(read->routeOrder), defaultPrimaryRouteOrder());
  ASSERT_EQ(listItems(read->events).size(), 8u);
  std::vector<QString> ids;
  for (const ScheduleEvent& event : listItems(read->events)) {
    ids.push_back(event.id);
  }
  // The seed lists its events in build order while a read returns them sorted, so the expected ids
  // are taken from a sorted copy of the seed's list.
  std::vector<QString> expected;
  for (const ScheduleEvent& event : sortScheduleEvents(listItems(seed.events))) {
    expected.push_back(event.id);
  }
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(listItems(read->scheduleCategories), listItems(seed.scheduleCategories));
  EXPECT_TRUE(listItems(read->stickyNotes).empty());
  ASSERT_EQ(listItems(read->resourceNamespaces).size(), 1u);
  EXPECT_EQ(listItems(read->resourceNamespaces)[0].id, QStringLiteral("resource-namespace-default"));
  EXPECT_EQ(read->resourceNamespace, QStringLiteral("全部"));
  EXPECT_EQ(read->resourceManagementSection, QStringLiteral("hosts"));
  // The schedule storage writes its fallbacks into a new root; the other files wait for a write.
  EXPECT_EQ(readJsonFile(file(QStringLiteral("schedule/events.json"))).size(), 8u);
  EXPECT_EQ(readJsonFile(file(QStringLiteral("schedule/categories.json"))).size(), 3u);
  EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("settings/ui_state.json"))));
}

// An unusable root must read as nothing, not as the built-in state, or a later write could put
// sample data in a folder that is not a workspace. Two ways of getting there are tried: a folder
// with only a notes subfolder, and a launcher file that holds an array.
TEST_F(WorkspaceStoreTest, NoValidRootReadsAsNothingAndCreatesNothing) {
  const QString halfRoot = homeDir_.file(QStringLiteral("half"));
  QDir().mkpath(halfRoot + QStringLiteral("/notes"));
  // This call only points the launcher at the folder; it does not fill in the missing subfolders.
  // The entries check below depends on that, since it expects to find notes alone.
  await(WorkspaceStore::saveConfiguredRootAccess(halfRoot, std::nullopt));
  EXPECT_EQ(await(WorkspaceStore::read()), std::nullopt);
  EXPECT_EQ(folderEntries(halfRoot), QStringList{"notes"});

  writeFileText(homeDir_.file(QStringLiteral("Library/Application Support/Orvik/launcher.json")),
                QStringLiteral("[]"));
  EXPECT_EQ(await(WorkspaceStore::read()), std::nullopt);
}

TEST_F(WorkspaceStoreTest, SettingsFilesAreLaidOverTheModuleData) {
  writeFileText(file(QStringLiteral("settings/preferences.json")),
                QStringLiteral("{\"desktopNotify\": false, \"offlineCache\": true, \"autoOpenLastBoard\": true, "
                               "\"compactSidebar\": true}"));
  writeFileText(file(QStringLiteral("settings/ui_state.json")),
                QStringLiteral("{\"route\": \"schedule\", \"routeOrder\": [\"notes\", 3, \"boards\"], "
                               "\"hiddenPrimaryRoutes\": [\"canvases\", null], \"activeWorkspaceId\": 42, "
                               "\"activeNoteId\": \"notes/a.note\", \"unknown\": true}"));
  const std::optional<WorkspaceState> read = await(WorkspaceStore::read());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->route, WorkspaceRoute::schedule);
  // Guards the two index reads below. The number 3 in the file is skipped, not kept as a gap, so
  // boards moves up to index 1. Only a minimum size is asserted, which leaves room for routes the
  // file does not mention.
  ASSERT_GE(listItems(read->routeOrder).size(), 2u);
  EXPECT_EQ(listItems(read->routeOrder)[0], WorkspaceRoute::notes);
  EXPECT_EQ(listItems(read->routeOrder)[1], WorkspaceRoute::boards);
  EXPECT_EQ(listItems(read->hiddenPrimaryRoutes), std::vector<WorkspaceRoute>{WorkspaceRoute::canvases});
  EXPECT_EQ(read->activeWorkspaceId, QStringLiteral("workspace-default"));  // a number is not an id
  EXPECT_EQ(read->activeNoteId, QStringLiteral("notes/a.note"));
  EXPECT_FALSE(read->preferences.desktopNotify);
  EXPECT_TRUE(read->preferences.compactSidebar);
  EXPECT_TRUE(read->preferences.scheduleShowCompletedEvents);  // absent schedule flags read as true
  EXPECT_TRUE(read->preferences.scheduleShowTaskDueItems);

  // Route names match by exact case, so "Notes" is as unknown as an empty text. Each of the three
  // falls back to overview instead of making the read fail.
  for (const char* route : {"Notes", "account", ""}) {
    writeFileText(file(QStringLiteral("settings/ui_state.json")),
                  QStringLiteral("{\"route\": \"%1\"}").arg(QString::fromLatin1(route)));
    EXPECT_EQ(await(WorkspaceStore::read())->route, WorkspaceRoute::overview) << route;
  }
}

// A preferences file with a missing or mistyped flag still applies its good flags and the
// whole UI-state file; the next write completes the file instead of resetting the user's choices.
TEST_F(WorkspaceStoreTest, BadPreferenceFlagsCostOnlyThemselves) {
  // Three flags here are unusable: offlineCache is a string, scheduleShowTaskDueItems is a number
  // and compactSidebar is absent. They read as true, true and false, while the three real booleans
  // keep the file's false.
  writeFileText(file(QStringLiteral("settings/preferences.json")),
                QStringLiteral("{\"desktopNotify\": false, \"offlineCache\": \"no\", \"autoOpenLastBoard\": false, "
                               "\"scheduleShowCompletedEvents\": false, \"scheduleShowTaskDueItems\": 1}"));
  writeFileText(file(QStringLiteral("settings/ui_state.json")),
                QStringLiteral("{\"route\": \"schedule\", \"routeOrder\": [\"schedule\", \"notes\"], "
                               "\"hiddenPrimaryRoutes\": [\"boards\"], \"activeNoteId\": \"notes/a.note\", "
                               "\"resourceManagementSection\": \"ports\"}"));
  const std::optional<WorkspaceState> read = await(WorkspaceStore::read());
  ASSERT_TRUE(read.has_value());
  const PreferenceProfile& p = read->preferences;
  // Comparing the six flags as one vector shows the whole pattern in a single failure message.
  // Only the second and the last are true, and both come from fallbacks.
  EXPECT_EQ((std::vector<bool>{p.desktopNotify, p.offlineCache, p.autoOpenLastBoard, p.compactSidebar,
                               p.scheduleShowCompletedEvents, p.scheduleShowTaskDueItems}),
            (std::vector<bool>{false, true, false, false, false, true}));
  EXPECT_EQ(read->route, WorkspaceRoute::schedule);
  EXPECT_EQ(listItems(read->routeOrder).front(), WorkspaceRoute::schedule);
  EXPECT_EQ(listItems(read->hiddenPrimaryRoutes), std::vector<WorkspaceRoute>{WorkspaceRoute::boards});
  EXPECT_EQ(read->activeNoteId, QStringLiteral("notes/a.note"));
  EXPECT_EQ(read->resourceManagementSection, QStringLiteral("ports"));

  await(WorkspaceStore::write(*read));
  // The write stores the repaired profile, so the file now equals the full JSON of what was read,
  // including the flags that were missing or mistyped.
  EXPECT_EQ(readJsonFile(file(QStringLiteral("settings/preferences.json"))), read->preferences.toJson());
  const Json ui = readJsonFile(file(QStringLiteral("settings/ui_state.json")));
  EXPECT_EQ(ui["route"], "schedule");
  EXPECT_EQ(ui["routeOrder"][0], "schedule");
  EXPECT_EQ(ui["hiddenPrimaryRoutes"], (Json{"boards"}));
  EXPECT_EQ(ui["resourceManagementSection"], "ports");
}

TEST_F(WorkspaceStoreTest, UiStateFileHoldsTheSelectionInItsKeyOrder) {
  WorkspaceState state = *await(WorkspaceStore::read());
  state.route = WorkspaceRoute::resources;
  state.routeOrder = makeSharedList(std::vector<WorkspaceRoute>{
      WorkspaceRoute::resources, WorkspaceRoute::overview, WorkspaceRoute::boards, WorkspaceRoute::notes,
      WorkspaceRoute::stickies, WorkspaceRoute::schedule, WorkspaceRoute::navigator, WorkspaceRoute::itTools,
      WorkspaceRoute::passwords, WorkspaceRoute::canvases});
  // Stored in rail order, not in the order the routes were hidden.
  state.hiddenPrimaryRoutes = makeSharedList(std::vector<WorkspaceRoute>{WorkspaceRoute::notes, WorkspaceRoute::boards});
  state.openFolders = makeSharedList(std::vector<QString>{QStringLiteral("notes/b"), QStringLiteral("notes/a")});
  // Set only so that the check at the end can prove its absence: the selected password entry
  // belongs to the running session and must not appear anywhere in the UI-state file.
  state.activePasswordEntryId = QStringLiteral("entry-never-stored");
  state.resourceManagementSection = QStringLiteral("ports");
  await(WorkspaceStore::write(state));
  const Json ui = readJsonFile(file(QStringLiteral("settings/ui_state.json")));
  // Checks the exact sequence of keys and not just their presence, so adding, dropping or
  // reordering a stored selection fails here.
  EXPECT_EQ(keysOf(ui), (std::vector<std::string>{
                            "route", "routeOrder", "hiddenPrimaryRoutes", "activeWorkspaceId", "activeBoardId",
                            "activeItToolCategoryId", "activeItToolId", "activeCanvasWorkspaceId", "activeCanvasId",
                            "activeNavSpaceId", "activePasswordVaultId", "activeNoteId", "activeFolderId",
                            "resourceNamespace", "resourceManagementSection", "openFolders"}));
  EXPECT_EQ(ui["route"], "resources");
  EXPECT_EQ(ui["routeOrder"][0], "resources");
  // The state hides notes first and boards second, but boards comes before notes in the route
  // order set above, so the file lists boards first. The open folders below keep the order they
  // were given.
  EXPECT_EQ(ui["hiddenPrimaryRoutes"], (Json{"boards", "notes"}));
  EXPECT_EQ(ui["openFolders"], (Json{"notes/b", "notes/a"}));
  EXPECT_EQ(ui["resourceManagementSection"], "ports");
  EXPECT_EQ(readJsonFile(file(QStringLiteral("settings/preferences.json"))), state.preferences.toJson());
  EXPECT_FALSE(readFileText(file(QStringLiteral("settings/ui_state.json"))).contains(QStringLiteral("entry-never")));
}

TEST(WorkspaceWriteScope, ListRowsFollowListIdentity) {
  const WorkspaceState before = WorkspaceSeed::build();
  using Names = QStringList;
  const Names always = {"canvases", "preferences", "uiState"};
  // With no earlier state to compare to, nothing can be known to be unchanged, so the diff covers
  // all nine rows. The comparison also fixes the order in which describe names them.
  EXPECT_EQ(WorkspaceWriteScope::diff(std::nullopt, before).describe(),
            (Names{"boards", "schedule", "passwords", "canvases", "stickies", "resources", "preferences", "uiState",
                   "itTools"}));
  EXPECT_EQ(WorkspaceWriteScope::diff(before, before).describe(), always);
  // The catalogue row is written only when a favourite or a run made a new catalogue list.
  WorkspaceState favourite = before;
  // Copies the same items into a new list, which changes the identity but not the content. That
  // alone is enough to bring in the itTools row, so code that alters a list must make a new one to
  // have it written.
  favourite.itToolCategories = makeSharedList(listItems(before.itToolCategories));
  EXPECT_EQ(WorkspaceWriteScope::diff(before, favourite).describe(), (Names{"canvases", "preferences", "uiState", "itTools"}));

  // The last three flags default to false, so a table row can stop after the last flag it needs.
  // The values are positional: boards, resources, schedule, stickies, passwords.
  struct Case {
    const char* label;
    std::function<void(WorkspaceState&)> change;
    bool boards;
    bool resources;
    bool schedule = false;
    bool stickies = false;
    bool passwords = false;
  };
  const Case cases[] = {
      {"nothing", [](WorkspaceState&) {}, false, false},
      {"equal board list, new object", [](WorkspaceState& s) { s.workspaces = makeSharedList(listItems(s.workspaces)); },
       true, false},
      {"events only", [](WorkspaceState& s) { s.events = makeSharedList<ScheduleEvent>(); }, false, false, true},
      {"categories", [](WorkspaceState& s) { s.scheduleCategories = makeSharedList<QString>(); }, false,
       false, true},
      {"stickies", [](WorkspaceState& s) { s.stickyNotes = makeSharedList<StickyNote>(); }, false, false, false,
       true},
      {"hosts", [](WorkspaceState& s) { s.resourceHosts = makeSharedList<ResourceHost>(); }, false, true},
      {"namespaces", [](WorkspaceState& s) { s.resourceNamespaces = makeSharedList<ResourceNamespace>(); }, false,
       true},
      {"ports", [](WorkspaceState& s) { s.resourcePorts = makeSharedRecordList<ResourcePort>(); }, false, true},
      {"port plans", [](WorkspaceState& s) { s.resourcePortPlans = makeSharedList<ResourcePortPlan>(); }, false, true},
      {"redis plans",
       [](WorkspaceState& s) { s.resourceRedisDatabasePlans = makeSharedList<ResourceRedisDatabasePlan>(); }, false,
       true},
      {"redis usages",
       [](WorkspaceState& s) { s.resourceRedisDatabaseUsages = makeSharedList<ResourceRedisDatabaseUsage>(); },
       false, true},
      {"entries", [](WorkspaceState& s) { s.resources = makeSharedList<ResourceEntry>(); }, false, true},
      {"positions",
       [](WorkspaceState& s) { s.resourceTopologyPositions = makeSharedList<ResourceTopologyPositionEntry>(); },
       false, true},
      {"password entries", [](WorkspaceState& s) { s.passwordEntries = makeSharedList<PasswordEntry>(); }, false,
       false, false, false, true},
      {"password session generation",
       [](WorkspaceState& s) { s.passwordsGeneration = PasswordsGeneration{s.passwordsGeneration.value + 1}; }, false,
       false, false, false, true},
      {"route and preferences",
       [](WorkspaceState& s) {
         // Neither change touches a list. Route and preferences are stored by rows that are in
         // scope regardless, so no optional row is expected to switch on.
         s.route = WorkspaceRoute::notes;
         s.preferences.compactSidebar = true;
       },
       false, false},
  };
  for (const Case& c : cases) {
    // The copy shares its list handles with the earlier state, so after the change only the
    // replaced list differs. Copying afresh on each pass keeps one case from leaking into the
    // next.
    WorkspaceState next = before;
    c.change(next);
    const WorkspaceWriteScope scope = WorkspaceWriteScope::diff(before, next);
    EXPECT_EQ(scope.includes("boards"), c.boards) << c.label;
    EXPECT_EQ(scope.includes("resources"), c.resources) << c.label;
    EXPECT_EQ(scope.includes("schedule"), c.schedule) << c.label;
    EXPECT_EQ(scope.includes("stickies"), c.stickies) << c.label;
    // Besides a new entry list, a raised session generation counts as a change. That case leaves
    // the list alone and adds 1 to the generation, and the passwords row must still be in scope.
    EXPECT_EQ(scope.includes("passwords"), c.passwords) << c.label;
    EXPECT_TRUE(scope.includes("canvases") && scope.includes("preferences") && scope.includes("uiState")) << c.label;
  }
}

// A write follows the storage path inside the state, not the launcher's current choice. If it
// followed the launcher, a save still under way during a switch would put the old root's data into
// the new one.
TEST_F(WorkspaceStoreTest, WriteGoesToTheSnapshotsOwnRootAfterALauncherSwitch) {
  WorkspaceState first = *await(WorkspaceStore::read());
  first.route = WorkspaceRoute::stickies;
  const QString second = homeDir_.file(QStringLiteral("second"));
  await(WorkspaceStore::configureRoot(second, std::nullopt));
  await(WorkspaceStore::write(first));
  EXPECT_EQ(readJsonFile(file(QStringLiteral("settings/ui_state.json")))["route"], "stickies");
  // The second root must have received neither the settings nor the schedule of the first, even
  // though the launcher names it at the time of the write.
  EXPECT_EQ(folderEntries(second + QStringLiteral("/settings")), QStringList{});
  EXPECT_EQ(folderEntries(second + QStringLiteral("/schedule")), QStringList{});
}

TEST_F(WorkspaceStoreTest, InvalidRootGetsNothing) {
  WorkspaceState state = *await(WorkspaceStore::read());
  const QString bare = homeDir_.file(QStringLiteral("bare"));
  QDir().mkpath(bare);
  const QString missing = homeDir_.file(QStringLiteral("missing"));
  // Covers a folder without the root's structure, a folder that does not exist, an empty path and
  // one made only of spaces. Each must be refused before anything is created, which the checks
  // after the loop confirm.
  for (const QString& path : {bare, missing, QString(), QStringLiteral("   ")}) {
    state.storage.path = path;
    EXPECT_THROW(await(WorkspaceStore::write(state)), WorkspaceRootError) << path.toStdString();
  }
  EXPECT_EQ(folderEntries(bare), QStringList{});
  EXPECT_FALSE(QFileInfo::exists(missing));
  EXPECT_FALSE(QFileInfo::exists(homeDir_.file(QStringLiteral("orvik.d"))));  // not the suggested root either
}

TEST_F(WorkspaceStoreTest, DamagedFilesAreKeptAsideLoggedAndSurviveTheNextWriteOrAreHeld) {
  startLog(false);
  struct Damaged {
    QString relative;
    QString bytes;
    const char* record;
    bool held;  // left unwritten until the user starts it anew
  };
  // Each text breaks off in the middle, so none of them parses as JSON. Schedule, resources and
  // stickies are held, while the UI state and the board metadata may be replaced by the next
  // write.
  const std::vector<Damaged> files = {
      {QStringLiteral("schedule/events.json"), QStringLiteral("[{\"id\": \"e1\", \"title\": \"半截"),
       "schedule.corrupt", true},
      {QStringLiteral("resources/resources.json"), QStringLiteral("{\"hosts\": [ {\"id\""), "resources.corrupt", true},
      {QStringLiteral("stickies/state.json"), QStringLiteral("{\"notes\": [{\"id\": \"s1\", \"text\": 7"),
       "stickies.corrupt", true},
      {QStringLiteral("settings/ui_state.json"), QStringLiteral("{\"route\": "), "settings.corrupt", false},
      {QStringLiteral("boards/默认/meta.json"), QStringLiteral("{\"id\": \"workspace-default\", \"name"),
       "boards.corrupt", false},
  };
  for (const Damaged& damaged : files) {
    writeFileText(file(damaged.relative), damaged.bytes);
  }
  // The dereference counts on a root with damaged files still reading as a state; damage costs the
  // affected data, not the whole load.
  const WorkspaceState state = *await(WorkspaceStore::read());
  // The held files refuse the write; every other row is written.
  EXPECT_THROW(await(WorkspaceStore::write(state)), WorkspaceWriteError);
  for (const Damaged& damaged : files) {
    // Reads as an equivalence: a held file must still contain its damaged bytes after the write,
    // and a file that is not held must no longer contain them.
    EXPECT_EQ(readFileText(file(damaged.relative)) == damaged.bytes, damaged.held) << damaged.relative.toStdString();
  }
  for (const Damaged& damaged : files) {
    const QFileInfo original(file(damaged.relative));
    // Exactly one copy is expected beside each original although both a read and a write have run,
    // so the write must not add a second copy of the same damage.
    const QStringList copies = original.dir().entryList({original.fileName() + QStringLiteral(".corrupt-*")});
    ASSERT_EQ(copies.size(), 1) << damaged.relative.toStdString();
    EXPECT_EQ(readFileText(original.dir().filePath(copies[0])), damaged.bytes) << damaged.relative.toStdString();
    const std::vector<Json> records = logRecordsNamed(damaged.record);
    ASSERT_FALSE(records.empty()) << damaged.record;
    EXPECT_EQ(records[0]["level"], "error");
    // The log record has to name the copy, so that a reader of the log can find the kept bytes.
    EXPECT_TRUE(QString::fromStdString(records[0]["error"]).contains(copies[0])) << damaged.record;
  }
}

TEST_F(WorkspaceStoreTest, SettingsWithWrongKindsApplyTheRestAndAreKeptAside) {
  startLog(false);
  struct Case {
    QString preferences;
    QString uiState;
    bool keptAside;  // both files together
  };
  // Separates wrong kinds from odd values. In the first case a string stands for a flag, an array
  // for the route and a number for a note id, so both files are kept aside. In the second, a null
  // flag and an unknown route name just fall back, and no copy is made.
  const std::vector<Case> cases = {
      {QStringLiteral(R"({"desktopNotify": "yes", "offlineCache": false, "autoOpenLastBoard": true,
          "compactSidebar": true})"),
       QStringLiteral(R"({"route": ["notes"], "activeNoteId": 7, "openFolders": ["notes/a", 3],
          "activeFolderId": "notes/a"})"),
       true},
      {QStringLiteral(R"({"desktopNotify": false, "offlineCache": false, "autoOpenLastBoard": true,
          "compactSidebar": true, "scheduleShowTaskDueItems": null})"),
       QStringLiteral(R"({"route": "nowhere", "activeFolderId": "notes/a", "openFolders": ["notes/a"]})"), false},
  };
  for (const Case& c : cases) {
    // Empties the settings folder before each case, since copies kept aside by an earlier one
    // would otherwise be counted again below.
    for (const QString& name : folderEntries(file(QStringLiteral("settings")))) {
      QFile::remove(file(QStringLiteral("settings/") + name));
    }
    writeFileText(file(QStringLiteral("settings/preferences.json")), c.preferences);
    writeFileText(file(QStringLiteral("settings/ui_state.json")), c.uiState);
    const WorkspaceState state = *await(WorkspaceStore::read());
    // These values are valid in both cases and must survive their bad neighbours. In the first,
    // the 3 is dropped from openFolders and leaves only notes/a, the same list the second case
    // gives directly.
    EXPECT_TRUE(state.preferences.compactSidebar);
    EXPECT_FALSE(state.preferences.offlineCache);
    EXPECT_EQ(state.activeFolderId, QStringLiteral("notes/a"));
    EXPECT_EQ(listItems(state.openFolders), std::vector<QString>{QStringLiteral("notes/a")});
    await(WorkspaceStore::write(state));
    const QStringList copies = folderEntries(file(QStringLiteral("settings"))).filter(QStringLiteral(".corrupt-"));
    if (!c.keptAside) {
      EXPECT_TRUE(copies.isEmpty()) << c.uiState.toStdString();
      continue;
    }
    ASSERT_EQ(copies.size(), 2);
    // Relies on the entries being listed by name, which puts the preferences copy before the
    // ui_state copy. The copies must hold the original text, although the write has since replaced
    // both files.
    EXPECT_EQ(readFileText(file(QStringLiteral("settings/") + copies[0])), c.preferences);
    EXPECT_EQ(readFileText(file(QStringLiteral("settings/") + copies[1])), c.uiState);
    EXPECT_EQ(logRecordsNamed("settings.corrupt").size(), 2u);
  }
}

TEST_F(WorkspaceStoreTest, AFailingGroupKeepsNoOtherFromTheDisk) {
  WorkspaceState state = *await(WorkspaceStore::read());
  state.events = makeSharedList(std::vector<ScheduleEvent>{});
  state.stickyNotes = makeSharedList(std::vector<StickyNote>{stickyNote(QStringLiteral("s1"), QStringLiteral("a"))});
  state.route = WorkspaceRoute::notes;
  const QString stickies = StickiesModuleStorage::stateFile(root());
  // Fails only the rename onto the stickies file with an I/O error; returning 0 lets the other
  // steps go ahead. The target does not exist yet, so a failed rename must leave it absent, as
  // checked below.
  detail::setFsFaultInjector([stickies](detail::FsStep step, const QString& path) {
    return step == detail::FsStep::Rename && path == stickies ? EIO : 0;
  });
  // Taken after the first read has created the events file and before the write, so a changed
  // stamp proves that this write replaced it.
  const FileStamp eventsBefore = fileStamp(file(QStringLiteral("schedule/events.json")));
  try {
    await(WorkspaceStore::write(state));
    ADD_FAILURE() << "the write did not fail";
  } catch (const WorkspaceWriteError& error) {
    // The groups that succeeded must not be reported: the error lists one failure, and it carries
    // the row's name.
    ASSERT_EQ(error.failures().size(), 1u);
    EXPECT_EQ(error.failures()[0].row, "stickies");
  }
  EXPECT_NE(fileStamp(file(QStringLiteral("schedule/events.json"))), eventsBefore);  // before the failing group
  EXPECT_FALSE(QFileInfo::exists(stickies));
  EXPECT_EQ(readJsonFile(file(QStringLiteral("settings/ui_state.json")))["route"], "notes");  // and after it
  // The hook has to be cleared first, or the second write would hit the same rename failure.
  detail::setFsFaultInjector({});
  await(WorkspaceStore::write(state));  // the queue survives the failure
  EXPECT_EQ(readJsonFile(stickies)["notes"][0]["id"], "s1");
}

TEST_F(WorkspaceStoreTest, RegisterIsWrittenOnlyWhenItsScopeIsSet) {
  WorkspaceState state = *await(WorkspaceStore::read());
  state.resourceHosts = makeSharedList(std::vector<ResourceHost>{host(QStringLiteral("h1"), QStringLiteral("db-1"))});
  WorkspaceWriteScope withoutRegister;
  withoutRegister.set("resources", false);
  // The new host is in the state for both writes, so the scope flag alone decides whether the
  // register file appears. The second write passes no scope and must create it.
  await(WorkspaceStore::write(state, withoutRegister));
  EXPECT_FALSE(QFileInfo::exists(ResourcesModuleStorage::stateFile(root())));
  await(WorkspaceStore::write(state));
  EXPECT_EQ(readJsonFile(ResourcesModuleStorage::stateFile(root()))["hosts"][0]["name"], "db-1");
}

// A load reads the rows side by side, each into a copy of the built-in state, and keeps of
// each copy only the row's own fields: a row that set any other field would lose it.
TEST_F(WorkspaceStoreTest, EachRowReadsOnlyIntoItsOwnFields) {
  // Fills the root with values that differ from the built-in state. Otherwise a reader that
  // strayed into another row's field could load a value equal to the fallback and go unnoticed.
  WorkspaceState state = *await(WorkspaceStore::read());
  state.stickyNotes = makeSharedList(std::vector<StickyNote>{stickyNote(QStringLiteral("s1"), QStringLiteral("便签"))});
  state.resourceHosts = makeSharedList(std::vector<ResourceHost>{host(QStringLiteral("h1"), QStringLiteral("db-1"))});
  state.route = WorkspaceRoute::schedule;
  state.preferences.compactSidebar = true;
  await(WorkspaceStore::write(state));

  const WorkspaceRead fallbacks{WorkspaceSeed::build()};
  for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
    // A row may have no reader, in which case there is nothing to call or compare.
    if (row.read == nullptr) {
      continue;
    }
    // A fresh copy for each row ties a changed field to the reader that set it. Fields the row
    // declares are skipped below; each remaining one must still match the fallback.
    WorkspaceRead part = fallbacks;
    row.read(root(), part);
    for (const WorkspaceStateField field : WorkspaceState::fields()) {
      if (std::find(row.fields.begin(), row.fields.end(), field) == row.fields.end()) {
        EXPECT_TRUE(WorkspaceState::sameField(field, part.state, fallbacks.state))
            << row.name << " set " << WorkspaceState::fieldName(field).toStdString();
      }
    }
  }
  // A full load then has to bring the separate rows back together: the note, the host, the route
  // and the compact sidebar come from different rows and must all arrive.
  const WorkspaceState read = *await(WorkspaceStore::read());
  EXPECT_EQ(listItems(read.stickyNotes).size(), 1u);
  EXPECT_EQ(listItems(read.resourceHosts).size(), 1u);
  EXPECT_EQ(read.route, WorkspaceRoute::schedule);
  EXPECT_TRUE(read.preferences.compactSidebar);
}

// The start reads the root while the window is made; a load takes that read only while it still
// stands for the launcher's root and nothing was written after it.
TEST_F(WorkspaceStoreTest, APrefetchedLoadIsTakenOnlyWhileItStillHolds) {
  // Starts the early read and keeps the event loop running for up to 30 seconds until it finishes;
  // false means it timed out. The future can be dropped here, since the store keeps the result for
  // the next load.
  const auto prefetched = [] {
    const QFuture<void> early = WorkspaceStore::prefetchLoad();
    return QTest::qWaitFor([&] { return early.isFinished(); }, 30000);
  };
  const QString uiState = file(QStringLiteral("settings/ui_state.json"));
  WorkspaceState state = *await(WorkspaceStore::read());
  state.route = WorkspaceRoute::stickies;
  await(WorkspaceStore::write(state));
  // Atomic because the hook counts from whichever thread does the file work, while the test reads
  // the number from its own.
  std::atomic<int> uiStateReads = 0;
  // Returns 0 on each call, so it fails nothing and only counts reads of the UI-state file.
  detail::setFsFaultInjector([&](detail::FsStep step, const QString& path) {
    if (step == detail::FsStep::Read && path == uiState) {
      ++uiStateReads;
    }
    return 0;
  });

  ASSERT_TRUE(prefetched());
  EXPECT_EQ(await(WorkspaceStore::read())->route, WorkspaceRoute::stickies);
  // The early read accounts for the 1. A load that went to the disk again would make it 2.
  EXPECT_EQ(uiStateReads, 1);  // the load took what the start read

  ASSERT_TRUE(prefetched());
  state.route = WorkspaceRoute::notes;
  await(WorkspaceStore::write(state));
  // The early read saw stickies, and the write after it stored notes. Taking the prefetched state
  // here would bring back the old route, so the load has to read afresh.
  EXPECT_EQ(await(WorkspaceStore::read())->route, WorkspaceRoute::notes);

  ASSERT_TRUE(prefetched());
  const QString second = homeDir_.file(QStringLiteral("second"));
  await(WorkspaceStore::configureRoot(second, std::nullopt));
  // The early read belonged to the first root, and the launcher now names the second, so the
  // result must be dropped. The expected path goes through defaultStorageProfile so that both
  // sides have the same form.
  EXPECT_EQ(await(WorkspaceStore::read())->storage.path.toStdString(),
            WorkspaceStore::defaultStorageProfile(second).path.toStdString());
  // The root left behind is free again for whoever opens it next.
  await(WorkspaceStore::configureRoot(root(), std::nullopt));
  // Back on the first root, the load must find the notes route written before the switch, so
  // neither the move away nor the dropped read has disturbed its files.
  EXPECT_EQ(await(WorkspaceStore::read())->route, WorkspaceRoute::notes);
}

}  // namespace
