#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/boards/presentation/boards_ui_state.h"
#include "model/boards/task_workspace.h"

class QWidget;
class ShellServices;

// The boards page's prompts: each opens its dialog, waits for the answer and then calls one
// board operation. A cancelled dialog ends the prompt quietly; so does a shell or a calling
// view that went away meanwhile. They run from other routes too (the quick-create sheet).
namespace boards_prompts {

QCoro::Task<void> changeViewMode(ShellServices& services, QWidget* context, BoardsPageViewMode mode);
// "请先在当前空间中创建一个看板。" when no offered space has a board.
QCoro::Task<void> createTask(ShellServices& services, QWidget* context, TaskWorkspace space);
// The add button of a quadrant section: the task editor preset to that section's importance and
// urgency; "请先在可见空间中创建一个看板。" when no space in scope has a board.
QCoro::Task<void> createTaskForQuadrant(ShellServices& services, QWidget* context, TaskWorkspace space,
                                        QString quadrantId);
QCoro::Task<void> createTaskForBoard(ShellServices& services, QWidget* context, QString workspaceId, QString boardId);
QCoro::Task<void> editTask(ShellServices& services, QWidget* context, TaskWorkspace space, QString boardId,
                           TaskItem task);
QCoro::Task<void> createBoard(ShellServices& services, QWidget* context, QString workspaceId);
QCoro::Task<void> renameBoard(ShellServices& services, QWidget* context, QString workspaceId, TaskBoard board);
QCoro::Task<void> confirmDeleteTask(ShellServices& services, QWidget* context, QString workspaceId, QString boardId,
                                    TaskItem task);
QCoro::Task<void> confirmDeleteBoard(ShellServices& services, QWidget* context, QString workspaceId, TaskBoard board);
QCoro::Task<void> confirmClearCompletedTasks(ShellServices& services, QWidget* context, QString workspaceId,
                                             TaskBoard board);

// The spaces pane's prompts.
QCoro::Task<void> createWorkspace(ShellServices& services, QWidget* context);
QCoro::Task<void> renameWorkspace(ShellServices& services, QWidget* context, TaskWorkspace space);
// "至少需要保留一个空间。" when the last space would go.
QCoro::Task<void> confirmDeleteWorkspace(ShellServices& services, QWidget* context, TaskWorkspace space);

}  // namespace boards_prompts
