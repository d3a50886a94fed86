/*
 * Derives what the boards page shows from the workspace state and its records: the current space,
 * board columns, lane sizes, task positions, labels and messages. Nothing here changes its input;
 * results are new values, except the space lookups, which return pointers into the state's list.
 * Two mappings belong together: shownTaskPositions turns the filtered view into full-list indices,
 * and resolveActualTaskIndex uses it to bring a drop in that view back to the full list.
 */
#include "features/boards/domain/boards_page_rules.h"

#include <QSet>
#include <algorithm>

#include "app/state/workspace_state.h"
#include "model/boards/task_rules.h"

// The pointer leads into the list held by the state, so it must not be kept once that list changes
// or goes away.
const TaskWorkspace* findBoardWorkspace(const WorkspaceState& state, const QString& workspaceId) {
  for (const TaskWorkspace& space : listItems(state.workspaces)) {
    if (space.id == workspaceId) {
      return &space;
    }
  }
  return nullptr;
}

const TaskWorkspace* currentBoardWorkspace(const WorkspaceState& state) {
  // An id that no longer names a space is not an error: the first space stands in, and
  // activeWorkspaceId itself stays as it was.
  if (const TaskWorkspace* space = findBoardWorkspace(state, state.activeWorkspaceId)) {
    return space;
  }
  const std::vector<TaskWorkspace>& spaces = listItems(state.workspaces);
  return spaces.empty() ? nullptr : &spaces.front();
}

namespace {

// Only the whole trimmed text counts as a placeholder, and case matters: "Local board" is hidden,
// "Local board 2" is shown. The Chinese text is decoded as UTF-8, because QLatin1String would
// misread its bytes.
std::optional<QString> visibleUnlessPlaceholder(const QString& text, const char* english, const char* chinese) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || trimmed == QLatin1String(english) || trimmed == QString::fromUtf8(chinese)) {
    return std::nullopt;
  }
  return trimmed;
}

}  // namespace

std::optional<QString> visibleWorkspaceDescription(const TaskWorkspace& space) {
  return visibleUnlessPlaceholder(space.description, "Local task workspace", "本地任务工作区");
}

std::optional<QString> visibleBoardFocus(const TaskBoard& board) {
  return visibleUnlessPlaceholder(board.focus, "Local board", "本地看板");
}

// The count includes completed tasks. The team is compared in lower case but shown as typed: three
// tasks and team "Ops" give "3 个任务 / Ops", while "LOCAL" adds nothing.
QString boardMetaLine(const TaskBoard& board) {
  QString line = QString::number(board.tasks.size()) + QStringLiteral(" 个任务");
  const QString team = board.team.trimmed();
  if (!team.isEmpty() && team.toLower() != QLatin1String("local")) {
    line += QStringLiteral(" / ") + team;
  }
  return line;
}

// With boards A, B, C and stored columns [B, X] and [X], the result is [B], [A], [C]: X names no
// board, so the second column ends up empty and is dropped. The columns hold board values, not
// pointers into the space.
QList<QList<TaskBoard>> resolveBoardColumns(const TaskWorkspace& space) {
  QList<QList<TaskBoard>> columns;
  QSet<QString> named;
  auto boardOf = [&space](const QString& id) -> const TaskBoard* {
    for (const TaskBoard& board : space.boards) {
      if (board.id == id) {
        return &board;
      }
    }
    return nullptr;
  };
  for (const QStringList& stored : space.boardColumns) {
    QList<TaskBoard> column;
    for (const QString& id : stored) {
      if (const TaskBoard* board = boardOf(id)) {
        column.append(*board);
        named.insert(id);
      }
    }
    if (!column.isEmpty()) {
      columns.append(column);
    }
  }
  // Gives a column to each board the stored layout misses, so that no board disappears from the
  // page.
  for (const TaskBoard& board : space.boards) {
    if (!named.contains(board.id)) {
      columns.append(QList<TaskBoard>{board});
    }
  }
  return columns;
}

BoardLaneLayout boardLaneLayout(int bodyWidth, int bodyHeight, int columnCount) {
  BoardLaneLayout layout;
  layout.availableWidth = std::max(bodyWidth - BoardLaneLayout::rightMargin, 0);
  // n lanes need n * 288 + (n - 1) * 10, hence the gap added to both sides of the division. A body
  // 1200 wide leaves 1192, and 1202 / 298 gives 4. The minimum of 1 keeps the lane count from
  // becoming zero, which would break the division below.
  const int fitting = std::max(1, (layout.availableWidth + BoardLaneLayout::laneGap) /
                                      (BoardLaneLayout::minLaneWidth + BoardLaneLayout::laneGap));
  // At least one lane more than there are columns. With 1192 available, 2 columns give 4 lanes of
  // 290; 5 columns give 6 lanes, whose share of 190 is raised to 288, so together they are wider
  // than the body.
  layout.laneCount = std::max(columnCount + 1, fitting);
  layout.laneWidth = std::max((layout.availableWidth - (layout.laneCount - 1) * BoardLaneLayout::laneGap) /
                                  layout.laneCount,
                              BoardLaneLayout::minLaneWidth);
  layout.laneHeight = std::max(bodyHeight - 4, 0);
  return layout;
}

// The index in the result is the shown position and the value is the full-list position, in
// ascending order; resolveActualTaskIndex relies on both.
QList<int> shownTaskPositions(const TaskBoard& board, bool showCompleted) {
  QList<int> positions;
  positions.reserve(board.tasks.size());
  for (int i = 0; i < board.tasks.size(); ++i) {
    if (showCompleted || !isTaskCompleted(board.tasks[i])) {
      positions.append(i);
    }
  }
  return positions;
}

// With tasks open, done, open, done and completed ones hidden, the shown positions map to 0 and 2.
// A drop at 0 gives 0, at 1 gives 2, and at 2 or beyond gives 3, right behind the last open task.
// With completed tasks shown, the position is returned unchecked.
int resolveActualTaskIndex(const TaskBoard& board, bool showCompleted, int shownPosition) {
  if (showCompleted) {
    return shownPosition;
  }
  const QList<int> positions = shownTaskPositions(board, false);
  if (!positions.isEmpty()) {
    // Also catches negative positions before they could be used as an index.
    if (shownPosition < 1) {
      return positions.front();
    }
    if (shownPosition < positions.size()) {
      return positions[shownPosition];
    }
    return positions.back() + 1;
  }
  // Reached only when no task is open, so a non-empty board gives 0, ahead of its completed tasks,
  // and an empty one gives its size, also 0.
  for (int i = 0; i < board.tasks.size(); ++i) {
    if (isTaskCompleted(board.tasks[i])) {
      return i;
    }
  }
  return int(board.tasks.size());
}

int completedTaskCount(const TaskBoard& board) {
  return int(std::count_if(board.tasks.begin(), board.tasks.end(), [](const TaskItem& t) { return isTaskCompleted(t); }));
}

QStringList boardVisibleTaskTags(const TaskItem& task) {
  QStringList tags;
  for (const QString& tag : task.tags) {
    const QString trimmed = tag.trimmed();
    if (!trimmed.isEmpty() && trimmed.toLower() != QLatin1String("local")) {
      // Trimming serves only the test; the tag is kept with its own blanks and case.
      tags.append(tag);
    }
  }
  return tags;
}

std::optional<QString> boardTaskDescriptionText(const TaskItem& task) {
  const QString trimmed = task.description.trimmed();
  if (trimmed.isEmpty() || trimmed == QLatin1String("Local task placeholder")) {
    return std::nullopt;
  }
  return trimmed;
}

// The description is taken from the argument, not from the task, and placeholder text is not
// filtered here; boardTaskDescriptionText does that.
QString boardTaskTooltipMessage(const TaskItem& task, const std::optional<QString>& description) {
  QStringList parts;
  const QString title = task.title.trimmed();
  if (!title.isEmpty()) {
    parts.append(title);
  }
  if (description && !description->trimmed().isEmpty()) {
    parts.append(description->trimmed());
  }
  const QString created = task.createdAt.value_or(QString()).trimmed();
  if (!created.isEmpty()) {
    parts.append(QStringLiteral("创建时间：") + created);
  }
  return parts.join(QStringLiteral("\n\n"));
}

QString boardTaskColorHex(const QString& colorHex, const QString& priority) {
  return normalizeTaskColorHex(colorHex, priority);
}

BoardStatusLabel boardTaskStatusLabel(const TaskItem& task) {
  // Tested before the priority, so a completed task with high priority still reads as completed.
  // An unknown priority ends up with the medium label.
  if (isTaskCompleted(task)) {
    return {QStringLiteral("已完成"), QStringLiteral("#7B8794")};
  }
  if (task.priority == kTaskPriorityHigh) {
    return {QStringLiteral("高优先"), QStringLiteral("#C16455")};
  }
  if (task.priority == kTaskPriorityLow) {
    return {QStringLiteral("低优先"), QStringLiteral("#2D68C4")};
  }
  return {QStringLiteral("中优先"), QStringLiteral("#C48A2D")};
}

// Returns copies, so the result does not depend on the state staying unchanged.
std::vector<TaskWorkspace> taskDialogCandidateWorkspaces(const WorkspaceState& state, const TaskWorkspace& space,
                                                         bool showAllWorkspaces) {
  if (showAllWorkspaces) {
    return listItems(state.workspaces);
  }
  return {space};
}

// The list is not checked for repeats: a default equal to one of the fixed colours would appear
// twice.
QStringList taskEditorColorPresets(const QString& priority) {
  return {defaultTaskColorHex(priority), QStringLiteral("#4B7BEC"), QStringLiteral("#10AC84"),
          QStringLiteral("#F59E0B"),     QStringLiteral("#EF4444"), QStringLiteral("#8B5CF6"),
          QStringLiteral("#14B8A6"),     QStringLiteral("#111827")};
}

QString taskPriorityLabel(const QString& priority) {
  if (priority == kTaskPriorityHigh) {
    return QStringLiteral("高优先");
  }
  if (priority == kTaskPriorityLow) {
    return QStringLiteral("低优先");
  }
  return QStringLiteral("中优先");
}

// Only the exact text "high" gives the stronger label; any other value, blank included, gives the
// weaker one. taskUrgencyLabel works the same way.
QString taskImportanceLabel(const QString& importance) {
  return importance == QLatin1String("high") ? QStringLiteral("重要") : QStringLiteral("普通");
}

QString taskUrgencyLabel(const QString& urgency) {
  return urgency == QLatin1String("high") ? QStringLiteral("紧急") : QStringLiteral("不紧急");
}

QString colorAfterPriorityChange(const QString& colorInput, const QString& oldPriority, const QString& newPriority) {
  // Blanks and case are evened out on the input only, so the match needs an upper-case default:
  // for #AABBCC, the input " #aabbcc " counts as untouched. A colour the user picked is returned
  // exactly as typed.
  if (colorInput.trimmed().toUpper() == defaultTaskColorHex(oldPriority)) {
    return defaultTaskColorHex(newPriority);
  }
  return colorInput;
}

// The count goes in as given, zero included, so whether to show the message is for the caller to
// decide; the same holds for clearedCompletedMessage.
QString urgencyPromotionMessage(int count) {
  return QStringLiteral("有 ") + QString::number(count) + QStringLiteral(" 条任务因临近截止，已自动调整为“紧急”。");
}

QString clearedCompletedMessage(int count) {
  return QStringLiteral("已清空 ") + QString::number(count) + QStringLiteral(" 个已完成任务。");
}
