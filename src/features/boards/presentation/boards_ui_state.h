#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "model/boards/task_workspace.h"

class ShellServices;
class QWidget;

enum class BoardsPageViewMode { boards, quadrant };

// The boards route's view state of one shell. The quick-create sheet and the schedule reach
// it from other routes, before the page may exist, so it lives with the shell's services and
// not with the page. Nothing of it is saved.
class BoardsUiState : public QObject {
  Q_OBJECT
 public:
  // Opens the schedule's event editor for a task: the context, the task's space, board id and task.
  using ScheduleTaskAction = std::function<QCoro::Task<void>(QWidget*, TaskWorkspace, QString, TaskItem)>;

  // The state of that shell, created on first use.
  static BoardsUiState& of(ShellServices& services);

  BoardsPageViewMode viewMode() const { return viewMode_; }
  bool showCompletedTasks() const { return showCompletedTasks_; }
  bool showAllWorkspaces() const { return showAllWorkspaces_; }
  const std::optional<QString>& selectedTaskId() const { return selectedTaskId_; }

  void setViewMode(BoardsPageViewMode mode);
  void setShowCompletedTasks(bool show);
  void setShowAllWorkspaces(bool all);
  void setSelectedTaskId(std::optional<QString> taskId);
  // Board view with the task selected, as one change.
  void showTaskInBoardView(const QString& taskId);

  // The schedule fills this in; the task menus offer "排入日程" only once it is set.
  void setScheduleTaskAction(ScheduleTaskAction action);
  const ScheduleTaskAction& scheduleTaskAction() const { return scheduleTaskAction_; }

  // Shows a task the schedule links to: board view and the task selected, then the boards
  // route, then its space and board. The route comes before the selection because entering
  // the route selects the first space.
  void scheduleOpenLinkedTask(const QString& workspaceId, const QString& boardId, const QString& taskId);

 Q_SIGNALS:
  void changed();

 private:
  explicit BoardsUiState(ShellServices& services);

  ShellServices& services_;
  BoardsPageViewMode viewMode_ = BoardsPageViewMode::boards;
  bool showCompletedTasks_ = true;
  bool showAllWorkspaces_ = false;
  std::optional<QString> selectedTaskId_;
  ScheduleTaskAction scheduleTaskAction_;
};
