/*
 * Holds the board page's view settings for one shell and tells listeners when they change. The
 * object lives as a child of the shell's services, where the accessor finds it again or creates
 * it. Setters store a value and then emit one shared signal without saying what changed, so
 * listeners read the getters again. Opening a linked task changes this state first and then steers
 * the workspace controller.
 */
#include "features/boards/presentation/boards_ui_state.h"

#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/boards/boards_actions.h"

BoardsUiState::BoardsUiState(ShellServices& services) : QObject(&services), services_(services) {
  setObjectName(QStringLiteral("boardsUiState"));
}

BoardsUiState& BoardsUiState::of(ShellServices& services) {
  if (auto* state = services.findChild<BoardsUiState*>(QString(), Qt::FindDirectChildrenOnly)) {
    return *state;
  }
  return *new BoardsUiState(services);
}

void BoardsUiState::setViewMode(BoardsPageViewMode mode) {
  // Setting the value already held emits nothing, so a listener may write back what it read
  // without starting a loop.
  if (viewMode_ != mode) {
    viewMode_ = mode;
    Q_EMIT changed();
  }
}

void BoardsUiState::setShowCompletedTasks(bool show) {
  if (showCompletedTasks_ != show) {
    showCompletedTasks_ = show;
    Q_EMIT changed();
  }
}

void BoardsUiState::setShowAllWorkspaces(bool all) {
  if (showAllWorkspaces_ != all) {
    showAllWorkspaces_ = all;
    Q_EMIT changed();
  }
}

void BoardsUiState::setSelectedTaskId(std::optional<QString> taskId) {
  if (selectedTaskId_ != taskId) {
    selectedTaskId_ = std::move(taskId);
    Q_EMIT changed();
  }
}

void BoardsUiState::showTaskInBoardView(const QString& taskId) {
  // Both fields are stored before the single signal, so no listener sees the board view paired
  // with the old selection.
  if (viewMode_ != BoardsPageViewMode::boards || selectedTaskId_ != taskId) {
    viewMode_ = BoardsPageViewMode::boards;
    selectedTaskId_ = taskId;
    Q_EMIT changed();
  }
}

void BoardsUiState::setScheduleTaskAction(ScheduleTaskAction action) {
  // A std::function cannot be compared with another, so this setter emits on each call.
  scheduleTaskAction_ = std::move(action);
  Q_EMIT changed();
}

void BoardsUiState::scheduleOpenLinkedTask(const QString& workspaceId, const QString& boardId, const QString& taskId) {
  showTaskInBoardView(taskId);
  WorkspaceController& controller = services_.controller();
  controller.setRoute(WorkspaceRoute::boards);
  BoardsActions(controller).selectWorkspace(workspaceId);
  BoardsActions(controller).selectBoard(boardId);
}
