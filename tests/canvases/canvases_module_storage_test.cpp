// The canvases tree on disk: what a read makes of it, what a write leaves there, and the
// files another program added or that cannot be parsed.
#include <QDir>
#include <QFileInfo>

#include "app/storage/storage_fs.h"
#include "features/canvases/infrastructure/canvases_module_storage.h"
#include "support/data_root_fixture.h"
#include "support/test_support.h"

namespace {

using Storage = CanvasesModuleStorage;

// The canvas has no relativePath or fileName, as for one never written. A test that calls
// writeCanvasFile has to set relativePath itself.
CanvasFile canvas(const QString& id, const QString& name, int elements = 0) {
  CanvasFile c;
  c.id = id;
  c.name = name;
  c.updatedAt = "2026-04-01 09:00";
  Json scene = createEmptyCanvasScene(name);
  for (int i = 0; i < elements; ++i) {
    scene["elements"].push_back(Json{{"id", "e" + std::to_string(i)}, {"type", "rectangle"}});
  }
  // Kept equal to the number of elements pushed, so the count and the scene agree when both are
  // written.
  c.elementCount = elements;
  // The scene is shared as const, so a test that wants a different drawing copies the Json,
  // changes the copy and wraps it again.
  c.scene = std::make_shared<const Json>(std::move(scene));
  return c;
}

// The order of the canvases given becomes canvasOrder, so a test sets the expected reading order
// just by listing them.
CanvasWorkspace space(const QString& id, const QString& name, std::vector<CanvasFile> canvases = {}) {
  CanvasWorkspace s;
  s.id = id;
  s.name = name;
  s.canvases = std::move(canvases);
  // Walks s.canvases and not the parameter, which has been moved from by now.
  for (const CanvasFile& c : s.canvases) s.canvasOrder.append(c.id);
  return s;
}

// The index is not checked, so it must be below the number of spaces read.
QStringList names(const std::vector<CanvasWorkspace>& spaces, int index) {
  QStringList out;
  for (const CanvasFile& c : spaces[std::size_t(index)].canvases) out.append(c.name);
  return out;
}

}  // namespace

TEST(CanvasesTree, ASeedTreeOnANewRoot) {
  TempRoot root;
  // The root is empty, so the seeds passed as fallback are written by the read itself; no write is
  // called before the files are checked.
  const std::vector<CanvasWorkspace> read = Storage::read(root.path(), buildCanvasSeedWorkspaces());
  // The dump is compared as text, so the order of the keys is checked along with their values.
  EXPECT_EQ(readJsonFile(root.file("canvases/meta.json")).dump(), R"({"workspaceOrder":["canvas-workspace-default"]})");
  // Compared as raw text, which also fixes the two-space indent and the lack of a newline at the
  // end.
  EXPECT_EQ(readFileText(root.file("canvases/默认/meta.json")),
            "{\n  \"id\": \"canvas-workspace-default\",\n  \"name\": \"默认\",\n  \"description\": \"默认画布空间\",\n"
            "  \"canvasOrder\": [\n    \"canvas-ia\",\n    \"canvas-editor\",\n    \"canvas-weekly\"\n  ]\n}");
  // Three canvases with two files each, a scene and its sidecar, and the meta.json of the space
  // make seven entries.
  EXPECT_EQ(folderEntries(root.file("canvases/默认")),
            (QStringList{"Editor Flow.excalidraw", "Editor Flow.excalidraw.meta.json", "Weekly Plan.excalidraw",
                         "Weekly Plan.excalidraw.meta.json", "Windows MVP IA.excalidraw",
                         "Windows MVP IA.excalidraw.meta.json", "meta.json"}));
  // The sidecar holds no name; the name of a canvas lives in its file name alone.
  EXPECT_EQ(readJsonFile(root.file("canvases/默认/Windows MVP IA.excalidraw.meta.json")).dump(),
            R"({"id":"canvas-ia","updatedAt":"2026-03-21 10:32","lastOpenedAt":"2026-03-21 10:32","elementCount":0})");
  EXPECT_EQ(readJsonFile(root.file("canvases/默认/Editor Flow.excalidraw")).dump(),
            R"({"type":"excalidraw","version":2,"source":"https://excalidraw.com","name":"Editor Flow","elements":[],)"
            R"("appState":{"viewBackgroundColor":"#ffffff","gridSize":null},"files":{}})");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].id, "canvas-workspace-default");
  EXPECT_EQ(read[0].description, "默认画布空间");
  EXPECT_EQ(read[0].relativePath, "canvases/默认");
  // The order follows canvasOrder in the meta.json of the space; by file name "Editor Flow" would
  // come first.
  EXPECT_EQ(names(read, 0), (QStringList{"Windows MVP IA", "Editor Flow", "Weekly Plan"}));
  EXPECT_EQ(read[0].canvases[0].relativePath, "canvases/默认/Windows MVP IA.excalidraw");
  EXPECT_EQ(read[0].canvases[0].fileName, "Windows MVP IA.excalidraw");
}

TEST(CanvasesTree, AnEmptyTreeWithoutFallbackStaysEmpty) {
  TempRoot root;
  EXPECT_TRUE(Storage::read(root.path()).empty());
  // Even with nothing to seed, the read leaves a root meta.json behind, with an empty order.
  EXPECT_EQ(readJsonFile(root.file("canvases/meta.json")).dump(), R"({"workspaceOrder":[]})");
}

TEST(CanvasesTree, NamesBecomeSafeFileNames) {
  TempRoot root;
  // The names cover a duplicate, a colon, a parent folder reference and a control character. The
  // spaces repeat the first and third of these cases on folder names.
  Storage::write(root.path(), {space("s1", "Plan", {canvas("c1", "Plan"), canvas("c2", "Plan"), canvas("c3", "a:b"),
                                                    canvas("c4", ".."), canvas("c5", "bell\a")}),
                               space("s2", "Plan"), space("s3", "..")});
  const std::vector<CanvasWorkspace> read = Storage::read(root.path());
  ASSERT_EQ(read.size(), 3u);
  // A canvas takes its name back from its file, so "a:b" returns as "a_b" and the second "Plan" as
  // "Plan 2".
  EXPECT_EQ(names(read, 0), (QStringList{"Plan", "Plan 2", "a_b", "untitled", "bell_"}));
  EXPECT_EQ(read[1].relativePath, "canvases/Plan 2");
  // A space stores its name in its meta.json, so the name survives unchanged even where the folder
  // had to be called "Plan 2" or "untitled".
  EXPECT_EQ(read[1].name, "Plan");
  EXPECT_EQ(read[2].relativePath, "canvases/untitled");
  EXPECT_EQ(read[2].name, "..");
  // Nothing left the canvases folder.
  EXPECT_EQ(folderEntries(root.path()), QStringList{"canvases"});
}

TEST(CanvasesTree, AHandMadeSpaceReadsWithPathsAsIds) {
  TempRoot root;
  // Counts as 2: "x" is plain, "y" is deleted, 3 is not an object, and "z" still counts because
  // its isDeleted is a string and not true.
  writeFileText(root.file("canvases/Hand/b.excalidraw"),
                R"({"elements":[{"id":"x"},{"id":"y","isDeleted":true},3,{"id":"z","isDeleted":"yes"}]})");
  // The upper-case extension must still be taken as a scene. The fractional version, the blank
  // source and the half-filled appState are there for the normalising check at the end.
  writeFileText(root.file("canvases/Hand/A.EXCALIDRAW"), R"({"version":2.7,"source":"  ","appState":{"gridSize":20},"extra":1})");
  writeFileText(root.file("canvases/Hand/notes.txt"), "not a scene");
  // The padded name must come back trimmed.
  writeFileText(root.file("canvases/Alpha/meta.json"), R"({"id":"alpha","name":" Alpha "})");
  // "nothing" matches no space and is skipped. "canvases/Hand" matches the id made from the path,
  // which puts Hand before Alpha, and Alpha follows although it is not listed.
  writeFileText(root.file("canvases/meta.json"), R"({"workspaceOrder":["nothing","canvases/Hand"]})");
  const std::vector<CanvasWorkspace> read = Storage::read(root.path());
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].id, "canvases/Hand");
  EXPECT_EQ(read[0].name, "Hand");
  EXPECT_EQ(read[1].id, "alpha");
  EXPECT_EQ(read[1].name, "Alpha");
  ASSERT_EQ(read[0].canvases.size(), 2u);
  const CanvasFile& a = read[0].canvases[0];
  const CanvasFile& b = read[0].canvases[1];
  EXPECT_EQ(a.id, "canvases/Hand/A.EXCALIDRAW");
  EXPECT_EQ(a.name, "A");
  EXPECT_EQ(b.elementCount, 2);
  // There is no sidecar to give a time, yet updatedAt must be filled, while lastOpenedAt stays
  // empty.
  EXPECT_FALSE(a.updatedAt.isEmpty());
  EXPECT_EQ(a.lastOpenedAt, "");
  // The list holds no scene; opened, it is normalised in memory: unknown keys stay where they
  // were, the rest is filled in.
  EXPECT_EQ(a.scene, nullptr);
  // Version 2.7 becomes 2, the blank source becomes the default and gridSize 20 is kept. Keys that
  // were missing are appended after "extra".
  EXPECT_EQ(Storage::readCanvasScene(root.path(), a.relativePath, a.name).scene.dump(),
            R"({"version":2,"source":"https://excalidraw.com","appState":{"gridSize":20,"viewBackgroundColor":"#ffffff"},)"
            R"("extra":1,"type":"excalidraw","name":"A","elements":[],"files":{}})");
}

TEST(CanvasesTree, NormalisingAndCounting) {
  struct Case {
    const char* scene;
    const char* normalized;
    qint64 count;
  };
  // In the second case the number 1 is dropped from elements, the source is trimmed, the null
  // colour gets its default while a null gridSize is allowed, and the files array becomes an
  // object. In the third, values of the wrong kind are replaced at the place where they stood, and
  // the name passed in wins over "old".
  for (const Case& c : std::vector<Case>{
           {R"({})", R"({"type":"excalidraw","version":2,"source":"https://excalidraw.com","name":"N","elements":[],)"
                     R"("appState":{"viewBackgroundColor":"#ffffff","gridSize":null},"files":{}})",
            0},
           {R"({"version":3,"source":" s ","elements":[1,{"a":1}],"appState":{"viewBackgroundColor":null,"gridSize":null},"files":[]})",
            R"({"version":3,"source":"s","elements":[{"a":1}],"appState":{"viewBackgroundColor":"#ffffff","gridSize":null},)"
            R"("files":{},"type":"excalidraw","name":"N"})",
            1},
           {R"({"name":"old","type":"x","elements":{"a":1},"appState":[]})",
            R"({"name":"N","type":"excalidraw","elements":[],"appState":{"viewBackgroundColor":"#ffffff","gridSize":null},)"
            R"("version":2,"source":"https://excalidraw.com","files":{}})",
            0},
       }) {
    SCOPED_TRACE(c.scene);
    const Json normalized = Storage::normalizeScene(Json::parse(c.scene), "N");
    // The expected text is parsed and dumped too, which evens out spacing but still compares key
    // order.
    EXPECT_EQ(normalized.dump(), Json::parse(c.normalized).dump());
    // Counting runs on the raw scene, so it must skip what normalising would drop without relying
    // on it.
    EXPECT_EQ(Storage::countElementsInScene(Json::parse(c.scene)), c.count);
  }
  // " b " is trimmed to "b", "x" is unknown, the second "b" is a duplicate and "" is empty. That
  // leaves b and a, and c, which the order did not mention, goes last.
  EXPECT_EQ(Storage::normalizedCanvasOrder({" b ", "x", "b", "", "a"}, {"a", "b", "c"}), (QStringList{"b", "a", "c"}));
  // The extension is cut whatever its case.
  EXPECT_EQ(Storage::canvasNameFromFile("Plan.Excalidraw"), "Plan");
  EXPECT_EQ(Storage::canvasMetaPath("/r/a.excalidraw"), "/r/a.excalidraw.meta.json");
}

TEST(CanvasesTree, RenamesMoveFilesAndKeepIds) {
  TempRoot root;
  Storage::read(root.path());
  Storage::write(root.path(), {space("s1", "One", {canvas("c1", "A"), canvas("c2", "B")})});
  Storage::read(root.path());
  // The ids stay the same while the space and c1 get new names, so this has to be taken as a move.
  // Both canvases now ask for the file name "B".
  Storage::write(root.path(), {space("s1", "Uno", {canvas("c1", "B"), canvas("c2", "B")})});
  EXPECT_FALSE(QFileInfo::exists(root.file("canvases/One")));
  const std::vector<CanvasWorkspace> read = Storage::read(root.path());
  EXPECT_EQ(read[0].relativePath, "canvases/Uno");
  // c2 kept its file "B"; c1 could not take it and became "B 2".
  EXPECT_EQ(names(read, 0), (QStringList{"B 2", "B"}));
  EXPECT_EQ(read[0].canvases[0].id, "c1");
  // The sidecar moved along with its scene; if it had stayed behind, the canvas would lose its id
  // and be read under its path.
  EXPECT_EQ(readJsonFile(root.file("canvases/Uno/B 2.excalidraw.meta.json"))["id"], "c1");
}

TEST(CanvasesTree, AWriteDeletesOnlyWhatItKnewAndNothingElse) {
  TempRoot root;
  Storage::write(root.path(), {space("s1", "One", {canvas("c1", "A"), canvas("c2", "B")}), space("s2", "Two", {canvas("c3", "C")})});
  // This read settles which files the storage knows. What is added after it is unknown to the next
  // write and so must survive it.
  Storage::read(root.path());
  // Another program adds a scene and a note file meanwhile.
  writeFileText(root.file("canvases/One/From outside.excalidraw"), R"({"elements":[{"id":"o"}]})");
  writeFileText(root.file("canvases/Two/keep.txt"), "mine");
  // The list lacks c2 and the whole of s2, so B, C and their sidecars are due to go.
  Storage::write(root.path(), {space("s1", "One", {canvas("c1", "A")})});
  EXPECT_FALSE(QFileInfo::exists(root.file("canvases/One/B.excalidraw")));
  EXPECT_FALSE(QFileInfo::exists(root.file("canvases/One/B.excalidraw.meta.json")));
  EXPECT_TRUE(QFileInfo::exists(root.file("canvases/One/From outside.excalidraw")));
  // The removed space lost its own files; the folder stays for what is not ours.
  EXPECT_EQ(folderEntries(root.file("canvases/Two")), QStringList{"keep.txt"});
  const std::vector<CanvasWorkspace> read = Storage::read(root.path());
  // The next read takes up the outside scene, and places it after A, which the stored order names.
  EXPECT_EQ(names(read, 0), (QStringList{"A", "From outside"}));
}

TEST(CanvasesTree, AnUnparsableSceneIsKeptAsideWhenOpenedAndReplacedOnlyByTheEditor) {
  TempRoot root;
  Storage::write(root.path(), {space("s1", "One", {canvas("c1", "A", 2)})});
  const QByteArray damaged = "{\"elements\": [ broken";
  // Only the scene file is overwritten; the sidecar with its count of 2 stays as it was.
  writeFileText(root.file("canvases/One/A.excalidraw"), QString::fromUtf8(damaged));
  std::vector<CanvasWorkspace> read = Storage::read(root.path());
  EXPECT_EQ(read[0].canvases[0].elementCount, 2);  // the sidecar still says so
  // A rename and an opening keep the bytes.
  read[0].canvases[0].name = "Renamed";
  read[0].canvases[0].lastOpenedAt = "2026-04-02 10:00";
  // The canvases come from a read and carry no scene, so the write can only move the file and
  // refresh the sidecar.
  Storage::write(root.path(), read);
  EXPECT_EQ(readFileBytes(root.file("canvases/One/Renamed.excalidraw")), damaged);
  read = Storage::read(root.path());
  // Without the third argument only the sidecar is updated, and the damaged bytes must stay.
  Storage::writeCanvasFile(root.path(), read[0].canvases[0]);
  EXPECT_EQ(readFileBytes(root.file("canvases/One/Renamed.excalidraw")), damaged);
  EXPECT_EQ(readJsonFile(root.file("canvases/One/Renamed.excalidraw.meta.json"))["lastOpenedAt"], "2026-04-02 10:00");
  // Opened, it reads as damaged, and its bytes are copied aside (once) before any save.
  for (int opening = 0; opening < 2; ++opening) {
    const Storage::SceneRead scene = Storage::readCanvasScene(root.path(), "canvases/One/Renamed.excalidraw", "Renamed");
    EXPECT_EQ(scene.status, Storage::SceneRead::Status::damaged);
    // A damaged scene still gives a scene with an empty elements array, so the caller has
    // something to show.
    EXPECT_TRUE(scene.scene["elements"].empty());
    EXPECT_TRUE(QFileInfo(scene.keptAsidePath).fileName().startsWith("Renamed.excalidraw.corrupt-"));
    EXPECT_EQ(readFileBytes(scene.keptAsidePath), damaged);
  }
  EXPECT_EQ(folderEntries(root.file("canvases/One")).filter(".corrupt-").size(), 1);
  // The editor's save replaces it; the copy stays.
  CanvasFile saved = canvas("c1", "Renamed", 1);
  saved.relativePath = "canvases/One/Renamed.excalidraw";
  // The empty result says that this save kept nothing aside; the damaged bytes were already copied
  // when the scene was opened.
  EXPECT_EQ(Storage::writeCanvasFile(root.path(), saved, true), "");
  EXPECT_EQ(readJsonFile(root.file("canvases/One/Renamed.excalidraw"))["elements"].size(), 1u);
  EXPECT_EQ(folderEntries(root.file("canvases/One")).filter(".corrupt-").size(), 1);
}

// The list comes from the meta files and sidecars; a scene is read when opened, as it is on
// disk then, and written only by the editor's save or for a canvas that has no file yet.
TEST(CanvasesTree, TheListReadsNoSceneAndWritesLeaveSceneFilesAlone) {
  TempRoot root;
  Storage::write(root.path(), {space("s1", "One", {canvas("c1", "A", 2), canvas("c2", "B")})});
  Storage::read(root.path());
  // Three elements against the sidecar's two, so the counts show which of them the list was built
  // from.
  const QByteArray handMade = R"({"type":"excalidraw","elements":[{"id":"h1"},{"id":"h2"},{"id":"h3"}],"mine":true})";
  writeFileText(root.file("canvases/One/A.excalidraw"), QString::fromUtf8(handMade));
  writeFileText(root.file("canvases/One/Loose.excalidraw"), R"({"elements":[{"id":"x"}]})");

  std::vector<CanvasWorkspace> read = Storage::read(root.path());
  ASSERT_EQ(names(read, 0), (QStringList{"A", "B", "Loose"}));
  for (const CanvasFile& c : read[0].canvases) EXPECT_EQ(c.scene, nullptr) << c.name.toStdString();
  EXPECT_EQ(read[0].canvases[0].elementCount, 2);  // the sidecar's count
  EXPECT_EQ(read[0].canvases[2].elementCount, 1);  // no sidecar: the small scene is counted

  // A rename of the space and the canvas, a new canvas, a reorder and a copy of the scene in
  // memory written back: the hand-made bytes stay.
  read[0].name = "Uno";
  read[0].canvases[0].name = "A2";
  // This scene has no elements, so if the write used it the three hand-made ones would be lost.
  read[0].canvases[0].scene = std::make_shared<const Json>(createEmptyCanvasScene("A2"));
  std::swap(read[0].canvases[1], read[0].canvases[2]);
  // c3 has no file yet, the one case in which a plain write puts a scene on disk.
  read[0].canvases.push_back(canvas("c3", "New", 1));
  Storage::write(root.path(), read);
  EXPECT_EQ(readFileBytes(root.file("canvases/Uno/A2.excalidraw")), handMade);
  EXPECT_EQ(readJsonFile(root.file("canvases/Uno/New.excalidraw"))["elements"].size(), 1u);

  const Storage::SceneRead opened = Storage::readCanvasScene(root.path(), "canvases/Uno/A2.excalidraw", "A2");
  EXPECT_EQ(opened.status, Storage::SceneRead::Status::read);
  EXPECT_EQ(opened.scene["elements"].size(), 3u);
  EXPECT_EQ(opened.scene["mine"], true);
  EXPECT_EQ(readFileBytes(root.file("canvases/Uno/A2.excalidraw")), handMade);
  // Measured against the bytes just opened, so nothing has changed.
  EXPECT_FALSE(Storage::sceneChangedOnDisk(root.path(), "canvases/Uno/A2.excalidraw"));
}

// A scene another program changed after this one read it is kept aside before the editor's
// drawing replaces it; a scene over the bound is not opened and not touched.
TEST(CanvasesTree, OutsideChangesAreKeptAsideAndLargeScenesRefused) {
  TempRoot root;
  Storage::write(root.path(), {space("s1", "One", {canvas("c1", "A", 1), canvas("c2", "Big")})});
  std::vector<CanvasWorkspace> read = Storage::read(root.path());
  // The opening gives the storage the state of the file to compare with later; the saves below
  // depend on it.
  ASSERT_EQ(Storage::readCanvasScene(root.path(), read[0].canvases[0].relativePath, "A").status,
            Storage::SceneRead::Status::read);
  CanvasFile mine = canvas("c1", "A", 2);
  mine.relativePath = read[0].canvases[0].relativePath;
  // The save also becomes the new known state, so the program's own write is not taken for an
  // outside change next time.
  EXPECT_EQ(Storage::writeCanvasFile(root.path(), mine, true), "");  // nobody else wrote

  const QByteArray theirs = R"({"elements":[{"id":"theirs"}]})";
  writeFileText(root.file("canvases/One/A.excalidraw"), QString::fromUtf8(theirs));
  EXPECT_TRUE(Storage::sceneChangedOnDisk(root.path(), mine.relativePath));
  mine = canvas("c1", "A", 3);
  mine.relativePath = read[0].canvases[0].relativePath;
  // The result is the path of the copy holding the other program's bytes, and the editor's three
  // elements take the original path.
  const QString kept = Storage::writeCanvasFile(root.path(), mine, true);
  EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("A.excalidraw.conflict-"));
  EXPECT_EQ(readFileBytes(kept), theirs);
  EXPECT_EQ(readJsonFile(root.file("canvases/One/A.excalidraw"))["elements"].size(), 3u);
  EXPECT_FALSE(Storage::sceneChangedOnDisk(root.path(), mine.relativePath));

  // One byte over the bound (a sparse file: nothing is really written).
  const QString big = root.file("canvases/One/Big.excalidraw");
  {
    // The block closes the file before the storage looks at it.
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(Storage::kSceneSizeLimit + 1));
  }
  const Storage::SceneRead refused = Storage::readCanvasScene(root.path(), "canvases/One/Big.excalidraw", "Big");
  EXPECT_EQ(refused.status, Storage::SceneRead::Status::tooLarge);
  read = Storage::read(root.path());
  read[0].canvases[1].name = "Bigger";
  // A rename has to work on a scene too large to open, so it may move the file but not load it.
  Storage::write(root.path(), read);
  EXPECT_EQ(QFileInfo(root.file("canvases/One/Bigger.excalidraw")).size(), Storage::kSceneSizeLimit + 1);
  // A copy needs the content of the scene, so here the bound is reported as an exception.
  EXPECT_THROW(Storage::copySceneFromDisk(root.path(), "canvases/One/Bigger.excalidraw", "Copy"), FileSystemError);
}

TEST(CanvasesTree, ASceneTheOpeningWouldRefuseIsNeverWritten) {
  TempRoot root;
  Storage::write(root.path(), {space("s1", "One", {canvas("c1", "A", 1)})});
  const std::vector<CanvasWorkspace> read = Storage::read(root.path());
  const QString path = root.file("canvases/One/A.excalidraw");
  const QByteArray before = readFileBytes(path);
  CanvasFile huge = canvas("c1", "A");
  huge.relativePath = read[0].canvases[0].relativePath;
  Json scene = *huge.scene;
  // The text alone is as long as the bound, so with the JSON around it the scene is surely over.
  scene["elements"].push_back(Json{{"id", "img"}, {"text", std::string(size_t(Storage::kSceneSizeLimit), 'x')}});
  huge.scene = std::make_shared<const Json>(std::move(scene));
  EXPECT_THROW(Storage::writeCanvasFile(root.path(), huge, true), FileSystemError);
  // The refusal must come before the file is touched: the old bytes are intact and still open
  // normally.
  EXPECT_EQ(readFileBytes(path), before);
  EXPECT_EQ(Storage::readCanvasScene(root.path(), huge.relativePath, "A").status, Storage::SceneRead::Status::read);
}

TEST(CanvasesTree, WriteCanvasFileNeverCreatesAFileOrLeavesTheTree) {
  TempRoot root;
  Storage::write(root.path(), {space("s1", "One")});
  // An empty path, a file that does not exist, a path out of the tree, and a file in the tree that
  // is not a scene.
  for (const QString& path : {QString(), QString("canvases/One/Missing.excalidraw"), QString("../outside.excalidraw"),
                              QString("canvases/One/meta.json")}) {
    SCOPED_TRACE(path.toStdString());
    CanvasFile c = canvas("c1", "X");
    c.relativePath = path;
    // None of these may throw, as an exception would fail the test; the save is simply not made.
    Storage::writeCanvasFile(root.path(), c, true);
  }
  EXPECT_EQ(folderEntries(root.file("canvases/One")), QStringList{"meta.json"});
  EXPECT_FALSE(QFileInfo::exists(root.file("../outside.excalidraw")));
}

TEST(CanvasesTree, WritingTheSameListTwiceChangesNoFile) {
  TempRoot root;
  const std::vector<CanvasWorkspace> spaces = {space("s1", "One", {canvas("c1", "A", 3)})};
  Storage::write(root.path(), spaces);
  const QDateTime before = QFileInfo(root.file("canvases/One/A.excalidraw")).lastModified();
  // Despite its name this holds the metadata change time in milliseconds. It moves even when a
  // file is rewritten or replaced and its modification time is set back.
  const qint64 inode = QFileInfo(root.file("canvases/One/A.excalidraw")).fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch();
  // The list still has no relativePath, so the storage must match c1 to its file again and see
  // that nothing differs.
  Storage::write(root.path(), spaces);
  EXPECT_EQ(QFileInfo(root.file("canvases/One/A.excalidraw")).lastModified(), before);
  EXPECT_EQ(QFileInfo(root.file("canvases/One/A.excalidraw")).fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch(),
            inode);
}
