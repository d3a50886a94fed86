#pragma once

#include "model/boards/task_item.h"

// Every field equal: what a task's files and cards are built from.
inline bool sameTaskValues(const TaskItem& a, const TaskItem& b) {
  return a.id == b.id && a.title == b.title && a.description == b.description && a.status == b.status &&
         a.priority == b.priority && a.importance == b.importance && a.urgency == b.urgency &&
         a.quadrantOrder == b.quadrantOrder && a.completed == b.completed && a.createdAt == b.createdAt &&
         a.due == b.due && a.assignee == b.assignee && a.tags == b.tags && a.colorHex == b.colorHex;
}
