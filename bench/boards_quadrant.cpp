#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <utility>
#include <benchmark/benchmark.h>

#include "app/state/workspace_controller.h"
#include "app/state/workspace_store.h"
#include "bench_data_root.h"
#include "features/boards/boards_actions.h"
#include "features/boards/presentation/board_quadrant_view.h"
#include "model/boards/task_rules.h"

// The quadrant view over 5,000 tasks of one space: building it with its first paint of a
// window's height, beside painting the same 5,000 titles with QPainter (the floor); the update
// after one drop: the quadrant operation, the view's sync and the repaint of what changed in a
// shown window (target: within 33 ms; sectionsRepainted: 2); and opening it in a window with a
// screen reader reading it, beside the same without (target: within 1.5x).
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
  QScrollArea* scroll;
  BoardsQuadrantView* view;
  ShownQuadrant() {
    window.resize(kWidth, kVisibleHeight);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    view = new BoardsQuadrantView;
    scroll->setWidget(view);
    layout->addWidget(scroll);
  }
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
  PaintCounter paints;
  for (QuadrantSectionCard* section : view.sections()) section->taskList()->installEventFilter(&paints);
  int round = 0;
  double repainted = 0;
  for (auto _ : state) {
    // The first task of the first section goes to the top of the second one and back.
    const bool forth = round++ % 2 == 0;
    const QuadrantTaskListView* from =
        view.section(forth ? QStringLiteral("importantUrgent") : QStringLiteral("importantNotUrgent"))->taskList();
    const QuadrantTaskEntry entry = from->entries().front();
    paints.painted.clear();
    BoardsActions(controller)
        .moveTaskInQuadrant(entry.workspaceId, entry.boardId, entry.task.id,
                            forth ? QStringLiteral("importantNotUrgent") : QStringLiteral("importantUrgent"), 0, 0);
    view.setInputs(*controller.state().workspaces, true);
    // The window paints what changed, as at the next frame.
    QApplication::processEvents();
    repainted += double(paints.painted.size());
    state.PauseTiming();
    waitForTask(controller.waitForPersistIdle());
    state.ResumeTiming();
  }
  state.counters["sectionsRepainted"] = state.iterations() > 0 ? repainted / double(state.iterations()) : 0;
}
// Each round waits for its persist untimed, so a fixed count keeps the run short.
BENCHMARK(BM_BoardsQuadrant_UpdateAfterOneDrop)->Unit(benchmark::kMillisecond)->Iterations(10);

// What a screen reader asks of a window it arrives in: every object's role, name, state and
// place among its parent's children; of a list, its count, the focused item and the items
// on screen (found by position), each with its place and its parts.
qint64 askedObjects = 0;
void readLikeAScreenReader(QAccessibleInterface* iface, const QRect& screen) {
  if (!iface || !iface->isValid()) return;
  ++askedObjects;
  benchmark::DoNotOptimize(iface->role());
  benchmark::DoNotOptimize(iface->text(QAccessible::Name));
  benchmark::DoNotOptimize(iface->state());
  if (QAccessibleInterface* parent = iface->parent()) benchmark::DoNotOptimize(parent->indexOfChild(iface));
  const int count = iface->childCount();
  if (iface->role() != QAccessible::List) {
    for (int i = 0; i < count; ++i) readLikeAScreenReader(iface->child(i), screen);
    return;
  }
  if (QAccessibleInterface* focused = iface->focusChild()) readLikeAScreenReader(focused, screen);
  const QRect shown = iface->rect().intersected(screen);
  for (int y = shown.top() + 4; y < shown.bottom(); y += 24) {
    if (QAccessibleInterface* item = iface->childAt(shown.center().x(), y)) readLikeAScreenReader(item, screen);
  }
}

// Opening the view in a window until its first frame is painted and the keyboard is on its
// first card, with the accessibility bridge off, or on: a screen reader then reads the
// window as above (target: on within 1.5x of off).
void openShown(benchmark::State& state, bool bridge) {
  const std::vector<TaskWorkspace> spaces{largeSpace()};
  askedObjects = 0;
  for (auto _ : state) {
    ShownQuadrant shown;
    shown.view->setInputs(spaces, true);
    shown.window.show();
    QApplication::processEvents();
    QuadrantTaskListView* list = shown.view->section(QStringLiteral("importantUrgent"))->taskList();
    list->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    if (bridge) {
      readLikeAScreenReader(QAccessible::queryAccessibleInterface(&shown.window),
                            QRect(shown.window.mapToGlobal(QPoint(0, 0)), shown.window.size()));
    }
  }
  state.counters["objectsReadPerOpen"] =
      state.iterations() > 0 ? double(std::exchange(askedObjects, 0)) / double(state.iterations()) : 0;
}

void BM_BoardsQuadrant_OpenShown_BridgeOff(benchmark::State& state) { openShown(state, false); }
void BM_BoardsQuadrant_OpenShown_BridgeOn(benchmark::State& state) { openShown(state, true); }
BENCHMARK(BM_BoardsQuadrant_OpenShown_BridgeOff)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BoardsQuadrant_OpenShown_BridgeOn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
