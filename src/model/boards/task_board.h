#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "base/json_value.h"
#include "model/boards/task_item.h"

struct TaskBoardChanges {
  std::optional<QString> name;
  std::optional<QList<TaskItem>> tasks;
};

// One board: its tasks in display order.
struct TaskBoard {
  QString id;
  QString name;
  QString focus;
  QString team;
  QList<TaskItem> tasks;

  Json toJson() const;
  // Lenient: never throws; non-object task items are skipped.
  static TaskBoard fromJson(const Json& json);
  static bool canReadJson(const Json& json);

  TaskBoard copyWith(const TaskBoardChanges& changes) const;
};
