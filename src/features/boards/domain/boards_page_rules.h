#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "model/boards/task_workspace.h"

struct WorkspaceState;

// What the boards page derives from the state on every build. Pure: no widgets, no state.

// The space named by activeWorkspaceId, else the first space; null when there is none.
const TaskWorkspace* currentBoardWorkspace(const WorkspaceState& state);
const TaskWorkspace* findBoardWorkspace(const WorkspaceState& state, const QString& workspaceId);

// Trimmed description, none for the empty text and the placeholder descriptions.
std::optional<QString> visibleWorkspaceDescription(const TaskWorkspace& space);
// Trimmed focus, none for the empty text and the placeholder focus lines.
std::optional<QString> visibleBoardFocus(const TaskBoard& board);
// "n 个任务", followed by " / team" for a team other than blank or "local".
QString boardMetaLine(const TaskBoard& board);

// The space's columns of boards: stored columns in order (unknown ids skipped, repeats kept,
// empty columns dropped), then every board no column names, one column each.
QList<QList<TaskBoard>> resolveBoardColumns(const TaskWorkspace& space);

// Where the lanes of the board view go for a body of the given size.
struct BoardLaneLayout {
  int availableWidth = 0;
  int laneCount = 0;
  int laneWidth = 0;
  int laneHeight = 0;
  static constexpr int laneGap = 10;
  static constexpr int minLaneWidth = 288;
  static constexpr int rightMargin = 8;
};
BoardLaneLayout boardLaneLayout(int bodyWidth, int bodyHeight, int columnCount);

// Positions in the board's full task list of the tasks shown, in order.
QList<int> shownTaskPositions(const TaskBoard& board, bool showCompleted);
// The full-list index for a drop at shown position v.
int resolveActualTaskIndex(const TaskBoard& board, bool showCompleted, int shownPosition);
int completedTaskCount(const TaskBoard& board);

// Tags other than blank ones and "local" (any case, blanks around), as stored.
QStringList boardVisibleTaskTags(const TaskItem& task);
// Trimmed description, none when empty or the placeholder text.
std::optional<QString> boardTaskDescriptionText(const TaskItem& task);
// Title, description and creation time, the non-empty ones joined by a blank line.
QString boardTaskTooltipMessage(const TaskItem& task, const std::optional<QString>& description);
// "#RRGGBB" of the task's colour normalised against its priority.
QString boardTaskColorHex(const QString& colorHex, const QString& priority);

struct BoardStatusLabel {
  QString label;
  QString colorHex;
};
// "已完成", else the priority's label, with its colour.
BoardStatusLabel boardTaskStatusLabel(const TaskItem& task);

// The spaces the task editor offers: all spaces, or only the given one.
std::vector<TaskWorkspace> taskDialogCandidateWorkspaces(const WorkspaceState& state, const TaskWorkspace& space,
                                                         bool showAllWorkspaces);

// The task editor's eight swatches for a priority, its default first.
QStringList taskEditorColorPresets(const QString& priority);
QString taskPriorityLabel(const QString& priority);
QString taskImportanceLabel(const QString& importance);
QString taskUrgencyLabel(const QString& urgency);
// After a priority change: the colour input's new text (the new default when the input still
// held the old priority's default, else unchanged).
QString colorAfterPriorityChange(const QString& colorInput, const QString& oldPriority, const QString& newPriority);

// The messages the page shows after its operations.
QString urgencyPromotionMessage(int count);
QString clearedCompletedMessage(int count);
