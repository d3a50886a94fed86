/*
 * Converts a workspace to and from JSON and keeps its column layout in step with its boards.
 * Columns hold only board ids, so fromJson reads the boards first and then passes the stored
 * columns through normalizeTaskBoardColumns, which repairs a missing or outdated layout.
 */
#include "model/boards/task_workspace.h"

#include <QSet>

#include "base/json_shape.h"

// Filters the given columns, then adds what they lack, so each board ends up in at least one
// column. With boards A, B, C and columns [B, X], [X], [A], the result is [B], [A], [C]: X is
// unknown, the column it leaves empty goes, and C gets its own.
QList<QStringList> normalizeTaskBoardColumns(const QList<QStringList>& columns, const QList<TaskBoard>& boards) {
  QSet<QString> boardIds;
  for (const TaskBoard& board : boards) boardIds.insert(board.id);
  QList<QStringList> result;
  QSet<QString> placed;
  for (const QStringList& column : columns) {
    QStringList kept;
    for (const QString& id : column) {
      if (boardIds.contains(id)) kept.append(id);
    }
    if (kept.isEmpty()) continue;
    for (const QString& id : kept) placed.insert(id);
    result.append(kept);
  }
  for (const TaskBoard& board : boards) {
    if (placed.contains(board.id)) continue;
    // Recording the id here gives two boards that share one id a single added column.
    placed.insert(board.id);
    result.append(QStringList{board.id});
  }
  return result;
}

Json TaskWorkspace::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["name"] = ::toJson(name);
  json["description"] = ::toJson(description);
  json["boards"] = recordsToJson(boards);
  Json columnArray = Json::array();
  for (const QStringList& column : boardColumns) columnArray.push_back(toJsonArray(column));
  json["boardColumns"] = std::move(columnArray);
  return json;
}

TaskWorkspace TaskWorkspace::fromJson(const Json& json) {
  TaskWorkspace space;
  space.id = readJsonString(json, "id");
  space.name = readJsonString(json, "name");
  space.description = readJsonString(json, "description");
  for (const Json* board : readJsonObjectList(json, "boards")) space.boards.append(TaskBoard::fromJson(*board));
  QList<QStringList> columns;
  if (const Json* stored = jsonField(json, "boardColumns"); stored && stored->is_array()) {
    for (const Json& column : *stored) {
      QStringList ids;
      if (column.is_array()) {
        for (const Json& id : column) {
          if (id.is_string()) ids.append(fromJsonString(id));
        }
      }
      // An item that is not an array adds an empty column, which the normalising below removes.
      columns.append(ids);
    }
  }
  space.boardColumns = normalizeTaskBoardColumns(columns, space.boards);
  return space;
}

bool TaskWorkspace::canReadJson(const Json& json) {
  if (!json.is_object()) return false;
  for (const char* key : {"id", "name", "description"}) {
    if (!jsonFieldIsText(json, key)) return false;
  }
  const Json* boards = jsonField(json, "boards");
  if (!boards || !boards->is_array()) return false;
  for (const Json& board : *boards) {
    if (!TaskBoard::canReadJson(board)) return false;
  }
  const Json* columns = jsonField(json, "boardColumns");
  // A missing layout is readable because fromJson then gives each board a column. Ids are checked
  // only for being text, as fromJson drops those that match no board.
  if (!columns || columns->is_null()) return true;
  if (!columns->is_array()) return false;
  for (const Json& column : *columns) {
    if (!column.is_array()) return false;
    for (const Json& id : column) {
      if (!id.is_string()) return false;
    }
  }
  return true;
}

// The columns are not normalised here, so a caller that adds or removes boards must pass matching
// columns as well.
TaskWorkspace TaskWorkspace::copyWith(const TaskWorkspaceChanges& changes) const {
  TaskWorkspace next = *this;
  if (changes.name) next.name = *changes.name;
  if (changes.description) next.description = *changes.description;
  if (changes.boards) next.boards = *changes.boards;
  if (changes.boardColumns) next.boardColumns = *changes.boardColumns;
  return next;
}
