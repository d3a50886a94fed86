/*
 * Drives a WorkspaceController against temporary data roots and checks what it holds in memory,
 * what lands on disk and what it logs. The usual path is load, a change made on a copied state
 * that is handed back, a persist, a wait for that persist, then reading the JSON files again.
 * Several tests put a fault injector into the file layer to count or fail renames, which shows how
 * overlapping persists are merged and how a failed write is made up for later. Writes run in the
 * background, so a test has to await them before it looks at a file or removes an injector.
 */
#include <QDir>
#include <QSignalSpy>
#include <cerrno>

#include "app/state/workspace_controller.h"
#include "app/state/workspace_seed.h"
#include "app/state/workspace_store.h"
#include "support/data_root_fixture.h"
#include "features/resources/infrastructure/resources_module_storage.h"
#include "features/schedule/infrastructure/schedule_module_storage.h"
#include "features/stickies/infrastructure/stickies_module_storage.h"

namespace {

class WorkspaceControllerTest : public DataRootTest {
 protected:
  // A loaded controller whose first persist has written every settings file.
  void loadAndSettle(WorkspaceController& controller) {
    // The load has to come first: a controller that has not loaded successfully refuses to
    // persist. Tests start from this settled state so that the stamps, counters and faults they
    // set up afterwards concern their own changes.
    await(controller.load());
    await(controller.persist());
  }

  // Every event made here has the same date and time, so the position among them in the file is
  // left to the schedule sort. Tests therefore compare with sortScheduleEvents or search for an id
  // instead of assuming insertion order.
  static ScheduleEvent event(const QString& id, const QString& title) {
    ScheduleEvent value;
    value.id = id;
    value.title = title;
    value.date = QStringLiteral("2026-04-01");
    value.time = QStringLiteral("10:00");
    value.type = QStringLiteral("待办");
    return value;
  }

  // Copies the state, copies the events out of the shared list, appends one and wraps the result
  // in a new shared list, so the list held by the controller is not edited in place. With persist
  // false the change stays in memory, and the caller can start persist() itself and keep the task
  // that reports the outcome.
  static void addEvent(WorkspaceController& controller, const QString& id, bool persist = true) {
    WorkspaceState next = controller.state();
    std::vector<ScheduleEvent> events = listItems(next.events);
    events.push_back(event(id, QStringLiteral("event ") + id));
    next.events = makeSharedList(std::move(events));
    controller.replaceState(std::move(next));
    if (persist) {
      controller.notifyAndPersist();
    }
  }

  // Replaces the whole host list instead of adding to it, so {"db-2"} after {"db-1"} leaves one
  // host. The id follows from the name: "db" gives "host-db".
  static void setHosts(WorkspaceController& controller, const QStringList& names) {
    WorkspaceState next = controller.state();
    std::vector<ResourceHost> hosts;
    for (const QString& name : names) {
      hosts.push_back(ResourceHost::fromJson(Json{{"id", ("host-" + name).toStdString()}, {"name", name.toStdString()}}));
    }
    next.resourceHosts = makeSharedList(std::move(hosts));
    controller.replaceState(std::move(next));
    controller.notifyAndPersist();
  }

  // Returns the ids in file order, which lets a caller check the order of the stored events as
  // well as their presence. An item without an id comes back as an empty string, not as an error.
  std::vector<QString> eventIdsOnDisk() const {
    std::vector<QString> ids;
    for (const Json& item : readJsonFile(file(QStringLiteral("schedule/events.json")))) {
      ids.push_back(QString::fromStdString(item.value("id", "")));
    }
    return ids;
  }
};

// Gives a braced list a vector type and keeps its commas inside parentheses, which the test macros
// need because the preprocessor would split a bare braced list into several arguments.
std::vector<WorkspaceRoute> routes(std::initializer_list<WorkspaceRoute> list) { return list; }

TEST_F(WorkspaceControllerTest, LoadReadsTheRootOnceAndNotifiesOnce) {
  startLog(true);  // the log's clock stands still: the load is never "slow"
  WorkspaceController controller;
  QSignalSpy changed(&controller, &WorkspaceController::changed);
  // Before the load the controller already holds the built-in seed state, so this path is the
  // seed's and not the test root's.
  EXPECT_EQ(controller.state().storage.path, WorkspaceSeed::build().storage.path);
  // The route alone is given on disk and must win over the built-in one. The ids and counts
  // checked below come from the rest of the loaded root.
  writeFileText(file(QStringLiteral("settings/ui_state.json")), QStringLiteral("{\"route\": \"notes\"}"));
  await(controller.load());
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(controller.state().route, WorkspaceRoute::notes);
  EXPECT_EQ(controller.state().storage.path, root());
  EXPECT_EQ(listItems(controller.state().events).size(), 8u);
  EXPECT_EQ(controller.state().activeWorkspaceId, QStringLiteral("workspace-default"));
  EXPECT_EQ(controller.state().activeBoardId, QStringLiteral("board-mvp"));

  // The file now disagrees with memory. A second load that really read it would turn the route to
  // schedule and notify again, so both checks below would catch it.
  writeFileText(file(QStringLiteral("settings/ui_state.json")), QStringLiteral("{\"route\": \"schedule\"}"));
  await(controller.load());
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(controller.state().route, WorkspaceRoute::notes);

  const std::vector<Json> loads = logRecordsNamed("workspace.load");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0]["level"], "event");
  EXPECT_EQ(loads[0]["tookMs"], 0);
  EXPECT_EQ(loads[0]["events"], 8);
  EXPECT_EQ(loads[0]["tasks"], 5);
  EXPECT_EQ(loads[0]["canvases"], 1);
}

TEST_F(WorkspaceControllerTest, LoadWithoutAValidRootFailsAndWritesNothing) {
  startLog(false);
  // The launcher names a folder that is not a data root but holds the user's files.
  const QString named = homeDir_.file(QStringLiteral("named"));
  writeFileText(named + QStringLiteral("/schedule/events.json"), QStringLiteral("[\"mine\"]"));
  QDir().mkpath(named + QStringLiteral("/boards/space-a"));
  await(WorkspaceStore::saveConfiguredRootAccess(named, std::nullopt));
  // Taken before the controller exists, so anything the failed load or a later persist adds to the
  // folder shows up as a difference.
  const QStringList before = folderEntries(named);

  WorkspaceController controller;
  QSignalSpy changed(&controller, &WorkspaceController::changed);
  EXPECT_THROW(await(controller.load()), WorkspaceRootError);
  // Waits out any persist that the failed load might have left running, since otherwise the folder
  // checks could pass before a stray write arrives.
  await(controller.whenPersisted());
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(folderEntries(named), before);
  EXPECT_EQ(readFileText(named + QStringLiteral("/schedule/events.json")), QStringLiteral("[\"mine\"]"));
  EXPECT_EQ(folderEntries(named + QStringLiteral("/boards")), QStringList{"space-a"});
  ASSERT_EQ(logRecordsNamed("workspace.load").size(), 1u);
  EXPECT_EQ(logRecordsNamed("workspace.load")[0]["level"], "error");

  await(controller.load());  // a second call returns at once, also after a failure
  EXPECT_EQ(changed.count(), 0);
  // The built-in state it still holds is never written, not even into the valid root.
  await(WorkspaceStore::saveConfiguredRootAccess(root(), std::nullopt));
  // Changing the route asks for a persist by itself. The explicit persist on the next line is
  // there because its task carries the error to the caller.
  controller.setRoute(WorkspaceRoute::notes);
  EXPECT_THROW(await(controller.persist()), WorkspaceRootError);
  // Although the configured root is valid by now, no settings file appears in it: pointing the
  // configuration elsewhere does not make up for the load that failed.
  EXPECT_EQ(folderEntries(file(QStringLiteral("settings"))), QStringList{});
  EXPECT_EQ(folderEntries(named), before);
}

TEST_F(WorkspaceControllerTest, PersistWritesOnlyTheFilesWhoseTextChanged) {
  WorkspaceController controller;
  loadAndSettle(controller);
  // The settling persist covers canvases, preferences and uiState but not the resources, as the
  // log test further down shows. A host change puts the resources file through a write before the
  // stamps are taken.
  setHosts(controller, {QStringLiteral("db")});
  await(controller.whenPersisted());
  const QStringList files = {QStringLiteral("schedule/events.json"), QStringLiteral("schedule/categories.json"),
                             QStringLiteral("resources/resources.json"), QStringLiteral("settings/preferences.json"),
                             QStringLiteral("settings/ui_state.json")};
  std::map<QString, FileStamp> before;
  for (const QString& relative : files) {
    ASSERT_TRUE(QFileInfo::exists(file(relative))) << relative.toStdString();
    before[relative] = fileStamp(file(relative));
  }
  // Nothing changed since the last write, so each stamp has to stay the same. A persist that
  // rewrote identical text would fail here.
  await(controller.persist());
  for (const QString& relative : files) {
    EXPECT_EQ(fileStamp(file(relative)), before[relative]) << relative.toStdString();
  }
  // One new event replaces the events file alone, with exactly the text a full write gives.
  addEvent(controller, QStringLiteral("e-1"));
  await(controller.whenPersisted());
  for (const QString& relative : files) {
    if (relative == QStringLiteral("schedule/events.json")) {
      EXPECT_NE(fileStamp(file(relative)), before[relative]);
    } else {
      EXPECT_EQ(fileStamp(file(relative)), before[relative]) << relative.toStdString();
    }
  }
  const QString written = readFileText(file(QStringLiteral("schedule/events.json")));
  TempRoot other;
  QDir().mkpath(other.file(QStringLiteral("schedule")));
  ScheduleModuleStorage::write(other.path(), listItems(controller.state().events));
  EXPECT_EQ(written, readFileText(other.file(QStringLiteral("schedule/events.json"))));
  // An exact listing also proves that replacing files leaves no temporary file behind in the
  // settings folder.
  EXPECT_EQ(folderEntries(file(QStringLiteral("settings"))), (QStringList{"preferences.json", "ui_state.json"}));
}

TEST_F(WorkspaceControllerTest, BurstOfPersistsCollapsesAndEveryCallerResumes) {
  WorkspaceController controller;
  loadAndSettle(controller);
  const QString eventsFile = file(QStringLiteral("schedule/events.json"));
  // Atomic because the injector runs inside the file write, which need not happen on the test's
  // own thread.
  std::atomic<int> eventWrites{0};
  detail::setFsFaultInjector([&eventWrites, eventsFile](detail::FsStep step, const QString& path) {
    // A file is replaced by a rename onto its final path, so counting renames to the events file
    // counts completed replacements, not requests. Returning 0 lets the step go ahead, while a
    // non-zero errno value makes it fail.
    if (step == detail::FsStep::Rename && path == eventsFile) {
      ++eventWrites;
    }
    return 0;
  });
  std::vector<QCoro::Task<void>> callers;
  for (int i = 0; i < 100; ++i) {
    addEvent(controller, QStringLiteral("burst-%1").arg(i));
    // Together with the one inside addEvent this makes two requests per round, 200 in all, without
    // awaiting any of them in between.
    callers.push_back(controller.persist());
  }
  for (QCoro::Task<void>& caller : callers) {
    await(std::move(caller));  // each resumes once its change is on disk
  }
  // The injector holds a reference to the local counter, so it has to be removed before this test
  // returns. Awaiting the callers first means their writes are done with it.
  detail::setFsFaultInjector({});
  // The first request may start a write at once with an early snapshot, and all later ones can
  // share a second write of the newest state. If no write has begun before the burst ends, one is
  // enough.
  EXPECT_LE(eventWrites.load(), 2);
  EXPECT_GE(eventWrites.load(), 1);
  std::vector<QString> expected;
  for (const ScheduleEvent& event : sortScheduleEvents(listItems(controller.state().events))) {
    expected.push_back(event.id);
  }
  // 8 events come from the loaded root and 100 from the burst.
  EXPECT_EQ(expected.size(), 108u);
  EXPECT_EQ(eventIdsOnDisk(), expected);
}

TEST_F(WorkspaceControllerTest, CallersShareTheOutcomeOfTheWriteThatCarriedTheirChange) {
  WorkspaceController controller;
  loadAndSettle(controller);
  const QString eventsFile = file(QStringLiteral("schedule/events.json"));
  std::atomic<int> failures{1};
  detail::setFsFaultInjector([&failures, eventsFile](detail::FsStep step, const QString& path) {
    // fetch_sub returns the value before the subtraction: the first matching rename sees 1 and
    // fails with EIO, the next sees 0 and passes. The step and path are tested first, so renames
    // of other files do not use up the failure.
    return step == detail::FsStep::Rename && path == eventsFile && failures.fetch_sub(1) > 0 ? EIO : 0;
  });
  // The first write starts at once and fails; the two asked for meanwhile share the next one.
  addEvent(controller, QStringLiteral("e-1"), false);
  // addEvent was told not to persist, so this is the first request that carries e-1, and its task
  // reports the result of exactly that write.
  auto first = controller.persist();
  addEvent(controller, QStringLiteral("e-2"), false);
  auto second = controller.persist();
  auto third = controller.persist();
  // The error reaches the caller whose change was in the failed write and nobody else. The second
  // and third callers resume normally because the write they share succeeds.
  EXPECT_THROW(await(std::move(first)), FileSystemError);
  await(std::move(second));
  await(std::move(third));
  // The injector is still in use while a write runs, so the controller has to be idle before it is
  // taken away.
  await(controller.waitForPersistIdle());
  detail::setFsFaultInjector({});
  const std::vector<QString> ids = eventIdsOnDisk();
  // e-1 is on disk even though its own write failed: each write takes the whole state, so the next
  // snapshot holds both events.
  EXPECT_NE(std::find(ids.begin(), ids.end(), QStringLiteral("e-1")), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), QStringLiteral("e-2")), ids.end());
}

TEST_F(WorkspaceControllerTest, RegisterIsWrittenWhenItsListChangedAndLeftAloneOtherwise) {
  WorkspaceController controller;
  loadAndSettle(controller);
  setHosts(controller, {QStringLiteral("db-1")});
  await(controller.whenPersisted());
  const QString registerFile = ResourcesModuleStorage::stateFile(root());
  EXPECT_EQ(readJsonFile(registerFile)["hosts"][0]["name"], "db-1");

  // An edit on disk survives a persist that did not change the register...
  Json edited = readJsonFile(registerFile);
  edited["hosts"][0]["name"] = "edited-outside";
  writeFileText(registerFile, dumpJsonText(edited));
  // Adding an event leaves the host list as it was. Whether the register is written depends on
  // that list in memory, not on a comparison with the file, so the outside edit is neither noticed
  // nor overwritten.
  addEvent(controller, QStringLiteral("e-1"));
  await(controller.whenPersisted());
  EXPECT_EQ(readJsonFile(registerFile)["hosts"][0]["name"], "edited-outside");
  // ...and is replaced by one that did.
  setHosts(controller, {QStringLiteral("db-2")});
  await(controller.whenPersisted());
  EXPECT_EQ(readJsonFile(registerFile)["hosts"][0]["name"], "db-2");
}

TEST_F(WorkspaceControllerTest, PersistsWriteSnapshotsInOrderAndAFailedGroupIsWrittenAgain) {
  startLog(true);
  WorkspaceController controller;
  loadAndSettle(controller);
  const QString registerFile = ResourcesModuleStorage::stateFile(root());
  std::atomic<int> registerFailures{1};
  detail::setFsFaultInjector([&registerFailures, registerFile](detail::FsStep step, const QString& path) {
    // Fails the first rename of the register and lets later ones through, with the same countdown
    // as in the test of shared outcomes.
    return step == detail::FsStep::Rename && path == registerFile && registerFailures.fetch_sub(1) > 0 ? EIO : 0;
  });
  // A burst: the first change's persist starts at once and its register write fails; the two
  // changes asked for meanwhile collapse into one persist of the newest state, which has no
  // register change of its own, yet writes the register again because the last successful
  // persist predates it.
  setHosts(controller, {QStringLiteral("db-1")});
  addEvent(controller, QStringLiteral("e-1"));
  addEvent(controller, QStringLiteral("e-2"));
  // whenPersisted returns normally although one of the writes failed, unlike the task from
  // persist(), which throws. The failure is visible in the log records counted below.
  await(controller.whenPersisted());
  EXPECT_EQ(readJsonFile(registerFile)["hosts"][0]["name"], "db-1");
  std::vector<QString> ids = eventIdsOnDisk();
  EXPECT_NE(std::find(ids.begin(), ids.end(), QStringLiteral("e-2")), ids.end());

  // One record per write, in order, each with its own snapshot's counts.
  std::vector<qint64> eventCounts;
  std::vector<std::string> modules;
  int errors = 0;
  const std::vector<Json> records = logRecordsNamed("workspace.persist");
  for (const Json& record : records) {
    if (record["level"] == "error") {
      ++errors;
      continue;
    }
    eventCounts.push_back(record["events"]);
    modules.push_back(record["modules"]);
  }
  // 8 belongs to the settling persist and 10 to the merged one, which holds both new events. The
  // failed write had its own snapshot and is left out as an error record, so there is no entry for
  // it.
  EXPECT_EQ(eventCounts, (std::vector<qint64>{8, 10}));
  // The names are the module groups a persist covered, not the files it replaced: canvases,
  // preferences and uiState are listed both times, while an unchanged file within a group keeps
  // its stamp.
  EXPECT_EQ(modules, (std::vector<std::string>{"canvases,preferences,uiState",
                                               "schedule,canvases,resources,preferences,uiState"}));
  // The failed persist leaves two error records: the measured write's and the background one's.
  EXPECT_EQ(errors, 2);
  const Json& last = records.back();
  std::vector<std::string> keys;
  for (auto it = last.begin(); it != last.end(); ++it) {
    keys.push_back(it.key());
  }
  // Keys are compared in the order they were written, which relies on Json keeping insertion
  // order. Adding, removing or moving a field of the record means changing this list too.
  EXPECT_EQ(keys, (std::vector<std::string>{"ts", "session", "level", "name", "tookMs", "queueWaitMs", "modules",
                                            "notes", "folders", "trashNotes", "workspaces", "boards", "tasks",
                                            "events", "stickies", "canvases", "passwords"}));
  EXPECT_EQ(last["workspaces"], 1);
  EXPECT_EQ(last["boards"], 3);
  EXPECT_EQ(last["tasks"], 5);
}

TEST_F(WorkspaceControllerTest, OldControllerNeverWritesIntoTheNewRoot) {
  WorkspaceController old;
  loadAndSettle(old);
  const QString second = homeDir_.file(QStringLiteral("second"));
  // A persist asked for before the switch, and one after it; both run after the launcher moved.
  old.setRoute(WorkspaceRoute::schedule);
  // Moves the configured root while the old controller may still have a write under way. That
  // controller must stay with the root it loaded from.
  await(WorkspaceStore::configureRoot(second, std::nullopt));
  old.setRoute(WorkspaceRoute::stickies);
  auto current = std::make_unique<WorkspaceController>();
  await(current->load());
  await(old.whenPersisted());
  EXPECT_EQ(current->state().storage.path, second);
  EXPECT_EQ(readJsonFile(file(QStringLiteral("settings/ui_state.json")))["route"], "stickies");
  // The new controller has loaded but not persisted, so a ui_state.json here could come only from
  // the old controller writing into the wrong root.
  EXPECT_FALSE(QFileInfo::exists(second + QStringLiteral("/settings/ui_state.json")));

  // A controller that goes away with a persist pending still finishes it, in its own root.
  auto leaving = std::make_unique<WorkspaceController>();
  await(WorkspaceStore::configureRoot(root(), std::nullopt));
  // This controller was created while the second root was configured but loads after the switch
  // back, and its write ends up in the first root. What counts is the root at load time, not at
  // construction.
  await(leaving->load());
  leaving->setRoute(WorkspaceRoute::resources);
  leaving.reset();
  // Serves as a barrier for the write left behind by the destroyed controller, whose own
  // whenPersisted can no longer be awaited. It also writes the second root's file, which the last
  // check reads.
  await(current->persist());  // queued behind it on the root I/O queue
  EXPECT_EQ(readJsonFile(file(QStringLiteral("settings/ui_state.json")))["route"], "resources");
  EXPECT_EQ(readJsonFile(second + QStringLiteral("/settings/ui_state.json"))["route"], "overview");
}

TEST_F(WorkspaceControllerTest, RouteOperations) {
  WorkspaceController controller;
  await(controller.load());
  // Attached after the load so that the load's own notification is not counted.
  QSignalSpy changed(&controller, &WorkspaceController::changed);
  using R = WorkspaceRoute;
  struct Reorder {
    int newIndex;
    int oldIndex;
    std::vector<WorkspaceRoute> head;  // expected start of the order; empty: unchanged, no notification
  };
  // newIndex counts positions before the item is taken out. For {3, 0}, overview leaves position
  // 0, the target drops from 3 to 2, and the order starts boards, notes, overview, stickies.
  // Moving towards the front, as in {0, 3}, needs no such shift. With ten routes, 10 is valid as a
  // new index, meaning the end, but not as an old one.
  const std::vector<Reorder> reorders = {
      {3, 0, routes({R::boards, R::notes, R::overview, R::stickies})},
      {0, 3, routes({R::stickies, R::overview, R::boards, R::notes})},
      {10, 0, {}},  // handled below: moves to the end
      {0, 10, {}},
      {-1, 0, {}},
      {11, 0, {}},
  };
  for (const Reorder& reorder : reorders) {
    // Each row gets its own controller without a load, so it starts from the built-in order and
    // not from the result of the row before.
    WorkspaceController fresh;
    QSignalSpy notified(&fresh, &WorkspaceController::changed);
    // Has to be a copy taken before the call, since the order in the state is what the call
    // changes.
    const std::vector<WorkspaceRoute> before = listItems(fresh.state().routeOrder);
    fresh.reorderPrimaryRoutes(reorder.newIndex, reorder.oldIndex);
    const std::vector<WorkspaceRoute>& after = listItems(fresh.state().routeOrder);
    const std::string label = std::to_string(reorder.newIndex) + "," + std::to_string(reorder.oldIndex);
    if (!reorder.head.empty()) {
      EXPECT_TRUE(std::equal(reorder.head.begin(), reorder.head.end(), after.begin())) << label;
      EXPECT_EQ(notified.count(), 1) << label;
    } else if (reorder.newIndex == 10 && reorder.oldIndex == 0) {
      EXPECT_EQ(after.back(), R::overview) << label;
      EXPECT_EQ(notified.count(), 1) << label;
    } else {
      EXPECT_EQ(after, before) << label;
      EXPECT_EQ(notified.count(), 0) << label;
    }
    // Lets any persist the reorder asked for finish before this controller is destroyed and the
    // next row starts.
    await(fresh.whenPersisted());
  }

  controller.setRoute(R::notes);
  controller.setPrimaryRouteVisibility(R::notes, false);  // hiding the shown page moves to the first visible
  EXPECT_EQ(controller.state().route, R::overview);
  EXPECT_EQ(listItems(controller.state().hiddenPrimaryRoutes), routes({R::notes}));
  const int afterHide = changed.count();
  controller.setPrimaryRouteVisibility(R::notes, false);  // already hidden: nothing
  // Settings is not one of the primary routes, so it cannot be hidden and the call does not
  // notify.
  controller.setPrimaryRouteVisibility(R::settings, false);
  EXPECT_EQ(changed.count(), afterHide);
  // Hides the whole default order, including notes, which is hidden already. With no visible
  // primary route left to move to, the controller falls back to settings.
  for (WorkspaceRoute route : defaultPrimaryRouteOrder()) {
    controller.setPrimaryRouteVisibility(route, false);
  }
  EXPECT_EQ(controller.state().route, R::settings);
  EXPECT_EQ(listItems(controller.state().hiddenPrimaryRoutes).size(), 10u);
  // Showing a route again only takes it off the hidden list and does not navigate there, so
  // settings stays open.
  controller.setPrimaryRouteVisibility(R::canvases, true);
  EXPECT_EQ(controller.state().route, R::settings);
  EXPECT_EQ(listItems(controller.state().hiddenPrimaryRoutes).size(), 9u);

  // Entering boards or passwords selects the first space and board, the first vault and no entry.
  WorkspaceState next = controller.state();
  // These ids match no existing space or board, which makes the selection on entry visible: had
  // the ids been kept, the checks below would still see "gone".
  next.activeWorkspaceId = QStringLiteral("gone");
  next.activeBoardId = QStringLiteral("gone");
  next.activePasswordEntryId = QStringLiteral("entry-1");
  next.activePasswordVaultId = QStringLiteral("vault-1");
  controller.replaceState(next);
  controller.setRoute(R::boards);
  EXPECT_EQ(controller.state().route, R::boards);  // not tested against the hidden set
  EXPECT_EQ(controller.state().activeWorkspaceId, QStringLiteral("workspace-default"));
  EXPECT_EQ(controller.state().activeBoardId, QStringLiteral("board-mvp"));
  controller.setRoute(R::passwords);
  EXPECT_TRUE(controller.state().activePasswordVaultId.isEmpty());
  EXPECT_TRUE(controller.state().activePasswordEntryId.isEmpty());
  next = controller.state();
  // With no spaces there is nothing to select, and the id must then stay as it was instead of
  // being cleared.
  next.workspaces = makeSharedList<TaskWorkspace>();
  next.activeWorkspaceId = QStringLiteral("kept");
  controller.replaceState(next);
  controller.setRoute(R::boards);
  EXPECT_EQ(controller.state().activeWorkspaceId, QStringLiteral("kept"));

  await(controller.whenPersisted());
  const Json ui = readJsonFile(file(QStringLiteral("settings/ui_state.json")));
  EXPECT_EQ(ui["route"], "boards");
  // All ten routes were hidden and canvases was shown again, so nine are stored, and boards is
  // among them although it is the stored route.
  EXPECT_EQ(ui["hiddenPrimaryRoutes"].size(), 9u);
}

TEST_F(WorkspaceControllerTest, PreferencesChangeOnlyTheGivenScheduleFlags) {
  WorkspaceController controller;
  await(controller.load());
  QSignalSpy changed(&controller, &WorkspaceController::changed);
  controller.updatePreferences({.scheduleShowCompletedEvents = false});
  EXPECT_FALSE(controller.state().preferences.scheduleShowCompletedEvents);
  EXPECT_TRUE(controller.state().preferences.scheduleShowTaskDueItems);
  // Names the other flag alone. The first flag has to stay false, so a flag left out means "keep
  // the current value" and not "back to the default".
  controller.updatePreferences({.scheduleShowTaskDueItems = false});
  EXPECT_FALSE(controller.state().preferences.scheduleShowCompletedEvents);
  EXPECT_FALSE(controller.state().preferences.scheduleShowTaskDueItems);
  controller.updatePreferences({});
  EXPECT_EQ(changed.count(), 3);  // also when nothing changed
  await(controller.whenPersisted());
  const Json stored = readJsonFile(file(QStringLiteral("settings/preferences.json")));
  EXPECT_EQ(stored["scheduleShowCompletedEvents"], false);
  EXPECT_EQ(stored["scheduleShowTaskDueItems"], false);
  // A preference that no call touched is still written with its value, so the file holds more than
  // the changed flags.
  EXPECT_EQ(stored["desktopNotify"], true);
}

TEST_F(WorkspaceControllerTest, RecordsHoldNoSecretAndNoNoteText) {
  startLog(true);
  // Each private field gets its own distinctive marker text, so a match in the log can only come
  // from that field.
  const QString secretText = QStringLiteral("sticky-body-3f9a");
  const QString password = QStringLiteral("pw-7c21-hunter");
  WorkspaceController controller;
  await(controller.load());
  WorkspaceState next = controller.state();
  StickyNote sticky;
  sticky.id = QStringLiteral("s-1");
  sticky.title = QStringLiteral("title-5d0e");
  sticky.text = secretText;
  next.stickyNotes = makeSharedList(std::vector<StickyNote>{sticky});
  PasswordEntry entry;
  entry.id = QStringLiteral("p-1");
  entry.password = password;
  entry.notes = QStringLiteral("entry-notes-91bb");
  next.passwordEntries = makeSharedList(std::vector<PasswordEntry>{entry});
  NoteEntry note;
  note.id = QStringLiteral("notes/n.note");
  note.content = QStringLiteral("note-content-a4c8");
  next.notes = makeSharedList(std::vector<NoteEntry>{note});
  controller.replaceState(next);
  // Produces both kinds of record examined below: the route change itself and the persist it asks
  // for, which carries the replaced lists.
  controller.setRoute(WorkspaceRoute::stickies);
  await(controller.whenPersisted());
  // A failing write logs its error text: a path and a reason, never the data being written.
  detail::setFsFaultInjector([](detail::FsStep step, const QString&) { return step == detail::FsStep::WriteTemp ? ENOSPC : 0; });
  // The text has to differ from what is stored so that the stickies are written again and reach
  // the failing step. The new text still starts with the old one, so a single search finds either
  // of them.
  sticky.text = secretText + QStringLiteral("-2");
  next = controller.state();
  next.stickyNotes = makeSharedList(std::vector<StickyNote>{sticky});
  controller.replaceState(next);
  controller.notifyAndPersist();
  await(controller.whenPersisted());
  detail::setFsFaultInjector({});

  // Without these two checks an empty log would pass the search for leaked text. The later check
  // for an error level does the same for the failing write.
  ASSERT_FALSE(logRecordsNamed("workspace.persist").empty());
  ASSERT_FALSE(logRecordsNamed("route.change").empty());
  const QString log = readFileText(logFile());
  EXPECT_TRUE(log.contains(QStringLiteral("\"level\":\"error\"")));
  for (const QString& secret : {secretText, password, QStringLiteral("entry-notes-91bb"), QStringLiteral("title-5d0e"),
                                QStringLiteral("note-content-a4c8")}) {
    EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
  }
}

}  // namespace
