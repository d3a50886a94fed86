#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "app/state/workspace_state.h"

class WorkspaceController;

// Why an operation that needs an existing space or a valid index stopped; the state is left
// as it was.
struct BoardsActionError {
  QString message;
};

// The values the task editor hands over for a new or edited task.
struct TaskDraft {
  QString title;
  QString description;
  QString due;
  QString priority;
  QString importance;
  QString urgency;
  QString colorHex;
};

// The controller's board operations, reached as BoardsActions(controller). Each builds a new list
// of spaces (unchanged records carried over), replaces the state and notifies and persists.
// A refusal leaves the very same state, notifies nobody and writes nothing. Events linked to
// a task follow its completion and its deletion.
class BoardsActions {
 public:
  explicit BoardsActions(WorkspaceController& controller) : controller_(controller) {}

  // --- tasks ---------------------------------------------------------------------------------
  void createTask(const QString& workspaceId, const QString& boardId, const TaskDraft& draft);
  // Refused when a space, the task or (mended) the target board is missing.
  void updateTask(const QString& workspaceId, const QString& boardId, const QString& taskId,
                  const QString& targetWorkspaceId, const QString& targetBoardId, const TaskDraft& draft);
  void deleteTask(const QString& workspaceId, const QString& boardId, const QString& taskId);
  void toggleTaskCompleted(const QString& workspaceId, const QString& boardId, const QString& taskId, bool completed);
  int clearCompletedTasks(const QString& workspaceId, const QString& boardId);
  // Refused when the target board is not in the space: the task would otherwise be lost.
  void moveTask(const QString& workspaceId, const QString& fromBoardId, const QString& toBoardId, const QString& taskId,
                int targetIndex);

  // --- boards --------------------------------------------------------------------------------
  std::optional<BoardsActionError> createBoard(const QString& workspaceId, const QString& name);
  void renameBoard(const QString& workspaceId, const QString& boardId, const QString& name);
  std::optional<BoardsActionError> deleteBoard(const QString& workspaceId, const QString& boardId);
  void moveBoard(const QString& workspaceId, const QString& boardId, int targetColumnIndex, bool asNewColumn,
                 std::optional<int> targetBoardIndex = std::nullopt);
  // Refused for equal ids, a board not in the source space or an unknown target space.
  void moveBoardToWorkspace(const QString& boardId, const QString& fromWorkspaceId, const QString& toWorkspaceId);

  // --- spaces and selection ------------------------------------------------------------------
  void createWorkspace(const QString& name, const QString& description);
  void renameWorkspace(const QString& workspaceId, const QString& name, const QString& description);
  bool deleteWorkspace(const QString& workspaceId);
  std::optional<BoardsActionError> reorderWorkspaces(int newIndex, int oldIndex);
  std::optional<BoardsActionError> selectWorkspace(const QString& workspaceId);
  void selectBoard(const QString& boardId);

  // --- quadrant order ------------------------------------------------------------------------
  void moveTaskInQuadrant(const QString& workspaceId, const QString& boardId, const QString& taskId,
                          const QString& targetQuadrantId, int targetIndex, std::optional<int> sourceIndex);
  // Raises the urgency of tasks that came due; returns how many changed.
  int promoteUpcomingTaskUrgency();

  // --- pure helpers --------------------------------------------------------------------------
  static SharedList<TaskWorkspace> applyTaskCompletionToWorkspaces(const SharedList<TaskWorkspace>& spaces,
                                                                   bool completed, const QString& taskId);
  static SharedList<ScheduleEvent> applyTaskCompletionToEvents(const SharedList<ScheduleEvent>& events, bool completed,
                                                               const QString& taskId);
  static TaskWorkspace reindexQuadrant(const TaskWorkspace& space, const QString& quadrantId,
                                       const std::optional<QList<TaskItem>>& overrideEntries = std::nullopt);

 private:
  static SharedList<ScheduleEvent> removeLinkedTaskEvents(const SharedList<ScheduleEvent>& events,
                                                          const QStringList& taskIds);
  static int compareQuadrantTasksForReflow(const TaskItem& a, const TaskItem& b);
  static qint64 nextQuadrantOrder(const TaskWorkspace& space, const QString& quadrantId);
  static std::pair<QString, QString> quadrantSignals(const QString& quadrantId);
  static TaskWorkspace reflowQuadrantOrder(const TaskWorkspace& space, const QString& fromQuadrantId,
                                           std::optional<int> sourceIndex, int targetIndex, const QString& toQuadrantId,
                                           const QString& taskId);

  const WorkspaceState& state() const;
  void commit(std::vector<TaskWorkspace> spaces, const QString& workspaceId, const QString& boardId,
              std::optional<SharedList<ScheduleEvent>> events = std::nullopt);
  void commitSelection(const QString& workspaceId, const QString& boardId);

  WorkspaceController& controller_;
};
