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
  QStringList leftUnread;      // "<path>: <reason>": files that could not be read, folder links
};

// The board spaces as a folder tree under "boards/" of a data root: one folder per space,
// board and task, named after them; ids, names and orders in "meta.json", a task's values in
// "content.txt". Synchronous: the store calls these one at a time on the root I/O worker.
class BoardsModuleStorage {
 public:
  // A tree without any space is filled from a non-empty fallback and read back; without one,
  // "boards/meta.json" gets an empty space order. A damaged file is copied aside and read as
  // far as it goes, a file too large to load is moved aside, and a file that cannot be opened
  // (or is no regular file) and every folder link are left alone; the load never fails for one.
  // Two folders holding one id (a copied folder) are two entities: the later gets its path.
  static BoardsRead read(const QString& root, const std::vector<TaskWorkspace>& fallback = {});
  // Folders are found by id, wherever they are in the tree, and moved rather than rewritten;
  // only files whose text changed are written; nothing outside "boards/" is touched and no
  // folder link is entered, moved or deleted. Only folders of entities this process read or
  // wrote and that are no longer listed are deleted: a folder made by hand meanwhile stays for
  // the next load. A task whose files cannot be read is left as it is; a task file edited on
  // disk since it was read stays as edited unless the task changed here too, and then the
  // edited version is kept beside it (".conflict-") before the task is written. Throws, after
  // everything else was written, when a changed task had to be left unwritten.
  static void write(const QString& root, const std::vector<TaskWorkspace>& workspaces);

  struct TaskContent {
    QMap<QString, QString> headers;  // lower-case keys, trimmed values
    QString description;
  };
  static QString buildTaskContent(const TaskItem& task);
  static TaskContent parseTaskContent(const QString& text);
};
