/*
 * Times reading and rewriting a stored board tree against floors that only touch the files. Two
 * trees are built lazily and kept for the process: treeRoot() serves the read benchmarks and the
 * toggle, tickTree() the one-tick persist and its floor. The persist benchmarks change one task in
 * the in-memory state, then hand the whole state to BoardsModuleStorage::write. Setup stays ahead
 * of the timed loops, and the state carries over from one iteration to the next.
 */
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "app/storage/storage_fs.h"
#include "bench_data_root.h"
#include "data_root_generator.h"
#include "features/boards/boards_actions.h"
#include "features/boards/infrastructure/boards_module_storage.h"
#include "model/boards/task_rules.h"

// The board tree of 5,000 tasks in 20 boards: a read, and the persist after one task is
// completed, each beside a plain loop that reads every meta.json and content.txt (the floor).
namespace {

// The statics initialise in order on the first call: the folder, then its structure and boards,
// then the path. Later calls return the same path without writing, and the reference stays valid
// because path is static.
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

// Returns the bytes read, descending from folder at depth 0. Each level adds its meta.json; the
// third level down also adds content.txt and ends the descent. A file that cannot be opened adds
// nothing.
qint64 readTreeFiles(const QString& folder, int depth) {
  qint64 bytes = 0;
  QFile meta(folder + QStringLiteral("/meta.json"));
  if (meta.open(QIODevice::ReadOnly)) bytes += meta.readAll().size();
  if (depth == 3) {
    QFile content(folder + QStringLiteral("/content.txt"));
    if (content.open(QIODevice::ReadOnly)) bytes += content.readAll().size();
    return bytes;
  }
  // Hidden folders are listed too, so names starting with a dot are not left out of the floor.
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
    // Using the result keeps the compiler from dropping the read.
    benchmark::DoNotOptimize(read.workspaces.size());
  }
}

void BM_BoardsTree_PersistAfterToggle(benchmark::State& state) {
  const QString& root = treeRoot();
  // The starting state comes from disk once, before timing; the loop then measures the change and
  // the write, not a read.
  SharedList<TaskWorkspace> spaces = makeSharedList(BoardsModuleStorage::read(root).workspaces);
  const QString taskId = listItems(spaces).front().boards.front().tasks.front().id;
  bool completed = false;
  for (auto _ : state) {
    // Flipping first makes consecutive rounds differ, so each write after the first follows a real
    // change to the task.
    completed = !completed;
    spaces = BoardsActions::applyTaskCompletionToWorkspaces(spaces, completed, taskId);
    BoardsModuleStorage::write(root, listItems(spaces));
  }
}

// One space of 50 boards with 100 tasks each, written once.
std::vector<TaskWorkspace> fiftyBoards() {
  TaskWorkspace space{QStringLiteral("workspace-fifty"), QStringLiteral("五十个看板"), QString(), {}, {}};
  for (int b = 0; b < 50; ++b) {
    TaskBoard board{QStringLiteral("board-%1").arg(b), QStringLiteral("看板 %1").arg(b), QString(), QString(), {}};
    for (int t = 0; t < 100; ++t) {
      TaskItem task;
      // Ids carry both indexes, so they stay unique across boards: board 25, task 50 is
      // task-25-50.
      task.id = QStringLiteral("task-%1-%2").arg(b).arg(t);
      task.title = QStringLiteral("任务 %1-%2 整理桌面端细节").arg(b).arg(t);
      task.description = QStringLiteral("第 %1 个任务的说明。").arg(t);
      task.status = kTaskStatusPlanned;
      task.priority = kTaskPriorityMedium;
      task.importance = kTaskPriorityLow;
      task.urgency = kTaskPriorityLow;
      task.completed = false;
      task.createdAt = QStringLiteral("2024-03-01 10:00");
      board.tasks.append(task);
    }
    space.boards.append(board);
    // Each board gets a column of its own.
    space.boardColumns.append({board.id});
  }
  return {space};
}

struct TickTree {
  QTemporaryDir dir;
  SharedList<TaskWorkspace> spaces;
  QString taskId;
  TickTree() {
    WorkspaceStore::ensureRootStructureNow(dir.path());
    spaces = makeSharedList(fiftyBoards());
    BoardsModuleStorage::write(dir.path(), listItems(spaces));
    // A task from the middle of the middle board, so neither the first nor the last entry is the
    // one that changes.
    taskId = listItems(spaces).front().boards[25].tasks[50].id;
  }
  // One tick: the task is completed or opened again, and the whole state is persisted.
  void tick(bool completed) {
    spaces = BoardsActions::applyTaskCompletionToWorkspaces(spaces, completed, taskId);
    BoardsModuleStorage::write(dir.path(), listItems(spaces));
  }
};

// Built on first use, which writes all 5,000 tasks. Callers fetch it before they start recording
// renames, so that first write is not counted as part of a tick.
TickTree& tickTree() {
  static TickTree* tree = new TickTree;
  return *tree;
}

// The floor of a tick: writing the files that tick replaces, with the same bytes, alone.
void BM_BoardsTree_Floor_WriteTheTickFiles(benchmark::State& state) {
  TickTree& tree = tickTree();
  QStringList written;
  // Records the path of each rename in order, across both ticks below.
  detail::setFsFaultInjector([&](detail::FsStep step, const QString& path) {
    if (step == detail::FsStep::Rename) written.append(path);
    return 0;
  });
  tree.tick(true);
  tree.tick(false);
  // Unhooked before the timed loop, so the floor's own writes are not recorded and the callback
  // does not outlive the local list it refers to.
  detail::setFsFaultInjector({});
  // The two ticks undo each other and replace the same number of files, so the first half is one
  // tick's worth: 6 recorded paths leave 3.
  written = written.mid(0, written.size() / 2);
  std::vector<std::pair<QString, QByteArray>> files;
  for (const QString& path : written) {
    QFile file(path);
    // Contents are loaded ahead of the loop, which leaves only writing to be timed.
    if (file.open(QIODevice::ReadOnly)) files.emplace_back(path, file.readAll());
  }
  for (auto _ : state) {
    for (const auto& [path, bytes] : files) StorageFs::writeBytesFile(path, bytes);
  }
  state.counters["files"] = double(files.size());
}

// The persist after one tick at 5,000 tasks in 50 boards (target: within 2x the floor).
void BM_BoardsTree_PersistAfterOneTick(benchmark::State& state) {
  TickTree& tree = tickTree();
  bool completed = false;
  // Created after tickTree(), so it counts the ticks of this run alone.
  FileReplacementCounter counter;
  for (auto _ : state) {
    completed = !completed;
    tree.tick(completed);
  }
  counter.report(state);
}

}  // namespace

// Each benchmark runs for at least one second, so the averages rest on more than a few rounds
// where a round is short.
BENCHMARK(BM_BoardsTree_Floor_WriteTheTickFiles)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoardsTree_PersistAfterOneTick)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoardsTree_Floor_ReadAllFiles)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoardsTree_Read)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoardsTree_PersistAfterToggle)->Unit(benchmark::kMillisecond)->MinTime(1.0);
