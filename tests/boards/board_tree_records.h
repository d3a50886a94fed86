#pragma once

#include <QList>
#include <QString>
#include <vector>

#include "model/boards/boards_records.h"

// Small records for the board tree tests: a task with the dialog's defaults, a board, a space.
inline TaskItem makeTask(const QString& id, const QString& title, const QString& description = {}) {
  TaskItem t;
  t.id = id;
  t.title = title;
  t.description = description;
  t.status = kTaskStatusPlanned;
  t.priority = kTaskPriorityMedium;
  t.importance = QStringLiteral("low");
  t.urgency = QStringLiteral("low");
  t.colorHex = QStringLiteral("#6F95E8");
  return t;
}

inline TaskWorkspace space(const QString& id, const QString& name, QList<TaskBoard> boards) {
  TaskWorkspace w;
  w.id = id;
  w.name = name;
  w.boards = boards;
  w.boardColumns = normalizeTaskBoardColumns({}, boards);
  return w;
}

inline TaskBoard board(const QString& id, const QString& name, QList<TaskItem> tasks = {}) {
  return TaskBoard{id, name, {}, {}, tasks};
}
