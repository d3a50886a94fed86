#include "features/schedule/presentation/schedule_calendar_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <utility>

ScheduleTapGesture::ScheduleTapGesture(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] {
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

ScheduleEventItem::ScheduleEventItem(const ScheduleEvent& event, QWidget* parent) : QWidget(parent), event_(event) {
  setAccessibleName(event.title);
  setCursor(Qt::PointingHandCursor);
}

void ScheduleEventItem::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::RightButton) {
    Q_EMIT secondaryClicked(event->globalPosition().toPoint());
  }
}

void ScheduleEventItem::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (std::exchange(releaseEndsDoubleClick_, false)) {
    return;
  }
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT tapped();
  }
}

void ScheduleEventItem::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton) {
    releaseEndsDoubleClick_ = true;
    Q_EMIT doubleTapped();
  }
}

void ScheduleCalendarView::wireEventItem(ScheduleEventItem* item) {
  const ScheduleEvent event = item->event();
  connect(item, &ScheduleEventItem::tapped, this,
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
  connect(item, &ScheduleEventItem::secondaryClicked, this, [this, event](const QPoint& global) {
    if (!isScheduleTaskDueEvent(event)) {
      host_.showEventMenu(this, event, global);
    }
  });
}
