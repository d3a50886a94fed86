/*
 * Decides which events have a reminder to deliver at a given moment and builds the id and texts of
 * its notification. scanScheduleReminders puts each event through scheduleReminderIsDue, which
 * reads both stored texts with instantOf, so blank text counts as no instant. Nothing here records
 * a delivery: an event counts as delivered only once its reminderNotifiedAt is at or after the
 * reminder's instant.
 */
#include "features/schedule/domain/schedule_reminders.h"

#include <QStringList>
#include <algorithm>

#include "features/schedule/domain/schedule_labels.h"
#include "features/schedule/domain/schedule_queries.h"
#include "model/schedule/schedule_dates.h"

namespace {
std::optional<QDateTime> instantOf(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  return scheduleWallClockFromString(trimmed);
}
}  // namespace

std::optional<QDateTime> scheduleReminderInstant(const ScheduleEvent& event) { return instantOf(event.reminderAt); }

bool scheduleReminderIsDue(const ScheduleEvent& event, const QDateTime& now) {
  if (event.cancelled) {
    return false;
  }
  const std::optional<QDateTime> reminder = scheduleReminderInstant(event);
  // A reminder exactly at now is already due. An event completed by now is dropped even if its
  // reminder was never delivered.
  if (!reminder || *reminder > scheduleWallClock(now) || scheduleEventIsCompleted(event, now)) {
    return false;
  }
  const std::optional<QDateTime> delivered = instantOf(event.reminderNotifiedAt);
  // A delivery older than the reminder does not count: moving a reminder delivered at 09:00 to
  // 10:00 makes it due again at 10:00.
  return !delivered || *delivered < *reminder;
}

ScheduleReminderScan scanScheduleReminders(const std::vector<ScheduleEvent>& events, const QDateTime& now) {
  ScheduleReminderScan scan;
  scan.total = int(events.size());
  for (const ScheduleEvent& event : events) {
    if (!event.cancelled && scheduleReminderInstant(event)) {
      ++scan.reminderCount;
    }
    if (scheduleReminderIsDue(event, now)) {
      scan.due.push_back(event);
    }
  }
  // Only events that passed scheduleReminderIsDue are here, so each instant exists and can be
  // dereferenced; equal instants keep their input order.
  std::stable_sort(scan.due.begin(), scan.due.end(), [](const ScheduleEvent& a, const ScheduleEvent& b) {
    return *scheduleReminderInstant(a) < *scheduleReminderInstant(b);
  });
  return scan;
}

QString scheduleReminderOwnerLabel(const ScheduleEvent& event) {
  const QString owner = event.owner.trimmed();
  return owner.compare(QLatin1String("you"), Qt::CaseInsensitive) == 0 ? QString() : owner;
}

QString scheduleReminderHeading(const ScheduleEvent& event) {
  return scheduleEventHasLinkedTask(event) ? QStringLiteral("任务提醒") : QStringLiteral("日程提醒");
}

QString scheduleReminderNotificationId(const ScheduleEvent& event) {
  // The event id has to stay first, as scheduleEventIdOfReminderNotification reads it back from
  // there.
  return event.id + QStringLiteral("::") + event.reminderAt + QStringLiteral("::") + event.reminderNotifiedAt;
}

QString scheduleReminderNotificationTitle(const ScheduleEvent& event) {
  return scheduleReminderHeading(event) + QStringLiteral("：") + event.title;
}

QString scheduleReminderNotificationBody(const ScheduleEvent& event) {
  QStringList lines;
  const QString owner = scheduleReminderOwnerLabel(event);
  if (!owner.isEmpty()) {
    lines.append(owner);
  }
  if (const std::optional<QDateTime> reminder = scheduleReminderInstant(event)) {
    lines.append(formatScheduleReminderDateTime(*reminder));
  }
  return lines.join(u'\n');
}

QString scheduleEventIdOfReminderNotification(const QString& notificationId) {
  return notificationId.section(QStringLiteral("::"), 0, 0).trimmed();
}
