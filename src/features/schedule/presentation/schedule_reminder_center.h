#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "model/schedule/schedule_event.h"

class ShellServices;
class QWidget;
class ReminderCardsOverlay;

// One in-app reminder card: shown when the system did not take the notification.
struct ReminderNotificationCardState {
  QString id;
  ScheduleEvent event;
};

// Announces due reminders while the shell runs: every reminder scan of the shell hands them
// to the system, the ones it refuses become cards at the window's top right, and a click on
// either opens the event's day or its linked task. Delivery is recorded in the event, so a
// reminder is announced once. One per shell.
class ScheduleReminderCenter : public QObject {
  Q_OBJECT
 public:
  using Notifier = std::function<QCoro::Task<bool>(QString id, QString title, QString body)>;

  static ScheduleReminderCenter& of(ShellServices& services);

  // Tests replace the system notifications.
  void setNotifier(Notifier notifier) { notifier_ = std::move(notifier); }

  void checkScheduleReminders();
  void handleSystemNotificationActivated(const QString& notificationId);
  void openScheduleEventFromReminder(const ScheduleEvent& event);
  void openLinkedTaskFromReminder(const ScheduleEvent& event);
  void dismissReminderNotification(const QString& cardId);

  const std::vector<ReminderNotificationCardState>& cards() const { return cards_; }
  // The card column, or null while no card shows.
  QWidget* overlay() const;
  // True while a delivery waits for the system.
  bool delivering() const { return !inFlight_.isEmpty(); }

 Q_SIGNALS:
  void deliveryFinished();

 private:
  explicit ScheduleReminderCenter(ShellServices& services);

  QCoro::Task<void> deliverReminderNotifications(std::vector<ScheduleEvent> due);
  void showReminderNotifications(const std::vector<ScheduleEvent>& events);
  void syncReminderNotificationOverlay();
  QWidget* buildReminderNotificationCard(const ReminderNotificationCardState& card);

  ShellServices& services_;
  Notifier notifier_;
  std::vector<ReminderNotificationCardState> cards_;
  QPointer<ReminderCardsOverlay> overlay_;
  // Events of a delivery still waiting for the system: a scan meanwhile leaves them alone,
  // so one reminder is never announced twice.
  QSet<QString> inFlight_;
};
