#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <vector>

#include "features/schedule/domain/schedule_view_rules.h"
#include "features/schedule/presentation/schedule_calendar_view.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class MiniTag;
class ScheduleDayTimeline;

// "全天 · title" in the event's tone.
class ScheduleAllDayChip : public ScheduleEventItem {
  Q_OBJECT
 public:
  ScheduleAllDayChip(const ScheduleEvent& event, QWidget* parent);
  QString text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

// A timed event placed on the timeline.
class ScheduleTimelineBlock : public ScheduleEventItem {
  Q_OBJECT
 public:
  ScheduleTimelineBlock(const ScheduleDayTimedLayout& layout, bool completed, QWidget* parent);
  const ScheduleDayTimedLayout& layout() const { return layout_; }
  bool completed() const { return completed_; }
  // What the block shows at its current size: the time line (empty when only the title fits).
  QString shownTimeText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ScheduleDayTimedLayout layout_;
  bool completed_;
};

// The 06:00 to 23:00 timeline with its hour labels on the left: grid lines, the current time
// and the blocks. A double click on empty time asks for an event at that slot.
class ScheduleDayTimeline : public QWidget {
  Q_OBJECT
 public:
  static constexpr int labelColumnWidth = 64;
  static constexpr int labelGap = 10;
  // Room above and below the timeline for the half-height of the first and last label.
  static constexpr int labelOverhang = 7;

  explicit ScheduleDayTimeline(QWidget* parent = nullptr);
  // Replaces the blocks; nowMinutes is none on any day but today.
  void setBlocks(const std::vector<ScheduleDayTimedLayout>& layouts, const std::vector<bool>& completed,
                 std::optional<int> nowMinutes);
  QList<ScheduleTimelineBlock*> blocks() const { return blocks_; }
  std::optional<int> nowMinutes() const { return nowMinutes_; }
  // The timeline itself in this widget's coordinates (the blocks' parent covers it).
  QRect timelineRect() const;
  QWidget* timelineArea() const { return area_; }

 Q_SIGNALS:
  void slotDoubleClicked(double offset, double height);
  void secondaryClicked(const QPoint& globalPosition);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeBlocks();

  QWidget* area_;
  QList<ScheduleTimelineBlock*> blocks_;
  std::optional<int> nowMinutes_;
};

// The day view: header, all-day chips and the timeline of the selected date, or the empty
// day's card.
class ScheduleDayView : public ScheduleCalendarView {
  Q_OBJECT
 public:
  explicit ScheduleDayView(ScheduleViewHost& host, QWidget* parent = nullptr);
  void sync(const ScheduleViewInputs& inputs) override;

  QFrame* card() const { return card_; }
  QLabel* dateLabel() const { return dateLabel_; }
  MiniTag* countTag() const { return countTag_; }
  MiniTag* todayTag() const { return todayTag_; }
  QPushButton* createButton() const { return createButton_; }
  QWidget* emptyMessage() const { return emptyMessage_; }
  QList<ScheduleAllDayChip*> chips() const { return chips_; }
  ScheduleDayTimeline* timeline() const { return timeline_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QDate date_;
  bool empty_ = true;
  QFrame* card_;
  QVBoxLayout* cardLayout_;
  QLabel* dateLabel_;
  MiniTag* countTag_;
  MiniTag* todayTag_;
  QPushButton* createButton_;
  QWidget* emptyMessage_;
  QWidget* chipArea_;
  QList<ScheduleAllDayChip*> chips_;
  ScheduleDayTimeline* timeline_;
};
