#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "app/storage/storage_fs.h"
#include "features/it_tools/infrastructure/it_tool_runtime_file.h"
#include "features/it_tools/tools/json/json_tool_tab_state.h"

// Saving the runtime file with 200 JSON tabs, ten of them holding 1 MB inputs, beside the floor:
// the same document already built as ordered_json, dumped and written atomically. The save's
// UI-thread share (the snapshot of the records) is reported on its own as ui_ms.
namespace {

constexpr int kTabs = 200;
constexpr int kLargeTabs = 10;

ItToolTabSet tabsWithLargeInputs() {
  ItToolTabSet set = ItToolTabSet::empty();
  const QString large(1024 * 1024, QLatin1Char('x'));
  for (int i = 1; i <= kTabs; ++i) {
    const QString id = QStringLiteral("it-tool-tab-%1").arg(i);
    set.tabs.push_back({id, QStringLiteral("tool-json"), QStringLiteral("标签%1").arg(i)});
    auto record = std::make_shared<JsonToolTabState>();
    record->input = i <= kLargeTabs ? large : QStringLiteral("{\"tab\": %1}").arg(i);
    record->output = QStringLiteral("{\n  \"tab\": %1\n}").arg(i);
    set.statesOf(QStringLiteral("tool-json"))->set(id, record);
  }
  set.activeTabIds.set(QStringLiteral("tool-json"), QStringLiteral("it-tool-tab-1"));
  return set;
}

void BM_RuntimeSave(benchmark::State& state) {
  QTemporaryDir root;
  const ItToolTabSet set = tabsWithLargeInputs();
  double uiMillis = 0;
  for (auto _ : state) {
    QElapsedTimer ui;
    ui.start();
    ItToolTabSet snapshot = set.snapshot();  // what the UI thread does
    uiMillis += ui.nsecsElapsed() / 1e6;
    ItToolRuntimeFile::write(root.path(), snapshot);  // on the file I/O pool
  }
  state.counters["ui_ms"] = benchmark::Counter(uiMillis / static_cast<double>(state.iterations()));
}

void BM_RuntimeSaveFloor(benchmark::State& state) {
  QTemporaryDir root;
  const Json document = ItToolRuntimeFile::encode(tabsWithLargeInputs());
  const QString file = root.path() + QStringLiteral("/floor.json");
  for (auto _ : state) {
    StorageFs::writeTextFile(file, dumpJsonText(document));
  }
}

}  // namespace

BENCHMARK(BM_RuntimeSave)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RuntimeSaveFloor)->Unit(benchmark::kMillisecond)->Iterations(10);
