/*
 * Builds the starting workspace from fixed literals: one helper fills a task, another wraps tasks
 * in a board, and the boards are then laid out in columns. The values bypass the normalising that
 * TaskItem::fromJson does, so the literals must already be in normalised form. Boards and columns
 * are tied together only by id text, so an id changed in one place must be changed in the other.
 */
#include "model/boards/boards_seed.h"

#include "model/workspace/sample_owner.h"

namespace {
// Copies the values in unchecked: levels must be lower-case "high", "medium" or "low", and the
// colour "#" with six upper-case hex digits.
TaskItem sampleTask(const char* id, const QString& title, const QString& description, const char* status,
                    const char* priority, const char* importance, const char* urgency, qint64 quadrantOrder,
                    const char* createdAt, const char* due, const QStringList& tags, const char* colorHex) {
  TaskItem task;
  task.id = QString::fromUtf8(id);
  task.title = title;
  task.description = description;
  task.status = QString::fromUtf8(status);
  task.priority = QString::fromUtf8(priority);
  task.importance = QString::fromUtf8(importance);
  task.urgency = QString::fromUtf8(urgency);
  task.quadrantOrder = quadrantOrder;
  // With no explicit flag, isTaskCompleted goes by the status; none of the samples is "done", so
  // they all count as open.
  task.completed = std::nullopt;
  task.createdAt = QString::fromUtf8(createdAt);
  task.due = QString::fromUtf8(due);
  task.assignee = sampleOwnerName();
  task.tags = tags;
  task.colorHex = QString::fromUtf8(colorHex);
  return task;
}

TaskBoard sampleBoard(const char* id, const QString& name, const QString& focus, const QString& team,
                      QList<TaskItem> tasks) {
  TaskBoard board;
  board.id = QString::fromUtf8(id);
  board.name = name;
  board.focus = focus;
  board.team = team;
  board.tasks = std::move(tasks);
  return board;
}

}  // namespace

std::vector<TaskWorkspace> buildSampleWorkspaces() {
  QList<TaskBoard> boards;
  // The sample ids have no digits after "task-", so no creation time can be inferred from them and
  // each task states its own. The colours match defaultTaskColorHex for the task's priority.
  boards.append(sampleBoard(
      "board-mvp", QStringLiteral("MVP 发布"), QStringLiteral("验证本地桌面端的核心交互模型。"),
      QStringLiteral("核心小组"),
      {sampleTask("task-proto", QStringLiteral("完成桌面端 HTML 原型"),
                  QStringLiteral("先用 HTML 原型验证壳层结构与关键交互，再映射到界面工具包的实现。"), "doing", "high",
                  "high", "high", 0, "2026-03-21 10:58", "2026-03-23",
                  {QStringLiteral("原型"), QStringLiteral("桌面端"), QStringLiteral("HTML")}, "#E78B7D"),
       sampleTask("task-ia", QStringLiteral("梳理入口信息架构"), QStringLiteral("明确工作台首页如何暴露各模块入口。"),
                  "planned", "high", "high", "low", 0, "2026-03-21 11:04", "2026-03-22",
                  {QStringLiteral("信息架构"), QStringLiteral("体验设计")}, "#E78B7D")}));
  // The quadrant order counts across boards: "task-shell" is important but not urgent, like
  // "task-ia" on the first board, which holds 0, so it takes 1. "task-toolbar" is alone in its
  // quadrant and starts at 0.
  boards.append(sampleBoard(
      "board-desktop", QStringLiteral("桌面端界面"), QStringLiteral("继续打磨桌面端壳层和标题栏细节。"),
      QStringLiteral("桌面端"),
      {sampleTask("task-shell", QStringLiteral("收紧桌面端布局密度"),
                  QStringLiteral("压缩间距与卡片厚度，让更多信息同时保持可见。"), "doing", "medium", "high", "low", 1,
                  "2026-03-21 13:27", "2026-03-24", {QStringLiteral("桌面端"), QStringLiteral("界面")}, "#6F95E8"),
       sampleTask("task-toolbar", QStringLiteral("打磨标题栏与工具栏"),
                  QStringLiteral("让窗口操作区与工具栏结构更贴合桌面端体验。"), "planned", "medium", "low", "high", 0,
                  "2026-03-21 14:34", "2026-03-25", {QStringLiteral("桌面端"), QStringLiteral("工具栏")}, "#6F95E8")}));
  boards.append(sampleBoard(
      "board-personal", QStringLiteral("每周复盘"), QStringLiteral("整理个人复盘和知识沉淀。"), QStringLiteral("个人"),
      {sampleTask("task-review", QStringLiteral("更新本周复盘笔记"),
                  QStringLiteral("补充最近的需求分析和流程调整内容。"), "planned", "medium", "low", "low", 0,
                  "2026-03-21 09:20", "2026-03-21", {QStringLiteral("复盘"), QStringLiteral("笔记")}, "#6F95E8")}));
  TaskWorkspace space;
  space.id = QStringLiteral("workspace-default");
  space.name = QStringLiteral("默认");
  space.description = QStringLiteral("用于集中整理当前空间下的看板与任务。");
  space.boards = boards;
  // One board to a column. On loading, normalizeTaskBoardColumns would drop an id that matches no
  // board and give a board left out here its own column at the end.
  space.boardColumns = {QStringList{QStringLiteral("board-mvp")}, QStringList{QStringLiteral("board-desktop")},
                        QStringList{QStringLiteral("board-personal")}};
  return {space};
}
