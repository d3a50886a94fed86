#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "base/json_value.h"

// The fields TaskItem::copyWith may replace; an unset member keeps the current value.
struct TaskItemChanges {
  std::optional<QString> title;
  std::optional<QString> description;
  std::optional<QString> status;
  std::optional<QString> priority;
  std::optional<QString> importance;
  std::optional<QString> urgency;
  std::optional<qint64> quadrantOrder;
  std::optional<bool> completed;
  std::optional<QString> due;
  std::optional<QString> colorHex;
};

// One task of a board. Built as an aggregate without normalisation; fromJson and copyWith
// apply the task rules.
struct TaskItem {
  QString id;
  QString title;
  QString description;
  QString status;
  QString priority;
  QString importance;
  QString urgency;
  std::optional<qint64> quadrantOrder;
  std::optional<bool> completed;
  std::optional<QString> createdAt;
  QString due;
  QString assignee;
  QStringList tags;
  QString colorHex;

  // All fourteen keys in field order; an absent optional is null.
  Json toJson() const;
  // Lenient: never throws; values of the wrong kind count as absent and every field is
  // normalised, so completed and createdAt are always set.
  static TaskItem fromJson(const Json& json);
  // False for a non-object, a missing or non-text id, title, description or status, or an
  // optional key holding a value of the wrong kind.
  static bool canReadJson(const Json& json);

  // id, createdAt, assignee and tags are kept; importance and urgency are renormalised
  // against the resulting priority and due; a given colour is normalised, an absent one kept.
  TaskItem copyWith(const TaskItemChanges& changes) const;
};
