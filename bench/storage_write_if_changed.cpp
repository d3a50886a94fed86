#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "app/storage/storage_fs.h"

// Write-if-changed over 10,000 small JSON files: the unchanged pass only reads and compares.
namespace {
constexpr int kFiles = 10000;

Json smallRecord(int index, int revision) {
  Json record = Json::object();
  record["id"] = "record-" + std::to_string(index);
  record["title"] = "记录 " + std::to_string(index);
  record["revision"] = revision;
  record["tags"] = Json::array({"a", "b"});
  return record;
}

QString fileFor(const QTemporaryDir& dir, int index) {
  return dir.path() + QStringLiteral("/d%1/r%2.json").arg(index % 100).arg(index);
}

void BM_WriteIfChanged_AllChanged(benchmark::State& state) {
  QTemporaryDir dir;
  int revision = 0;
  for (auto _ : state) {
    ++revision;
    for (int i = 0; i < kFiles; ++i) {
      StorageFs::writeJsonIfChanged(fileFor(dir, i), smallRecord(i, revision));
    }
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_WriteIfChanged_Unchanged(benchmark::State& state) {
  QTemporaryDir dir;
  for (int i = 0; i < kFiles; ++i) {
    StorageFs::writeJsonIfChanged(fileFor(dir, i), smallRecord(i, 1));
  }
  for (auto _ : state) {
    for (int i = 0; i < kFiles; ++i) {
      benchmark::DoNotOptimize(StorageFs::writeJsonIfChanged(fileFor(dir, i), smallRecord(i, 1)));
    }
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
}  // namespace

BENCHMARK(BM_WriteIfChanged_AllChanged)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WriteIfChanged_Unchanged)->Unit(benchmark::kMillisecond)->Iterations(3);
