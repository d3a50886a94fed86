#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "model/schedule/schedule_event.h"

// Which reminders are due, and what a delivered one says. Instants are wall-clock values
// (see schedule_dates.h).

struct ScheduleReminderScan {
  int total = 0;
  // Events not cancelled whose reminder reads as an instant.
  int reminderCount = 0;
  // Earliest reminder first.
  std::vector<ScheduleEvent> due;
};

std::optional<QDateTime> scheduleReminderInstant(const ScheduleEvent& event);
// Not cancelled, reminder reached, not completed at now, and not delivered since the
// reminder's instant.
bool scheduleReminderIsDue(const ScheduleEvent& event, const QDateTime& now);
ScheduleReminderScan scanScheduleReminders(const std::vector<ScheduleEvent>& events, const QDateTime& now);

// The owner as shown; "you" in any letter case shows nothing.
QString scheduleReminderOwnerLabel(const ScheduleEvent& event);
// "任务提醒" for an event linked to a task, else "日程提醒".
QString scheduleReminderHeading(const ScheduleEvent& event);
// id "::" reminderAt "::" reminderNotifiedAt, each as stored: a click names the delivery.
QString scheduleReminderNotificationId(const ScheduleEvent& event);
QString scheduleReminderNotificationTitle(const ScheduleEvent& event);
// Owner label and reminder instant, the lines that exist.
QString scheduleReminderNotificationBody(const ScheduleEvent& event);
// The event id a notification id names: the text before its first "::", trimmed.
QString scheduleEventIdOfReminderNotification(const QString& notificationId);
