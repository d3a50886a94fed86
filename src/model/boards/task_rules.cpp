/*
 * Holds the rules that turn loose task values into fixed ones and derive completion, sort order,
 * quadrant and creation time from them. The normalising functions answer unusable input with a
 * default or with none instead of failing. Several rules lean on others: the quadrant renormalises
 * importance and urgency, and the creation time may be decoded from the id. Due dates and inferred
 * times are in local time, so results can differ between time zones.
 */
#include "model/boards/task_rules.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/date_time.h"
#include "model/boards/task_item.h"

namespace {

// Optional sign and digits only, fitting a signed 64-bit integer.
std::optional<qint64> parseSignedInteger(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
  if (!pattern.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  // A number too long for 64 bits, such as twenty nines, passes the pattern but clears ok here.
  const qint64 value = text.toLongLong(&ok);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString trimmedLower(const std::optional<QString>& value) { return value.value_or(QString()).trimmed().toLower(); }

// Completion is tested before priority, so a finished high-priority task still goes last.
int taskPrioritySortGroup(const TaskItem& task) {
  if (isTaskCompleted(task)) return 3;
  if (task.priority == kTaskPriorityHigh) return 0;
  if (task.priority == kTaskPriorityLow) return 2;
  return 1;
}

}  // namespace

bool isTaskCompleted(const TaskItem& task) {
  return task.completed.has_value() ? *task.completed : task.status == kTaskStatusDone;
}

bool taskHasDueDate(const TaskItem& task) {
  return !task.due.trimmed().isEmpty() && parseTaskDueDate(task.due).has_value();
}

std::optional<QDateTime> parseTaskDueDate(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
  const QString trimmed = text.trimmed();
  if (!pattern.match(trimmed).hasMatch()) return std::nullopt;
  int year = trimmed.mid(0, 4).toInt();
  const int month = trimmed.mid(5, 2).toInt();
  const int day = trimmed.mid(8, 2).toInt();
  // QDate counts no year 0: the year before 1 is -1.
  if (year == 0) year = -1;
  const QDate start(year, 1, 1);
  if (!start.isValid()) return std::nullopt;
  // Counting from 1 January makes odd months and days roll over: "2024-13-01" adds 12 months and
  // gives 2025-01-01, and "2024-00-10" goes back one month to 2023-12-10.
  const QDate date = start.addMonths(month - 1).addDays(day - 1);
  if (!date.isValid()) return std::nullopt;
  // Where a clock change skips midnight, the day starts at its first valid moment; a plain
  // midnight QDateTime would be invalid there.
  const QDateTime midnight = date.startOfDay(Qt::LocalTime);
  if (!midnight.isValid()) return std::nullopt;
  return midnight;
}

bool isTaskDueWithinThreeDays(const QString& due, const QDate& today) {
  const std::optional<QDateTime> dueDate = parseTaskDueDate(due);
  if (!dueDate) return false;
  const QDateTime todayMidnight = today.startOfDay(Qt::LocalTime);
  // Both ends are day starts. With today 2026-06-10, a due date of 2026-06-13 gives 3 and counts,
  // 2026-06-14 gives 4 and doesn't; past dates give negative numbers, which also pass.
  const qint64 days = todayMidnight.msecsTo(*dueDate) / 86'400'000;
  return days <= 3;
}

QString promoteTaskUrgencyByDue(const std::optional<QString>& urgency, const QString& due) {
  // Called without priority or due, so a blank or unknown urgency becomes "low" and the date check
  // below decides.
  if (normalizeTaskUrgency(urgency) == kTaskPriorityHigh) return kTaskPriorityHigh;
  return isTaskDueWithinThreeDays(due) ? kTaskPriorityHigh : kTaskPriorityLow;
}

QList<TaskItem> sortTaskItems(const QList<TaskItem>& tasks) {
  QList<TaskItem> sorted = tasks;
  std::stable_sort(sorted.begin(), sorted.end(), [](const TaskItem& a, const TaskItem& b) {
    return taskPrioritySortGroup(a) < taskPrioritySortGroup(b);
  });
  return sorted;
}

// A TaskItem can be built without normalising, so both levels are normalised again here; a blank
// one is derived as it would be on loading.
QString taskQuadrantId(const TaskItem& task) {
  const bool important = normalizeTaskImportance(task.importance, task.priority) == kTaskPriorityHigh;
  const bool urgent = normalizeTaskUrgency(task.urgency, task.priority, task.due) == kTaskPriorityHigh;
  if (important) return urgent ? QStringLiteral("importantUrgent") : QStringLiteral("importantNotUrgent");
  return urgent ? QStringLiteral("notImportantUrgent") : QStringLiteral("notImportantNotUrgent");
}

// Compares the text exactly, with no trimming or lower-casing, so "High" becomes "medium";
// importance and urgency do accept " High ".
QString normalizeTaskPriority(const std::optional<QString>& value) {
  const QString text = value.value_or(QString());
  return text == kTaskPriorityLow || text == kTaskPriorityHigh ? text : kTaskPriorityMedium;
}

QString normalizeTaskImportance(const std::optional<QString>& value, const QString& priority) {
  const QString text = trimmedLower(value);
  if (text == kTaskPriorityHigh || text == kTaskPriorityLow) return text;
  // "medium" counts as important; only "low" priority makes the default "low".
  return priority == kTaskPriorityLow ? kTaskPriorityLow : kTaskPriorityHigh;
}

QString normalizeTaskUrgency(const std::optional<QString>& value, const QString& priority, const QString& due) {
  const QString text = trimmedLower(value);
  if (text == kTaskPriorityHigh || text == kTaskPriorityLow) return text;
  // A known priority settles a missing urgency: "high" gives "high", the other two give "low". The
  // due date counts only when the priority is none of the three.
  if (priority == kTaskPriorityHigh) return kTaskPriorityHigh;
  if (priority == kTaskPriorityMedium || priority == kTaskPriorityLow) return kTaskPriorityLow;
  const QString trimmedDue = due.trimmed();
  if (trimmedDue.isEmpty()) return kTaskPriorityLow;
  // This compares text, which follows date order for zero-padded year-month-day dates; a date
  // equal to today's counts as urgent.
  return trimmedDue > todayTaskDate() ? kTaskPriorityLow : kTaskPriorityHigh;
}

std::optional<qint64> normalizeTaskQuadrantOrder(const Json& value) {
  // Unsigned comes first because is_number_integer also holds for unsigned values, and one above
  // the signed maximum must be refused before it is read as signed.
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<quint64>();
    if (unsignedValue > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
    return qint64(unsignedValue);
  }
  if (value.is_number_integer()) {
    const auto integer = value.get<qint64>();
    return integer >= 0 ? std::optional<qint64>(integer) : std::nullopt;
  }
  if (value.is_number_float()) {
    // Rounding comes before the sign test, so 2.5 becomes 3 and -0.4 becomes 0. The upper bound
    // lies just below 2^63, which keeps the cast in range.
    const double rounded = std::round(value.get<double>());
    if (!std::isfinite(rounded) || rounded < 0 || rounded >= 9.2e18) return std::nullopt;
    return qint64(rounded);
  }
  if (!value.is_string()) return std::nullopt;
  // Text must be a whole number: " 12 " gives 12, but "2.5" gives none although the number 2.5 is
  // accepted.
  const std::optional<qint64> parsed = parseSignedInteger(fromJsonString(value).trimmed());
  return parsed && *parsed >= 0 ? parsed : std::nullopt;
}

QString defaultTaskColorHex(const QString& priority) {
  if (priority == kTaskPriorityHigh) return QStringLiteral("#E78B7D");
  if (priority == kTaskPriorityLow) return QStringLiteral("#68BFA1");
  return QStringLiteral("#6F95E8");
}

QString normalizeTaskColorHex(const std::optional<QString>& value, const QString& priority) {
  static const QRegularExpression argb(QStringLiteral("^[0-9A-F]{8}$"));
  QString text = value.value_or(QString()).trimmed().toUpper();
  if (text.isEmpty()) return defaultTaskColorHex(priority);
  if (text.startsWith(QLatin1Char('#'))) text.remove(0, 1);
  // Six digits gain an alpha byte so that one pattern checks both lengths. "#80e78b7d" ends as
  // "#E78B7D", while "#abc" has the wrong length and falls to the default.
  if (text.size() == 6) text.prepend(QStringLiteral("FF"));
  if (text.size() == 8 && argb.match(text).hasMatch()) return QLatin1Char('#') + text.mid(2);
  return defaultTaskColorHex(priority);
}

QString resolveTaskCreatedAt(const Json& task) {
  const QString stored = readJsonOptionalString(task, "createdAt").value_or(QString()).trimmed();
  // A stored text is returned as it is, without checking its format.
  if (!stored.isEmpty()) return stored;
  if (const std::optional<QString> inferred =
          inferTaskCreatedAtFromId(readJsonOptionalString(task, "id").value_or(QString()).trimmed())) {
    return *inferred;
  }
  const QString due = readJsonOptionalString(task, "due").value_or(QString()).trimmed();
  // With nothing to go on, the result is an empty text.
  return due.isEmpty() ? QString() : due + QStringLiteral(" 00:00");
}

std::optional<QString> inferTaskCreatedAtFromId(const QString& id) {
  static const QString prefix = QStringLiteral("task-");
  if (!id.startsWith(prefix)) return std::nullopt;
  const std::optional<qint64> micros = parseSignedInteger(id.mid(prefix.size()));
  if (!micros) return std::nullopt;
  // The limit is 100 million days, 8.64e18 microseconds, which still fits in 64 bits; it also
  // keeps the negation and the added 999 below from overflowing.
  constexpr qint64 limitMicros = 100'000'000LL * 86'400'000'000LL;
  if (*micros > limitMicros || *micros < -limitMicros) return std::nullopt;
  // Floor to milliseconds so instants before the epoch stay in their own minute.
  const qint64 millis = *micros >= 0 ? *micros / 1000 : -((-*micros + 999) / 1000);
  return formatTaskTimestamp(QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime));
}
