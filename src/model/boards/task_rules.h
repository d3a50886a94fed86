#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "base/clock.h"
#include "base/json_value.h"

struct TaskItem;

inline const QString kTaskPriorityLow = QStringLiteral("low");
inline const QString kTaskPriorityMedium = QStringLiteral("medium");
inline const QString kTaskPriorityHigh = QStringLiteral("high");
inline const QString kTaskStatusPlanned = QStringLiteral("planned");
inline const QString kTaskStatusDone = QStringLiteral("done");

// The explicit flag when set, else whether the status is exactly "done".
bool isTaskCompleted(const TaskItem& task);
// The trimmed due text names a calendar date.
bool taskHasDueDate(const TaskItem& task);
// Local midnight of a "yyyy-MM-dd" text, or the day's first moment where a clock change
// skips midnight (month and day roll over as calendar arithmetic gives, so 2024-02-30 is
// 1 March); none for any other text.
std::optional<QDateTime> parseTaskDueDate(const QString& text);
// Overdue dates count as within three days.
bool isTaskDueWithinThreeDays(const QString& due, const QDate& today = currentLocalDate());
// Never lowers "high"; otherwise "high" when the due date is within three days.
QString promoteTaskUrgencyByDue(const std::optional<QString>& urgency, const QString& due);
// Stable: high, medium (and anything else), low, then completed tasks.
QList<TaskItem> sortTaskItems(const QList<TaskItem>& tasks);
// "importantUrgent", "importantNotUrgent", "notImportantUrgent" or "notImportantNotUrgent".
QString taskQuadrantId(const TaskItem& task);

QString normalizeTaskPriority(const std::optional<QString>& value);
QString normalizeTaskImportance(const std::optional<QString>& value, const QString& priority);
QString normalizeTaskUrgency(const std::optional<QString>& value, const QString& priority = kTaskPriorityMedium,
                             const QString& due = QString());
// A non-negative integer from a number or a numeric text; none for anything else.
std::optional<qint64> normalizeTaskQuadrantOrder(const Json& value);
// "#" and six upper-case hex digits; an eight-digit value loses its leading alpha byte.
QString normalizeTaskColorHex(const std::optional<QString>& value, const QString& priority);
QString defaultTaskColorHex(const QString& priority);
// The stored creation time, else the time encoded in the id, else the due date at 00:00.
QString resolveTaskCreatedAt(const Json& task);
// "task-<microseconds since the epoch>" as a local display timestamp.
std::optional<QString> inferTaskCreatedAtFromId(const QString& id);
