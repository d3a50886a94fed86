#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "accessibility_bridge.h"

#include "features/boards/presentation/board_cards.h"
#include "model/boards/task_rules.h"

// A board of 5,000 tasks on the boards page: opening its card (lay out and first paint of a
// lane's visible height) and the redraw after one task is ticked, beside the floor of painting
// the same 5,000 titles with QPainter; and opening the card in a window with the accessibility
// bridge on and a screen reader reading it, beside the same without (target: within 1.5x).
namespace {
constexpr int kTasks = 5000;
constexpr int kLaneWidth = 288;
constexpr int kVisibleHeight = 900;

TaskBoard largeBoard() {
  TaskBoard board{QStringLiteral("board-large"), QStringLiteral("大看板"), QString(), QString(), {}};
  for (int i = 0; i < kTasks; ++i) {
    TaskItem task;
    task.id = QStringLiteral("task-%1").arg(i);
    task.title = i % 7 == 0 ? QStringLiteral("整理第 %1 周的复盘笔记并补充下一步计划和负责人安排").arg(i)
                            : QStringLiteral("任务 %1 处理桌面端细节").arg(i);
    task.status = kTaskStatusPlanned;
    task.priority = i % 3 == 0 ? kTaskPriorityHigh : kTaskPriorityMedium;
    task.completed = false;
    if (i % 4 == 0) {
      task.tags = {QStringLiteral("设计"), QStringLiteral("桌面端")};
    }
    board.tasks.append(task);
  }
  return board;
}

void BM_BoardsPage_OpenFloor_PaintTitles(benchmark::State& state) {
  const TaskBoard board = largeBoard();
  QImage image(kLaneWidth, kVisibleHeight, QImage::Format_ARGB32_Premultiplied);
  QFont font = QApplication::font();
  font.setPixelSize(13);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    for (int i = 0; i < kTasks; ++i) {
      painter.drawText(QPoint(10, 20 + (i * 18) % kVisibleHeight), board.tasks[i].title);
    }
  }
}
BENCHMARK(BM_BoardsPage_OpenFloor_PaintTitles)->Unit(benchmark::kMillisecond);

void BM_BoardsPage_OpenBoard(benchmark::State& state) {
  const TaskBoard board = largeBoard();
  QImage image(kLaneWidth, kVisibleHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    BoardWorkspaceCard card;
    card.setInputs(board, QStringLiteral("5000 个任务"), std::nullopt, true, true, std::nullopt);
    card.setGeometry(0, 0, kLaneWidth, card.heightForWidth(kLaneWidth));
    image.fill(Qt::white);
    card.render(&image, QPoint(), QRegion(0, 0, kLaneWidth, kVisibleHeight));
    benchmark::DoNotOptimize(card.taskList()->shownCount());
  }
}
BENCHMARK(BM_BoardsPage_OpenBoard)->Unit(benchmark::kMillisecond);

void BM_BoardsPage_SyncAfterOneTick(benchmark::State& state) {
  TaskBoard board = largeBoard();
  QImage image(kLaneWidth, kVisibleHeight, QImage::Format_ARGB32_Premultiplied);
  BoardWorkspaceCard card;
  card.setInputs(board, QStringLiteral("5000 个任务"), std::nullopt, true, true, std::nullopt);
  card.setGeometry(0, 0, kLaneWidth, card.heightForWidth(kLaneWidth));
  bool done = false;
  for (auto _ : state) {
    done = !done;
    // What the controller hands over: a new task list with one task changed.
    QList<TaskItem> tasks = board.tasks;
    tasks[0] = tasks[0].copyWith({.completed = done});
    board.tasks = tasks;
    card.setInputs(board, QStringLiteral("5000 个任务"), std::nullopt, true, true, std::nullopt);
    card.setGeometry(0, 0, kLaneWidth, card.heightForWidth(kLaneWidth));
    image.fill(Qt::white);
    card.render(&image, QPoint(), QRegion(0, 0, kLaneWidth, kVisibleHeight));
  }
}
BENCHMARK(BM_BoardsPage_SyncAfterOneTick)->Unit(benchmark::kMillisecond);

// Opening the card in a window as the page shows it: scrolled, a window's height visible.
void openShownBoard(benchmark::State& state, bool bridge) {
  const TaskBoard board = largeBoard();
  openWithOrWithoutBridge(state, bridge, [&board](QWidget& window) -> QWidget* {
    auto* card = new BoardWorkspaceCard;
    card->setInputs(board, QStringLiteral("5000 个任务"), std::nullopt, true, true, std::nullopt);
    placeScrolledIn(window, card, QSize(kLaneWidth + 40, kVisibleHeight));
    return card->taskList();
  });
}

void BM_BoardsPage_OpenShown_BridgeOff(benchmark::State& state) { openShownBoard(state, false); }
void BM_BoardsPage_OpenShown_BridgeOn(benchmark::State& state) { openShownBoard(state, true); }
BENCHMARK(BM_BoardsPage_OpenShown_BridgeOff)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BoardsPage_OpenShown_BridgeOn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
