/*
 * Moves due reminders from a scan to the user and records that they were delivered. A scan marks
 * its events in inFlight_ and starts one detached delivery, which asks the notifier about them one
 * after another; accepted events are recorded at once, refused ones wait for the end of the loop
 * and then become cards. The overlay is rebuilt from cards_ and is dropped when that list is
 * empty. The buttons of a card and a click on a system notification lead to the same two open
 * methods.
 */
#include "features/schedule/presentation/schedule_reminder_center.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/platform/host_channels.h"
#include "app/platform/system_notifications.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/plain_tool_tip.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "base/clock.h"
#include "features/boards/presentation/boards_ui_state.h"
#include "features/schedule/domain/schedule_labels.h"
#include "features/schedule/domain/schedule_queries.h"
#include "features/schedule/domain/schedule_reminders.h"
#include "features/schedule/presentation/schedule_ui_state.h"
#include "features/schedule/schedule_actions.h"
#include "model/schedule/schedule_dates.h"

namespace {

constexpr int cardWidth = 360;
constexpr int topInset = 14;
constexpr int rightInset = 16;
constexpr int cardSpacing = 10;
constexpr double maxHeightShare = 0.72;

// The returned center is ignored: the call is made so that it exists, with its signals connected,
// from the shell's start.
const bool reminderHook = (registerShellStartHook([](ShellServices& services) {
                             ScheduleReminderCenter::of(services);
                           }),
                           true);

// The text cut to at most two lines at that width, the last one ending in an ellipsis.
QString twoLineText(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  QStringList lines;
  int consumed = 0;
  // Lays out two lines at most and counts the characters they cover; what lies beyond consumed did
  // not fit.
  while (lines.size() < 2) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
      break;
    }
    // The width decides how many characters the line takes, so it must be set before textStart and
    // textLength are read.
    line.setLineWidth(width);
    lines.append(text.mid(line.textStart(), line.textLength()));
    consumed = line.textStart() + line.textLength();
  }
  layout.endLayout();
  // Text that fits is returned unbroken, as is empty text.
  if (consumed >= text.size() || lines.isEmpty()) {
    return text;
  }
  const QFontMetrics metrics(font);
  // The rest of the text is joined to the last line before it is cut, so the ellipsis comes at the
  // full width and not at the word break. With 60 characters and 20 to a line, the second line is
  // cut from characters 20 to 59.
  lines.last() = metrics.elidedText(lines.last() + text.mid(consumed), Qt::ElideRight, width);
  return lines.join(u'\n');
}

QLabel* mutedLine(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Event text may hold angle brackets; as plain text they are shown and not read as markup.
  label->setTextFormat(Qt::PlainText);
  setTextStyle(label, 12);
  setStyleRole(label, QStringLiteral("secondary"));
  label->setAccessibleName(text);
  return label;
}

}  // namespace

// The column of cards at the window's top right; scrolls when the cards need more than
// their share of the window's height.
class ReminderCardsOverlay : public QWidget {
 public:
  explicit ReminderCardsOverlay(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("reminderNotificationOverlay"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleRole(scroll_, QStringLiteral("clearScroll"));
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);
    // The overlay is in no layout of the window, so it has to watch the window's events to follow
    // its size.
    window->installEventFilter(this);
  }

  // Takes parentless cards; adding them to the column's layout makes the column their owner. A
  // stretch below them keeps them at the top.
  void setCards(std::vector<QWidget*> cards) {
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    column->setObjectName(QStringLiteral("reminderNotificationColumn"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(cardSpacing);
    for (QWidget* card : cards) {
      layout->addWidget(card);
    }
    layout->addStretch(1);
    delete scroll_->takeWidget();
    scroll_->setWidget(column);
    place();
  }

  void place() {
    QWidget* window = parentWidget();
    QWidget* column = scroll_->widget();
    if (!window || !column) {
      return;
    }
    // A window 1000 wide gives the full 360 and a left edge at 1000 - 16 - 360 = 624; one 300 wide
    // gives 284 and a left edge at 0.
    const int width = std::min(cardWidth, std::max(0, window->width() - rightInset));
    column->setFixedWidth(width);
    // heightForWidth is -1 when nothing in the layout depends on its width; the size hint is used
    // then.
    const int wanted = column->layout()->heightForWidth(width) > 0 ? column->layout()->heightForWidth(width)
                                                                     : column->sizeHint().height();
    // In a window 800 high the limit is 576: cards needing 700 are held to 576 and get a scroll
    // bar, cards needing 300 get 300 and none.
    const int height = std::min(wanted, int(window->height() * maxHeightShare));
    scroll_->setVerticalScrollBarPolicy(wanted > height ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setGeometry(window->width() - rightInset - width, topInset, width, height);
    raise();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A layout request is handled like a resize, since the window's content can change without its
    // size changing.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
      place();
    } else if (watched == parentWidget() && event->type() == QEvent::ChildAdded) {
      // A page created later would otherwise stand over the cards.
      raise();
    }
    // The filter only observes; passing the event to the base class lets the window still handle
    // it.
    return QWidget::eventFilter(watched, event);
  }

 private:
  QScrollArea* scroll_;
};

// The shell services are the parent, so the center does not outlive the reference it keeps. The
// notifier is the system one until setNotifier replaces it.
ScheduleReminderCenter::ScheduleReminderCenter(ShellServices& services)
    : QObject(&services), services_(services), notifier_(showSystemReminderNotification) {
  setObjectName(QStringLiteral("scheduleReminderCenter"));
  connect(&services, &ShellServices::reminderScanDue, this, &ScheduleReminderCenter::checkScheduleReminders);
  connect(&services, &ShellServices::systemNotificationActivated, this,
          &ScheduleReminderCenter::handleSystemNotificationActivated);
}

// The instance is found among the direct children of the services and not in a static, which gives
// each shell its own; a new one registers itself there by its parent.
ScheduleReminderCenter& ScheduleReminderCenter::of(ShellServices& services) {
  if (auto* center = services.findChild<ScheduleReminderCenter*>(QString(), Qt::FindDirectChildrenOnly)) {
    return *center;
  }
  return *new ScheduleReminderCenter(services);
}

// Defined here because the conversion to QWidget needs the full overlay class, which the header
// only declares.
QWidget* ScheduleReminderCenter::overlay() const { return overlay_; }

void ScheduleReminderCenter::checkScheduleReminders() {
  const WorkspaceState& state = services_.controller().state();
  // With notifications off nothing is marked as delivered, so this switch uses up no reminder.
  if (!state.preferences.desktopNotify) {
    DiagnosticLog::event(QStringLiteral("schedule.reminders.skipped"));
    return;
  }
  const QDateTime now = scheduleNow();
  ScheduleReminderScan scan = scanScheduleReminders(*state.events, now);
  // Every few seconds: a record for a verbose log only, never a console line.
  DiagnosticLog::event(QStringLiteral("schedule.reminders.scan"),
                       Json{{"total", scan.total}, {"reminder", scan.reminderCount}, {"due", scan.due.size()}});
  // Events of an earlier delivery still waiting are not recorded yet, so the scan finds them due
  // again; they are dropped here.
  std::erase_if(scan.due, [this](const ScheduleEvent& event) { return inFlight_.contains(event.id); });
  if (scan.due.empty()) {
    return;
  }
  // The ids must be in the set before the delivery is created: a QCoro task runs at once up to its
  // first real wait and may already remove some of them. The list is also moved away below.
  for (const ScheduleEvent& event : scan.due) {
    inFlight_.insert(event.id);
  }
  auto delivery = deliverReminderNotifications(std::move(scan.due));
  startDetached(std::move(delivery));
}

// The events are taken by value, so the list lives in the coroutine and the references into it
// hold across each wait.
QCoro::Task<void> ScheduleReminderCenter::deliverReminderNotifications(std::vector<ScheduleEvent> due) {
  QPointer<ScheduleReminderCenter> self = this;
  // One timestamp, taken before the first wait, serves the whole batch, however long the system
  // takes to answer.
  const QString deliveredAt = formatScheduleWallClock(scheduleWallClock(scheduleNow()));
  std::vector<ScheduleEvent> setAside;
  // Declared outside the try block, because the cleanup after a failure needs to know where the
  // loop stopped.
  std::size_t next = 0;
  try {
    for (; next < due.size(); ++next) {
      const ScheduleEvent& event = due[next];
      auto shown = notifier_(scheduleReminderNotificationId(event), scheduleReminderNotificationTitle(event),
                             scheduleReminderNotificationBody(event));
      const bool accepted = co_await std::move(shown);
      // The shell may close during the wait; from here on members are reached through self only.
      if (!self) {
        co_return;
      }
      self->inFlight_.remove(event.id);
      if (accepted) {
        ScheduleActions(self->services_.controller()).markEventReminderNotified(event.id, deliveredAt);
      } else {
        setAside.push_back(event);
      }
    }
  } catch (const std::exception& error) {
    // The ones not recorded stay due for the next scan.
    hostDebugLine(QStringLiteral("[reminders] delivery failed: ") + QString::fromUtf8(error.what()));
  }
  if (!self) {
    co_return;
  }
  // Releases the event that failed and those after it, so a later scan can pick them up. If the
  // third of five throws, next is 2 and the events at 2, 3 and 4 are released; after a full run
  // next equals the size and nothing is left to do.
  for (std::size_t i = next; i < due.size(); ++i) {
    self->inFlight_.remove(due[i].id);
  }
  // Runs after a failure too, so events refused before the exception still get their cards.
  if (!setAside.empty()) {
    self->showReminderNotifications(setAside);
    for (const ScheduleEvent& event : setAside) {
      ScheduleActions(self->services_.controller()).markEventReminderNotified(event.id, deliveredAt);
    }
  }
  // Sent after a failed delivery as well; it means the run has ended, not that all reminders were
  // accepted.
  Q_EMIT self->deliveryFinished();
}

void ScheduleReminderCenter::showReminderNotifications(const std::vector<ScheduleEvent>& events) {
  bool added = false;
  for (const ScheduleEvent& event : events) {
    // An event has one card at most: a further reminder for it is ignored while its card is still
    // open.
    const bool hasCard = std::any_of(cards_.begin(), cards_.end(), [&](const ReminderNotificationCardState& card) {
      return card.event.id == event.id;
    });
    if (!hasCard) {
      // The time makes a later card for the same event differ from a dismissed one: event "e1" at
      // millisecond 5 gets "reminder-e1-5000".
      const qint64 micros = currentEpochMillis() * 1000;
      cards_.push_back({QStringLiteral("reminder-") + event.id + u'-' + QString::number(micros), event});
      added = true;
    }
  }
  // Without a new card the overlay is left alone, so the cards on screen are not rebuilt for
  // nothing.
  if (added) {
    syncReminderNotificationOverlay();
  }
}

void ScheduleReminderCenter::dismissReminderNotification(const QString& cardId) {
  std::erase_if(cards_, [&](const ReminderNotificationCardState& card) { return card.id == cardId; });
  syncReminderNotificationOverlay();
}

void ScheduleReminderCenter::syncReminderNotificationOverlay() {
  QWidget* window = services_.shellWidget();
  if (cards_.empty()) {
    if (overlay_) {
      // Hidden now, deleted once control is back in the event loop. The pointer is cleared by hand
      // because a QPointer turns null only on the actual deletion, and a card added before that
      // would go into the dying overlay.
      overlay_->hide();
      overlay_->deleteLater();
      overlay_ = nullptr;
    }
    return;
  }
  // Without a window the cards stay in cards_ and appear at the next sync that finds one.
  if (!window) {
    return;
  }
  // The window owns the overlay; if it was destroyed, the QPointer is null again and a new overlay
  // is made on the current window.
  if (!overlay_) {
    overlay_ = new ReminderCardsOverlay(window);
  }
  std::vector<QWidget*> widgets;
  for (const ReminderNotificationCardState& card : cards_) {
    widgets.push_back(buildReminderNotificationCard(card));
  }
  overlay_->setCards(std::move(widgets));
  overlay_->show();
  overlay_->raise();
}

// Builds a parentless frame that setCards later adopts. The owner and time lines and the task
// button appear only when the event has them.
QWidget* ScheduleReminderCenter::buildReminderNotificationCard(const ReminderNotificationCardState& card) {
  const ScheduleEvent& event = card.event;
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("reminderNotificationCard"));
  frame->setProperty("cardId", card.id);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(14, 12, 10, 12);
  layout->setSpacing(6);

  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  auto* bell = new QLabel(frame);
  bell->setPixmap(glyphIcon(QStringLiteral("notifications_active"), QColor::fromRgba(AppColors::seed), 22).pixmap(22, 22));
  bell->setFixedSize(26, 26);
  top->addWidget(bell, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  const QString heading = scheduleReminderHeading(event);
  auto* headingLabel = mutedLine(heading, frame);
  headingLabel->setObjectName(QStringLiteral("reminderHeading"));
  texts->addWidget(headingLabel);
  auto* title = new QLabel(frame);
  title->setTextFormat(Qt::PlainText);
  title->setObjectName(QStringLiteral("reminderTitle"));
  setTextStyle(title, 14, QFont::Bold);
  // The width comes to 360 - 98 = 262 pixels, taken from the constant and not from the card's
  // actual width. The style must be set first, as the text is measured with the label's font.
  title->setText(twoLineText(event.title, title->font(), cardWidth - 14 - 10 - 26 - 10 - 30 - 8));
  // The label may hold a shortened title, so the tooltip and the accessible name carry the whole
  // one.
  title->setToolTip(plainToolTip(event.title));
  title->setAccessibleName(event.title);
  texts->addWidget(title);
  top->addLayout(texts, 1);
  auto* close = new QToolButton(frame);
  close->setObjectName(QStringLiteral("reminderClose"));
  close->setIcon(glyphIcon(QStringLiteral("close"), QColor::fromRgba(AppColors::secondaryText), 18));
  close->setToolTip(QStringLiteral("关闭提醒"));
  close->setAccessibleName(QStringLiteral("关闭提醒"));
  close->setAutoRaise(true);
  top->addWidget(close, 0, Qt::AlignTop);
  layout->addLayout(top);

  const QString owner = scheduleReminderOwnerLabel(event);
  if (!owner.isEmpty()) {
    layout->addWidget(mutedLine(owner, frame));
  }
  if (const std::optional<QDateTime> reminder = scheduleReminderInstant(event)) {
    layout->addWidget(mutedLine(formatScheduleReminderDateTime(*reminder), frame));
  }

  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  // The card is a reference into cards_, which changes when cards come and go, so the handlers
  // keep copies of the id and the event.
  const QString cardId = card.id;
  QPointer<ScheduleReminderCenter> self = this;
  if (scheduleEventHasLinkedTask(event)) {
    auto* openTask = new QPushButton(QStringLiteral("打开任务"), frame);
    openTask->setAccessibleName(openTask->text());
    connect(openTask, &QPushButton::clicked, this, [self, event, cardId] {
      if (self) {
        self->openLinkedTaskFromReminder(event);
        self->dismissReminderNotification(cardId);
      }
    });
    actions->addWidget(openTask);
  }
  auto* openDay = new QPushButton(QStringLiteral("打开日程"), frame);
  openDay->setAccessibleName(openDay->text());
  openDay->setDefault(false);
  connect(openDay, &QPushButton::clicked, this, [self, event, cardId] {
    if (self) {
      self->openScheduleEventFromReminder(event);
      self->dismissReminderNotification(cardId);
    }
  });
  actions->addWidget(openDay);
  layout->addLayout(actions);
  connect(close, &QToolButton::clicked, this, [self, cardId] {
    if (self) {
      self->dismissReminderNotification(cardId);
    }
  });
  return frame;
}

void ScheduleReminderCenter::handleSystemNotificationActivated(const QString& notificationId) {
  const QString eventId = scheduleEventIdOfReminderNotification(notificationId);
  // An empty result means the notification does not belong to a reminder, and the click is left
  // alone.
  if (eventId.isEmpty()) {
    return;
  }
  const WorkspaceState& state = services_.controller().state();
  const auto& events = *state.events;
  // The event is looked up again by its id, so the click follows its present date and task, not
  // those it had when it was announced.
  const auto found =
      std::find_if(events.begin(), events.end(), [&](const ScheduleEvent& event) { return event.id == eventId; });
  if (found == events.end()) {
    hostDebugLine(QStringLiteral("[system_notifications] notificationActivated missing event for id=") +
                  notificationId);
    return;
  }
  // Copied out of the list, so the calls below do not depend on an element of the state they act
  // on.
  const ScheduleEvent event = *found;
  // A system notification has one click target, so a linked task wins over the day; a card offers
  // a button for each.
  if (scheduleEventHasLinkedTask(event)) {
    openLinkedTaskFromReminder(event);
  } else {
    openScheduleEventFromReminder(event);
  }
}

void ScheduleReminderCenter::openScheduleEventFromReminder(const ScheduleEvent& event) {
  // A date that cannot be parsed falls back to today, so the click still leads to the schedule.
  const QDate date = scheduleDateFromString(event.date).value_or(scheduleToday());
  // The day is set before the route changes, so the schedule is already on it when it comes up.
  ScheduleUiState::of(services_).setScheduleSelectedDate(date);
  services_.controller().setRoute(WorkspaceRoute::schedule);
}

void ScheduleReminderCenter::openLinkedTaskFromReminder(const ScheduleEvent& event) {
  const QString taskId = event.linkedTaskId.trimmed();
  // An id of blanks only counts as no link and ends without a message.
  if (taskId.isEmpty()) {
    return;
  }
  // Tasks are stored inside boards inside workspaces, so the search also yields the two outer ids
  // the boards need. The first match ends it.
  for (const TaskWorkspace& space : *services_.controller().state().workspaces) {
    for (const TaskBoard& board : space.boards) {
      for (const TaskItem& task : board.tasks) {
        if (task.id == taskId) {
          BoardsUiState::of(services_).scheduleOpenLinkedTask(space.id, board.id, task.id);
          return;
        }
      }
    }
  }
  // Reached only when no board holds the id, for example after the task was deleted while the
  // event kept its link.
  services_.showPlanMessage(QStringLiteral("关联任务不存在。"));
}
