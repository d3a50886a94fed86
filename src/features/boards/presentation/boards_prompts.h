#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/boards/domain/task_workspace.h"
#include "features/boards/presentation/boards_ui_state.h"

class QWidget;
class ShellServices;

// The boards page's prompts: each opens its dialog, waits for the answer and then calls one
// board operation. A cancelled dialog ends the prompt quietly; so does a shell or a calling
// view that went away meanwhile. They run from other routes too (the quick-create sheet).
namespace boards_prompts {

QCoro::Task<void> changeViewMode(ShellServices& services, QWidget* context, BoardsPageViewMode mode);
// "请先在当前空间中创建一个看板。" when no offered space has a board.
QCoro::Task<void> createTask(ShellServices& services, QWidget* context, TaskWorkspace space);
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

}  // namespace boards_prompts
