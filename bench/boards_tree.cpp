#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "data_root_generator.h"
#include "features/boards/boards_actions.h"
#include "features/boards/infrastructure/boards_module_storage.h"

// The board tree of 5,000 tasks in 20 boards: a read, and the persist after one task is
// completed, each beside a plain loop that reads every meta.json and content.txt (the floor).
namespace {

const QString& treeRoot() {
  static QTemporaryDir dir;
  static const bool ready = [] {
    WorkspaceStore::ensureRootStructureNow(dir.path());
    BoardsModuleStorage::write(dir.path(), bench_detail::workspaces(DataRootSize{}));
    return true;
  }();
  (void)ready;
  static const QString path = dir.path();
  return path;
}

qint64 readTreeFiles(const QString& folder, int depth) {
  qint64 bytes = 0;
  QFile meta(folder + QStringLiteral("/meta.json"));
  if (meta.open(QIODevice::ReadOnly)) bytes += meta.readAll().size();
  if (depth == 3) {
    QFile content(folder + QStringLiteral("/content.txt"));
    if (content.open(QIODevice::ReadOnly)) bytes += content.readAll().size();
    return bytes;
  }
  for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    bytes += readTreeFiles(folder + u'/' + name, depth + 1);
  }
  return bytes;
}

void BM_BoardsTree_Floor_ReadAllFiles(benchmark::State& state) {
  const QString boards = treeRoot() + QStringLiteral("/boards");
  for (auto _ : state) benchmark::DoNotOptimize(readTreeFiles(boards, 0));
}

void BM_BoardsTree_Read(benchmark::State& state) {
  const QString& root = treeRoot();
  for (auto _ : state) {
    BoardsRead read = BoardsModuleStorage::read(root);
    benchmark::DoNotOptimize(read.workspaces.size());
  }
}

void BM_BoardsTree_PersistAfterToggle(benchmark::State& state) {
  const QString& root = treeRoot();
  SharedList<TaskWorkspace> spaces = makeSharedList(BoardsModuleStorage::read(root).workspaces);
  const QString taskId = listItems(spaces).front().boards.front().tasks.front().id;
  bool completed = false;
  for (auto _ : state) {
    completed = !completed;
    spaces = BoardsActions::applyTaskCompletionToWorkspaces(spaces, completed, taskId);
    BoardsModuleStorage::write(root, listItems(spaces));
  }
}

}  // namespace

BENCHMARK(BM_BoardsTree_Floor_ReadAllFiles)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoardsTree_Read)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoardsTree_PersistAfterToggle)->Unit(benchmark::kMillisecond)->MinTime(1.0);
