#pragma once

#include <QList>

#include "features/schedule/domain/schedule_view_rules.h"
#include "features/schedule/presentation/schedule_calendar_view.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

// The days of a view's range that hold matching events, one section per day with its events
// as rows: the calendar of the year, month and week modes until their grids exist.
class ScheduleRangeListView : public ScheduleCalendarView {
  Q_OBJECT
 public:
  ScheduleRangeListView(ScheduleViewMode mode, ScheduleViewHost& host, QWidget* parent = nullptr);
  void sync(const ScheduleViewInputs& inputs) override;

  QList<ScheduleEventItem*> items() const { return items_; }
  QLabel* emptyLabel() const { return empty_; }

 private:
  ScheduleViewMode mode_;
  QScrollArea* scroll_;
  QWidget* body_ = nullptr;
  QLabel* empty_;
  QList<ScheduleEventItem*> items_;
};
