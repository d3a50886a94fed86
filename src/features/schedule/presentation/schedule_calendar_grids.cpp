/*
 * Builds the week, month and year calendar pages and the popup listing one day's events. Each
 * view's sync() throws its day widgets away and builds new ones from the given inputs, so the
 * widgets hold no lasting state and keyboard focus is carried across by hand. Clicks, keys and
 * drops travel from a day widget up to its view, which asks the host to select the day and then
 * opens the list, adds an event or moves one through the controller. Selecting may run sync()
 * again, so handlers copy what they need first and old widgets are deleted later, not at once.
 */
#include "features/schedule/presentation/schedule_calendar_grids.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <map>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/managed_dialog.h"
#include "app/shell/section_card.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_state.h"
#include "features/boards/boards_actions.h"
#include "features/schedule/domain/schedule_labels.h"
#include "features/schedule/domain/schedule_queries.h"
#include "features/schedule/schedule_actions.h"

namespace {

// Length of the fade in a day cell's background when a drag enters or leaves it.
constexpr int changeAnimationMs = 140;
// Vertical pixels between two lines in a cell body.
constexpr int previewGap = 2;
// Upper limit, in logical pixels, for the picture carried under the pointer in a drag.
constexpr int feedbackMaxWidth = 180;
const QColor gridLine(0xD8, 0xE1, 0xEC);
const QColor previewText(0x31, 0x43, 0x54);
const QColor completedText(0x6C, 0x7C, 0x8F);
const QColor todayRed(0xC6, 0x3B, 0x3B);

// Starts from the application font so the family follows the application. The size is in pixels
// because the text has to fit boxes whose heights are given in pixels too.
QFont pixelFont(int pixels, QFont::Weight weight) {
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

// The window a drag belongs to, written into its data.
QString windowMarker(const QWidget* widget) {
  // The address of the top-level window as decimal text, or "0" without a widget. It is compared
  // as text with the marker of the receiving window and is not turned back into a pointer.
  return QString::number(reinterpret_cast<quintptr>(widget ? widget->window() : nullptr));
}

// A label drawing its text on one line cut with an ellipsis at whatever width it gets.
class ElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // A width of 0 lets a layout squeeze the label below the length of its text. With QLabel's own
  // minimum a long title would force the row wider and would not be cut.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 protected:
  // The text is cut while painting, so text() keeps the full string and a wider label shows more
  // of it without being told.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, width()));
  }
};

// Draws title and time on one line, the time right behind the title. The time's width is set aside
// first, so a long title is shortened and the time stays whole. In a box 100 wide the inner part
// is 92; a time of 30 leaves 92 - 30 - 4 = 58 for the title. A title filling that room puts the
// time at 62, a title of 20 puts it at 24.
void paintPreviewSurface(QPainter& painter, const QRect& box, const ScheduleEvent& event, bool dragFeedback) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor tone = scheduleEventTone(event.type);
  painter.setBrush(withAlpha(tone, dragFeedback ? 0.16 : 0.08));
  painter.setPen(dragFeedback ? QPen(withAlpha(tone, 0.35), 1) : Qt::NoPen);
  // Half a pixel inwards puts the 1 px outline on whole pixels inside the box, where its outer
  // half is not clipped.
  painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  const bool completed = scheduleEventIsCompleted(event);
  QFont font = pixelFont(10, QFont::Bold);
  font.setStrikeOut(completed);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const QString time = event.allDay ? QStringLiteral("全天") : event.time;
  const QRect inner = box.adjusted(4, 1, -4, -1);
  const int timeWidth = metrics.horizontalAdvance(time);
  // In a box narrower than the time the room would turn negative; 0 leaves the title no space
  // instead.
  const int titleRoom = std::max(0, inner.width() - timeWidth - 4);
  const QString title = metrics.elidedText(event.title, Qt::ElideRight, titleRoom);
  const int titleWidth = metrics.horizontalAdvance(title);
  painter.setPen(completed ? completedText : previewText);
  painter.drawText(QRect(inner.left(), inner.top(), titleRoom, inner.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
  painter.setPen(completed ? completedText : tone);
  // One spare pixel in width keeps the last glyph from being clipped at the measured edge.
  painter.drawText(QRect(inner.left() + titleWidth + 4, inner.top(), timeWidth + 1, inner.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, time);
}

// Draws the lines as filled rectangles without a pen and without antialiasing, so they stay sharp
// and lie wholly inside the rectangle. Neighbouring cells can then share a line by having one of
// them leave its side out.
void paintGridBorder(QPainter& painter, const QRect& rect, ScheduleGridBorderSides sides, const QColor& color,
                     double width) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  // A width below one pixel still gives a visible line.
  const int w = std::max(1, int(std::lround(width)));
  if (sides.top) painter.drawRect(QRect(rect.left(), rect.top(), rect.width(), w));
  if (sides.left) painter.drawRect(QRect(rect.left(), rect.top(), w, rect.height()));
  // QRect::right() is the last pixel inside, hence the + 1. With left 0, width 100 and w 2,
  // right() is 99 and the line starts at 98, covering 98 and 99. The bottom line follows the same
  // sum.
  if (sides.right) painter.drawRect(QRect(rect.right() - w + 1, rect.top(), w, rect.height()));
  if (sides.bottom) painter.drawRect(QRect(rect.left(), rect.bottom() - w + 1, rect.width(), w));
}

// Answers the day list for a day, then the details of the row the user picked, while the view
// that asked is still shown.
QCoro::Task<void> openDayList(QPointer<ScheduleCalendarView> view, ScheduleViewHost* host,
                              WorkspaceController* controller, QDate day, std::vector<ScheduleEvent> events) {
  // The list stays open across the co_await, and the view may be destroyed meanwhile. That is why
  // the view comes as a QPointer and the events by value, held in the coroutine's own frame.
  auto asking = showScheduleDayListPopover(view, *controller, day, std::move(events));
  const std::optional<ScheduleEvent> picked = co_await std::move(asking);
  // The host is a bare pointer and is touched after the view is known to be alive. A view that was
  // hidden while the list was open gets no details either, so they don't appear over another page.
  if (picked && view && view->isVisible()) {
    host->showEventDetails(view, *picked);
  }
}

QLabel* mutedLabel(const QString& text, int pixels, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // QLabel would otherwise guess the format and could render text that looks like markup as rich
  // text.
  label->setTextFormat(Qt::PlainText);
  label->setFont(pixelFont(pixels, QFont::Normal));
  setStyleRole(label, QStringLiteral("calendarMuted"));
  return label;
}

}  // namespace

// The object name under which a week or month cell can be found. Year cells use a prefix of their
// own, because one date can appear there in two month cards.
QString scheduleDayCellKey(const QDate& day) { return QStringLiteral("schedule-day-cell-") + formatScheduleDate(day); }

QString schedulePreviewKey(const QString& eventId) { return QStringLiteral("schedule-preview-") + eventId; }

// --- preview ---------------------------------------------------------------------------------

ScheduleMonthEventPreview::ScheduleMonthEventPreview(const ScheduleEvent& event, QWidget* parent)
    : ScheduleEventItem(event, parent) {
  setObjectName(schedulePreviewKey(event.id));
  // layoutBody() places the previews with the same constant; a different fixed height here would
  // make lines overlap or leave gaps.
  setFixedHeight(kScheduleCellLineHeight);
}

void ScheduleMonthEventPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintPreviewSurface(painter, rect(), event_, false);
  paintFocusRing(painter, QRectF(rect()), 6);
}

// Paints the preview again in its drag look and does not grab the widget, so neither the focus
// ring nor the fading of the original gets into the picture. The pixmap is sized in device pixels
// but painted in logical ones: a preview 240 wide at ratio 2 gives a picture 180 wide, stored as
// 360 pixels. The lower limit of 1 avoids a null pixmap.
QPixmap ScheduleMonthEventPreview::dragFeedback() const {
  const int width = std::min(feedbackMaxWidth, std::max(1, this->width()));
  const qreal ratio = devicePixelRatioF();
  QPixmap pixmap(QSize(width, height()) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  // A new pixmap has undefined content, and the rounded corners and faint fill leave much of it
  // showing.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setOpacity(0.96);
  paintPreviewSurface(painter, QRect(0, 0, width, height()), event_, true);
  return pixmap;
}

// The payload a day cell reads in acceptsDrag(), dragEnterEvent() and dropEvent(): the id names
// the event to move, the date tells the cell whether the event already lies on its day, and the
// window marker ties the drag to this window. The keys must match on both sides. The returned
// object belongs to the caller; startDrag() hands it to the QDrag.
QMimeData* ScheduleMonthEventPreview::dragMimeData(const QPoint& grabOffset) const {
  auto* data = new QMimeData;
  const QJsonObject payload{{QStringLiteral("id"), event_.id},
                            {QStringLiteral("date"), event_.date},
                            {QStringLiteral("window"), windowMarker(this)},
                            {QStringLiteral("grabX"), grabOffset.x()},
                            {QStringLiteral("grabY"), grabOffset.y()}};
  data->setData(kScheduleEventMimeType, QJsonDocument(payload).toJson(QJsonDocument::Compact));
  return data;
}

// Notes where the button went down, since a drag begins later, in mouseMoveEvent(), and has to
// hold the preview by the point first pressed. The base class still gets the press for its own
// click handling.
void ScheduleMonthEventPreview::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressed_ = true;
    pressPosition_ = event->position().toPoint();
  }
  ScheduleEventItem::mousePressEvent(event);
}

void ScheduleMonthEventPreview::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  // The button state is checked as well as pressed_, so a move with the left button up cannot
  // start a drag. Events that stand for a task's due date stay where they are.
  if (!pressed_ || dragging_ || !(event->buttons() & Qt::LeftButton) || isScheduleTaskDueEvent(event_)) {
    return;
  }
  // The distance is the sum of both axes: with a threshold of 10, moving 6 right and 5 down gives
  // 11 and starts the drag. Shorter moves remain part of a click.
  if ((event->position().toPoint() - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
    // Cleared before the drag runs, so moves arriving afterwards need a fresh press to start
    // another one.
    pressed_ = false;
    startDrag(pressPosition_);
  }
}

void ScheduleMonthEventPreview::startDrag(const QPoint& grabOffset) {
  // exec() below runs an event loop until the drop, and the drop can have this preview deleted.
  // The guarded pointer tells afterwards whether the members may still be touched.
  QPointer<ScheduleMonthEventPreview> self = this;
  auto* drag = new QDrag(this);
  drag->setMimeData(dragMimeData(grabOffset));
  const QPixmap feedback = dragFeedback();
  drag->setPixmap(feedback);
  // The picture can be narrower than the preview, so the grab point is pulled inside it. Grabbed
  // at x 200 on a preview 240 wide, the 180 wide picture gets its hot spot at 179.
  drag->setHotSpot(QPoint(std::min(grabOffset.x(), int(feedback.deviceIndependentSize().width()) - 1),
                          std::clamp(grabOffset.y(), 0, height() - 1)));
  // Fades the preview left behind in the cell. It must be set before exec(), which does not return
  // until the drag is over. The widget owns the effect, and setting a null effect afterwards
  // deletes it.
  auto* ghost = new QGraphicsOpacityEffect(this);
  ghost->setOpacity(0.32);
  setGraphicsEffect(ghost);
  dragging_ = true;
  drag->exec(Qt::MoveAction);
  // The drop may have rebuilt the cell and this preview with it.
  if (self) {
    self->dragging_ = false;
    self->setGraphicsEffect(nullptr);
  }
}

// --- day cell --------------------------------------------------------------------------------

namespace {
// The part of a cell below its header; it lays its previews out at whatever height it gets.
class CellBody : public QWidget {
 public:
  // Takes a callback because the layout sets this widget's height by itself. The body's own resize
  // is the moment its final height is known, so the cell's resize alone would not be enough to fit
  // the previews.
  CellBody(std::function<void()> onResize, QWidget* parent) : QWidget(parent), onResize_(std::move(onResize)) {}

 protected:
  void resizeEvent(QResizeEvent*) override { onResize_(); }

 private:
  std::function<void()> onResize_;
};
}  // namespace

// Builds the header and an empty body. Previews are not made here but in layoutBody(), once the
// body has a height; this gives the view time to connect to previewCreated before the first one
// appears.
ScheduleDayCell::ScheduleDayCell(ScheduleDayCellKind kind, Model model, QWidget* parent)
    : QWidget(parent), kind_(kind), model_(std::move(model)) {
  setObjectName(scheduleDayCellKey(model_.day));
  setAccessibleName(formatScheduleDate(model_.day));
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 4, 6, 4);
  column->setSpacing(4);
  auto* headerRow = new QHBoxLayout;
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(4);
  // In a week cell the header holds the weekday and the day number stands below it. A month cell
  // has the number in the header, as its weekday is in the row above the grid.
  if (kind_ == ScheduleDayCellKind::week) {
    auto* weekday = new QLabel(scheduleWeekdayLabel(model_.day), this);
    weekday->setFont(pixelFont(12, QFont::Bold));
    setStyleRole(weekday, QStringLiteral("calendarMuted"));
    headerRow->addWidget(weekday);
  } else {
    auto* number = new QLabel(QString::number(model_.day.day()), this);
    number->setObjectName(QStringLiteral("scheduleDayNumber"));
    number->setFont(pixelFont(13, QFont::Bold));
    setStyleRole(number, model_.inMonth ? QStringLiteral("primary") : QStringLiteral("outOfMonth"));
    headerRow->addWidget(number);
  }
  headerRow->addStretch(1);
  if (model_.today) {
    headerRow->addWidget(new MiniTag(QStringLiteral("今天"), false, this));
  }
  column->addLayout(headerRow);
  if (kind_ == ScheduleDayCellKind::week) {
    auto* number = new QLabel(QString::number(model_.day.day()), this);
    number->setObjectName(QStringLiteral("scheduleDayNumber"));
    number->setFont(pixelFont(16, QFont::Bold));
    column->addWidget(number);
  }
  body_ = new CellBody([this] { layoutBody(); }, this);
  body_->setObjectName(QStringLiteral("scheduleCellBody"));
  body_->setMinimumHeight(0);
  // The body takes the height the header leaves and asks for none, so a day full of events cannot
  // stretch its row. layoutBody() fits the events to the height instead.
  body_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
  column->addWidget(body_, 1);
  hoverAnimation_ = new QVariantAnimation(this);
  hoverAnimation_->setDuration(changeAnimationMs);
  // Progress runs between 0 and 1 and is mixed in by backgroundColor(), so each step needs a
  // repaint.
  connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    hoverProgress_ = value.toDouble();
    update();
  });
}

// Fits the day's events into the body's height: the plan says how many previews to show and how
// many events the last line stands for. It runs for a resize of the cell and of the body, so the
// widgets are rebuilt when the plan differs from the last one and are otherwise just moved. A
// preview thus keeps its focus, or a running drag, through small size changes.
void ScheduleDayCell::layoutBody() {
  const ScheduleCellBodyPlan plan = scheduleCellBodyPlan(body_->height(), int(model_.events.size()));
  if (plan != plan_) {
    plan_ = plan;
    for (ScheduleMonthEventPreview* preview : previews_) {
      // Hidden at once so old and new previews don't show together, but deleted later because a
      // preview may still be handling an event, such as the drag it started.
      preview->hide();
      preview->deleteLater();
    }
    previews_.clear();
    delete overflow_;
    overflow_ = nullptr;
    for (int i = 0; i < plan.previews; ++i) {
      // The first events in the model's order get the previews; the rest are counted in the
      // overflow line.
      auto* preview = new ScheduleMonthEventPreview(model_.events[size_t(i)], body_);
      previews_.push_back(preview);
      // Sent before the preview is shown, so the view has wired it by the time the user can reach
      // it.
      Q_EMIT previewCreated(preview);
      preview->show();
    }
    // Tab goes from the day to its previews, then on to the next day.
    placeAfterInTabOrder(this, std::vector<QWidget*>(previews_.begin(), previews_.end()));
    if (plan.overflow > 0) {
      overflow_ = new QLabel(QStringLiteral("还有") + QString::number(plan.overflow) + QStringLiteral("项目..."), body_);
      overflow_->setObjectName(QStringLiteral("scheduleCellOverflow"));
      overflow_->setFont(pixelFont(10, QFont::Bold));
      setStyleRole(overflow_, QStringLiteral("calendarMuted"));
      overflow_->show();
    }
  }
  // Lines are stacked from the top, each one line height plus the gap below the last. The third
  // therefore starts at two line heights plus 4 pixels, and the overflow line takes the next
  // place.
  int y = 0;
  for (ScheduleMonthEventPreview* preview : previews_) {
    preview->setGeometry(0, y, body_->width(), kScheduleCellLineHeight);
    y += kScheduleCellLineHeight + previewGap;
  }
  if (overflow_) {
    overflow_->setGeometry(0, y, body_->width(), kScheduleCellLineHeight);
    // Cut again from the full wording at each layout. Cutting the label's present text would lose
    // the ending for good once the cell had been narrow.
    overflow_->setText(overflow_->fontMetrics().elidedText(
        QStringLiteral("还有") + QString::number(plan_.overflow) + QStringLiteral("项目..."), Qt::ElideRight,
        body_->width()));
  }
}

void ScheduleDayCell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutBody();
}

// Selection wins over the tint for a busy day, and an empty day stays white. The drag highlight is
// mixed in last, so it shows over each of these; at progress 0.5 the colour is halfway to the
// hover colour.
QColor ScheduleDayCell::backgroundColor() const {
  QColor base = Qt::white;
  if (model_.selected) {
    base = QColor::fromRgba(AppColors::selectedTileFill);
  } else if (!model_.events.empty()) {
    base = blendColors(Qt::white, scheduleLoadColor(model_.events), 0.10);
  }
  return blendColors(base, QColor::fromRgba(AppColors::calendarHover), hoverProgress_);
}

void ScheduleDayCell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), backgroundColor());
  const QColor primary = QColor::fromRgba(AppColors::seed);
  // A selected cell or drop target gets a full outline in place of its grid lines, a thicker one
  // while a drag is over it.
  if (dropHover_ || model_.selected) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(primary, dropHover_ ? 2.0 : 1.5));
    painter.setBrush(Qt::NoBrush);
    // Half the pen width, since a stroke lies on both sides of its path: a 2.0 pen needs 1.0 and a
    // 1.5 pen 0.75 to stay inside the cell.
    const qreal inset = dropHover_ ? 1.0 : 0.75;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
  } else {
    // The position in the seven-column grid decides which sides this cell draws.
    paintGridBorder(painter, rect(), scheduleGridBorderSides(7, model_.index),
                    model_.today ? QColor::fromRgba(AppColors::highlightBorder) : gridLine, 1);
  }
  // Drawn last and two pixels in, so focus can still be told apart on a cell that is selected.
  if (hasFocus()) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(primary, 2.0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
  }
}

void ScheduleDayCell::keyPressEvent(QKeyEvent* event) {
  // The keypad modifier is let through because the keypad's Enter and arrows carry it. With Ctrl,
  // Shift, Alt or the like the key goes to the base class, which leaves it for parents and
  // shortcuts.
  if (event->modifiers() & ~Qt::KeypadModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      Q_EMIT tapped();
      return;
    // The cell doesn't know its neighbours, so it asks for a step in days: one sideways, seven for
    // a row up or down. The view looks up the cell for that date.
    case Qt::Key_Left:
      Q_EMIT focusStepRequested(-1);
      return;
    case Qt::Key_Right:
      Q_EMIT focusStepRequested(1);
      return;
    case Qt::Key_Up:
      Q_EMIT focusStepRequested(-7);
      return;
    case Qt::Key_Down:
      Q_EMIT focusStepRequested(7);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void ScheduleDayCell::focusInEvent(QFocusEvent* event) {
  // paintEvent() draws the dotted frame from hasFocus(), so a change of focus needs a repaint.
  update();
  QWidget::focusInEvent(event);
}

void ScheduleDayCell::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

// Accepting the press keeps it from the parent and brings the matching release to this cell. The
// day menu opens on the press of the right button, while a tap waits for the release.
void ScheduleDayCell::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::RightButton) {
    Q_EMIT secondaryClicked(event->globalPosition().toPoint());
  }
}

void ScheduleDayCell::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // A double click arrives as press, release, double click, release. The first release has already
  // sent tapped(), and without this flag the last one would send it again after doubleTapped().
  // Reading the flag also clears it, so the next click counts normally.
  if (std::exchange(releaseEndsDoubleClick_, false)) {
    return;
  }
  // Letting go outside the cell cancels the tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT tapped();
  }
}

void ScheduleDayCell::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton) {
    releaseEndsDoubleClick_ = true;
    Q_EMIT doubleTapped();
  }
}

// Decides whether a drag may land here; the enter, move and drop handlers ask it anew. The source
// widget's window is compared when Qt knows it, and the marker in the payload is compared in any
// case. Data that is not valid JSON reads as an empty object, so the id is empty and the drag is
// refused.
bool ScheduleDayCell::acceptsDrag(const QDropEvent* event) const {
  const QMimeData* data = event->mimeData();
  if (!data || !data->hasFormat(kScheduleEventMimeType)) {
    return false;
  }
  if (const auto* source = qobject_cast<const QWidget*>(event->source()); source && source->window() != window()) {
    return false;
  }
  const QJsonObject payload = QJsonDocument::fromJson(data->data(kScheduleEventMimeType)).object();
  // The probe carries nothing but the id, so the check for due-date events has to work from the id
  // alone.
  ScheduleEvent dragged;
  dragged.id = payload.value(QStringLiteral("id")).toString();
  return payload.value(QStringLiteral("window")).toString() == windowMarker(this) && !dragged.id.isEmpty() &&
         !isScheduleTaskDueEvent(dragged);
}

void ScheduleDayCell::setDropHover(bool hover) {
  if (dropHover_ == hover) {
    return;
  }
  dropHover_ = hover;
  hoverAnimation_->stop();
  hoverAnimation_->setStartValue(hoverProgress_);
  hoverAnimation_->setEndValue(hover ? 1.0 : 0.0);
  hoverAnimation_->start();
  update();
}

void ScheduleDayCell::dragEnterEvent(QDragEnterEvent* event) {
  if (!acceptsDrag(event)) {
    event->ignore();
    return;
  }
  // Accepted over the event's own day too, so the pointer doesn't show a refusal there; a drop on
  // it merely selects the day.
  event->acceptProposedAction();
  const QJsonObject payload = QJsonDocument::fromJson(event->mimeData()->data(kScheduleEventMimeType)).object();
  // Over its own day an event shows no target.
  setDropHover(payload.value(QStringLiteral("date")).toString() != formatScheduleDate(model_.day));
}

void ScheduleDayCell::dragMoveEvent(QDragMoveEvent* event) {
  if (acceptsDrag(event)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void ScheduleDayCell::dragLeaveEvent(QDragLeaveEvent*) { setDropHover(false); }

void ScheduleDayCell::dropEvent(QDropEvent* event) {
  // Cleared first, so a refused drop leaves no highlight behind.
  setDropHover(false);
  if (!acceptsDrag(event)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  const QJsonObject payload = QJsonDocument::fromJson(event->mimeData()->data(kScheduleEventMimeType)).object();
  // Comes last because the view answers by selecting the day, which can replace this cell.
  Q_EMIT eventDropped(payload.value(QStringLiteral("id")).toString());
}

// --- week and month ------------------------------------------------------------------------

ScheduleDayGridView::ScheduleDayGridView(ScheduleDayCellKind kind, ScheduleViewHost& host,
                                         WorkspaceController& controller, QWidget* parent)
    : ScheduleCalendarView(host, parent), kind_(kind), controller_(controller) {
  setObjectName(kind == ScheduleDayCellKind::week ? QStringLiteral("scheduleWeekView")
                                                  : QStringLiteral("scheduleMonthView"));
  // The weekday row is made once and outlives the cells, which sync() replaces. placeCells()
  // expects either no headers or seven.
  if (kind_ == ScheduleDayCellKind::month) {
    for (const char* name : {"周一", "周二", "周三", "周四", "周五", "周六", "周日"}) {
      auto* header = new QLabel(QString::fromUtf8(name), this);
      header->setAlignment(Qt::AlignCenter);
      header->setFont(pixelFont(12, QFont::Bold));
      setStyleRole(header, QStringLiteral("calendarMuted"));
      headers_.push_back(header);
    }
  }
}

// Gives null for a day the grid doesn't show, as when an arrow key steps past its first or last
// day. Callers then leave the focus where it is.
ScheduleDayCell* ScheduleDayGridView::cellFor(const QDate& day) const {
  for (ScheduleDayCell* cell : cells_) {
    if (cell->model().day == day) {
      return cell;
    }
  }
  return nullptr;
}

// Rebuilds the grid in a fixed order: note the focus, drop the old cells, create and connect new
// ones, place them, show them, then restore the focus. Without a state the view is left empty.
void ScheduleDayGridView::sync(const ScheduleViewInputs& inputs) {
  inputs_ = inputs;
  // The keyboard stays on its day, or on its event's preview, when the cells are built again (a
  // selection rebuilds them).
  std::optional<QDate> focused;
  QString focusedEvent;
  // Read before the old cells are hidden, since hiding a widget takes its focus away.
  for (ScheduleDayCell* cell : cells_) {
    if (cell->hasFocus()) focused = cell->model().day;
    for (ScheduleMonthEventPreview* preview : cell->previews()) {
      if (preview->hasFocus()) {
        focused = cell->model().day;
        focusedEvent = preview->event().id;
      }
    }
  }
  for (ScheduleDayCell* cell : cells_) {
    cell->hide();
    // Later: the click or drop that led here may still be on its way through the cell.
    cell->deleteLater();
  }
  cells_.clear();
  if (!inputs.state) {
    return;
  }
  const std::vector<QDate> days = kind_ == ScheduleDayCellKind::week ? scheduleWeekDays(inputs.selectedDate)
                                                                      : scheduleCalendarDays(inputs.selectedDate);
  int index = 0;
  for (const QDate& day : days) {
    ScheduleDayCell::Model model{day,
                                 scheduleEventsForDate(inputs.state->events, inputs.state->workspaces, day,
                                                       inputs.filter),
                                 day == inputs.selectedDate,
                                 day == inputs.today,
                                 day.year() == inputs.selectedDate.year() && day.month() == inputs.selectedDate.month(),
                                 index++};
    auto* cell = new ScheduleDayCell(kind_, std::move(model), this);
    // Must be connected before placeCells() and show() give the cell its size. That first layout
    // creates the previews, and one made earlier would miss its wiring.
    connect(cell, &ScheduleDayCell::previewCreated, this, [this](ScheduleMonthEventPreview* p) { wireEventItem(p); });
    // The day's events are taken from the cell when it is tapped (it sends the signal, so it is
    // there), not copied for every cell of every sync.
    connect(cell, &ScheduleDayCell::tapped, this, [this, day, cell] {
      // The events are copied into the action before the day is selected, because the selection
      // can replace the cell they come from. A day without events is selected and opens no list.
      tap_.tap([this, day, events = cell->model().events] {
        host_.selectScheduleDate(day);
        if (!events.empty()) {
          startDetached(openDayList(this, &host_, &controller_, day, events));
        }
      });
    });
    // Goes through the same tap_ as the single tap, since the first click of a double click has
    // already sent tapped().
    connect(cell, &ScheduleDayCell::doubleTapped, this, [this, day] {
      tap_.doubleTap([this, day] {
        host_.selectScheduleDate(day);
        host_.quickAddEventOn(this, day);
      });
    });
    connect(cell, &ScheduleDayCell::secondaryClicked, this,
            [this, day](const QPoint& global) { host_.showDayMenu(this, day, global); });
    connect(cell, &ScheduleDayCell::eventDropped, this,
            [this, day](const QString& eventId) { handleScheduleEventDrop(eventId, day); });
    connect(cell, &ScheduleDayCell::focusStepRequested, this, [this, day](int days) {
      if (ScheduleDayCell* target = cellFor(day.addDays(days))) target->setFocus(Qt::OtherFocusReason);
    });
    cells_.push_back(cell);
  }
  placeCells();
  for (ScheduleDayCell* cell : cells_) {
    cell->show();
  }
  // Comes after show() because previews exist once a cell has been laid out. If the event's
  // preview is not there, for instance because it fell into the overflow line, the focus goes to
  // its day.
  if (focused) {
    if (ScheduleDayCell* cell = cellFor(*focused)) {
      QWidget* target = cell;
      for (ScheduleMonthEventPreview* preview : cell->previews()) {
        if (!focusedEvent.isEmpty() && preview->event().id == focusedEvent) target = preview;
      }
      target->setFocus(Qt::OtherFocusReason);
    }
  }
}

// Selects the target day, then moves the event there. The event is looked up in the controller's
// current state, not in inputs_, as the selection may have changed it. An unknown id moves
// nothing, and an event already on that day is not written again.
void ScheduleDayGridView::handleScheduleEventDrop(const QString& eventId, const QDate& day) {
  ScheduleEvent probe;
  probe.id = eventId;
  if (isScheduleTaskDueEvent(probe)) {
    return;
  }
  host_.selectScheduleDate(day);
  const QString dateText = formatScheduleDate(day);
  for (const ScheduleEvent& event : listItems(controller_.state().events)) {
    if (event.id == eventId) {
      if (event.date != dateText) {
        ScheduleActions(controller_).moveEventToDate(dateText, eventId);
      }
      // Leaves the loop right after the move, which may have replaced the list being walked.
      return;
    }
  }
}

void ScheduleDayGridView::resizeEvent(QResizeEvent* event) {
  ScheduleCalendarView::resizeEvent(event);
  placeCells();
}

// Each edge is worked out from the full width, not by adding up a rounded cell width, so spare
// pixels are spread and no strip stays empty at the right. A width of 100 gives edges 0, 14, 28,
// 42, 57, 71, 85 and 100, so two cells are 15 wide and the others 14. Headers use the same sum and
// stay aligned with their columns.
void ScheduleDayGridView::placeCells() {
  const int columns = 7;
  const int width = this->width();
  int top = 0;
  if (!headers_.empty()) {
    const int headerHeight = headers_.front()->sizeHint().height();
    for (int c = 0; c < columns; ++c) {
      const int left = width * c / columns;
      headers_[size_t(c)]->setGeometry(left, 0, width * (c + 1) / columns - left, headerHeight);
    }
    top = headerHeight + 4;
  }
  // Rounded up to whole weeks: 42 cells give 48 / 7 = 6 rows and 7 cells give 13 / 7 = 1. An empty
  // view counts as one row.
  const int rows = std::max(1, int((cells_.size() + columns - 1) / columns));
  // At least one pixel for each row, however low the view gets.
  const int available = std::max(rows, height() - top);
  for (size_t i = 0; i < cells_.size(); ++i) {
    const int c = int(i) % columns;
    const int r = int(i) / columns;
    const int left = width * c / columns;
    const int y = top + available * r / rows;
    const int bottom = top + available * (r + 1) / rows;
    cells_[i]->setGeometry(left, y, width * (c + 1) / columns - left, std::max(1, bottom - y));
  }
}

// --- year ------------------------------------------------------------------------------------

namespace {

// One day in a month card. It reports through function members, as a class without Q_OBJECT has no
// signals of its own; a member left empty means no reaction.
class YearDayCell : public QWidget {
 public:
  YearDayCell(const QDate& day, bool inMonth, bool today, bool hasEvents, QWidget* parent)
      : QWidget(parent), day_(day), inMonth_(inMonth), today_(today), hasEvents_(hasEvents) {
    setObjectName(QStringLiteral("scheduleYearDay-") + formatScheduleDate(day));
    setAccessibleName(formatScheduleDate(day));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // With a minimum of 1 and both size hints ignored, the cells shrink to whatever share the grid
    // gives them, so twelve months fit in one page.
    setMinimumSize(1, 1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  }
  std::function<void()> onTap;
  // An arrow key asks for the day this many days away.
  std::function<void(int days)> onStep;
  QDate day() const { return day_; }
  // A cell lower than 15 pixels has no dot, which leaves its height to the number. paintEvent()
  // also uses this to decide whether the number moves up.
  bool showsDot() const { return hasEvents_ && height() >= 15; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    const int step = key == Qt::Key_Left    ? -1
                     : key == Qt::Key_Right ? 1
                     : key == Qt::Key_Up    ? -7
                     : key == Qt::Key_Down  ? 7
                                            : 0;
    // As in the larger day cells, the keypad modifier doesn't count and other modifiers send the
    // key to the base class.
    if (event->modifiers() & ~Qt::KeypadModifier) {
      QWidget::keyPressEvent(event);
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && onTap) {
      onTap();
    } else if (step != 0 && onStep) {
      onStep(step);
    } else {
      QWidget::keyPressEvent(event);
    }
  }
  void focusInEvent(QFocusEvent* event) override {
    update();
    QWidget::focusInEvent(event);
  }
  void focusOutEvent(QFocusEvent* event) override {
    update();
    QWidget::focusOutEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) {
      onTap();
    }
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The number moves up to make room for the dot. In a cell 20 high its centre is at 10 * 0.85 =
    // 8.5, and the dot, centred at 17.5 with radius 1.5, covers 16 to 19.
    const QPointF centre(width() / 2.0, showsDot() ? height() / 2.0 * 0.85 : height() / 2.0);
    if (today_) {
      const qreal diameter = height() < 16 ? 18 : 20;
      painter.setPen(QPen(todayRed, 1.5));
      painter.setBrush(QColor::fromRgba(AppColors::todayFill));
      painter.drawEllipse(centre, diameter / 2, diameter / 2);
    }
    painter.setFont(pixelFont(height() >= 14 ? 12 : 11, QFont::Bold));
    painter.setPen(today_ ? todayRed : inMonth_ ? previewText : QColor::fromRgba(AppColors::outsideMonthText));
    // A box 20 high around the same centre keeps the number in the middle of today's circle.
    const QRectF box(centre.x() - width() / 2.0, centre.y() - 10, width(), 20);
    painter.drawText(box, Qt::AlignCenter, QString::number(day_.day()));
    if (showsDot()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(todayRed);
      painter.drawEllipse(QPointF(width() / 2.0, height() - 1 - 1.5), 1.5, 1.5);
    }
    if (hasFocus()) {
      painter.setPen(QPen(QColor::fromRgba(AppColors::seed), 1.5));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
  }

 private:
  QDate day_;
  bool inMonth_;
  bool today_;
  bool hasEvents_;
};

// The white sheet behind one month. Its index counts from 0 in the four-column grid and decides
// which border lines it draws.
class YearMonthCard : public QFrame {
 public:
  YearMonthCard(int index, QWidget* parent) : QFrame(parent), index_(index) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    paintGridBorder(painter, rect(), scheduleGridBorderSides(4, index_), gridLine, 1);
  }

 private:
  int index_;
};

}  // namespace

ScheduleYearView::ScheduleYearView(ScheduleViewHost& host, WorkspaceController& controller, QWidget* parent)
    : ScheduleCalendarView(host, parent), controller_(controller) {
  setObjectName(QStringLiteral("scheduleYearView"));
}

// Needs the month as well as the day, because a card also shows days of the months next to it: a
// date near a month's end can have a cell in two cards. Months count from 1 and the cards from 0.
// Null means no such card or no such day in it.
QWidget* ScheduleYearView::dayCell(int month, const QDate& day) const {
  if (month < 1 || month > int(cards_.size())) {
    return nullptr;
  }
  return cards_[size_t(month - 1)]->findChild<QWidget*>(QStringLiteral("scheduleYearDay-") + formatScheduleDate(day));
}

void ScheduleYearView::sync(const ScheduleViewInputs& inputs) {
  // The keyboard stays on its day of its month when the cards are built again.
  std::optional<std::pair<int, QDate>> focused;
  // Focus is kept as the pair of month and day, so it returns to the same card when the date
  // appears in two. dynamic_cast is needed because the class has no Q_OBJECT for qobject_cast.
  if (auto* cell = dynamic_cast<YearDayCell*>(QApplication::focusWidget())) {
    for (size_t i = 0; i < cards_.size(); ++i) {
      if (cards_[i]->isAncestorOf(cell)) focused = std::pair{int(i) + 1, cell->day()};
    }
  }
  for (QWidget* card : cards_) {
    // Hidden now and deleted later, because the tap that led here may still be running inside one
    // of these cards.
    card->hide();
    card->deleteLater();
  }
  cards_.clear();
  if (!inputs.state) {
    return;
  }
  // Filtered once for the twelve month counts; the day cells below apply the same filter day by
  // day.
  const std::vector<ScheduleEvent> visible =
      visibleScheduleEvents(inputs.state->events, inputs.state->workspaces, inputs.filter);
  const int year = inputs.selectedDate.year();
  for (int month = 1; month <= 12; ++month) {
    auto* card = new YearMonthCard(month - 1, this);
    card->setObjectName(QStringLiteral("scheduleYearMonthCard"));
    card->setAccessibleName(QString::number(month) + QStringLiteral("月"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QString::number(month) + QStringLiteral("月"), card);
    title->setFont(pixelFont(13, QFont::Bold));
    header->addWidget(title);
    header->addStretch(1);
    const int count = scheduleMonthEventCount(visible, year, month);
    if (count > 0) {
      auto* countLabel = mutedLabel(QString::number(count) + QStringLiteral(" 项"), 11, card);
      countLabel->setObjectName(QStringLiteral("scheduleYearMonthCount"));
      countLabel->setFont(pixelFont(11, QFont::Bold));
      header->addWidget(countLabel);
    }
    column->addLayout(header);
    column->addSpacing(4);
    auto* initials = new QHBoxLayout;
    initials->setSpacing(0);
    for (const char* initial : {"一", "二", "三", "四", "五", "六", "日"}) {
      auto* label = mutedLabel(QString::fromUtf8(initial), 10, card);
      label->setAlignment(Qt::AlignCenter);
      initials->addWidget(label, 1);
    }
    column->addLayout(initials);
    column->addSpacing(2);
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    const QDate first(year, month, 1);
    // The grid starts from the first of the month but also brings days of other months, which the
    // cell paints in a paler colour.
    const std::vector<QDate> days = scheduleCalendarDays(first);
    for (size_t i = 0; i < days.size(); ++i) {
      const QDate day = days[i];
      // The cell keeps just whether there are events; the list itself is fetched when the day is
      // tapped.
      const bool hasEvents =
          !scheduleEventsForDate(inputs.state->events, inputs.state->workspaces, day, inputs.filter).empty();
      auto* cell = new YearDayCell(day, day.month() == month, day == inputs.today, hasEvents, card);
      // The filter is copied, as the inputs don't outlive this call. The lambda lives in a cell
      // that is deleted later, so its captures survive a rebuild caused by the selection. Unlike
      // the week and month cells, this opens the list for an empty day too.
      cell->onTap = [this, day, filter = inputs.filter] {
        host_.selectScheduleDate(day);
        // The state may have been replaced by the selection's rebuild; read the current one.
        const WorkspaceState& now = controller_.state();
        startDetached(openDayList(this, &host_, &controller_, day,
                                  scheduleEventsForDate(now.events, now.workspaces, day, filter)));
      };
      // Looks in this month's card alone, so a step past its last shown day leaves the focus where
      // it is.
      cell->onStep = [this, month, day](int days) {
        if (QWidget* target = dayCell(month, day.addDays(days))) target->setFocus(Qt::OtherFocusReason);
      };
      // Fills row by row: day index 9 goes to row 1, column 2.
      grid->addWidget(cell, int(i) / 7, int(i) % 7);
    }
    // Equal stretch shares the height evenly between the weeks.
    for (int r = 0; r < 6; ++r) {
      grid->setRowStretch(r, 1);
    }
    column->addLayout(grid, 1);
    cards_.push_back(card);
  }
  placeCards();
  for (QWidget* card : cards_) {
    card->show();
  }
  // The lookup now finds the new cell, as cards_ no longer holds the old cards.
  if (focused) {
    if (QWidget* cell = dayCell(focused->first, focused->second)) cell->setFocus(Qt::OtherFocusReason);
  }
}

void ScheduleYearView::resizeEvent(QResizeEvent* event) {
  ScheduleCalendarView::resizeEvent(event);
  placeCards();
}

// Fills four columns by three rows with the same edge sums as the day grid. A width of 1002 gives
// edges 0, 250, 501, 751 and 1002, so the cards differ by one pixel at most.
void ScheduleYearView::placeCards() {
  const int columns = 4;
  const int rows = 3;
  for (size_t i = 0; i < cards_.size(); ++i) {
    const int c = int(i) % columns;
    const int r = int(i) / columns;
    const int left = width() * c / columns;
    const int top = height() * r / rows;
    cards_[i]->setGeometry(left, top, width() * (c + 1) / columns - left,
                           std::max(1, height() * (r + 1) / rows - top));
  }
}

// --- day list --------------------------------------------------------------------------------

namespace {

// One event in the day list, with its own copy of the event as it was when the list opened. That
// copy does not follow the check box; showCompleted() is told the current state.
class DayListRow : public QFrame {
 public:
  DayListRow(const ScheduleEvent& event, QWidget* parent) : QFrame(parent), event_(event) {
    setObjectName(QStringLiteral("scheduleDayListRow"));
    setAccessibleName(event.title);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = new ElidedLabel(event.title, this);
    title_->setObjectName(QStringLiteral("scheduleDayListTitle"));
    title_->setFont(pixelFont(14, QFont::Bold));
    summary_ = new ElidedLabel(scheduleListSummary(event), this);
    summary_->setObjectName(QStringLiteral("scheduleDayListSummary"));
    summary_->setFont(pixelFont(12, QFont::Normal));
    texts->addWidget(title_);
    texts->addWidget(summary_);
    row->addLayout(texts, 1);
    row->addSpacing(10);
    row->addWidget(new StatusPill(scheduleEventTypeLabel(event.type), scheduleEventTone(event.type), this));
    row->addSpacing(4);
    check_ = new QCheckBox(this);
    check_->setObjectName(QStringLiteral("scheduleDayListCheck"));
    row->addWidget(check_);
  }
  QCheckBox* check() const { return check_; }
  const ScheduleEvent& event() const { return event_; }
  std::function<void()> onTap;

  void showCompleted(bool completed, bool doneFlag) {
    // Setting the box from code must not count as a click: toggled() would run the handler that
    // writes the change to the controller.
    const QSignalBlocker block(check_);
    check_->setChecked(completed);
    const QString tip = completed ? QStringLiteral("标记为未完成") : QStringLiteral("标记为已完成");
    check_->setToolTip(tip);
    check_->setAccessibleName(tip);
    // The rule for disabling the box has to see the flag as it now stands, not as it was when the
    // list opened, so it gets a copy with the flag filled in.
    ScheduleEvent probe = event_;
    probe.done = doneFlag;
    check_->setEnabled(!scheduleDayListToggleDisabled(probe, completed));
    // ElidedLabel paints from its font and its WindowText colour, so changing these two is enough.
    // A completed row has both lines grey and struck through; otherwise the title is darker than
    // the summary.
    for (ElidedLabel* label : {title_, summary_}) {
      QFont font = label->font();
      font.setStrikeOut(completed);
      label->setFont(font);
      QPalette palette = label->palette();
      palette.setColor(QPalette::WindowText, completed         ? completedText
                                             : label == title_ ? previewText
                                                               : QColor::fromRgba(AppColors::secondaryText));
      label->setPalette(palette);
      label->update();
    }
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    // An enabled check box keeps its own clicks, so ticking it does not also pick the row.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) {
      onTap();
    }
  }

 private:
  ScheduleEvent event_;
  ElidedLabel* title_;
  ElidedLabel* summary_;
  QCheckBox* check_;
};

}  // namespace

// Shows the day's events and gives back the one whose row was clicked, or nothing when the dialog
// closes without a pick. Ticking a box writes the change at once and leaves the list open.
QCoro::Task<std::optional<ScheduleEvent>> showScheduleDayListPopover(QWidget* context, WorkspaceController& controller,
                                                                     QDate day, std::vector<ScheduleEvent> events) {
  // A pointer for the lambdas below, which keep it for as long as the dialog is open; the
  // controller has to live at least that long.
  WorkspaceController* controllerPtr = &controller;
  ManagedDialogBuilder<ScheduleEvent> builder = [controllerPtr, day, events](
                                                    QWidget* parent,
                                                    std::function<void(ScheduleEvent)> closeWith) -> QDialog* {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("scheduleDayListPopover"));
    dialog->setWindowTitle(selectedScheduleDateLabel(day));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    auto* title = new QLabel(selectedScheduleDateLabel(day), dialog);
    title->setFont(pixelFont(20, QFont::Bold));
    column->addWidget(title);
    column->addSpacing(6);
    auto* count = mutedLabel(QStringLiteral("共 ") + QString::number(events.size()) + QStringLiteral(" 条日程"), 12, dialog);
    count->setObjectName(QStringLiteral("scheduleDayListCount"));
    column->addWidget(count);
    column->addSpacing(14);
    if (events.empty()) {
      auto* none = mutedLabel(QStringLiteral("当天暂无日程"), 13, dialog);
      none->setObjectName(QStringLiteral("scheduleDayListEmpty"));
      none->setAlignment(Qt::AlignCenter);
      none->setMinimumHeight(80);
      column->addWidget(none);
    } else {
      auto* scroll = new QScrollArea(dialog);
      scroll->setFrameShape(QFrame::NoFrame);
      scroll->setWidgetResizable(true);
      scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      // Made without a parent because setWidget() below hands it to the scroll area, which then
      // deletes it together with its rows.
      auto* list = new QWidget;
      auto* rows = new QVBoxLayout(list);
      rows->setContentsMargins(0, 0, 0, 0);
      rows->setSpacing(8);
      // Done flags changed in this popover; they override what the rows were opened with.
      auto changed = std::make_shared<std::map<QString, bool>>();
      for (const ScheduleEvent& event : events) {
        auto* row = new DayListRow(event, list);
        // A flag changed here wins over the event the row was opened with. Say it opened as not
        // done: ticking stores true and the row shows completed, and unticking stores false, which
        // again overrides the row's own copy. Each handler shares the map, so it lives until the
        // last of them is gone.
        const auto refresh = [row, changed] {
          const auto found = changed->find(row->event().id);
          const bool completed = found != changed->end() ? found->second : scheduleEventIsCompleted(row->event());
          row->showCompleted(completed, found != changed->end() ? found->second : row->event().done);
        };
        refresh();
        // Records the choice and redraws the row before writing it. An event standing for a task's
        // due date changes the task on its board and not the schedule; if its id gives no link,
        // nothing is written. The row is the connection's context, so the handler goes when the
        // row does.
        QObject::connect(row->check(), &QCheckBox::toggled, row, [row, changed, refresh, controllerPtr](bool on) {
          const ScheduleEvent& event = row->event();
          (*changed)[event.id] = on;
          refresh();
          if (isScheduleTaskDueEvent(event)) {
            if (const std::optional<ScheduleTaskDueLink> link = scheduleTaskDueEventLink(event)) {
              BoardsActions(*controllerPtr).toggleTaskCompleted(link->workspaceId, link->boardId, link->taskId, on);
            }
          } else {
            ScheduleActions(*controllerPtr).toggleEventDone(on, event.id);
          }
        });
        // The event is captured by copy, so the pick doesn't depend on the row still being there.
        // It is the event as first listed, without ticks made in this dialog.
        row->onTap = [closeWith, event] { closeWith(event); };
        rows->addWidget(row);
      }
      // Takes up spare height, so a short list stays at the top with its rows at their own size.
      rows->addStretch(1);
      scroll->setWidget(list);
      // A short list asks for its full height and needs no scrolling: 180 stays 180, while 900
      // asks for 400 and scrolls.
      scroll->setMinimumHeight(std::min(list->sizeHint().height(), 400));
      column->addWidget(scroll, 1);
    }
    const QWidget* window = parent ? parent->window() : nullptr;
    // Leaves 48 pixels of the window free in each direction. A window of 400 by 500 allows 352 by
    // 452, and a large one 420 by 560. The lower limits of 200 and 160 keep the dialog usable over
    // a very small window.
    const int maxWidth = window ? std::min(420, window->width() - 48) : 420;
    const int maxHeight = window ? std::min(560, window->height() - 48) : 560;
    dialog->setMaximumSize(std::max(200, maxWidth), std::max(160, maxHeight));
    // Takes the full width allowed but just the height its content asks for, up to the limit.
    dialog->resize(std::max(200, maxWidth), std::min(std::max(160, maxHeight), dialog->sizeHint().height()));
    return dialog;
  };
  // The builder is a local of this coroutine, so it stays alive in the frame until the dialog has
  // been answered.
  auto asking = showDialogWithManagedTextControllers<ScheduleEvent>(context, builder);
  co_return co_await std::move(asking);
}
