#pragma once

#include <QDate>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <QWidget>

class QMouseEvent;
#include <functional>
#include <vector>

#include "app/shell/pressable_row.h"
#include "features/schedule/domain/schedule_queries.h"
#include "model/schedule/schedule_event.h"

struct WorkspaceState;

// What every view of the schedule page draws from: the same state, dates and filter, so search,
// the category filter and the two preferences act on all views alike.
struct ScheduleViewInputs {
  const WorkspaceState* state = nullptr;
  QDate selectedDate;
  QDate today;
  ScheduleEventFilter filter;
};

// What a view asks of the page. The context is the widget that acts: a flow stops when it is
// gone.
class ScheduleViewHost {
 public:
  virtual ~ScheduleViewHost() = default;
  virtual void selectScheduleDate(const QDate& date) = 0;
  // The detail popover; a task-due entry opens its task instead.
  virtual void showEventDetails(QWidget* context, const ScheduleEvent& event) = 0;
  virtual void editEvent(QWidget* context, const ScheduleEvent& event) = 0;
  virtual void createEventOn(QWidget* context, const QDate& date) = 0;
  virtual void createEventAtSlot(QWidget* context, const QDate& date, const ScheduleMinuteInterval& slot) = 0;
  // The editor on the day's first free slot.
  virtual void quickAddEventOn(QWidget* context, const QDate& date) = 0;
  // The day menu and the event menu, at a pointer given in global coordinates.
  virtual void showDayMenu(QWidget* context, const QDate& date, const QPoint& globalPosition) = 0;
  virtual void showEventMenu(QWidget* context, const ScheduleEvent& event, const QPoint& globalPosition) = 0;
};

// Tells a click from a double click: a click's action waits for the double-click interval and
// a double click in that time replaces it. Owned by a view, so a pending click outlives the
// item clicked when the view redraws in between.
class ScheduleTapGesture : public QObject {
  Q_OBJECT
 public:
  explicit ScheduleTapGesture(QObject* parent = nullptr);
  void tap(std::function<void()> action);
  void doubleTap(const std::function<void()>& action);
  bool pending() const { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> pending_;
};

// One event shown by a view (a chip, a block, a row). Its clicks go to the view, which tells a
// click from a double click. Tab reaches it; a click, Enter, Space and a reader's Press are one
// tap (activated); a secondary click, the menu key and a reader's ShowMenu ask for the event menu
// (menuRequested), which a task-due entry has none of.
class ScheduleEventItem : public PressableRow {
  Q_OBJECT
 public:
  ScheduleEventItem(const ScheduleEvent& event, QWidget* parent);
  const ScheduleEvent& event() const { return event_; }

 Q_SIGNALS:
  void doubleTapped();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

  ScheduleEvent event_;

 private:
  // The release that ends a double click is no click of its own.
  bool releaseEndsDoubleClick_ = false;
};

// Items made after their view was built come last in the window's Tab order: this puts them
// after the anchor (or the nearest widget before it that Tab stops at), in the order given.
void placeAfterInTabOrder(QWidget* anchor, const std::vector<QWidget*>& items);

// The calendar of one view mode. The page keeps one per mode and syncs the current one on
// every build; a view keeps no state of its own beyond what it draws.
class ScheduleCalendarView : public QWidget {
  Q_OBJECT
 public:
  ScheduleCalendarView(ScheduleViewHost& host, QWidget* parent = nullptr) : QWidget(parent), host_(host) {}
  virtual void sync(const ScheduleViewInputs& inputs) = 0;
  // Whether a click waits to see if a second one follows.
  bool tapPending() const { return tap_.pending(); }

 protected:
  // The actions every view gives an event: a click shows its details, a double click edits
  // it (a task-due entry: details), a secondary click opens the event menu (none for a
  // task-due entry).
  void wireEventItem(ScheduleEventItem* item);

  ScheduleViewHost& host_;
  ScheduleTapGesture tap_;
};

