#include "features/boards/boards_actions.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>

#include "app/state/workspace_controller.h"
#include "base/date_time.h"
#include "base/unique_clock.h"
#include "model/schedule/schedule_event.h"

namespace {

using Spaces = std::vector<TaskWorkspace>;

int findSpace(const Spaces& spaces, const QString& id) {
  const auto it = std::find_if(spaces.begin(), spaces.end(), [&](const TaskWorkspace& s) { return s.id == id; });
  return it == spaces.end() ? -1 : static_cast<int>(it - spaces.begin());
}

int findBoard(const TaskWorkspace& space, const QString& id) {
  for (int i = 0; i < space.boards.size(); ++i) {
    if (space.boards[i].id == id) return i;
  }
  return -1;
}

int findTask(const TaskBoard& board, const QString& id) {
  for (int i = 0; i < board.tasks.size(); ++i) {
    if (board.tasks[i].id == id) return i;
  }
  return -1;
}

TaskWorkspace withBoards(const TaskWorkspace& space, const QList<TaskBoard>& boards) {
  return space.copyWith({.boards = boards});
}

TaskBoard withTasks(const TaskBoard& board, const QList<TaskItem>& tasks) { return board.copyWith({.tasks = tasks}); }

// A board leaves every column; columns left empty go.
QList<QStringList> withoutBoard(const QList<QStringList>& columns, const QString& boardId) {
  QList<QStringList> out;
  for (QStringList column : columns) {
    column.removeAll(boardId);
    if (!column.isEmpty()) out.append(column);
  }
  return out;
}

struct NormalizedDraft {
  QString priority, importance, urgency, due, colorHex;
};

NormalizedDraft normalize(const TaskDraft& draft) {
  NormalizedDraft out;
  out.priority = normalizeTaskPriority(draft.priority);
  out.colorHex = normalizeTaskColorHex(draft.colorHex, out.priority);
  out.importance = normalizeTaskImportance(draft.importance, out.priority);
  out.due = draft.due.trimmed();
  out.urgency = promoteTaskUrgencyByDue(normalizeTaskUrgency(draft.urgency, out.priority, out.due), out.due);
  return out;
}

QList<TaskItem> quadrantTasks(const TaskWorkspace& space, const QString& quadrantId, const QString& exceptId = {}) {
  QList<TaskItem> out;
  for (const TaskBoard& board : space.boards) {
    for (const TaskItem& task : board.tasks) {
      if (task.id != exceptId && taskQuadrantId(task) == quadrantId) out.append(task);
    }
  }
  return out;
}

}  // namespace

const WorkspaceState& BoardsActions::state() const { return controller_.state(); }

void BoardsActions::commit(Spaces spaces, const QString& workspaceId, const QString& boardId,
                           std::optional<SharedList<ScheduleEvent>> events) {
  WorkspaceStateChanges changes;
  changes.workspaces = makeSharedList(std::move(spaces));
  changes.activeWorkspaceId = workspaceId;
  changes.activeBoardId = boardId;
  changes.events = std::move(events);
  controller_.replaceState(state().copyWith(changes));
  controller_.notifyAndPersist();
}

void BoardsActions::commitSelection(const QString& workspaceId, const QString& boardId) {
  controller_.replaceState(state().copyWith({.activeWorkspaceId = workspaceId, .activeBoardId = boardId}));
  controller_.notifyAndPersist();
}

// --- tasks ---------------------------------------------------------------------------------

void BoardsActions::createTask(const QString& workspaceId, const QString& boardId, const TaskDraft& draft) {
  Spaces spaces = listItems(state().workspaces);
  const int si = findSpace(spaces, workspaceId);
  const int bi = si < 0 ? -1 : findBoard(spaces[si], boardId);
  if (bi >= 0) {
    // One clock reading gives both the id and the creation time.
    const qint64 micros = uniqueMicrosecondsSinceEpoch();
    const NormalizedDraft values = normalize(draft);
    TaskItem task;
    task.id = QStringLiteral("task-") + QString::number(micros);
    task.title = draft.title;
    task.description = draft.description;
    task.status = kTaskStatusPlanned;
    task.priority = values.priority;
    task.importance = values.importance;
    task.urgency = values.urgency;
    task.due = values.due;
    task.colorHex = values.colorHex;
    task.createdAt = formatTaskTimestamp(QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::LocalTime));
    task.quadrantOrder = nextQuadrantOrder(spaces[si], taskQuadrantId(task));
    QList<TaskBoard> boards = spaces[si].boards;
    QList<TaskItem> tasks = boards[bi].tasks;
    tasks.append(task);
    boards[bi] = withTasks(boards[bi], sortTaskItems(tasks));
    spaces[si] = withBoards(spaces[si], boards);
  }
  commit(std::move(spaces), workspaceId, boardId);
}

void BoardsActions::updateTask(const QString& workspaceId, const QString& boardId, const QString& taskId,
                               const QString& targetWorkspaceId, const QString& targetBoardId, const TaskDraft& draft) {
  const NormalizedDraft values = normalize(draft);
  const QString toSpaceId = targetWorkspaceId.trimmed().isEmpty() ? workspaceId : targetWorkspaceId.trimmed();
  const QString toBoardId = targetBoardId.trimmed().isEmpty() ? boardId : targetBoardId.trimmed();
  Spaces spaces = listItems(state().workspaces);
  const int si = findSpace(spaces, workspaceId);
  const int ti = findSpace(spaces, toSpaceId);
  if (si < 0 || ti < 0) return;
  const int bi = findBoard(spaces[si], boardId);
  const int taskIndex = bi < 0 ? -1 : findTask(spaces[si].boards[bi], taskId);
  // A target board outside the target space would take the task nowhere.
  if (taskIndex < 0 || findBoard(spaces[ti], toBoardId) < 0) return;
  const TaskItem before = spaces[si].boards[bi].tasks[taskIndex];
  const QString oldQuadrant = taskQuadrantId(before);
  TaskItem edited = before;
  edited.title = draft.title;
  edited.description = draft.description;
  edited.due = values.due;
  edited.priority = values.priority;
  edited.importance = values.importance;
  edited.urgency = values.urgency;
  edited.colorHex = values.colorHex;

  QList<TaskBoard> sourceBoards = spaces[si].boards;
  QList<TaskItem> sourceTasks = sourceBoards[bi].tasks;
  sourceTasks.removeAt(taskIndex);
  sourceBoards[bi] = withTasks(sourceBoards[bi], sourceTasks);
  const TaskWorkspace source = reindexQuadrant(withBoards(spaces[si], sourceBoards), oldQuadrant);

  const TaskWorkspace& targetBase = ti == si ? source : spaces[ti];
  QList<TaskBoard> targetBoards = targetBase.boards;
  const int tbi = findBoard(targetBase, toBoardId);
  QList<TaskItem> targetTasks = targetBoards[tbi].tasks;
  targetTasks.append(edited);
  targetBoards[tbi] = withTasks(targetBoards[tbi], targetTasks);
  const TaskWorkspace target = withBoards(targetBase, targetBoards);

  const QString newQuadrant = taskQuadrantId(edited);
  QList<TaskItem> entries = quadrantTasks(target, newQuadrant, edited.id);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TaskItem& a, const TaskItem& b) { return compareQuadrantTasksForReflow(a, b) < 0; });
  qint64 index = entries.size();
  if (ti == si && newQuadrant == oldQuadrant && before.quadrantOrder) index = *before.quadrantOrder;
  index = std::clamp<qint64>(index, 0, entries.size());
  entries.insert(index, edited);
  spaces[si] = source;
  spaces[ti] = reindexQuadrant(target, newQuadrant, entries);
  commit(std::move(spaces), toSpaceId, toBoardId);
}

void BoardsActions::deleteTask(const QString& workspaceId, const QString& boardId, const QString& taskId) {
  Spaces spaces = listItems(state().workspaces);
  const int si = findSpace(spaces, workspaceId);
  const int bi = si < 0 ? -1 : findBoard(spaces[si], boardId);
  if (bi >= 0) {
    QList<TaskBoard> boards = spaces[si].boards;
    QList<TaskItem> tasks = boards[bi].tasks;
    tasks.removeIf([&](const TaskItem& t) { return t.id == taskId; });
    boards[bi] = withTasks(boards[bi], tasks);
    spaces[si] = withBoards(spaces[si], boards);
  }
  commit(std::move(spaces), workspaceId, boardId, removeLinkedTaskEvents(state().events, {taskId}));
}

void BoardsActions::toggleTaskCompleted(const QString& workspaceId, const QString& boardId, const QString& taskId,
                                        bool completed) {
  const SharedList<TaskWorkspace> spaces = applyTaskCompletionToWorkspaces(state().workspaces, completed, taskId);
  const SharedList<ScheduleEvent> events = applyTaskCompletionToEvents(state().events, completed, taskId);
  commit(listItems(spaces), workspaceId, boardId, events);
}

int BoardsActions::clearCompletedTasks(const QString& workspaceId, const QString& boardId) {
  Spaces spaces = listItems(state().workspaces);
  const int si = findSpace(spaces, workspaceId);
  const int bi = si < 0 ? -1 : findBoard(spaces[si], boardId);
  if (bi < 0) return 0;
  QStringList removed;
  QList<TaskItem> kept;
  for (const TaskItem& task : spaces[si].boards[bi].tasks) {
    if (isTaskCompleted(task)) {
      removed.append(task.id);
    } else {
      kept.append(task);
    }
  }
  if (removed.isEmpty()) return 0;
  QList<TaskBoard> boards = spaces[si].boards;
  boards[bi] = withTasks(boards[bi], kept);
  spaces[si] = withBoards(spaces[si], boards);
  commit(std::move(spaces), workspaceId, boardId, removeLinkedTaskEvents(state().events, removed));
  return static_cast<int>(removed.size());
}

void BoardsActions::moveTask(const QString& workspaceId, const QString& fromBoardId, const QString& toBoardId,
                             const QString& taskId, int targetIndex) {
  Spaces spaces = listItems(state().workspaces);
  const int si = findSpace(spaces, workspaceId);
  if (si >= 0) {
    const int toIndex = findBoard(spaces[si], toBoardId);
    if (toIndex < 0) return;  // the task would leave its board and land nowhere
    const int fromIndex = findBoard(spaces[si], fromBoardId);
    const int taskIndex = fromIndex < 0 ? -1 : findTask(spaces[si].boards[fromIndex], taskId);
    if (taskIndex >= 0) {
      QList<TaskBoard> boards = spaces[si].boards;
      QList<TaskItem> fromTasks = boards[fromIndex].tasks;
      const TaskItem task = fromTasks.takeAt(taskIndex);
      boards[fromIndex] = withTasks(boards[fromIndex], fromTasks);
      QList<TaskItem> toTasks = boards[toIndex].tasks;
      int index = targetIndex;
      if (fromIndex == toIndex && taskIndex < targetIndex) --index;
      index = std::clamp<int>(index, 0, static_cast<int>(toTasks.size()));
      toTasks.insert(index, task);
      boards[toIndex] = withTasks(boards[toIndex], toTasks);
      spaces[si] = withBoards(spaces[si], boards);
    }
  }
  commit(std::move(spaces), workspaceId, toBoardId);
}

// --- boards --------------------------------------------------------------------------------

std::optional<BoardsActionError> BoardsActions::createBoard(const QString& workspaceId, const QString& name) {
  Spaces spaces = listItems(state().workspaces);
  const int si = findSpace(spaces, workspaceId);
  if (si < 0) return BoardsActionError{QStringLiteral("看板空间不存在。")};
  const TaskBoard board{makeTimeId(QStringLiteral("board-")), name, {}, {}, {}};
  QList<TaskBoard> boards = spaces[si].boards;
  boards.append(board);
  QList<QStringList> columns = spaces[si].boardColumns;
  columns.append(QStringList{board.id});
  spaces[si] = spaces[si].copyWith({.boards = boards, .boardColumns = columns});
  commit(std::move(spaces), workspaceId, board.id);
  return std::nullopt;
}

void BoardsActions::renameBoard(const QString& workspaceId, const QString& boardId, const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return;
  Spaces spaces = listItems(state().workspaces);
  const int si = findSpace(spaces, workspaceId);
  const int bi = si < 0 ? -1 : findBoard(spaces[si], boardId);
  if (bi >= 0) {
    QList<TaskBoard> boards = spaces[si].boards;
    boards[bi] = boards[bi].copyWith({.name = trimmed});
    spaces[si] = withBoards(spaces[si], boards);
  }
  commit(std::move(spaces), workspaceId, boardId);
}

std::optional<BoardsActionError> BoardsActions::deleteBoard(const QString& workspaceId, const QString& boardId) {
  Spaces spaces = listItems(state().workspaces);
  const int si = findSpace(spaces, workspaceId);
  if (si < 0) return BoardsActionError{QStringLiteral("看板空间不存在。")};
  QStringList taskIds;
  QList<TaskBoard> boards;
  for (const TaskBoard& board : spaces[si].boards) {
    if (board.id == boardId) {
      for (const TaskItem& task : board.tasks) taskIds.append(task.id);
    } else {
      boards.append(board);
    }
  }
  spaces[si] = spaces[si].copyWith({.boards = boards, .boardColumns = withoutBoard(spaces[si].boardColumns, boardId)});
  const QString next = boards.isEmpty() ? QString() : boards.front().id;
  commit(std::move(spaces), workspaceId, next, removeLinkedTaskEvents(state().events, taskIds));
  return std::nullopt;
}

void BoardsActions::moveBoard(const QString& workspaceId, const QString& boardId, int targetColumnIndex,
                              bool asNewColumn, std::optional<int> targetBoardIndex) {
  Spaces spaces = listItems(state().workspaces);
  const int si = findSpace(spaces, workspaceId);
  if (si >= 0) {
    QList<QStringList> columns = spaces[si].boardColumns;
    if (columns.isEmpty()) {
      for (const TaskBoard& board : spaces[si].boards) columns.append(QStringList{board.id});
    }
    int sourceColumn = -1;
    int sourceIndex = -1;
    for (int c = 0; c < columns.size() && sourceColumn < 0; ++c) {
      const qsizetype at = columns[c].indexOf(boardId);
      if (at >= 0) {
        sourceColumn = c;
        sourceIndex = static_cast<int>(at);
      }
    }
    if (sourceColumn >= 0) {
      const bool sourceHeldOnlyThis = columns[sourceColumn].size() == 1;
      columns[sourceColumn].removeAt(sourceIndex);
      columns.removeIf([](const QStringList& column) { return column.isEmpty(); });
      int c = targetColumnIndex;
      if (sourceHeldOnlyThis && sourceColumn < targetColumnIndex) --c;
      if (!asNewColumn && !columns.isEmpty()) {
        const int column = std::clamp<int>(c, 0, static_cast<int>(columns.size()) - 1);
        int position = targetBoardIndex.value_or(static_cast<int>(columns[column].size()));
        if (!sourceHeldOnlyThis && sourceColumn == targetColumnIndex && sourceIndex < position) --position;
        position = std::clamp<int>(position, 0, static_cast<int>(columns[column].size()));
        columns[column].insert(position, boardId);
      } else {
        columns.insert(std::clamp<int>(c, 0, static_cast<int>(columns.size())), QStringList{boardId});
      }
      spaces[si] = spaces[si].copyWith({.boardColumns = columns});
    }
  }
  commit(std::move(spaces), workspaceId, boardId);
}

void BoardsActions::moveBoardToWorkspace(const QString& boardId, const QString& fromWorkspaceId,
                                         const QString& toWorkspaceId) {
  if (fromWorkspaceId == toWorkspaceId) return;
  Spaces spaces = listItems(state().workspaces);
  const int si = findSpace(spaces, fromWorkspaceId);
  const int ti = findSpace(spaces, toWorkspaceId);
  const int bi = si < 0 ? -1 : findBoard(spaces[si], boardId);
  // An unknown target would drop the board from its space and place it nowhere.
  if (bi < 0 || ti < 0) return;
  QList<TaskBoard> sourceBoards = spaces[si].boards;
  const TaskBoard board = sourceBoards.takeAt(bi);
  spaces[si] =
      spaces[si].copyWith({.boards = sourceBoards, .boardColumns = withoutBoard(spaces[si].boardColumns, boardId)});
  QList<TaskBoard> targetBoards = spaces[ti].boards;
  targetBoards.append(board);
  QList<QStringList> columns = spaces[ti].boardColumns;
  if (columns.isEmpty()) {
    columns.append(QStringList{boardId});
  } else {
    columns.last().append(boardId);
  }
  spaces[ti] = spaces[ti].copyWith({.boards = targetBoards, .boardColumns = columns});
  QString activeBoard = state().activeBoardId;
  if (state().activeWorkspaceId == fromWorkspaceId && activeBoard == boardId && !sourceBoards.isEmpty()) {
    activeBoard = sourceBoards.front().id;
  }
  commit(std::move(spaces), state().activeWorkspaceId, activeBoard);
}

// --- spaces and selection ------------------------------------------------------------------

void BoardsActions::createWorkspace(const QString& name, const QString& description) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return;
  Spaces spaces = listItems(state().workspaces);
  TaskWorkspace space;
  space.id = makeTimeId(QStringLiteral("workspace-"));
  space.name = trimmed;
  space.description = description.trimmed();
  spaces.push_back(space);
  commit(std::move(spaces), space.id, state().activeBoardId);
}

void BoardsActions::renameWorkspace(const QString& workspaceId, const QString& name, const QString& description) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return;
  Spaces spaces = listItems(state().workspaces);
  const int si = findSpace(spaces, workspaceId);
  if (si >= 0) spaces[si] = spaces[si].copyWith({.name = trimmed, .description = description.trimmed()});
  commit(std::move(spaces), state().activeWorkspaceId, state().activeBoardId);
}

bool BoardsActions::deleteWorkspace(const QString& workspaceId) {
  const Spaces& current = listItems(state().workspaces);
  if (current.size() <= 1) return false;
  QStringList taskIds;
  Spaces kept;
  for (const TaskWorkspace& space : current) {
    if (space.id == workspaceId) {
      for (const TaskBoard& board : space.boards) {
        for (const TaskItem& task : board.tasks) taskIds.append(task.id);
      }
    } else {
      kept.push_back(space);
    }
  }
  if (kept.empty()) return false;
  const int selected = findSpace(kept, state().activeWorkspaceId);
  const TaskWorkspace& next = kept[selected >= 0 ? selected : 0];
  const QString nextId = next.id;
  const QString board = next.boards.isEmpty() ? state().activeBoardId : next.boards.front().id;
  commit(std::move(kept), nextId, board, removeLinkedTaskEvents(state().events, taskIds));
  return true;
}

std::optional<BoardsActionError> BoardsActions::reorderWorkspaces(int newIndex, int oldIndex) {
  Spaces spaces = listItems(state().workspaces);
  const int count = static_cast<int>(spaces.size());
  if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count) {
    return BoardsActionError{QStringLiteral("看板空间的位置无效。")};
  }
  TaskWorkspace moved = spaces[oldIndex];
  spaces.erase(spaces.begin() + oldIndex);
  const int at = oldIndex < newIndex ? newIndex - 1 : newIndex;
  spaces.insert(spaces.begin() + at, std::move(moved));
  commit(std::move(spaces), state().activeWorkspaceId, state().activeBoardId);
  return std::nullopt;
}

std::optional<BoardsActionError> BoardsActions::selectWorkspace(const QString& workspaceId) {
  const Spaces& spaces = listItems(state().workspaces);
  const int si = findSpace(spaces, workspaceId);
  if (si < 0) return BoardsActionError{QStringLiteral("看板空间不存在。")};
  const QString board = spaces[si].boards.isEmpty() ? state().activeBoardId : spaces[si].boards.front().id;
  commitSelection(workspaceId, board);
  return std::nullopt;
}

void BoardsActions::selectBoard(const QString& boardId) { commitSelection(state().activeWorkspaceId, boardId); }

// --- pure helpers --------------------------------------------------------------------------

SharedList<TaskWorkspace> BoardsActions::applyTaskCompletionToWorkspaces(const SharedList<TaskWorkspace>& spaces,
                                                                         bool completed, const QString& taskId) {
  const QString id = taskId.trimmed();
  if (id.isEmpty()) return spaces;
  // Only the boards holding the task get new lists: the others stay the lists the state
  // shares, so the views and the write find what changed by identity.
  Spaces out;
  for (const TaskWorkspace& space : listItems(spaces)) {
    QList<TaskBoard> boards = space.boards;
    bool spaceChanged = false;
    for (qsizetype b = 0; b < space.boards.size(); ++b) {
      if (findTask(space.boards[b], id) < 0) continue;
      QList<TaskItem> tasks = space.boards[b].tasks;
      for (TaskItem& task : tasks) {
        if (task.id != id) continue;
        task.completed = completed;
        if (completed) {
          task.status = kTaskStatusDone;
        } else if (task.status == kTaskStatusDone) {
          task.status = kTaskStatusPlanned;
        }
      }
      boards[b] = withTasks(space.boards[b], sortTaskItems(tasks));
      spaceChanged = true;
    }
    out.push_back(spaceChanged ? withBoards(space, boards) : space);
  }
  return makeSharedList(std::move(out));
}

SharedList<ScheduleEvent> BoardsActions::applyTaskCompletionToEvents(const SharedList<ScheduleEvent>& events,
                                                                     bool completed, const QString& taskId) {
  const QString id = taskId.trimmed();
  if (id.isEmpty()) return events;
  std::vector<ScheduleEvent> out = listItems(events);
  const QString now = currentTimestamp();
  for (ScheduleEvent& event : out) {
    if (event.linkedTaskId.trimmed() == id) {
      event.done = completed;
      event.updatedAt = now;
    }
  }
  return makeSharedList(sortScheduleEvents(out));
}

SharedList<ScheduleEvent> BoardsActions::removeLinkedTaskEvents(const SharedList<ScheduleEvent>& events,
                                                                const QStringList& taskIds) {
  QSet<QString> ids;
  for (const QString& id : taskIds) {
    if (!id.trimmed().isEmpty()) ids.insert(id.trimmed());
  }
  if (ids.isEmpty()) return events;
  std::vector<ScheduleEvent> out;
  for (const ScheduleEvent& event : listItems(events)) {
    if (!ids.contains(event.linkedTaskId.trimmed())) out.push_back(event);
  }
  return makeSharedList(std::move(out));
}

// --- quadrant order ------------------------------------------------------------------------

int BoardsActions::compareQuadrantTasksForReflow(const TaskItem& a, const TaskItem& b) {
  const bool doneA = isTaskCompleted(a);
  const bool doneB = isTaskCompleted(b);
  if (doneA != doneB) return doneA ? 1 : -1;
  if (a.quadrantOrder && b.quadrantOrder && *a.quadrantOrder != *b.quadrantOrder) {
    return *a.quadrantOrder < *b.quadrantOrder ? -1 : 1;
  }
  if (a.quadrantOrder.has_value() != b.quadrantOrder.has_value()) return a.quadrantOrder ? -1 : 1;
  if (const int due = QString::compare(a.due, b.due)) return due;
  if (const int title = QString::compare(a.title, b.title)) return title;
  return QString::compare(a.id, b.id);
}

qint64 BoardsActions::nextQuadrantOrder(const TaskWorkspace& space, const QString& quadrantId) {
  const QList<TaskItem> tasks = quadrantTasks(space, quadrantId);
  std::optional<qint64> highest;
  for (const TaskItem& task : tasks) {
    if (task.quadrantOrder && (!highest || *task.quadrantOrder > *highest)) highest = task.quadrantOrder;
  }
  return highest ? *highest + 1 : tasks.size();
}

std::pair<QString, QString> BoardsActions::quadrantSignals(const QString& quadrantId) {
  if (quadrantId == QStringLiteral("importantUrgent")) return {kTaskPriorityHigh, kTaskPriorityHigh};
  if (quadrantId == QStringLiteral("importantNotUrgent")) return {kTaskPriorityHigh, kTaskPriorityLow};
  if (quadrantId == QStringLiteral("notImportantUrgent")) return {kTaskPriorityLow, kTaskPriorityHigh};
  return {kTaskPriorityLow, kTaskPriorityLow};
}

TaskWorkspace BoardsActions::reindexQuadrant(const TaskWorkspace& space, const QString& quadrantId,
                                             const std::optional<QList<TaskItem>>& overrideEntries) {
  QList<TaskItem> entries;
  if (overrideEntries) {
    entries = *overrideEntries;
  } else {
    entries = quadrantTasks(space, quadrantId);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TaskItem& a, const TaskItem& b) { return compareQuadrantTasksForReflow(a, b) < 0; });
  }
  QHash<QString, qint64> positions;
  for (qsizetype i = 0; i < entries.size(); ++i) positions.insert(entries[i].id, i);
  QList<TaskBoard> boards = space.boards;
  for (TaskBoard& board : boards) {
    QList<TaskItem> tasks = board.tasks;
    bool changed = false;
    for (TaskItem& task : tasks) {
      const auto it = positions.constFind(task.id);
      if (it == positions.constEnd()) continue;
      task.quadrantOrder = it.value();
      changed = true;
    }
    if (changed) board = withTasks(board, tasks);
  }
  return withBoards(space, boards);
}

TaskWorkspace BoardsActions::reflowQuadrantOrder(const TaskWorkspace& space, const QString& fromQuadrantId,
                                                 std::optional<int> sourceIndex, int targetIndex,
                                                 const QString& toQuadrantId, const QString& taskId) {
  const auto [importance, urgency] = quadrantSignals(toQuadrantId);
  std::optional<TaskItem> found;
  for (const TaskBoard& board : space.boards) {
    const int at = findTask(board, taskId);
    if (at >= 0) {
      found = board.tasks[at];
      break;
    }
  }
  if (!found) return space;
  TaskItem moved = *found;
  moved.importance = importance;
  moved.urgency = urgency;
  const auto sorted = [&](const QString& quadrant) {
    QList<TaskItem> list = quadrantTasks(space, quadrant, taskId);
    std::stable_sort(list.begin(), list.end(),
                     [](const TaskItem& a, const TaskItem& b) { return compareQuadrantTasksForReflow(a, b) < 0; });
    return list;
  };
  const bool same = fromQuadrantId == toQuadrantId;
  const QList<TaskItem> sourceList = sorted(fromQuadrantId);
  QList<TaskItem> targetList = same ? sourceList : sorted(toQuadrantId);
  int index = targetIndex;
  if (same && sourceIndex && *sourceIndex < targetIndex) --index;
  index = std::clamp<int>(index, 0, static_cast<int>(targetList.size()));
  targetList.insert(index, moved);
  QHash<QString, qint64> sourceNumbers;
  QHash<QString, qint64> targetNumbers;
  for (qsizetype i = 0; i < sourceList.size(); ++i) sourceNumbers.insert(sourceList[i].id, i);
  for (qsizetype i = 0; i < targetList.size(); ++i) targetNumbers.insert(targetList[i].id, i);
  // The task's new values, or none when it keeps its number.
  const auto reflowed = [&](const TaskItem& task) -> std::optional<TaskItem> {
    if (task.id == taskId) {
      TaskItem next = moved;
      next.quadrantOrder = targetNumbers.value(taskId);
      return next;
    }
    std::optional<qint64> number;
    if (const auto target = targetNumbers.constFind(task.id); target != targetNumbers.cend()) {
      number = *target;
    } else if (const auto source = sourceNumbers.constFind(task.id); source != sourceNumbers.cend()) {
      number = *source;
    }
    if (!number || task.quadrantOrder == number) return std::nullopt;
    TaskItem next = task;
    next.quadrantOrder = number;
    return next;
  };
  // A board whose tasks all keep their numbers keeps its list, shared with the state before.
  QList<TaskBoard> boards = space.boards;
  for (qsizetype b = 0; b < space.boards.size(); ++b) {
    const QList<TaskItem>& before = space.boards[b].tasks;
    QList<TaskItem> tasks;
    bool changed = false;
    for (qsizetype t = 0; t < before.size(); ++t) {
      std::optional<TaskItem> next = reflowed(before[t]);
      if (!next) continue;
      if (!changed) {
        tasks = before;
        changed = true;
      }
      tasks[t] = std::move(*next);
    }
    if (changed) boards[b] = withTasks(space.boards[b], tasks);
  }
  return withBoards(space, boards);
}

void BoardsActions::moveTaskInQuadrant(const QString& workspaceId, const QString& boardId, const QString& taskId,
                                       const QString& targetQuadrantId, int targetIndex,
                                       std::optional<int> sourceIndex) {
  Spaces spaces = listItems(state().workspaces);
  const int si = findSpace(spaces, workspaceId);
  const int bi = si < 0 ? -1 : findBoard(spaces[si], boardId);
  const int ti = bi < 0 ? -1 : findTask(spaces[si].boards[bi], taskId);
  if (ti >= 0) {
    const QString from = taskQuadrantId(spaces[si].boards[bi].tasks[ti]);
    spaces[si] = reflowQuadrantOrder(spaces[si], from, sourceIndex, targetIndex, targetQuadrantId, taskId);
  }
  commit(std::move(spaces), workspaceId, boardId);
}

int BoardsActions::promoteUpcomingTaskUrgency() {
  Spaces spaces = listItems(state().workspaces);
  int count = 0;
  for (TaskWorkspace& space : spaces) {
    QList<TaskBoard> boards = space.boards;
    bool spaceChanged = false;
    for (TaskBoard& board : boards) {
      QList<TaskItem> tasks = board.tasks;
      bool changed = false;
      for (TaskItem& task : tasks) {
        const QString urgency = promoteTaskUrgencyByDue(task.urgency, task.due);
        if (urgency == task.urgency) continue;
        task.urgency = urgency;
        changed = true;
        ++count;
      }
      if (changed) {
        board = withTasks(board, tasks);
        spaceChanged = true;
      }
    }
    if (spaceChanged) space = withBoards(space, boards);
  }
  if (count == 0) return 0;
  commit(std::move(spaces), state().activeWorkspaceId, state().activeBoardId);
  return count;
}
