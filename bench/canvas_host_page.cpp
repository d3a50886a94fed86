#include <QFile>
#include <benchmark/benchmark.h>

#include "features/canvases/infrastructure/canvas_host_page.h"

// Filling the drawing editor page with a 5,000-element scene, beside the floor: the scene's
// compact JSON and its Base64 alone. Target: within 2x the floor. The page is the built one
// when VERDALIS_CANVAS_HOST_PAGE names it, else a page of the same size made here.
namespace {
constexpr int kElements = 5000;

Json largeScene() {
  Json scene = Json::object();
  scene["type"] = "excalidraw";
  scene["version"] = 2;
  scene["source"] = "https://excalidraw.com";
  scene["name"] = "基准 5000";
  Json elements = Json::array();
  for (int i = 0; i < kElements; ++i) {
    elements.push_back(Json{{"id", "element-" + std::to_string(i)},
                            {"type", i % 3 == 0 ? "rectangle" : (i % 3 == 1 ? "ellipse" : "text")},
                            {"x", i * 7 % 4000},
                            {"y", i * 13 % 3000},
                            {"width", 120},
                            {"height", 80},
                            {"angle", 0},
                            {"strokeColor", "#1e1e1e"},
                            {"backgroundColor", "transparent"},
                            {"seed", 100000 + i},
                            {"version", 3},
                            {"isDeleted", false},
                            {"text", i % 3 == 2 ? "第 " + std::to_string(i) + " 个说明" : ""}});
  }
  scene["elements"] = std::move(elements);
  scene["appState"] = Json{{"viewBackgroundColor", "#ffffff"}, {"gridSize", nullptr}};
  scene["files"] = Json::object();
  return scene;
}

QByteArray page() {
  QFile file(qEnvironmentVariable("VERDALIS_CANVAS_HOST_PAGE"));
  if (file.open(QIODevice::ReadOnly)) {
    return file.readAll();
  }
  QByteArray made(26 * 1024 * 1024, 'x');
  made.replace(13 * 1024 * 1024, 38, "\"__ORVIK_INITIAL_SCENE_BASE64_VALUE__\"");
  return made;
}

void BM_CanvasHostPage_Render5000(benchmark::State& state) {
  const Json scene = largeScene();
  // The page is read and its markers found once per run; each editor start fills it.
  const CanvasHostPage asset = indexCanvasHostPage(page());
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderCanvasHostPage(asset, scene));
  }
}

void BM_CanvasHostPage_Floor_JsonAndBase64(benchmark::State& state) {
  const Json scene = largeScene();
  for (auto _ : state) {
    const std::string json = scene.dump();
    benchmark::DoNotOptimize(QByteArray::fromRawData(json.data(), qsizetype(json.size())).toBase64());
  }
}
}  // namespace

BENCHMARK(BM_CanvasHostPage_Render5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasHostPage_Floor_JsonAndBase64)->Unit(benchmark::kMillisecond);
