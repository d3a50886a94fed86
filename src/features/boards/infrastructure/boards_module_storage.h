#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "model/boards/boards_records.h"

struct BoardsRead {
  std::vector<TaskWorkspace> workspaces;
  QStringList keptAsidePaths;  // copies of damaged meta.json and content.txt files, for the log
};

// The board spaces as a folder tree under "boards/" of a data root: one folder per space,
// board and task, named after them; ids, names and orders in "meta.json", a task's values in
// "content.txt". Synchronous: the store calls these one at a time on the root I/O worker.
class BoardsModuleStorage {
 public:
  // A tree without any space is filled from a non-empty fallback and read back; without one,
  // "boards/meta.json" gets an empty space order. A damaged file is copied aside and read as
  // far as it goes; the load never fails for one.
  static BoardsRead read(const QString& root, const std::vector<TaskWorkspace>& fallback = {});
  // Folders are found by id, wherever they are in the tree, and moved rather than rewritten;
  // only files whose text changed are written; nothing outside "boards/" is touched and no
  // folder link is followed by a move or a delete.
  static void write(const QString& root, const std::vector<TaskWorkspace>& workspaces);

  struct TaskContent {
    QMap<QString, QString> headers;  // lower-case keys, trimmed values
    QString description;
  };
  static QString buildTaskContent(const TaskItem& task);
  static TaskContent parseTaskContent(const QString& text);
};
