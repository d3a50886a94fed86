/*
 * Turns clicks on schedule events into host actions and keeps single and double clicks apart. An
 * event item reports its clicks as signals; wireEventItem connects them to the view's one tap
 * gesture, which holds the latest click's action until the double-click interval has passed,
 * unless a double click drops it and runs its own action at once. A separate helper slots
 * late-made items into the Tab order.
 */
#include "features/schedule/presentation/schedule_calendar_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <utility>

ScheduleTapGesture::ScheduleTapGesture(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // Taken out and cleared before it runs, so an action that calls tap again keeps its new
    // pending action.
    std::function<void()> action = std::move(pending_);
    pending_ = nullptr;
    if (action) {
      action();
    }
  });
}

void ScheduleTapGesture::tap(std::function<void()> action) {
  pending_ = std::move(action);
  timer_.start(QApplication::doubleClickInterval());
}

void ScheduleTapGesture::doubleTap(const std::function<void()>& action) {
  timer_.stop();
  pending_ = nullptr;
  if (action) {
    action();
  }
}

ScheduleEventItem::ScheduleEventItem(const ScheduleEvent& event, QWidget* parent)
    : PressableRow(parent), event_(event) {
  setAccessibleName(event.title);
  setAccessibleDescription(event.allDay ? QStringLiteral("全天") : event.time);
  setOffersMenu(!isScheduleTaskDueEvent(event));
}

void ScheduleEventItem::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::RightButton) {
    requestMenu(event->globalPosition().toPoint());
  } else {
    PressableRow::mousePressEvent(event);
  }
}

void ScheduleEventItem::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (std::exchange(releaseEndsDoubleClick_, false)) {
    return;
  }
  PressableRow::mouseReleaseEvent(event);
}

void ScheduleEventItem::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton) {
    releaseEndsDoubleClick_ = true;
    Q_EMIT doubleTapped();
  }
}

void ScheduleCalendarView::wireEventItem(ScheduleEventItem* item) {
  // Copied into the handlers, so a delayed action still has its event after the item is gone.
  const ScheduleEvent event = item->event();
  connect(item, &ScheduleEventItem::activated, this,
          [this, event] { tap_.tap([this, event] { host_.showEventDetails(this, event); }); });
  connect(item, &ScheduleEventItem::doubleTapped, this, [this, event] {
    tap_.doubleTap([this, event] {
      if (isScheduleTaskDueEvent(event)) {
        host_.showEventDetails(this, event);
      } else {
        host_.editEvent(this, event);
      }
    });
  });
  connect(item, &ScheduleEventItem::menuRequested, this,
          [this, event](const QPoint& global) { host_.showEventMenu(this, event, global); });
}

void placeAfterInTabOrder(QWidget* anchor, const std::vector<QWidget*>& items) {
  QWidget* before = anchor;
  // Walks back to a widget that Tab stops at; coming round to the anchor means there is none, and
  // the order stays as it was.
  while (before && !(before->focusPolicy() & Qt::TabFocus)) {
    before = before->previousInFocusChain();
    if (before == anchor) return;
  }
  for (QWidget* item : items) {
    if (!before) return;
    QWidget::setTabOrder(before, item);
    before = item;
  }
}
