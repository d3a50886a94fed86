#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "base/json_value.h"
#include "model/boards/task_board.h"

struct TaskWorkspaceChanges {
  std::optional<QString> name;
  std::optional<QString> description;
  std::optional<QList<TaskBoard>> boards;
  std::optional<QList<QStringList>> boardColumns;
};

// A board space: its boards in order and their layout in columns of board ids.
struct TaskWorkspace {
  QString id;
  QString name;
  QString description;
  QList<TaskBoard> boards;
  QList<QStringList> boardColumns;

  Json toJson() const;
  // Lenient: never throws; the columns are normalised against the boards read.
  static TaskWorkspace fromJson(const Json& json);
  static bool canReadJson(const Json& json);

  TaskWorkspace copyWith(const TaskWorkspaceChanges& changes) const;
};

// Columns that name only the given boards, none empty, and every board in at least one
// column (boards missing from every column are appended one per column, in board order).
QList<QStringList> normalizeTaskBoardColumns(const QList<QStringList>& columns, const QList<TaskBoard>& boards);
