/*
 * Paints the board's grid and empty hint, and turns mouse, wheel and pinch input into callbacks.
 * Pan and zoom live in the board item's transform while the view's own transform stays untouched;
 * resizeEvent keeps the scene as large as the viewport, which is what lets view points serve as
 * scene points. The input handlers move nothing themselves: they report a step, and the board
 * changes when applyViewport is called with the result. A press on another item goes to the base
 * class, so panning_ is set just for drags that began on the bare board.
 */
#include "features/stickies/presentation/sticky_board_view.h"

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QWheelEvent>
#include <cmath>

#include "app/shell/app_theme.h"
#include "features/stickies/domain/sticky_board_rules.h"

namespace {

constexpr QRgb kGridColor = AppColors::stickyGrid;
constexpr QRgb kBoardFill = AppColors::stickyBoard;

}  // namespace

StickyBoardItem::StickyBoardItem(QGraphicsItem* parent) : QGraphicsObject(parent) {
  // Without this flag the option's exposedRect is the whole bounding rectangle, and every repaint
  // would draw the grid of the entire board.
  setFlag(ItemUsesExtendedStyleOption);
}

QRectF StickyBoardItem::boundingRect() const { return {0, 0, sticky_board::kWidth, sticky_board::kHeight}; }

void StickyBoardItem::setEmptyHintShown(bool shown) {
  if (hintShown_ != shown) {
    hintShown_ = shown;
    update();
  }
}

// Measures with the same font that paint sets; change both together or the text no longer fits its
// box. A text of 200 x 20 gives a box of 240 x 44 with its corner at (1680, 1178).
QRectF StickyBoardItem::emptyHintRect() const {
  QFont font = QApplication::font();
  font.setPixelSize(14);
  font.setWeight(QFont::DemiBold);
  const QSizeF text = QFontMetricsF(font).size(Qt::TextSingleLine, emptyHintText());
  const QSizeF box(text.width() + 40, text.height() + 24);
  return QRectF(QPointF(sticky_board::kWidth - box.width(), sticky_board::kHeight - box.height()) / 2, box);
}

void StickyBoardItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
  const QRectF exposed = option->exposedRect.intersected(boundingRect());
  // Hairlines: the thinnest line at any zoom.
  QPen grid(QColor::fromRgba(kGridColor), 0);
  painter->setPen(grid);
  painter->setRenderHint(QPainter::Antialiasing, false);
  const double step = sticky_board::kGridStep;
  // Starts at the first grid line inside the exposed part: a left edge of 50 with a step of 40
  // gives ceil(1.25) * 40 = 80. The 0.001 keeps a line that lies exactly on the far edge despite
  // rounding.
  for (double x = std::ceil(exposed.left() / step) * step; x <= exposed.right() + 0.001; x += step) {
    painter->drawLine(QPointF(x, exposed.top()), QPointF(x, exposed.bottom()));
  }
  for (double y = std::ceil(exposed.top() / step) * step; y <= exposed.bottom() + 0.001; y += step) {
    painter->drawLine(QPointF(exposed.left(), y), QPointF(exposed.right(), y));
  }
  if (!hintShown_) return;
  painter->setRenderHint(QPainter::Antialiasing);
  const QRectF hint = emptyHintRect();
  painter->setPen(QPen(QColor::fromRgba(AppColors::softBorder), 1));
  painter->setBrush(tone(AppColors::white, 235));
  painter->drawRoundedRect(hint, 12, 12);
  QFont font = QApplication::font();
  font.setPixelSize(14);
  font.setWeight(QFont::DemiBold);
  painter->setFont(font);
  painter->setPen(QColor::fromRgba(AppColors::hintText));
  painter->drawText(hint, Qt::AlignCenter, emptyHintText());
}

StickyBoardView::StickyBoardView(QWidget* parent) : StickyPartsView(parent) {
  scene_ = new QGraphicsScene(this);
  // Every pan moves every card: an index would be rebuilt at each step.
  scene_->setItemIndexMethod(QGraphicsScene::NoIndex);
  scene_->setBackgroundBrush(QColor::fromRgba(kBoardFill));
  setScene(scene_);
  board_ = new StickyBoardItem;
  scene_->addItem(board_);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // With no anchors and a fixed top-left alignment the view never shifts the scene on its own,
  // which would break the match of view and scene points.
  setTransformationAnchor(QGraphicsView::NoAnchor);
  setResizeAnchor(QGraphicsView::NoAnchor);
  setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  // A pan repaints the whole view anyway; a typed character or a caret blink only its field.
  setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
  // A placeholder until the first resize. An explicit rectangle also stops the scene's from
  // growing with its items and making the view scrollable.
  setSceneRect(0, 0, 1, 1);
}

StickyViewport StickyBoardView::currentViewport() const {
  const QTransform m = board_->transform();
  const double scale = std::max(std::hypot(m.m11(), m.m12()), std::hypot(m.m21(), m.m22()));
  return {scale, m.dx(), m.dy()};
}

bool StickyBoardView::applyViewport(const StickyViewport& viewport) {
  // A board point p lands at p * scale + offset: with scale 2 and offset (10, 20), board point
  // (100, 50) shows at (210, 120).
  const QTransform wanted(viewport.scale, 0, 0, viewport.scale, viewport.offsetX, viewport.offsetY);
  const QTransform now = board_->transform();
  const double entries[][2] = {{wanted.m11(), now.m11()}, {wanted.m12(), now.m12()}, {wanted.m13(), now.m13()},
                               {wanted.m21(), now.m21()}, {wanted.m22(), now.m22()}, {wanted.m23(), now.m23()},
                               {wanted.m31(), now.m31()}, {wanted.m32(), now.m32()}, {wanted.m33(), now.m33()}};
  const bool same = std::all_of(std::begin(entries), std::end(entries),
                                [](const double (&pair)[2]) { return std::abs(pair[0] - pair[1]) <= 0.0001; });
  if (same) return false;
  board_->setTransform(wanted);
  return true;
}

QPointF StickyBoardView::boardPointAt(QPointF viewPoint) const { return board_->mapFromScene(viewPoint); }

QPointF StickyBoardView::viewPointOf(QPointF boardPoint) const { return board_->mapToScene(boardPoint); }

void StickyBoardView::resizeEvent(QResizeEvent* event) {
  StickyPartsView::resizeEvent(event);
  setSceneRect(0, 0, viewport()->width(), viewport()->height());
}

// Cards lie above the board, so itemAt finds them first. No item at all means a point beyond the
// board's edges, from where a pan may start too.
bool StickyBoardView::onEmptyBoard(QPoint viewPoint) const {
  QGraphicsItem* hit = itemAt(viewPoint);
  return hit == nullptr || hit == board_;
}

// The press is kept from the scene, which would otherwise move the focus itself; that is why the
// focus is cleared by hand here.
void StickyBoardView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onEmptyBoard(event->position().toPoint())) {
    panning_ = true;
    panLast_ = event->position();
    viewport()->setCursor(Qt::ClosedHandCursor);
    // A press on the board leaves any field being edited.
    if (scene_->focusItem()) scene_->focusItem()->clearFocus();
    event->accept();
    return;
  }
  StickyPartsView::mousePressEvent(event);
}

void StickyBoardView::mouseMoveEvent(QMouseEvent* event) {
  if (panning_) {
    // Each delta runs from the previous event, not from the press, so the receiver adds them up.
    const QPointF delta = event->position() - panLast_;
    panLast_ = event->position();
    if (!delta.isNull() && onPan) onPan(delta, true);
    event->accept();
    return;
  }
  StickyPartsView::mouseMoveEvent(event);
}

// The end is reported even when the pointer did not move. Qt sends a double click in place of the
// second press, so the release after it finds panning_ false and goes to the base class.
void StickyBoardView::mouseReleaseEvent(QMouseEvent* event) {
  if (panning_ && event->button() == Qt::LeftButton) {
    panning_ = false;
    viewport()->unsetCursor();
    if (onPanEnded) onPanEnded();
    event->accept();
    return;
  }
  StickyPartsView::mouseReleaseEvent(event);
}

void StickyBoardView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onEmptyBoard(event->position().toPoint())) {
    if (onDoubleClick) onDoubleClick(boardPointAt(event->position()));
    event->accept();
    return;
  }
  StickyPartsView::mouseDoubleClickEvent(event);
}

void StickyBoardView::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (event->modifiers() & Qt::ControlModifier) {
    // A finer device may send part of a notch: 60 gives half a zoom step. A purely sideways turn
    // with Control held is swallowed without any effect.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0 && onZoom) onZoom(event->position(), notches * sticky_board::kZoomStep);
    return;
  }
  // Qt's deltas point where the content goes (a turn towards the user is negative): the board
  // follows them. A mouse wheel's notch (120) pans 60 points.
  QPointF delta = event->pixelDelta();
  // Devices that report pixels are followed exactly; the halved angle is the fallback for those
  // that do not.
  if (delta.isNull()) delta = QPointF(event->angleDelta()) / 2;
  if (!delta.isNull() && onPan) onPan(delta, false);
}

bool StickyBoardView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture && onZoom) {
      // A pinch reports its change since the last event, which is passed on as the step unchanged,
      // unlike the wheel's notches.
      onZoom(gesture->position(), gesture->value());
      return true;
    }
    if (gesture->gestureType() == Qt::EndNativeGesture && onPanEnded) {
      onPanEnded();
      return true;
    }
  }
  return StickyPartsView::viewportEvent(event);
}
