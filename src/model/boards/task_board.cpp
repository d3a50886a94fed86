/*
 * Converts a board to and from JSON and makes changed copies of it. Reading has a strict side,
 * canReadJson, which judges the shape without building anything, and a forgiving one, fromJson.
 */
#include "model/boards/task_board.h"

#include <algorithm>

#include "base/json_shape.h"

Json TaskBoard::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["name"] = ::toJson(name);
  json["focus"] = ::toJson(focus);
  json["team"] = ::toJson(team);
  json["tasks"] = recordsToJson(tasks);
  return json;
}

TaskBoard TaskBoard::fromJson(const Json& json) {
  TaskBoard board;
  board.id = readJsonString(json, "id");
  board.name = readJsonString(json, "name");
  board.focus = readJsonString(json, "focus");
  board.team = readJsonString(json, "team");
  for (const Json* task : readJsonObjectList(json, "tasks")) board.tasks.append(TaskItem::fromJson(*task));
  return board;
}

// One unreadable task makes the whole board unreadable, while an empty task array passes.
bool TaskBoard::canReadJson(const Json& json) {
  if (!json.is_object()) return false;
  for (const char* key : {"id", "name", "focus", "team"}) {
    if (!jsonFieldIsText(json, key)) return false;
  }
  const Json* tasks = jsonField(json, "tasks");
  if (!tasks || !tasks->is_array()) return false;
  return std::all_of(tasks->begin(), tasks->end(), [](const Json& task) { return TaskItem::canReadJson(task); });
}

// A given task list replaces the old one whole, with no merging by id; id, focus and team carry
// over.
TaskBoard TaskBoard::copyWith(const TaskBoardChanges& changes) const {
  TaskBoard next = *this;
  if (changes.name) next.name = *changes.name;
  if (changes.tasks) next.tasks = *changes.tasks;
  return next;
}
