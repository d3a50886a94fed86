/*
 * Runs the boards feature's user actions as coroutines: most show a dialog, suspend until it is
 * answered, then apply the answer through a temporary BoardsActions built on the controller. The
 * services arrive as a reference, which may dangle once a coroutine has been suspended, so a
 * QPointer is taken before the wait and checked after it; code past a co_await uses only that
 * pointer. Spaces, boards, tasks and ids are passed by value, so they stay usable in the coroutine
 * frame while the dialog is open, but they are snapshots from before it. Selection and view mode
 * live in BoardsUiState, which is updated alongside the data change.
 */
#include "features/boards/presentation/boards_prompts.h"

#include <QPointer>
#include <QWidget>

#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/boards/boards_actions.h"
#include "features/boards/domain/board_arrange_rules.h"
#include "features/boards/domain/boards_page_rules.h"
#include "features/boards/presentation/board_dialogs.h"
#include "model/boards/task_rules.h"

namespace boards_prompts {

namespace {

// Passed as the duration of the urgency promotion message alone; the other messages here use the
// default of showPlanMessage.
constexpr int kPromotionMessageMs = 1800;

// Builds the list of spaces the task editor offers, from the current state and the
// show-all-workspaces setting. Callers evaluate it before they wait, so the list does not follow
// changes made while the dialog is open.
std::vector<TaskWorkspace> candidatesFor(ShellServices& services, const TaskWorkspace& space) {
  return taskDialogCandidateWorkspaces(services.controller().state(), space,
                                       BoardsUiState::of(services).showAllWorkspaces());
}

// The offered space that gets a new task: the current one when it has a board, else the first
// offered space that has one.
std::optional<TaskWorkspace> spaceForNewTask(const std::vector<TaskWorkspace>& candidates, const QString& currentId) {
  // Remembers the fallback while the loop keeps looking for the current space. With A (no boards),
  // B and C offered, current C gives C, while current A gives B because A is skipped. The pointer
  // refers into candidates and is copied before returning.
  const TaskWorkspace* first = nullptr;
  for (const TaskWorkspace& candidate : candidates) {
    if (candidate.boards.isEmpty()) {
      continue;
    }
    if (candidate.id == currentId) {
      return candidate;
    }
    if (!first) {
      first = &candidate;
    }
  }
  return first ? std::optional<TaskWorkspace>(*first) : std::nullopt;
}

// Shared tail of createTask and createTaskForBoard. It takes the QPointer rather than a reference,
// because the services may be destroyed while the editor is open.
QCoro::Task<void> createFromEditor(QPointer<ShellServices> shell, QWidget* context, QList<TaskBoard> boards,
                                   QString boardId, QString workspaceId, std::vector<TaskWorkspace> candidates) {
  auto editing = showTaskEditorDialog(context, boards, boardId, workspaceId, QStringLiteral("创建"),
                                      QStringLiteral("新建任务"), std::move(candidates));
  const std::optional<TaskEditorResult> result = co_await std::move(editing);
  // Nothing is created when the dialog gave no result, the services are gone, or the title is only
  // whitespace: "   " trims to empty. The trimming serves this test only; the result is handed on
  // as entered.
  if (!result || !shell || result->title.trimmed().isEmpty()) {
    co_return;
  }
  // The ids come from the result, not from the parameters, since the editor may return another
  // space or board than the one it opened with.
  BoardsActions(shell->controller()).createTask(result->workspaceId, result->boardId, *result);
}

}  // namespace

QCoro::Task<void> changeViewMode(ShellServices& services, QWidget* context, BoardsPageViewMode mode) {
  BoardsUiState& ui = BoardsUiState::of(services);
  // Promotion runs only on entering the quadrant view from another mode, so choosing quadrant
  // again while it is showing promotes nothing. It must come before setViewMode, after which this
  // test could no longer tell the two cases apart.
  if (mode == BoardsPageViewMode::quadrant && ui.viewMode() != BoardsPageViewMode::quadrant) {
    const int promoted = BoardsActions(services.controller()).promoteUpcomingTaskUrgency();
    if (promoted > 0 && context && context->isVisible()) {
      services.showPlanMessage(urgencyPromotionMessage(promoted), kPromotionMessageMs);
    }
  }
  ui.setViewMode(mode);
  // There is no wait in this function; the co_return makes it a coroutine, matching the Task
  // return type of its siblings.
  co_return;
}

QCoro::Task<void> createTask(ShellServices& services, QWidget* context, TaskWorkspace space) {
  QPointer<ShellServices> shell = &services;
  const std::vector<TaskWorkspace> candidates = candidatesFor(services, space);
  const std::optional<TaskWorkspace> target = spaceForNewTask(candidates, space.id);
  if (!target) {
    services.showPlanMessage(QStringLiteral("请先在当前空间中创建一个看板。"));
    co_return;
  }
  // Calling front() is valid because spaceForNewTask returns only spaces that have at least one
  // board.
  auto creating = createFromEditor(shell, context, target->boards, target->boards.front().id, target->id, candidates);
  co_await std::move(creating);
}

QCoro::Task<void> createTaskForQuadrant(ShellServices& services, QWidget* context, TaskWorkspace space,
                                        QString quadrantId) {
  QPointer<ShellServices> shell = &services;
  // An unknown quadrant id ends the call before any dialog or message appears.
  const QuadrantSection* section = findQuadrantSection(quadrantId);
  if (!section) {
    co_return;
  }
  const std::vector<TaskWorkspace> candidates = candidatesFor(services, space);
  const std::optional<TaskWorkspace> target = spaceForNewTask(candidates, space.id);
  if (!target) {
    services.showPlanMessage(QStringLiteral("请先在可见空间中创建一个看板。"));
    co_return;
  }
  // Preselects the active board if the target space contains it, otherwise the first board. With
  // boards b1 and b2, active b2 selects b2, while an active board from another space leaves b1.
  QString boardId = target->boards.front().id;
  const QString active = services.controller().state().activeBoardId;
  for (const TaskBoard& board : target->boards) {
    if (board.id == active) {
      boardId = active;
    }
  }
  // The quadrant's importance and urgency become the editor's starting values; the task is created
  // from what the editor returns.
  TaskEditorPresets presets;
  presets.initialImportance = section->importance;
  presets.initialUrgency = section->urgency;
  auto editing = showTaskEditorDialog(context, target->boards, boardId, target->id, QStringLiteral("创建"),
                                      QStringLiteral("新建任务"), candidates, presets);
  const std::optional<TaskEditorResult> result = co_await std::move(editing);
  if (!result || !shell || result->title.trimmed().isEmpty()) {
    co_return;
  }
  BoardsActions(shell->controller()).createTask(result->workspaceId, result->boardId, *result);
}

QCoro::Task<void> createTaskForBoard(ShellServices& services, QWidget* context, QString workspaceId, QString boardId) {
  QPointer<ShellServices> shell = &services;
  // The space is looked up by id at call time, and a missing one ends the call quietly. It is then
  // copied, so the dialog arguments do not depend on the looked-up pointer.
  const TaskWorkspace* found = findBoardWorkspace(services.controller().state(), workspaceId);
  if (!found) {
    co_return;
  }
  const TaskWorkspace space = *found;
  auto creating = createFromEditor(shell, context, space.boards, boardId, space.id, candidatesFor(services, space));
  co_await std::move(creating);
}

QCoro::Task<void> editTask(ShellServices& services, QWidget* context, TaskWorkspace space, QString boardId,
                           TaskItem task) {
  QPointer<ShellServices> shell = &services;
  TaskEditorPresets presets;
  presets.initialTitle = task.title;
  presets.initialDescription = task.description;
  presets.initialDue = task.due;
  presets.initialPriority = task.priority;
  presets.initialImportance = task.importance;
  presets.initialUrgency = task.urgency;
  presets.initialColorHex = task.colorHex;
  auto editing = showTaskEditorDialog(context, space.boards, boardId, space.id, QStringLiteral("保存"),
                                      QStringLiteral("编辑任务"), candidatesFor(services, space), presets);
  const std::optional<TaskEditorResult> result = co_await std::move(editing);
  if (!result || !shell) {
    co_return;
  }
  // The first three ids say where the task was when editing began, the next two where the editor
  // placed it. They differ when the user picks another board or space.
  BoardsActions(shell->controller())
      .updateTask(space.id, boardId, task.id, result->workspaceId, result->boardId, *result);
}

QCoro::Task<void> createBoard(ShellServices& services, QWidget* context, QString workspaceId) {
  QPointer<ShellServices> shell = &services;
  // The widget can be destroyed while the dialog is open, separately from the services, so it is
  // tracked by its own QPointer. It decides only whether an error is shown: the board is created
  // even if the page is hidden by then.
  QPointer<QWidget> view = context;
  auto asking = showBoardNameDialog(context, QStringLiteral("创建"), QStringLiteral("新建看板"));
  const std::optional<QString> name = co_await std::move(asking);
  if (!name || !shell) {
    co_return;
  }
  if (const std::optional<BoardsActionError> error =
          BoardsActions(shell->controller()).createBoard(workspaceId, *name)) {
    if (view && view->isVisible()) {
      shell->showPlanMessage(error->message);
    }
  }
}

QCoro::Task<void> renameBoard(ShellServices& services, QWidget* context, QString workspaceId, TaskBoard board) {
  QPointer<ShellServices> shell = &services;
  auto asking = showBoardNameDialog(context, QStringLiteral("保存"), QStringLiteral("重命名看板"), board.name);
  const std::optional<QString> name = co_await std::move(asking);
  if (!name || !shell) {
    co_return;
  }
  BoardsActions(shell->controller()).renameBoard(workspaceId, board.id, *name);
}

QCoro::Task<void> confirmDeleteTask(ShellServices& services, QWidget* context, QString workspaceId, QString boardId,
                                    TaskItem task) {
  QPointer<ShellServices> shell = &services;
  auto asking = showDeleteTaskConfirmationDialog(context, task);
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !shell) {
    co_return;
  }
  BoardsUiState& ui = BoardsUiState::of(*shell);
  // Clears the selection only if it names the task being deleted, so another selected task stays
  // selected.
  if (ui.selectedTaskId() == task.id) {
    ui.setSelectedTaskId(std::nullopt);
  }
  BoardsActions(shell->controller()).deleteTask(workspaceId, boardId, task.id);
}

QCoro::Task<void> confirmDeleteBoard(ShellServices& services, QWidget* context, QString workspaceId, TaskBoard board) {
  QPointer<ShellServices> shell = &services;
  QPointer<QWidget> view = context;
  auto asking = showDeleteBoardConfirmationDialog(context, board);
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !shell) {
    co_return;
  }
  const std::optional<BoardsActionError> error = BoardsActions(shell->controller()).deleteBoard(workspaceId, board.id);
  // The selection is dropped whichever board its task is on, and whether or not the deletion
  // returned an error.
  BoardsUiState::of(*shell).setSelectedTaskId(std::nullopt);
  if (error && view && view->isVisible()) {
    shell->showPlanMessage(error->message);
  }
}

QCoro::Task<void> confirmClearCompletedTasks(ShellServices& services, QWidget* context, QString workspaceId,
                                             TaskBoard board) {
  QPointer<ShellServices> shell = &services;
  QPointer<QWidget> view = context;
  // These ids serve twice: an empty list ends the call without asking, and after clearing they
  // tell whether the selected task was among the completed ones.
  QStringList completed;
  for (const TaskItem& task : board.tasks) {
    if (isTaskCompleted(task)) {
      completed.append(task.id);
    }
  }
  if (completed.isEmpty()) {
    co_return;
  }
  auto asking = showClearCompletedTasksConfirmationDialog(context, board);
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !shell) {
    co_return;
  }
  const int cleared = BoardsActions(shell->controller()).clearCompletedTasks(workspaceId, board.id);
  // When nothing was cleared, the selection stays and no message appears.
  if (cleared == 0) {
    co_return;
  }
  BoardsUiState& ui = BoardsUiState::of(*shell);
  // With t1 and t3 completed, a selected t3 is deselected, while a selected t2 is kept. The
  // optional is tested first because it must hold a value before it is dereferenced.
  if (ui.selectedTaskId() && completed.contains(*ui.selectedTaskId())) {
    ui.setSelectedTaskId(std::nullopt);
  }
  if (view && view->isVisible()) {
    shell->showPlanMessage(clearedCompletedMessage(cleared));
  }
}

QCoro::Task<void> createWorkspace(ShellServices& services, QWidget* context) {
  QPointer<ShellServices> shell = &services;
  auto asking = showWorkspaceDialog(context, QStringLiteral("新建空间"), QStringLiteral("创建"));
  const std::optional<WorkspaceDialogResult> result = co_await std::move(asking);
  if (!result || !shell) {
    co_return;
  }
  BoardsActions(shell->controller()).createWorkspace(result->name, result->description);
}

QCoro::Task<void> renameWorkspace(ShellServices& services, QWidget* context, TaskWorkspace space) {
  QPointer<ShellServices> shell = &services;
  auto asking = showWorkspaceDialog(context, QStringLiteral("重命名空间"), QStringLiteral("保存"), space.name,
                                    space.description);
  const std::optional<WorkspaceDialogResult> result = co_await std::move(asking);
  if (!result || !shell) {
    co_return;
  }
  BoardsActions(shell->controller()).renameWorkspace(space.id, result->name, result->description);
}

QCoro::Task<void> confirmDeleteWorkspace(ShellServices& services, QWidget* context, TaskWorkspace space) {
  QPointer<ShellServices> shell = &services;
  QPointer<QWidget> view = context;
  auto asking = showDeleteWorkspaceConfirmationDialog(context, space);
  const bool confirmed = co_await std::move(asking);
  // Unlike the board deletion, this one also needs the page to be alive and visible after
  // confirmation; otherwise the space is kept.
  if (!confirmed || !shell || !view || !view->isVisible()) {
    co_return;
  }
  // A false return means the space was not deleted, and the user is told that at least one must
  // remain.
  if (!BoardsActions(shell->controller()).deleteWorkspace(space.id)) {
    shell->showPlanMessage(QStringLiteral("至少需要保留一个空间。"));
  }
}

}  // namespace boards_prompts
