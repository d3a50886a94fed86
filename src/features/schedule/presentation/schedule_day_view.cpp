/*
 * Draws one day of the schedule as a card: a header, a strip of chips for all-day events and a
 * timeline of blocks for timed ones, or a message when nothing matches. ScheduleDayView::sync
 * takes the day's filtered events, splits them by kind, rebuilds the chips and hands the laid-out
 * timed events to the timeline. The timeline places the blocks in a child surface, again after a
 * resize, and turns clicks on that surface into signals. The view joins those signals with its
 * current date_ and passes them to the host, which does the creating and shows the menus.
 */
#include "features/schedule/presentation/schedule_day_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"
#include "app/shell/page_buttons.h"
#include "app/shell/section_card.h"
#include "app/state/workspace_state.h"
#include "features/schedule/domain/schedule_labels.h"

namespace {

const QColor kCompletedText = QColor::fromRgba(AppColors::calendarMuted);
const QColor kCompletedFill = QColor::fromRgba(AppColors::completedFill);
const QColor kCompletedBorder = QColor::fromRgba(AppColors::softBorder);
const QColor kNowLine = QColor::fromRgba(AppColors::warmRed);
const QColor kHourLine = QColor::fromRgba(AppColors::softBorder);
const QColor kHalfHourLine = QColor::fromRgba(AppColors::halfHourLine);

// Starts from the application font so the family follows the theme; the size is in pixels, not
// points.
QFont textFont(int pixelSize, bool bold) {
  QFont font = QApplication::font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

// Digits of equal width, so times line up: the theme's faces draw them so by default.
QFont tabularFont(int pixelSize, bool bold) { return textFont(pixelSize, bold); }

// The timeline's surface: background and grid lines; the blocks and the current time are its
// children and what lies outside it is clipped.
class ScheduleTimelineArea : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(AppColors::dayColumnBorder), 1));
    painter.setBrush(QColor::fromRgba(AppColors::dayColumnFill));
    // The half-pixel inset centres the 1 px pen on the outermost pixels, so the border is neither
    // blurred nor cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // The rounded frame needs smoothing, but a 1 px grid line at a fractional offset would smear
    // over two rows with it.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int mark : scheduleTimelineMarks()) {
      const double top = scheduleTimelineTopForMinutes(mark, height());
      // Starting at x 1 and stopping 1 px short keeps the grid off the side borders. Marks on a
      // full hour, such as 540, get the hour colour; 570 gets the half-hour one.
      painter.fillRect(QRectF(1, top, width() - 2, 1), mark % 60 == 0 ? kHourLine : kHalfHourLine);
    }
  }
};

// The current time: a red line with a dot near its left end, drawn over the blocks.
class ScheduleNowLine : public QWidget {
 public:
  static constexpr int dotSize = 8;
  static constexpr int lineHeight = 2;
  explicit ScheduleNowLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scheduleNowLine"));
    // The line lies over the blocks, so the mouse has to pass through it to reach what is
    // underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the line on the dot: (8 - 2) / 2 = 3, so it fills rows 3 and 4 of the 8 px high
    // widget. placeBlocks subtracts the same 3 when it positions the widget.
    const int lineTop = (dotSize - lineHeight) / 2;
    painter.fillRect(QRect(0, lineTop, width(), lineHeight), kNowLine);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kNowLine);
    painter.drawEllipse(QRectF(10, 0, dotSize, dotSize));
  }
};

}  // namespace

// --- items -----------------------------------------------------------------------------------

ScheduleAllDayChip::ScheduleAllDayChip(const ScheduleEvent& event, QWidget* parent)
    : ScheduleEventItem(event, parent), text_(QStringLiteral("全天 · ") + event.title) {
  setObjectName(QStringLiteral("scheduleAllDayChip"));
  setAccessibleName(text_);
  // The size hint is the upper bound of the width: the layout may squeeze a chip, and paintEvent
  // then elides the text, but it does not stretch one.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize ScheduleAllDayChip::sizeHint() const {
  const QFontMetrics metrics(textFont(12, true));
  // Measured with the font paintEvent uses; the 20 is its 10 px padding on both sides, so change
  // them together. Text wider than 400 px hits the 420 cap and is elided.
  return QSize(std::min(metrics.horizontalAdvance(text_) + 20, 420), metrics.height() + 10);
}

void ScheduleAllDayChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor tone = scheduleEventTone(event_.type);
  painter.setPen(QPen(withAlpha(tone, 0.30), 1));
  painter.setBrush(withAlpha(tone, 0.12));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.setFont(textFont(12, true));
  painter.setPen(tone);
  const QRect inner = rect().adjusted(10, 0, -10, 0);
  painter.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(text_, Qt::ElideRight, inner.width()));
  paintFocusRing(painter, QRectF(rect()), 8);
}

ScheduleTimelineBlock::ScheduleTimelineBlock(const ScheduleDayTimedLayout& layout, bool completed, QWidget* parent)
    : ScheduleEventItem(layout.event, parent), layout_(layout), completed_(completed) {
  setObjectName(QStringLiteral("scheduleTimelineBlock"));
}

// Returns an empty string when the height inside the 1 px borders is at or below the minimum.
// paintEvent takes that as the sign to draw the title alone.
QString ScheduleTimelineBlock::shownTimeText() const {
  if (height() - 2 <= kScheduleBlockTimeLineMinInnerHeight) {
    return QString();
  }
  return compactDayTimelineTimeLabel(event_, width() - 2 - 12);
}

void ScheduleTimelineBlock::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor tone = scheduleEventTone(event_.type);
  painter.setPen(QPen(completed_ ? kCompletedBorder : withAlpha(tone, 0.32), 1));
  painter.setBrush(completed_ ? kCompletedFill : withAlpha(tone, 0.12));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

  const QRect inside = rect().adjusted(1, 1, -1, -1);
  const QColor titleColor = completed_ ? kCompletedText : QColor::fromRgba(AppColors::text);
  // Sets the font on the painter before eliding, because painter.fontMetrics() measures with the
  // current font. The strike-out for completed events is applied here, so time and title both get
  // it.
  const auto drawLine = [&](const QString& text, const QFont& base, const QColor& color, const QRect& box) {
    QFont font = base;
    font.setStrikeOut(completed_);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, box.width()));
  };
  // Drawn ahead of the text because the title-only branch below returns early and would otherwise
  // skip it.
  paintFocusRing(painter, QRectF(rect()), 12);
  const QString time = shownTimeText();
  if (time.isEmpty()) {
    drawLine(event_.title, textFont(11, true), titleColor, inside.adjusted(6, 4, -6, 0));
    return;
  }
  const QRect content = inside.adjusted(8, 8, -8, -8);
  const QFont timeFont = tabularFont(11, true);
  const int timeHeight = QFontMetrics(timeFont).height();
  drawLine(time, timeFont, completed_ ? kCompletedText : tone, QRect(content.left(), content.top(), content.width(), timeHeight));
  // A short block lends the title its bottom margin rather than cutting the line.
  const int titleTop = content.top() + timeHeight + 4;
  // For a 60 px block and a 14 px time line, inside ends at 58 and the title starts at 9 + 14 + 4
  // = 27, which leaves 31 px instead of the roughly 23 px down to the content margin.
  drawLine(event_.title, textFont(13, true), titleColor,
           QRect(content.left(), titleTop, content.width(), inside.bottom() - titleTop));
}

// --- timeline --------------------------------------------------------------------------------

ScheduleDayTimeline::ScheduleDayTimeline(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("scheduleDayTimeline"));
  area_ = new ScheduleTimelineArea(this);
  area_->setObjectName(QStringLiteral("scheduleTimelineArea"));
  area_->setAccessibleName(QStringLiteral("日程时间线"));
  // The surface has no mouse handlers of its own; eventFilter reads its clicks here.
  area_->installEventFilter(this);
  setMinimumHeight(200);
}

// The labels take the left column. The overhang kept free above and below gives a label centred on
// the surface's top or bottom edge room for its outer half. The size is clamped at 0 for a widget
// smaller than these margins.
QRect ScheduleDayTimeline::timelineRect() const {
  const int left = labelColumnWidth + labelGap;
  return QRect(left, labelOverhang, std::max(0, width() - left), std::max(0, height() - 2 * labelOverhang));
}

// Replaces the blocks outright, so pointers taken from an earlier blocks() call are dead
// afterwards and the new blocks must be wired again. completed runs parallel to layouts; an index
// missing from it counts as not completed. Without nowMinutes the current-time line is hidden.
void ScheduleDayTimeline::setBlocks(const std::vector<ScheduleDayTimedLayout>& layouts,
                                    const std::vector<bool>& completed, std::optional<int> nowMinutes) {
  qDeleteAll(blocks_);
  blocks_.clear();
  for (size_t i = 0; i < layouts.size(); ++i) {
    blocks_.append(new ScheduleTimelineBlock(layouts[i], i < completed.size() && completed[i], area_));
  }
  nowMinutes_ = nowMinutes;
  placeBlocks();
}

// Runs after new blocks arrive and on resize. Blocks keep their layout, so their pixel rectangles
// can be worked out afresh from the surface's present size.
void ScheduleDayTimeline::placeBlocks() {
  area_->setGeometry(timelineRect());
  const double height = area_->height();
  const double width = area_->width();
  for (ScheduleTimelineBlock* block : blocks_) {
    block->setGeometry(scheduleTimelineBlockRect(block->layout(), height, width).toRect());
    // A child created under an already visible parent stays hidden until it is shown.
    block->show();
  }
  // Looks the line up by the object name its constructor sets, so one widget is reused across
  // calls; the two names must stay equal.
  auto* line = area_->findChild<QWidget*>(QStringLiteral("scheduleNowLine"), Qt::FindDirectChildrenOnly);
  if (nowMinutes_) {
    if (!line) {
      line = new ScheduleNowLine(area_);
    }
    const int top = static_cast<int>(std::lround(scheduleTimelineTopForMinutes(*nowMinutes_, height)));
    // Shifts the widget up so that the line, not the dot's top, sits at the time: for top 100 the
    // widget starts at 97 and the line covers rows 100 and 101.
    line->setGeometry(0, top - (ScheduleNowLine::dotSize - ScheduleNowLine::lineHeight) / 2, area_->width(),
                      ScheduleNowLine::dotSize);
    line->show();
    // Blocks made since the line was created are stacked above it, so it has to be brought forward
    // again.
    line->raise();
  } else if (line) {
    line->hide();
  }
}

void ScheduleDayTimeline::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBlocks();
}

void ScheduleDayTimeline::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect timeline = timelineRect();
  painter.setFont(tabularFont(10, false));
  painter.setPen(QColor::fromRgba(AppColors::hintText));
  for (int mark : scheduleTimelineMarks()) {
    // The label box is twice the overhang high and centred on its mark. A mark at offset 0 gives
    // overhang + 0 - overhang = 0, the widget's top edge.
    const int top = timeline.top() + static_cast<int>(scheduleTimelineTopForMinutes(mark, timeline.height())) -
                    labelOverhang;
    // Hours and minutes are padded to two digits: 510 becomes 08:30.
    const QString text = QStringLiteral("%1:%2").arg(mark / 60, 2, 10, QChar(u'0')).arg(mark % 60, 2, 10, QChar(u'0'));
    painter.drawText(QRect(0, top, labelColumnWidth - 8, 2 * labelOverhang), Qt::AlignRight | Qt::AlignVCenter, text);
  }
}

bool ScheduleDayTimeline::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_) {
    if (event->type() == QEvent::MouseButtonDblClick) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        // The offset is measured within the surface and sent with its height, since the receiver
        // needs both to turn a pixel position into a time.
        Q_EMIT slotDoubleClicked(mouse->position().y(), area_->height());
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::RightButton) {
        Q_EMIT secondaryClicked(mouse->globalPosition().toPoint());
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- view ------------------------------------------------------------------------------------

ScheduleDayView::ScheduleDayView(ScheduleViewHost& host, QWidget* parent) : ScheduleCalendarView(host, parent) {
  setObjectName(QStringLiteral("scheduleDayView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  card_ = new QFrame(this);
  card_->setObjectName(QStringLiteral("scheduleDayCard"));
  card_->installEventFilter(this);
  outer->addWidget(card_);
  cardLayout_ = new QVBoxLayout(card_);
  cardLayout_->setSpacing(0);

  auto* header = new QHBoxLayout();
  header->setSpacing(8);
  dateLabel_ = new QLabel(card_);
  dateLabel_->setObjectName(QStringLiteral("scheduleDayTitle"));
  setTextStyle(dateLabel_, 22, QFont::Bold);
  // Ignoring the label's own width keeps a long date from forcing a wider card; the stretch gives
  // it whatever the tags and button leave over.
  dateLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  header->addWidget(dateLabel_, 1);
  countTag_ = new MiniTag(QString(), false, card_);
  header->addWidget(countTag_);
  todayTag_ = new MiniTag(QStringLiteral("今天"), false, card_);
  header->addWidget(todayTag_);
  createButton_ = new QPushButton(QStringLiteral("新建日程"), card_);
  createButton_->setAccessibleName(createButton_->text());
  createButton_->setAutoDefault(false);
  createButton_->setCursor(Qt::PointingHandCursor);
  setPageButtonLook(createButton_, PageButtonLook::tonal, 7, 14);
  createButton_->setIcon(glyphIcon(QStringLiteral("add"), QColor::fromRgba(AppColors::onAccentContainer), 18));
  // date_ is read at the click, so the button follows the day of the latest sync.
  connect(createButton_, &QPushButton::clicked, this, [this] { host_.createEventOn(this, date_); });
  header->addWidget(createButton_);
  cardLayout_->addLayout(header);

  emptyMessage_ = new QWidget(card_);
  emptyMessage_->setObjectName(QStringLiteral("scheduleDayEmpty"));
  auto* emptyColumn = new QVBoxLayout(emptyMessage_);
  emptyColumn->setContentsMargins(0, 0, 0, 0);
  emptyColumn->setSpacing(10);
  emptyColumn->addStretch();
  auto* emptyTitle = new QLabel(QStringLiteral("当天没有匹配的日程"), emptyMessage_);
  setTextStyle(emptyTitle, 15, QFont::DemiBold);
  emptyColumn->addWidget(emptyTitle, 0, Qt::AlignHCenter);
  auto* emptyHint = new QLabel(QStringLiteral("双击空白处或右键可以直接新建"), emptyMessage_);
  setTextStyle(emptyHint, 12);
  setStyleRole(emptyHint, QStringLiteral("hint"));
  emptyColumn->addWidget(emptyHint, 0, Qt::AlignHCenter);
  emptyColumn->addStretch();
  // The message covers much of the empty card and receives the mouse there first, so it is watched
  // as well as the card itself.
  emptyMessage_->installEventFilter(this);
  cardLayout_->addWidget(emptyMessage_, 1);

  chipArea_ = new QWidget(card_);
  chipArea_->setObjectName(QStringLiteral("scheduleAllDayStrip"));
  auto* chipFlow = new FlowLayout(8, 8, chipArea_);
  // The gap to the header belongs to the strip, so it disappears with the strip on days without
  // all-day events.
  chipFlow->setContentsMargins(0, 14, 0, 0);
  cardLayout_->addWidget(chipArea_);

  timeline_ = new ScheduleDayTimeline(card_);
  // The timeline widget already begins with labelOverhang of free space above its surface; taking
  // it off here makes the distance down to the surface 16 px in total.
  cardLayout_->addSpacing(16 - ScheduleDayTimeline::labelOverhang);
  cardLayout_->addWidget(timeline_, 1);
  connect(timeline_, &ScheduleDayTimeline::slotDoubleClicked, this, [this](double offset, double height) {
    host_.createEventAtSlot(this, date_, scheduleTimelineSlotForOffset(offset, height));
  });
  connect(timeline_, &ScheduleDayTimeline::secondaryClicked, this,
          [this](const QPoint& global) { host_.showDayMenu(this, date_, global); });
}

// Brings the view to the given day and state. The chips and blocks are created anew each time, so
// nothing should hold on to them across a sync.
void ScheduleDayView::sync(const ScheduleViewInputs& inputs) {
  date_ = inputs.selectedDate;
  const std::vector<ScheduleEvent> events =
      scheduleEventsForDate(inputs.state->events, inputs.state->workspaces, date_, inputs.filter);
  std::vector<ScheduleEvent> allDay;
  std::vector<ScheduleEvent> timed;
  for (const ScheduleEvent& event : events) {
    (event.allDay ? allDay : timed).push_back(event);
  }
  // Also read by eventFilter, which handles clicks on the card itself just while the day is empty.
  empty_ = events.empty();

  dateLabel_->setText(selectedScheduleDateLabel(date_));
  dateLabel_->setAccessibleName(dateLabel_->text());
  countTag_->setText(QStringLiteral("%1 项").arg(events.size()));
  countTag_->setAccessibleName(countTag_->text());
  countTag_->setVisible(!empty_);
  todayTag_->setVisible(date_ == inputs.today);

  cardLayout_->setContentsMargins(empty_ ? QMargins(24, 24, 24, 24) : QMargins(16, 16, 16, 16));
  emptyMessage_->setVisible(empty_);
  timeline_->setVisible(!empty_);

  qDeleteAll(chips_);
  chips_.clear();
  // Collects chips first and blocks after them; this becomes the keyboard order set at the end.
  std::vector<QWidget*> items;
  for (const ScheduleEvent& event : allDay) {
    auto* chip = new ScheduleAllDayChip(event, chipArea_);
    chipArea_->layout()->addWidget(chip);
    wireEventItem(chip);
    chips_.append(chip);
    items.push_back(chip);
  }
  chipArea_->setVisible(!allDay.empty());

  std::vector<ScheduleDayTimedLayout> layouts;
  std::vector<bool> completed;
  if (!empty_) {
    layouts = buildScheduleDayTimedLayouts(timed);
    // Filled in the order of layouts, not of timed, because setBlocks pairs the two lists by
    // index.
    for (const ScheduleDayTimedLayout& layout : layouts) {
      completed.push_back(scheduleEventIsCompleted(layout.event));
    }
  }
  // Called on an empty day too, with empty lists, so the previous day's blocks go away. The line
  // is wanted just for today with events; its time is read here, and later resizes reuse that
  // value.
  timeline_->setBlocks(layouts, completed,
                       date_ == inputs.today && !empty_ ? std::optional<int>(currentTimeMinutes()) : std::nullopt);
  for (ScheduleTimelineBlock* block : timeline_->blocks()) {
    wireEventItem(block);
    items.push_back(block);
  }
  placeAfterInTabOrder(chipArea_, items);
}

// Serves the empty day, when the timeline is hidden and sends no clicks. There is no position to
// derive a time from, so a left double click asks the host for a quick add on the date instead of
// a slot; a right press opens the same day menu as on the timeline.
bool ScheduleDayView::eventFilter(QObject* watched, QEvent* event) {
  // The empty day's card: anywhere but the button.
  if (empty_ && (watched == card_ || watched == emptyMessage_)) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      host_.quickAddEventOn(this, date_);
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      host_.showDayMenu(this, date_, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      return true;
    }
  }
  return ScheduleCalendarView::eventFilter(watched, event);
}
