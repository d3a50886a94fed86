/*
 * Measures the cost of canvas storage at three depths: a bare JSON round trip, the module's own
 * load and save of one large drawing, and a persist of the whole workspace. The parse, load and
 * save runs each build their own LargeSceneTree in a temporary directory, so none sees another's
 * files, while the persist run adds its canvases to the shared BenchRoot. Load and save also check
 * what they read or wrote and report an error on a mismatch, so a wrong result does not pass as a
 * good time.
 */
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <mutex>

#include "app/state/workspace_controller.h"
#include "bench_data_root.h"
#include "features/canvases/infrastructure/canvases_module_storage.h"

// A 5,000-element drawing loaded from and saved to its scene file, beside the floor of parsing
// and dumping the same JSON alone; and a persist of a root with 200 canvases, which must leave
// every canvas file alone (the canvas operations write their own files).
namespace {

constexpr int kElements = 5000;

Json sceneElement(int index) {
  Json element = Json::object();
  element["id"] = "element-" + std::to_string(index);
  element["type"] = index % 3 == 0 ? "rectangle" : (index % 3 == 1 ? "ellipse" : "text");
  // Elements lie on a grid of 80 per row: index 165 gives column 5 and row 2, so x is 62.5 and y
  // is 18.5.
  element["x"] = 12.5 * (index % 80);
  element["y"] = 9.25 * (index / 80);
  element["width"] = 120;
  element["height"] = 64;
  element["angle"] = 0;
  element["strokeColor"] = "#1e1e1e";
  element["backgroundColor"] = "transparent";
  element["fillStyle"] = "solid";
  element["strokeWidth"] = 2;
  element["roughness"] = 1;
  element["opacity"] = 100;
  element["groupIds"] = Json::array();
  element["seed"] = 100000 + index;
  element["version"] = 3;
  element["versionNonce"] = 700000 + index;
  element["isDeleted"] = false;
  element["boundElements"] = Json::array();
  element["updated"] = 1767225600000LL + index;
  element["locked"] = false;
  // Every third element is a text and carries three more fields, so the records differ in shape:
  // 1,666 of the 5,000 are texts.
  if (index % 3 == 2) {
    element["text"] = "第 " + std::to_string(index) + " 个说明";
    element["fontSize"] = 20;
    element["fontFamily"] = 1;
  }
  return element;
}

Json largeScene(const QString& name) {
  // Only the elements are replaced; the other top-level fields stay as the program's own empty
  // scene has them.
  Json scene = createEmptyCanvasScene(name);
  Json elements = Json::array();
  for (int i = 0; i < kElements; ++i) {
    elements.push_back(sceneElement(i));
  }
  scene["elements"] = std::move(elements);
  return scene;
}

// One space holding one large canvas, written into a fresh tree.
struct LargeSceneTree {
  // Removes the directory when the struct is destroyed, so the struct must outlive every use of
  // the path.
  QTemporaryDir dir;
  CanvasFile canvas;

  LargeSceneTree() {
    canvas.id = QStringLiteral("canvas-large");
    canvas.name = QStringLiteral("大画布");
    canvas.updatedAt = QStringLiteral("2026-12-01 09:00");
    canvas.scene = std::make_shared<const Json>(largeScene(canvas.name));
    CanvasWorkspace space;
    space.id = QStringLiteral("space-large");
    space.name = QStringLiteral("大空间");
    space.canvases = {canvas};
    space.canvasOrder = {canvas.id};
    CanvasesModuleStorage::write(dir.path(), {space});
    // Saves need the canvas as read back: its place in the tree (the list holds no scene).
    const std::vector<CanvasWorkspace> read = CanvasesModuleStorage::read(dir.path());
    if (!read.empty() && !read.front().canvases.empty()) {
      // Assigning the canvas from the list replaces all its fields, so the scene pointer is kept
      // aside and put back.
      const CanvasScene scene = canvas.scene;
      canvas = read.front().canvases.front();
      canvas.scene = scene;
    }
  }
  // Built from the space and canvas names set in the constructor; a change to either must be made
  // here too.
  QString sceneFile() const { return dir.path() + QStringLiteral("/canvases/大空间/大画布.excalidraw"); }
};

// Gives an empty array if the file cannot be opened, which makes the check at the end of the save
// run fail.
QByteArray readAll(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

void BM_CanvasScene_Floor_ParseAndDump(benchmark::State& state) {
  LargeSceneTree tree;
  // Read once before the loop, so the floor holds no disk time.
  const QByteArray bytes = readAll(tree.sceneFile());
  for (auto _ : state) {
    std::optional<Json> parsed = parseJson(bytes);
    benchmark::DoNotOptimize(dumpJson(*parsed).size());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The list read and the opening of its canvas, which reads the scene.
void BM_CanvasScene_Load(benchmark::State& state) {
  LargeSceneTree tree;
  for (auto _ : state) {
    // Inside the timed part, and before each read, so every round starts from the same state.
    CanvasesModuleStorage::forgetTree(tree.dir.path());
    const std::vector<CanvasWorkspace> spaces = CanvasesModuleStorage::read(tree.dir.path());
    // SkipWithError does not leave the loop by itself, so the break is needed before front() is
    // used.
    if (spaces.size() != 1 || spaces.front().canvases.size() != 1) {
      state.SkipWithError("the tree did not load");
      break;
    }
    const CanvasFile& canvas = spaces.front().canvases.front();
    const CanvasesModuleStorage::SceneRead opened =
        CanvasesModuleStorage::readCanvasScene(tree.dir.path(), canvas.relativePath, canvas.name);
    if (!opened.ok() || CanvasesModuleStorage::countElementsInScene(opened.scene) != kElements) {
      state.SkipWithError("the large scene did not load whole");
      break;
    }
    benchmark::DoNotOptimize(opened.scene);
  }
}

// Each save moves one element, so every round really writes the scene and its sidecar.
void BM_CanvasScene_Save(benchmark::State& state) {
  LargeSceneTree tree;
  Json scene = *tree.canvas.scene;
  int round = 0;
  for (auto _ : state) {
    // The edit and the deep copy of the whole scene in make_shared are kept out of the measured
    // time.
    state.PauseTiming();
    scene["elements"][0]["x"] = ++round;
    CanvasFile canvas = tree.canvas;
    canvas.scene = std::make_shared<const Json>(scene);
    state.ResumeTiming();
    CanvasesModuleStorage::writeCanvasFile(tree.dir.path(), canvas, true);
  }
  // After 40 rounds this looks for an x of 40. The search text has a space after the colon, so it
  // depends on the layout in which scenes are stored.
  if (!readAll(tree.sceneFile()).contains("\"x\": " + QByteArray::number(round))) {
    state.SkipWithError("the last save is not on disk");
  }
}

// Two hundred canvases in the generated root; each round changes the current canvas and
// persists. canvasFilesWrittenPerPersist must stay 0.
void BM_CanvasPersist_200Canvases(benchmark::State& state) {
  BenchRoot& bench = BenchRoot::instance();
  CanvasWorkspace space;
  space.id = QStringLiteral("space-many");
  space.name = QStringLiteral("很多画布");
  for (int i = 0; i < 200; ++i) {
    CanvasFile canvas;
    canvas.id = QStringLiteral("canvas-%1").arg(i);
    canvas.name = QStringLiteral("画布 %1").arg(i);
    canvas.elementCount = 20;
    canvas.scene = std::make_shared<const Json>(createEmptyCanvasScene(canvas.name));
    space.canvases.push_back(canvas);
    space.canvasOrder.append(canvas.id);
  }
  CanvasesModuleStorage::write(bench.root(), {space});
  CanvasesModuleStorage::forgetTree(bench.root());
  WorkspaceController controller;
  waitForTask(controller.load());
  // Persists once before the counter is installed, so writes that only follow from the first load
  // are not counted.
  waitForTask(controller.persist());
  qint64 canvasWrites = 0;
  std::mutex mutex;
  // The hook serves as a counter here and returns 0 for each step. It holds references to the
  // locals above, so it must be cleared before they go out of scope. The mutex covers calls from
  // other threads.
  detail::setFsFaultInjector([&](detail::FsStep step, const QString& path) {
    if (step == detail::FsStep::Rename && path.contains(QStringLiteral("/canvases/"))) {
      std::lock_guard lock(mutex);
      ++canvasWrites;
    }
    return 0;
  });
  int round = 0;
  for (auto _ : state) {
    WorkspaceState next = controller.state();
    next.activeCanvasWorkspaceId = space.id;
    // Starts at canvas 1 and wraps to 0 at round 200, so the current canvas differs from the
    // previous round's each time.
    next.activeCanvasId = space.canvases[std::size_t(++round % 200)].id;
    controller.replaceState(std::move(next));
    waitForTask(controller.persist());
  }
  detail::setFsFaultInjector({});
  // Reports how many canvases the controller really loaded; a figure other than 200 means the zero
  // writes prove little.
  for (const CanvasWorkspace& loaded : listItems(controller.state().canvasWorkspaces)) {
    if (loaded.id == space.id) {
      state.counters["canvases"] = double(loaded.canvases.size());
    }
  }
  state.counters["canvasFilesWrittenPerPersist"] =
      state.iterations() > 0 ? double(canvasWrites) / double(state.iterations()) : 0;
}
}  // namespace

BENCHMARK(BM_CanvasScene_Floor_ParseAndDump)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CanvasScene_Load)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CanvasScene_Save)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CanvasPersist_200Canvases)->Unit(benchmark::kMillisecond)->MinTime(1.0);
