#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <ctime>
#include <optional>
#include <utility>
#include <benchmark/benchmark.h>

#include "accessibility_bridge.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_store.h"
#include "bench_data_root.h"
#include "features/boards/boards_actions.h"
#include "features/boards/presentation/board_quadrant_view.h"
#include "model/boards/task_rules.h"

// The quadrant view over 5,000 tasks of one space: building it with its first paint of a
// window's height, beside painting the same 5,000 titles with QPainter (the floor); the update
// after one drop: the quadrant operation, the view's sync and the repaint of what changed in a
// shown window (target: within 33 ms; sectionsRepainted: 2); and opening it in a window with the
// accessibility bridge on and a screen reader reading it, beside the same without (target:
// within 1.5x).
namespace {
constexpr int kTasks = 5000;
constexpr int kWidth = 1180;
constexpr int kVisibleHeight = 900;

TaskWorkspace largeSpace() {
  TaskWorkspace space{QStringLiteral("workspace-large"), QStringLiteral("大空间"), QString(), {}, {}};
  const QString quadrants[4][2] = {{kTaskPriorityHigh, kTaskPriorityHigh},
                                   {kTaskPriorityHigh, kTaskPriorityLow},
                                   {kTaskPriorityLow, kTaskPriorityHigh},
                                   {kTaskPriorityLow, kTaskPriorityLow}};
  for (int b = 0; b < 10; ++b) {
    TaskBoard board{QStringLiteral("board-%1").arg(b), QStringLiteral("看板 %1").arg(b), QString(), QString(), {}};
    for (int i = 0; i < kTasks / 10; ++i) {
      const int n = b * (kTasks / 10) + i;
      TaskItem task;
      task.id = QStringLiteral("task-%1").arg(n);
      task.title = n % 7 == 0 ? QStringLiteral("整理第 %1 周的复盘笔记并补充下一步计划和负责人安排").arg(n)
                              : QStringLiteral("任务 %1 处理桌面端细节").arg(n);
      task.status = kTaskStatusPlanned;
      task.priority = kTaskPriorityMedium;
      task.importance = quadrants[n % 4][0];
      task.urgency = quadrants[n % 4][1];
      task.quadrantOrder = n / 4;
      task.completed = false;
      board.tasks.append(task);
    }
    space.boards.append(board);
    space.boardColumns.append({board.id});
  }
  return space;
}

void BM_BoardsQuadrant_Floor_PaintTitles(benchmark::State& state) {
  const TaskWorkspace space = largeSpace();
  QImage image(kWidth, kVisibleHeight, QImage::Format_ARGB32_Premultiplied);
  QFont font = QApplication::font();
  font.setPixelSize(14);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    int i = 0;
    for (const TaskBoard& board : space.boards) {
      for (const TaskItem& task : board.tasks) {
        painter.drawText(QPoint(10 + (i % 4) * 290, 20 + (i * 18) % kVisibleHeight), task.title);
        ++i;
      }
    }
  }
}
BENCHMARK(BM_BoardsQuadrant_Floor_PaintTitles)->Unit(benchmark::kMillisecond);

void BM_BoardsQuadrant_Open(benchmark::State& state) {
  const std::vector<TaskWorkspace> spaces{largeSpace()};
  QImage image(kWidth, kVisibleHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    BoardsQuadrantView view;
    view.resize(kWidth, kVisibleHeight);
    view.setInputs(spaces, true);
    image.fill(Qt::white);
    view.render(&image, QPoint(), QRegion(0, 0, kWidth, kVisibleHeight));
  }
}
BENCHMARK(BM_BoardsQuadrant_Open)->Unit(benchmark::kMillisecond);

// This thread's processor time so far: what the UI thread itself spends, apart from the waits
// a loaded machine adds.
double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Counts the sections whose task list was painted.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted.insert(watched);
    return false;
  }
  QSet<QObject*> painted;
};

// The view in a window as the page shows it: scrolled, a window's height visible.
struct ShownQuadrant {
  QWidget window;
  BoardsQuadrantView* view = new BoardsQuadrantView;
  ShownQuadrant() { placeScrolledIn(window, view, QSize(kWidth, kVisibleHeight)); }
};

void BM_BoardsQuadrant_UpdateAfterOneDrop(benchmark::State& state) {
  // A drop renumbers whole quadrants, so each untimed persist rewrites thousands of task files:
  // on a memory file system where one exists, so the run stays short.
  QTemporaryDir home(QDir(QStringLiteral("/dev/shm")).exists()
                         ? QStringLiteral("/dev/shm/verdalis-bench-XXXXXX")
                         : QDir::tempPath() + QStringLiteral("/verdalis-bench-XXXXXX"));
  qunsetenv("USERPROFILE");
  qputenv("HOME", home.path().toUtf8());
  waitForTask(WorkspaceStore::configureRoot(home.filePath(QStringLiteral("data")), std::nullopt));
  WorkspaceController controller;
  waitForTask(controller.load());
  controller.replaceState(controller.state().copyWith({.activeWorkspaceId = QStringLiteral("workspace-large"),
                                                       .workspaces = makeSharedList(std::vector{largeSpace()})}));
  controller.notifyAndPersist();
  waitForTask(controller.waitForPersistIdle());
  ShownQuadrant shown;
  BoardsQuadrantView& view = *shown.view;
  view.setInputs(*controller.state().workspaces, true);
  shown.window.show();
  QApplication::processEvents();
  // Laid out once more at the width it is shown at, as it is before the user drags anything.
  view.setInputs(*controller.state().workspaces, true);
  QApplication::processEvents();
  PaintCounter paints;
  for (QuadrantSectionCard* section : view.sections()) section->taskList()->installEventFilter(&paints);
  int round = 0;
  double repainted = 0;
  double operationMs = 0;
  double syncMs = 0;
  double paintMs = 0;
  double operationCpuMs = 0;
  double syncCpuMs = 0;
  double paintCpuMs = 0;
  for (auto _ : state) {
    // The first task of the first section goes to the top of the second one and back.
    const bool forth = round++ % 2 == 0;
    const QuadrantTaskListView* from =
        view.section(forth ? QStringLiteral("importantUrgent") : QStringLiteral("importantNotUrgent"))->taskList();
    const QuadrantTaskEntry entry = from->entries().front();
    paints.painted.clear();
    QElapsedTimer phase;
    phase.start();
    double cpu = threadCpuMs();
    BoardsActions(controller)
        .moveTaskInQuadrant(entry.workspaceId, entry.boardId, entry.task.id,
                            forth ? QStringLiteral("importantNotUrgent") : QStringLiteral("importantUrgent"), 0, 0);
    operationMs += double(phase.nsecsElapsed()) / 1e6;
    operationCpuMs += threadCpuMs() - std::exchange(cpu, threadCpuMs());
    phase.restart();
    view.setInputs(*controller.state().workspaces, true);
    syncMs += double(phase.nsecsElapsed()) / 1e6;
    syncCpuMs += threadCpuMs() - std::exchange(cpu, threadCpuMs());
    phase.restart();
    // The window paints what changed, as at the next frame.
    QApplication::processEvents();
    paintMs += double(phase.nsecsElapsed()) / 1e6;
    paintCpuMs += threadCpuMs() - cpu;
    repainted += double(paints.painted.size());
    state.PauseTiming();
    waitForTask(controller.waitForPersistIdle());
    state.ResumeTiming();
  }
  const double rounds = state.iterations() > 0 ? double(state.iterations()) : 1;
  state.counters["sectionsRepainted"] = repainted / rounds;
  // Where the time goes: the drop's operation and persist request, the view's sync, the paint.
  state.counters["operationMs"] = operationMs / rounds;
  state.counters["syncMs"] = syncMs / rounds;
  state.counters["paintMs"] = paintMs / rounds;
  state.counters["operationCpuMs"] = operationCpuMs / rounds;
  state.counters["syncCpuMs"] = syncCpuMs / rounds;
  state.counters["paintCpuMs"] = paintCpuMs / rounds;
}
// Each round waits for its persist untimed, so a fixed count keeps the run short.
BENCHMARK(BM_BoardsQuadrant_UpdateAfterOneDrop)->Unit(benchmark::kMillisecond)->Iterations(10);

// Opening the view in a window until its first frame is painted and the keyboard is on its
// first card, with the accessibility bridge off, or on: every change is then reported to it
// as it happens, and a screen reader reads the window (target: on within 1.5x of off).
void openShown(benchmark::State& state, bool bridge) {
  const std::vector<TaskWorkspace> spaces{largeSpace()};
  openWithOrWithoutBridge(state, bridge, [&spaces](QWidget& window) -> QWidget* {
    auto* view = new BoardsQuadrantView;
    placeScrolledIn(window, view, QSize(kWidth, kVisibleHeight));
    view->setInputs(spaces, true);
    return view->section(QStringLiteral("importantUrgent"))->taskList();
  });
}

void BM_BoardsQuadrant_OpenShown_BridgeOff(benchmark::State& state) { openShown(state, false); }
void BM_BoardsQuadrant_OpenShown_BridgeOn(benchmark::State& state) { openShown(state, true); }
BENCHMARK(BM_BoardsQuadrant_OpenShown_BridgeOff)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BoardsQuadrant_OpenShown_BridgeOn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
