#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "model/boards/boards_records.h"
#include "model/notes/notes_records.h"
#include "model/passwords/passwords_records.h"
#include "model/schedule/schedule_records.h"

// The records the module tests build, each with the values a user's first one has; a test sets
// on the result only what it is about.

// A task as the new-task dialog makes it: planned, medium priority, low importance and urgency,
// the default colour.
inline TaskItem makeTask(const QString& id, const QString& title, const QString& description = {}) {
  TaskItem task;
  task.id = id;
  task.title = title;
  task.description = description;
  task.status = kTaskStatusPlanned;
  task.priority = kTaskPriorityMedium;
  task.importance = QStringLiteral("low");
  task.urgency = QStringLiteral("low");
  task.colorHex = QStringLiteral("#6F95E8");
  return task;
}

inline TaskBoard makeBoard(const QString& id, const QString& name, QList<TaskItem> tasks = {}) {
  return TaskBoard{id, name, {}, {}, std::move(tasks)};
}

// A space holding the boards, its columns normalised as the store reads them.
inline TaskWorkspace makeSpace(const QString& id, const QString& name, QList<TaskBoard> boards) {
  TaskWorkspace space;
  space.id = id;
  space.name = name;
  space.boards = boards;
  space.boardColumns = normalizeTaskBoardColumns({}, boards);
  return space;
}

// An event of one day, from time to endTime, in the default category; its id names its series
// and is its title.
inline ScheduleEvent makeEvent(const QString& id, const QString& date, const QString& time = QStringLiteral("10:00"),
                               const QString& endTime = QStringLiteral("11:00")) {
  ScheduleEvent event;
  event.id = id;
  event.seriesId = id;
  event.date = date;
  event.endDate = date;
  event.time = time;
  event.endTime = endTime;
  event.title = id;
  event.type = QStringLiteral("待办");
  return event;
}

// A folder of the notes tree ("notes/a/b"), named after its last segment.
inline NoteFolder makeFolder(const QString& id, std::optional<QString> parentId = std::nullopt) {
  NoteFolder folder;
  folder.id = id;
  folder.name = id.section(u'/', -1);
  folder.parentId = std::move(parentId);
  return folder;
}

// A note at id ("notes/a/x.note") in the folder: its file name, title and extension taken from
// the id, as the scan finds it.
inline NoteEntry makeNote(const QString& id, const QString& folderId) {
  NoteEntry note;
  note.id = note.relativePath = id;
  note.folderId = folderId;
  note.fileName = id.section(u'/', -1);
  const qsizetype dot = note.fileName.lastIndexOf(u'.');
  note.extension = dot > 0 ? note.fileName.mid(dot) : QString();
  note.title = note.fileName.left(note.fileName.size() - note.extension.size());
  return note;
}

inline PasswordVault makeVault(const QString& id, const QString& name) {
  PasswordVault vault;
  vault.id = id;
  vault.name = name;
  return vault;
}

// The ids of the records, in their order.
template <typename Records>
QStringList idsOf(const Records& records) {
  QStringList ids;
  for (const auto& record : records) ids.append(record.id);
  return ids;
}

inline QStringList taskIds(const TaskBoard& board) { return idsOf(board.tasks); }
