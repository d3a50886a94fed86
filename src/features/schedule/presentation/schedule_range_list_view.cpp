/*
 * Lists a calendar range as a scrolling column, with a heading for each day that has matching
 * events and a painted row for each event. Every sync derives the range from the mode and the
 * selected date, queries it day by day and builds a new body, so rows are replaced and not
 * updated. The rows are wired through the base class and collected in items_, which also decides
 * whether the list or the empty notice is visible. Secondary clicks on a heading go to the host.
 */
#include "features/schedule/presentation/schedule_range_list_view.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/shell/app_theme.h"
#include "app/state/workspace_state.h"
#include "features/schedule/domain/schedule_labels.h"
#include "features/schedule/presentation/schedule_day_view.h"

namespace {

// One event as a row: its time and title in its tone.
class ScheduleRangeRow : public ScheduleEventItem {
 public:
  // Completion is fixed at construction; a changed event shows only after the next sync builds a
  // new row.
  ScheduleRangeRow(const ScheduleEvent& event, bool completed, QWidget* parent)
      : ScheduleEventItem(event, parent), completed_(completed) {
    setObjectName(QStringLiteral("scheduleRangeRow"));
    setFixedHeight(34);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Completion overrides the colour of the event's type, so finished rows look alike whatever
    // their type.
    const QColor tone = completed_ ? QColor(0x6C7C8F) : scheduleEventTone(event_.type);
    QColor fill = tone;
    // Only the copy used for the fill is made faint; the text keeps the full tone.
    fill.setAlphaF(0.10f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QFont font = QApplication::font();
    font.setPixelSize(13);
    font.setStrikeOut(completed_);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(tone);
    const QString time = scheduleEventTimeLabel(event_);
    const QRect timeBox = rect().adjusted(12, 0, 0, 0);
    painter.drawText(timeBox, Qt::AlignVCenter | Qt::AlignLeft, time);
    // Measured while the painter still has the bold font the time is drawn in; after the switch
    // below the width would be wrong. A time 80 pixels wide puts the title at 12 + 80 + 12 = 104.
    const int titleLeft = 12 + painter.fontMetrics().horizontalAdvance(time) + 12;
    // Only the weight changes: the strike-out of a completed event stays on for the title.
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(completed_ ? tone : QColor::fromRgba(AppColors::text));
    const QRect titleBox = rect().adjusted(titleLeft, 0, -12, 0);
    painter.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(event_.title, Qt::ElideRight, titleBox.width()));
  }

 private:
  bool completed_;
};

// A day's heading; a secondary click opens the day menu.
class ScheduleRangeDayHeading : public QLabel {
 public:
  ScheduleRangeDayHeading(const QDate& date, std::function<void(const QPoint&)> onSecondary, QWidget* parent)
      : QLabel(selectedScheduleDateLabel(date), parent), onSecondary_(std::move(onSecondary)) {
    setObjectName(QStringLiteral("scheduleRangeDay"));
    setAccessibleName(text());
    setTextStyle(this, 14, QFont::Bold);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::RightButton) {
      onSecondary_(event->globalPosition().toPoint());
    }
    // Other buttons are accepted too, so a press on a heading does not travel on to the widgets
    // behind it.
    event->accept();
  }

 private:
  std::function<void(const QPoint&)> onSecondary_;
};

}  // namespace

ScheduleRangeListView::ScheduleRangeListView(ScheduleViewMode mode, ScheduleViewHost& host, QWidget* parent)
    : ScheduleCalendarView(host, parent), mode_(mode) {
  // Keeps what follows the first dot of the mode's text: a text of the form "mode.week" would give
  // "scheduleRangeList-week".
  setObjectName(QStringLiteral("scheduleRangeList-") + scheduleViewModeText(mode).section(u'.', 1));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("scheduleRangeCard"));
  card->setStyleSheet(
      QStringLiteral("#scheduleRangeCard { background: white; border: 1px solid #D9E1EB; border-radius: 16px; }"));
  outer->addWidget(card);
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(16, 16, 16, 16);
  empty_ = new QLabel(QStringLiteral("这段时间没有匹配的日程"), card);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setStyleSheet(QStringLiteral("color: #7A8797;"));
  cardLayout->addWidget(empty_);
  scroll_ = new QScrollArea(card);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  cardLayout->addWidget(scroll_, 1);
}

void ScheduleRangeListView::sync(const ScheduleViewInputs& inputs) {
  const ScheduleVisibleRange range = scheduleVisibleRange(mode_, inputs.selectedDate);
  // Pointers handed out by items() end with the old body, so the list is emptied before the new
  // rows are made.
  items_.clear();
  // Built without a parent; the scroll area takes ownership in setWidget below.
  body_ = new QWidget();
  body_->setStyleSheet(QStringLiteral("background: white;"));
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(6);
  // Both ends belong to the range: a first day of the 3rd and a last day of the 9th give seven
  // passes.
  for (QDate day = range.first; day <= range.last; day = day.addDays(1)) {
    const std::vector<ScheduleEvent> events =
        scheduleEventsForDate(inputs.state->events, inputs.state->workspaces, day, inputs.filter);
    if (events.empty()) {
      continue;
    }
    // Rows collected so far mean an earlier section exists, so the first heading gets no extra gap
    // above it.
    if (!items_.isEmpty()) {
      column->addSpacing(8);
    }
    // The day is captured by value because the loop moves on. The view is the menu's context, not
    // the heading, which the next sync deletes.
    column->addWidget(new ScheduleRangeDayHeading(
        day, [this, day](const QPoint& global) { host_.showDayMenu(this, day, global); }, body_));
    for (const ScheduleEvent& event : events) {
      auto* row = new ScheduleRangeRow(event, scheduleEventIsCompleted(event), body_);
      wireEventItem(row);
      column->addWidget(row);
      items_.append(row);
    }
  }
  // Takes up the spare height, so a short list stays at the top and its rows are not spread out.
  column->addStretch();
  scroll_->setWidget(body_);  // deletes the previous body
  empty_->setVisible(items_.isEmpty());
  scroll_->setVisible(!items_.isEmpty());
}
