/*
 * Converts a task to and from JSON and makes changed copies, leaving the meaning of each value to
 * the functions in task_rules. Importance, urgency and colour can fall back on the priority, so
 * both fromJson and copyWith settle the priority and due date before those three.
 */
#include "model/boards/task_item.h"

#include "model/boards/task_rules.h"

Json TaskItem::toJson() const {
  Json json = Json::object();
  json["id"] = ::toJson(id);
  json["title"] = ::toJson(title);
  json["description"] = ::toJson(description);
  json["status"] = ::toJson(status);
  json["priority"] = ::toJson(priority);
  json["importance"] = ::toJson(importance);
  json["urgency"] = ::toJson(urgency);
  json["quadrantOrder"] = quadrantOrder ? Json(*quadrantOrder) : Json(nullptr);
  json["completed"] = completed ? Json(*completed) : Json(nullptr);
  json["createdAt"] = createdAt ? ::toJson(*createdAt) : Json(nullptr);
  json["due"] = ::toJson(due);
  json["assignee"] = ::toJson(assignee);
  json["tags"] = toJsonArray(tags);
  json["colorHex"] = ::toJson(colorHex);
  return json;
}

TaskItem TaskItem::fromJson(const Json& json) {
  TaskItem task;
  task.id = readJsonString(json, "id");
  task.title = readJsonString(json, "title");
  task.description = readJsonString(json, "description");
  task.status = readJsonString(json, "status");
  // Priority and due must be read before the fields derived from them: with priority "low" and no
  // stored importance, the importance becomes "low" too.
  task.priority = normalizeTaskPriority(readJsonOptionalString(json, "priority"));
  task.due = readJsonTrimmed(json, "due");
  task.importance = normalizeTaskImportance(readJsonOptionalString(json, "importance"), task.priority);
  task.urgency = normalizeTaskUrgency(readJsonOptionalString(json, "urgency"), task.priority, task.due);
  const Json* quadrantOrder = jsonField(json, "quadrantOrder");
  task.quadrantOrder = quadrantOrder ? normalizeTaskQuadrantOrder(*quadrantOrder) : std::nullopt;
  const Json* completed = jsonField(json, "completed");
  // A stored boolean wins over the status, so false with status "done" stays false; null or any
  // other kind falls back to the status.
  task.completed = completed && completed->is_boolean() ? completed->get<bool>() : task.status == kTaskStatusDone;
  // Takes the whole object because the time may have to come from the id or the due date.
  task.createdAt = resolveTaskCreatedAt(json);
  task.assignee = readJsonString(json, "assignee");
  task.tags = readJsonStringList(json, "tags");
  task.colorHex = normalizeTaskColorHex(readJsonOptionalString(json, "colorHex"), task.priority);
  return task;
}

// quadrantOrder is not examined here: normalizeTaskQuadrantOrder takes numbers and text and turns
// the rest into none.
bool TaskItem::canReadJson(const Json& json) {
  if (!json.is_object()) return false;
  for (const char* key : {"id", "title", "description", "status"}) {
    if (!jsonFieldIsText(json, key)) return false;
  }
  for (const char* key : {"priority", "importance", "urgency", "createdAt", "due", "assignee", "colorHex"}) {
    if (!jsonFieldIsTextOrAbsent(json, key)) return false;
  }
  if (const Json* completed = jsonField(json, "completed");
      completed && !completed->is_null() && !completed->is_boolean()) {
    return false;
  }
  if (const Json* tags = jsonField(json, "tags"); tags && !tags->is_null()) {
    if (!tags->is_array()) return false;
    for (const Json& tag : *tags) {
      if (!tag.is_string()) return false;
    }
  }
  return true;
}

// A new status leaves completed alone, and isTaskCompleted prefers that flag, so a caller
// finishing or reopening a task must change both.
TaskItem TaskItem::copyWith(const TaskItemChanges& changes) const {
  TaskItem next = *this;
  if (changes.title) next.title = *changes.title;
  if (changes.description) next.description = *changes.description;
  if (changes.status) next.status = *changes.status;
  if (changes.priority) next.priority = *changes.priority;
  // An unset change means "keep", so an order or completed flag can be replaced here but not
  // cleared.
  if (changes.quadrantOrder) next.quadrantOrder = changes.quadrantOrder;
  if (changes.completed) next.completed = changes.completed;
  if (changes.due) next.due = *changes.due;
  // Uses the new priority and due, but only to fill in a blank or unknown level: a task with
  // importance "high" keeps it when its priority drops to "low".
  next.importance = normalizeTaskImportance(changes.importance.value_or(importance), next.priority);
  next.urgency = normalizeTaskUrgency(changes.urgency.value_or(urgency), next.priority, next.due);
  // The colour does not follow a priority change by itself; passing an empty text picks the
  // default for the new priority.
  if (changes.colorHex) next.colorHex = normalizeTaskColorHex(changes.colorHex, next.priority);
  return next;
}
