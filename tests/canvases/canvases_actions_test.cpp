// The canvas operations on a loaded data root: what the state shows after each one, what the
// tree holds, and the order of their file work against each other and the persist.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <mutex>

#include "app/state/workspace_controller.h"
#include "app/storage/write_queue.h"
#include "features/canvases/canvases_actions.h"
#include "features/canvases/infrastructure/canvases_module_storage.h"
#include "support/data_root_fixture.h"
#include "support/fs_fault_guard.h"

namespace {

// Starts each test on a loaded controller holding the seed workspace, with lookups into its state
// and its files.
class CanvasesActionsTest : public DataRootTest {
 protected:
  CanvasesActionsTest() { await(controller_.load()); }
  // This body runs before controller_ and the base fixture are destroyed, so background writes end
  // while both still exist. Canvas writes are awaited first, then the persist.
  ~CanvasesActionsTest() override {
    await(actions().waitForCanvasWrites());
    await(controller_.waitForPersistIdle());
  }

  // Builds a new object per call over the same controller. Work begun through one instance must
  // therefore be visible to waitForCanvasWrites on another.
  CanvasesActions actions() { return CanvasesActions(controller_); }
  // Refers straight into the controller's state. An operation may replace or move these items, so
  // look them up again afterwards and copy an id that has to outlast a change.
  const std::vector<CanvasWorkspace>& spaces() { return listItems(controller_.state().canvasWorkspaces); }
  const CanvasWorkspace& space(int index = 0) { return spaces()[std::size_t(index)]; }
  QStringList canvasNames(int index = 0) {
    QStringList names;
    for (const CanvasFile& canvas : space(index).canvases) names.append(canvas.name);
    return names;
  }
  // Returns a pointer into the state, or null when no canvas has the name. Use it before the next
  // operation.
  const CanvasFile* canvasNamed(const QString& name) {
    for (const CanvasWorkspace& s : spaces())
      for (const CanvasFile& c : s.canvases)
        if (c.name == name) return &c;
    return nullptr;
  }
  // Text that does not parse becomes a null Json, so a broken file shows as a failed comparison.
  Json fileJson(const QString& relative) { return parseJson(readFileBytes(file(relative))).value_or(Json()); }
  // Marks the first "deleted" elements as deleted and leaves the rest live. sceneWith(3, 1) gives
  // e0 deleted with e1 and e2 live: three elements in the file, but an element count of 2.
  static Json sceneWith(int elements, int deleted = 0) {
    Json scene = Json::parse(R"({"type":"excalidraw","version":2,"elements":[],"appState":{},"files":{}})");
    for (int i = 0; i < elements; ++i) {
      scene["elements"].push_back(Json{{"id", "e" + std::to_string(i)}, {"isDeleted", i < deleted}});
    }
    return scene;
  }

  // Finds a canvas across renames, where a lookup by name would miss it.
  const CanvasFile* canvasWithId(const QString& id) {
    for (const CanvasWorkspace& s : spaces())
      for (const CanvasFile& c : s.canvases)
        if (c.id == id) return &c;
    return nullptr;
  }
  QStringList entriesOf(const QString& relative) { return QDir(file(relative)).entryList(QDir::Files, QDir::Name); }

  WorkspaceController controller_;
};

// A scene file as another program leaves it: its own formatting and an element added by hand.
const QByteArray kHandEdited =
    R"({"type":"excalidraw","version":2,"elements":[{"id":"by-hand","type":"rectangle"}],"appState":{},"files":{}})";

}  // namespace

// Needs no action of its own: the fixture's constructor has already loaded the new root.
TEST_F(CanvasesActionsTest, ALoadOfANewRootWritesTheSeedTreeAndSelectsItsFirstCanvas) {
  EXPECT_TRUE(QFileInfo::exists(file("canvases/默认/Windows MVP IA.excalidraw")));
  EXPECT_EQ(canvasNames(), (QStringList{"Windows MVP IA", "Editor Flow", "Weekly Plan"}));
  EXPECT_EQ(controller_.state().activeCanvasWorkspaceId, "canvas-workspace-default");
  EXPECT_EQ(controller_.state().activeCanvasId, "canvas-ia");
}

TEST_F(CanvasesActionsTest, CreatingDuplicatingAndRefusing) {
  // Created after the fixture's load, so it counts only signals from here on. Both refused creates
  // must leave it at 0.
  QSignalSpy notified(&controller_, &WorkspaceController::changed);
  EXPECT_FALSE(await(actions().createCanvas("   ", space().id)).has_value());
  EXPECT_FALSE(await(actions().createCanvas("Plan", "no-such-space")).has_value());
  EXPECT_EQ(notified.count(), 0);

  // The name is trimmed before it is compared with existing ones, so " Plan " takes "Plan" and the
  // second request becomes "Plan 2".
  const std::optional<CanvasFile> first = await(actions().createCanvas(" Plan ", space().id));
  const std::optional<CanvasFile> second = await(actions().createCanvas("Plan", space().id));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->name, "Plan");
  EXPECT_EQ(second->name, "Plan 2");
  EXPECT_EQ(second->relativePath, "canvases/默认/Plan 2.excalidraw");
  EXPECT_TRUE(second->id.startsWith("canvas-"));
  EXPECT_EQ(controller_.state().activeCanvasId, second->id);

  // Three elements with one deleted make the copy's count 2, while its file must still hold all
  // three.
  await(actions().saveCanvasScene(first->id, sceneWith(3, 1)));
  await(actions().duplicateCanvas(first->id));
  const CanvasFile* copy = canvasNamed("Plan Copy");
  ASSERT_NE(copy, nullptr);
  // A copy counts as never opened, even though duplicating makes it the active canvas.
  EXPECT_EQ(copy->lastOpenedAt, "");
  EXPECT_EQ(copy->elementCount, 2);
  EXPECT_EQ(fileJson("canvases/默认/Plan Copy.excalidraw")["elements"].size(), 3u);
  EXPECT_EQ(controller_.state().activeCanvasId, copy->id);
  // The name inside the scene follows the copy, not the canvas it was made from.
  EXPECT_EQ(fileJson("canvases/默认/Plan Copy.excalidraw")["name"], "Plan Copy");

  const std::optional<CanvasWorkspace> sketches = await(actions().createCanvasWorkspace(" Sketches "));
  ASSERT_TRUE(sketches);
  EXPECT_EQ(sketches->name, "Sketches");
  EXPECT_TRUE(sketches->canvases.empty());
  EXPECT_EQ(controller_.state().activeCanvasWorkspaceId, sketches->id);
  EXPECT_EQ(controller_.state().activeCanvasId, "");
}

TEST_F(CanvasesActionsTest, ReorderingRenamingAndDeleting) {
  // Copied, because the id is used long after the operations below have changed the state.
  const QString spaceId = space().id;
  struct Case {
    int newIndex;
    int oldIndex;
    QStringList order;
  };
  // The rows build on each other. newIndex is a slot counted before the item is taken out, so it
  // may be one past the end: from Weekly, IA, Editor, moving index 0 to slot 3 puts Weekly last.
  // Equal indexes change nothing.
  for (const Case& c : std::vector<Case>{{0, 2, {"Weekly Plan", "Windows MVP IA", "Editor Flow"}},
                                         {3, 0, {"Windows MVP IA", "Editor Flow", "Weekly Plan"}},
                                         {1, 1, {"Windows MVP IA", "Editor Flow", "Weekly Plan"}}}) {
    await(actions().reorderCanvases(c.newIndex, c.oldIndex, spaceId));
    EXPECT_EQ(canvasNames(), c.order);
  }
  EXPECT_EQ(fileJson("canvases/默认/meta.json")["canvasOrder"],
            Json::parse(R"(["canvas-ia","canvas-editor","canvas-weekly"])"));

  // The colon is replaced in the canvas name itself as well as in the file name, so the two stay
  // alike. The sidecar moves along and keeps the id.
  await(actions().renameCanvas("canvas-editor", "a:b"));
  EXPECT_EQ(canvasNames()[1], "a_b");
  EXPECT_EQ(fileJson("canvases/默认/a_b.excalidraw.meta.json")["id"], "canvas-editor");
  await(actions().renameCanvasWorkspace("Drawings", spaceId));
  EXPECT_EQ(space().name, "Drawings");
  // A rename given only a name leaves the description empty, although the seed had one.
  EXPECT_EQ(space().description, "");
  EXPECT_TRUE(QFileInfo::exists(file("canvases/Drawings/meta.json")));

  // The active canvas goes: the first of its space takes over; the last one leaves none.
  await(actions().deleteCanvas("canvas-ia"));
  EXPECT_EQ(controller_.state().activeCanvasId, "canvas-editor");
  EXPECT_FALSE(QFileInfo::exists(file("canvases/Drawings/Windows MVP IA.excalidraw")));
  // This canvas became active through the previous delete. Removing it and then the last one
  // leaves the space with no active canvas.
  await(actions().deleteCanvas("canvas-editor"));
  await(actions().deleteCanvas("canvas-weekly"));
  EXPECT_EQ(controller_.state().activeCanvasId, "");

  // The only remaining workspace cannot be deleted, even when it holds no canvases. The call
  // reports this by returning false.
  EXPECT_FALSE(await(actions().deleteCanvasWorkspace(spaceId)));
  // With a second workspace present the delete goes through. It removes the folder with its canvas
  // and returns the selection to the remaining workspace.
  const std::optional<CanvasWorkspace> other = await(actions().createCanvasWorkspace("Other"));
  await(actions().createCanvas("One", other->id));
  EXPECT_TRUE(await(actions().deleteCanvasWorkspace(other->id)));
  EXPECT_EQ(controller_.state().activeCanvasWorkspaceId, spaceId);
  EXPECT_FALSE(QFileInfo::exists(file("canvases/Other")));
}

TEST_F(CanvasesActionsTest, SelectingAndSaving) {
  // Fixes the time so that the stored lastOpenedAt can be compared exactly.
  setClock(QDateTime(QDate(2026, 5, 1), QTime(8, 30)));
  actions().selectCanvas("canvas-weekly");
  EXPECT_EQ(controller_.state().activeCanvasId, "canvas-weekly");
  // Selecting changes the state at once but writes the sidecar in the background, so the file may
  // be read only after this wait.
  await(actions().waitForCanvasWrites());
  EXPECT_EQ(fileJson("canvases/默认/Weekly Plan.excalidraw.meta.json")["lastOpenedAt"], "2026-05-01 08:30");

  Json scene = sceneWith(2, 1);
  // A name inside the incoming scene does not rename the canvas: the save puts the canvas's own
  // name back.
  scene["name"] = "Something else";
  await(actions().saveCanvasScene("canvas-weekly", scene));
  const CanvasFile* weekly = canvasNamed("Weekly Plan");
  // One of the two elements is deleted, so state and sidecar count 1 while the scene file keeps
  // both.
  EXPECT_EQ(weekly->elementCount, 1);
  EXPECT_EQ(weekly->sceneJson()["name"], "Weekly Plan");
  EXPECT_EQ(fileJson("canvases/默认/Weekly Plan.excalidraw")["elements"].size(), 2u);
  EXPECT_EQ(fileJson("canvases/默认/Weekly Plan.excalidraw.meta.json")["elementCount"], 1);

  const std::optional<CanvasWorkspace> empty = await(actions().createCanvasWorkspace("Empty"));
  actions().selectCanvasWorkspace(empty->id);
  EXPECT_EQ(controller_.state().activeCanvasId, "");
  // Returning to a workspace picks its first canvas. canvas-weekly was active there earlier, but
  // that choice is not restored.
  actions().selectCanvasWorkspace("canvas-workspace-default");
  EXPECT_EQ(controller_.state().activeCanvasId, "canvas-ia");
}

// A persist asked for before a create but run after it writes no canvas file, so it cannot
// take the new canvas away.
TEST_F(CanvasesActionsTest, APersistAroundACreateKeepsTheCanvas) {
  controller_.notifyAndPersist();
  // Started but not awaited yet, so the create overlaps the persist requested before it and the
  // one requested after it.
  auto creating = actions().createCanvas("Fresh", space().id);
  controller_.notifyAndPersist();
  const std::optional<CanvasFile> fresh = await(std::move(creating));
  await(controller_.waitForPersistIdle());
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(QFileInfo::exists(file("canvases/默认/Fresh.excalidraw")));
  // Rereads the tree from disk, which shows that the canvas was stored and not just held in
  // memory.
  await(actions().reloadCanvasesFromStorage());
  EXPECT_NE(canvasNamed("Fresh"), nullptr);
}

// Quick saves, a rename and a reload in between: the file ends with the last scene, and the
// state never goes back to an older one.
TEST_F(CanvasesActionsTest, TwentyQuickSavesLeaveTheLastScene) {
  // A task starts running when it is created, so keeping them here lets all the operations overlap
  // before the first await.
  std::vector<QCoro::Task<void>> saves;
  for (int i = 1; i <= 20; ++i) {
    saves.push_back(actions().saveCanvasScene("canvas-ia", sceneWith(i)));
    // Saves 11 to 20 are issued while the rename is pending and must still reach the file under
    // its new name.
    if (i == 10) saves.push_back(actions().renameCanvas("canvas-ia", "Renamed"));
    // This reload may read a scene older than the one in memory and must not put it back.
    if (i == 15) saves.push_back(actions().reloadCanvasesFromStorage());
  }
  // Checked before anything is awaited: the state already has the twentieth scene's count, while
  // the rename does not show yet. Saves update the state at once, but a rename waits for its file
  // work.
  EXPECT_EQ(canvasNamed("Windows MVP IA")->elementCount, 20);
  for (auto& save : saves) await(std::move(save));
  EXPECT_EQ(canvasNamed("Renamed")->elementCount, 20);
  EXPECT_EQ(fileJson("canvases/默认/Renamed.excalidraw")["elements"].size(), 20u);
  EXPECT_FALSE(QFileInfo::exists(file("canvases/默认/Windows MVP IA.excalidraw")));
}

TEST_F(CanvasesActionsTest, ASceneCopiedInFromOutsideSurvivesTheNextChange) {
  // Written without a sidecar and without telling the controller, so the create below has to
  // discover it. Its count of 1 comes from the scene's own elements.
  writeFileText(file("canvases/默认/Imported.excalidraw"), R"({"elements":[{"id":"x"}]})");
  await(actions().createCanvas("Mine", space().id));
  EXPECT_TRUE(QFileInfo::exists(file("canvases/默认/Imported.excalidraw")));
  const CanvasFile* imported = canvasNamed("Imported");
  ASSERT_NE(imported, nullptr);
  EXPECT_EQ(imported->elementCount, 1);
}

TEST_F(CanvasesActionsTest, AnUnparsableSceneKeepsItsBytesUntilTheEditorSaves) {
  const QByteArray damaged = "{ not json";
  writeFileText(file("canvases/默认/Editor Flow.excalidraw"), QString::fromUtf8(damaged));
  // Makes the state take in the damaged file before the other operations run over it.
  await(actions().reloadCanvasesFromStorage());
  // Both this choice and the rename below write to the same folder, yet neither may touch the
  // bytes of the damaged scene.
  actions().selectCanvas("canvas-editor");
  await(actions().renameCanvas("canvas-weekly", "Week"));
  await(actions().waitForCanvasWrites());
  EXPECT_EQ(readFileBytes(file("canvases/默认/Editor Flow.excalidraw")), damaged);
  // The editor's save is the one operation here that may replace the damaged text.
  await(actions().saveCanvasScene("canvas-editor", sceneWith(1)));
  EXPECT_EQ(fileJson("canvases/默认/Editor Flow.excalidraw")["elements"].size(), 1u);
}

TEST_F(CanvasesActionsTest, ASaveRightBeforeQuitIsOnDisk) {
  // Deliberately not awaited before the file is checked. The write must already be in the queue
  // when the call returns, or waiting for an idle queue would miss it.
  auto saving = actions().saveCanvasScene("canvas-ia", sceneWith(4));
  // What the quit drain waits for.
  await(WriteQueue::waitForIdle());
  EXPECT_EQ(fileJson("canvases/默认/Windows MVP IA.excalidraw")["elements"].size(), 4u);
  // Lets the task finish before the fixture is torn down.
  await(std::move(saving));
}

// No operation but the editor's save writes over a scene file: what another program put there
// stays through every change of the tree and every choice of a canvas.
TEST_F(CanvasesActionsTest, HandEditsSurviveEveryOtherOperation) {
  const QString handFile = "canvases/默认/Windows MVP IA.excalidraw";
  struct Case {
    const char* name;
    // Takes the actions by value, so a coroutine lambda keeps its own copy in its frame. Captures
    // such as spaceId stay in the lambda object instead, which must outlive the task; the cases
    // vector does.
    std::function<QCoro::Task<void>(CanvasesActions)> run;
  };
  const QString spaceId = space().id;
  const std::vector<Case> cases{
      {"create", [spaceId](CanvasesActions a) -> QCoro::Task<void> {
         // The created canvas is dropped so that the lambda fits the shared Task<void> signature.
         auto t = a.createCanvas("Fresh", spaceId);
         co_await std::move(t);
       }},
      {"rename another", [](CanvasesActions a) { return a.renameCanvas("canvas-weekly", "Week"); }},
      {"duplicate another", [](CanvasesActions a) { return a.duplicateCanvas("canvas-editor"); }},
      {"delete another", [](CanvasesActions a) { return a.deleteCanvas("canvas-editor"); }},
      {"reorder", [spaceId](CanvasesActions a) { return a.reorderCanvases(0, 1, spaceId); }},
      {"new space", [](CanvasesActions a) -> QCoro::Task<void> {
         auto t = a.createCanvasWorkspace("Other");
         co_await std::move(t);
       }},
      {"choose it", [](CanvasesActions a) -> QCoro::Task<void> {
         a.selectCanvas("canvas-ia");
         // selectCanvas gives nothing to await, so the case waits for the write it leaves behind.
         auto t = a.waitForCanvasWrites();
         co_await std::move(t);
       }},
      {"open it", [](CanvasesActions a) -> QCoro::Task<void> {
         auto t = a.loadCanvasScene("canvas-ia");
         co_await std::move(t);
       }},
      {"reload", [](CanvasesActions a) { return a.reloadCanvasesFromStorage(); }},
  };
  // The cases share one data root and run in order. For instance, canvas-editor has to be
  // duplicated before a later case deletes it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the hand edit before each case. Its compact formatting matters: a scene parsed and
    // written back in the indented form would differ in bytes even with equal content.
    writeFileText(file(handFile), QString::fromUtf8(kHandEdited));
    await(c.run(actions()));
    await(actions().waitForCanvasWrites());
    EXPECT_EQ(readFileBytes(file(handFile)), kHandEdited);
  }
  // Opening reads the file as it is now.
  await(actions().loadCanvasScene("canvas-ia"));
  // The state holds no scene until a canvas is opened or saved, so this guards the read below.
  ASSERT_NE(canvasWithId("canvas-ia")->scene, nullptr);
  EXPECT_EQ(canvasWithId("canvas-ia")->sceneJson()["elements"][0]["id"], "by-hand");
  // A copy is of the file on disk, hand edit included.
  await(actions().duplicateCanvas("canvas-ia"));
  EXPECT_EQ(fileJson("canvases/默认/Windows MVP IA Copy.excalidraw")["elements"][0]["id"], "by-hand");
  EXPECT_EQ(readFileBytes(file(handFile)), kHandEdited);
}

// Each load reads the tree once, and no scene whose count the sidecar holds.
TEST_F(CanvasesActionsTest, ALoadReadsEachCanvasFileOnceAndNoScene) {
  // The hook may run on a worker thread while files are read, so the list needs a lock. The mutex
  // and list are declared before the guard and thus outlive it.
  std::mutex mutex;
  QStringList reads;
  // Sees each file step. Returning 0 injects no error, so the load runs as usual and is merely
  // recorded.
  FsFaultGuard guard([&](detail::FsStep step, const QString& path) {
    if (step == detail::FsStep::Read && path.contains("/canvases/")) {
      const std::lock_guard lock(mutex);
      reads.append(QFileInfo(path).fileName());
    }
    return 0;
  });
  // The next start of the program on this root.
  WorkspaceController next;
  await(next.load());
  // Background work of the load may still read files. Both waits must come before the list is
  // checked, or late reads would go uncounted.
  await(CanvasesActions(next).waitForCanvasWrites());
  await(next.waitForPersistIdle());
  const std::lock_guard lock(mutex);
  EXPECT_EQ(reads.count("meta.json"), 2) << reads.join(", ").toStdString();  // the tree's and the space's
  EXPECT_EQ(reads.count("Windows MVP IA.excalidraw.meta.json"), 1);
  // The pattern is anchored at the end, so it catches scene files but not their
  // ".excalidraw.meta.json" sidecars.
  EXPECT_EQ(reads.filter(QRegularExpression("\\.excalidraw$")), QStringList());
  for (const CanvasWorkspace& s : listItems(next.state().canvasWorkspaces))
    for (const CanvasFile& c : s.canvases) EXPECT_EQ(c.scene, nullptr) << c.name.toStdString();
  EXPECT_EQ(next.state().activeCanvasId, "canvas-ia");
}

TEST_F(CanvasesActionsTest, PastedImagesAreStoredAsSaved) {
  // One image has its data and is still pending, the other is in error without data. Saving turns
  // the first to "saved" with its data unchanged and leaves the error alone.
  Json scene = sceneWith(1);
  scene["files"] = Json::parse(R"({"img1":{"id":"img1","mimeType":"image/png","dataURL":"data:image/png;base64,AA==",)"
                               R"("status":"pending","created":1},"img2":{"id":"img2","status":"error"}})");
  await(actions().saveCanvasScene("canvas-ia", scene));
  const Json files = fileJson("canvases/默认/Windows MVP IA.excalidraw")["files"];
  EXPECT_EQ(files["img1"]["status"], "saved");
  EXPECT_EQ(files["img1"]["dataURL"], "data:image/png;base64,AA==");
  EXPECT_EQ(files["img2"]["status"], "error");
}

// The file changed on disk while the canvas was open: the next save keeps that version beside
// it and says so; a save with no change from outside keeps no copy.
TEST_F(CanvasesActionsTest, ASaveOverAnOutsideChangeKeepsItAside) {
  QStringList told;
  const auto onConflict = [&told](QString kept) { told.append(kept); };
  // Opening first gives the save a known version of the file to compare with.
  await(actions().loadCanvasScene("canvas-ia"));
  await(actions().saveCanvasScene("canvas-ia", sceneWith(1), onConflict));
  EXPECT_TRUE(told.isEmpty());
  // The program's own save does not count as an outside change.
  EXPECT_FALSE(await(actions().canvasChangedOnDisk("canvas-ia")));

  writeFileText(file("canvases/默认/Windows MVP IA.excalidraw"), QString::fromUtf8(kHandEdited));
  EXPECT_TRUE(await(actions().canvasChangedOnDisk("canvas-ia")));
  // The new drawing still wins the file. The outside version goes to a conflict copy, whose path
  // is passed to the callback.
  await(actions().saveCanvasScene("canvas-ia", sceneWith(2), onConflict));
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(QFileInfo(told[0]).fileName().startsWith("Windows MVP IA.excalidraw.conflict-"));
  EXPECT_EQ(readFileBytes(told[0]), kHandEdited);
  EXPECT_EQ(fileJson("canvases/默认/Windows MVP IA.excalidraw")["elements"].size(), 2u);
  // Reloaded instead when the drawing did not change: the state takes the file's scene.
  writeFileText(file("canvases/默认/Windows MVP IA.excalidraw"), QString::fromUtf8(kHandEdited));
  EXPECT_TRUE(await(actions().canvasChangedOnDisk("canvas-ia")));
  await(actions().loadCanvasScene("canvas-ia"));
  EXPECT_EQ(canvasWithId("canvas-ia")->sceneJson()["elements"][0]["id"], "by-hand");
  // Loading takes the file's present version as the known one, so the same outside edit is not
  // reported again.
  EXPECT_FALSE(await(actions().canvasChangedOnDisk("canvas-ia")));
}

// A damaged scene opens empty with its bytes copied aside first; one over the bound is not
// opened, and its file is left as it is.
TEST_F(CanvasesActionsTest, DamagedAndOversizedScenesWhenOpened) {
  // Logging has to run before the load so that its "canvases.corrupt" record can be found below.
  startLog(false);
  // Half of the text leaves the JSON unclosed, so it cannot parse.
  const QByteArray cut = kHandEdited.left(kHandEdited.size() / 2);
  writeFileText(file("canvases/默认/Editor Flow.excalidraw"), QString::fromUtf8(cut));
  const CanvasesModuleStorage::SceneRead damaged = await(actions().loadCanvasScene("canvas-editor"));
  EXPECT_EQ(damaged.status, CanvasesModuleStorage::SceneRead::Status::damaged);
  EXPECT_EQ(damaged.file, QFileInfo(file("canvases/默认/Editor Flow.excalidraw")).absoluteFilePath());
  EXPECT_EQ(readFileBytes(damaged.keptAsidePath), cut);
  // A damaged canvas gets an empty scene, not a null one, so it can be drawn on and saved. The
  // oversized canvas below stays null.
  ASSERT_NE(canvasWithId("canvas-editor")->scene, nullptr);
  EXPECT_TRUE(canvasWithId("canvas-editor")->sceneJson()["elements"].empty());
  EXPECT_FALSE(logRecordsNamed("canvases.corrupt").empty());
  await(actions().saveCanvasScene("canvas-editor", sceneWith(1)));
  EXPECT_EQ(fileJson("canvases/默认/Editor Flow.excalidraw")["elements"].size(), 1u);
  // The save replaces the scene file but must leave the copy made at opening untouched.
  EXPECT_EQ(readFileBytes(damaged.keptAsidePath), cut);

  {
    // The inner block closes the file before it is loaded. Its size is one byte over the limit,
    // the smallest that must be refused.
    QFile big(file("canvases/默认/Weekly Plan.excalidraw"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(big.resize(CanvasesModuleStorage::kSceneSizeLimit + 1));
  }
  const CanvasesModuleStorage::SceneRead refused = await(actions().loadCanvasScene("canvas-weekly"));
  EXPECT_EQ(refused.status, CanvasesModuleStorage::SceneRead::Status::tooLarge);
  EXPECT_EQ(canvasWithId("canvas-weekly")->scene, nullptr);
  // A rename still works on a scene too large to open: the file moves with its size unchanged.
  await(actions().renameCanvas("canvas-weekly", "Week"));
  EXPECT_EQ(QFileInfo(file("canvases/默认/Week.excalidraw")).size(), CanvasesModuleStorage::kSceneSizeLimit + 1);
  // The trailing dot leaves out the scene file itself, so a single match means that no conflict or
  // kept-aside copy was made.
  EXPECT_EQ(entriesOf("canvases/默认").filter("Week.excalidraw.").size(), 1);  // its sidecar alone
}

// A drawing handed over while its canvas's file is being read (the editor left and came back
// at once) is newer than the file: the read does not take it back.
TEST_F(CanvasesActionsTest, AnOpeningNeverTakesBackADrawingSavedMeanwhile) {
  // Neither task is awaited before both have started, so the save arrives while the opening is
  // under way.
  auto opening = actions().loadCanvasScene("canvas-ia");
  auto saving = actions().saveCanvasScene("canvas-ia", sceneWith(5));
  await(std::move(opening));
  await(std::move(saving));
  // Five elements prove that the late read result was discarded in favour of the saved drawing.
  // The file is checked as well, since state and disk must agree.
  EXPECT_EQ(canvasWithId("canvas-ia")->sceneJson()["elements"].size(), 5u);
  EXPECT_EQ(fileJson("canvases/默认/Windows MVP IA.excalidraw")["elements"].size(), 5u);
}
