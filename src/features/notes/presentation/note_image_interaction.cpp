/*
 * Turns left-button drags on an image corner handle into horizontal steps, and shows a picture in
 * a modal dialog that can be zoomed and panned. The handle changes no image itself: it reports
 * press, step and release through three optional callbacks. The dialog puts the picture in a
 * graphics view and filters the events of that view's viewport, where a resize fits the picture
 * again and the wheel zooms it. The zoom factor is counted from the fitted state, so each fit sets
 * it back to 1.
 */
#include "features/notes/presentation/note_image_interaction.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"

namespace {

constexpr QRgb kBlue = AppColors::seed;
constexpr int kWindowMargin = 24;

}  // namespace

NoteImageResizeHandle::NoteImageResizeHandle(int direction, bool top, QWidget* parent)
    : QWidget(parent), direction_(direction), top_(top) {
  setObjectName(QStringLiteral("noteImageResizeHandle"));
  setFixedSize(size, size);
  setToolTip(QStringLiteral("调整宽度"));
  setAccessibleName(QStringLiteral("调整宽度"));
  setCursor(direction < 0 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
  if (!top) {
    // Bottom corners mirror the top ones: bottom-left resizes up-right/down-left.
    setCursor(direction < 0 ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor);
  }
  setAttribute(Qt::WA_TranslucentBackground);
}

void NoteImageResizeHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(kBlue), 2));
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
}

void NoteImageResizeHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  dragging_ = true;
  // Global coordinates keep the steps right even if the handle itself moves under the pointer
  // during the drag.
  lastX_ = event->globalPosition().x();
  if (onStart) {
    onStart();
  }
  event->accept();
}

void NoteImageResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    return;
  }
  const qreal x = event->globalPosition().x();
  // The step counts from the last event, not from the press: x positions 100, 104 and 110 report 4
  // and then 6. A purely vertical move gives 0 and is not reported.
  const qreal dx = x - lastX_;
  lastX_ = x;
  if (dx != 0 && onMove) {
    onMove(dx);
  }
  event->accept();
}

void NoteImageResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button while the left one is held does not end the drag.
  if (!dragging_ || event->button() != Qt::LeftButton) {
    return;
  }
  dragging_ = false;
  if (onEnd) {
    onEnd();
  }
  event->accept();
}

NoteImageZoomDialog::NoteImageZoomDialog(QWidget* window, const QImage& image, const QString& source)
    : QDialog(window, Qt::FramelessWindowHint | Qt::Dialog) {
  setObjectName(QStringLiteral("noteImageZoomDialog"));
  setAccessibleName(QStringLiteral("查看图片"));
  setAttribute(Qt::WA_TranslucentBackground);
  // The dialog deletes itself once closed, so it must live on the heap and pointers to it end with
  // the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  if (!image.isNull()) {
    hasImage_ = true;
    auto* scene = new QGraphicsScene(this);
    auto* item = scene->addPixmap(QPixmap::fromImage(image));
    item->setTransformationMode(Qt::SmoothTransformation);
    view_ = new QGraphicsView(scene, this);
    view_->setObjectName(QStringLiteral("noteImageZoomView"));
    view_->setFrameShape(QFrame::NoFrame);
    setStyleRole(view_, QStringLiteral("clearView"));
    view_->setDragMode(QGraphicsView::ScrollHandDrag);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    view_->setAlignment(Qt::AlignCenter);
    // Wheel and resize events arrive at the viewport, not at the view, so the filter has to sit
    // there.
    view_->viewport()->installEventFilter(this);
    column->addWidget(view_);
  } else {
    auto* missing = new QLabel(source, this);
    missing->setTextFormat(Qt::PlainText);
    missing->setObjectName(QStringLiteral("noteImageZoomMissing"));
    missing->setAlignment(Qt::AlignCenter);
    missing->setWordWrap(true);
    setStyleRole(missing, QStringLiteral("onDarkText"));
    column->addWidget(missing);
  }
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("noteImageZoomClose"));
  close_->setIcon(glyphIcon(QStringLiteral("close"), Qt::white, 24));
  close_->setIconSize(QSize(24, 24));
  close_->setFixedSize(40, 40);
  close_->setToolTip(QStringLiteral("关闭"));
  close_->setAccessibleName(QStringLiteral("关闭"));
  connect(close_, &QToolButton::clicked, this, &QDialog::close);
  // The geometry comes from the top-level window, even when a nested widget is passed. A 1000 ×
  // 700 window gives a 952 × 652 dialog; without a window the 800 × 600 fallback gives 752 × 552.
  const QRect area = window ? window->window()->geometry() : QRect(0, 0, 800, 600);
  setGeometry(area.adjusted(kWindowMargin, kWindowMargin, -kWindowMargin, -kWindowMargin));
}

void NoteImageZoomDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), tone(AppColors::black, int(0.92 * 255)));
}

void NoteImageZoomDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The button is in no layout, so it is placed by hand: in a dialog 952 wide its x is 952 − 40 −
  // 8 = 904. Raising it keeps it above the view that fills the dialog.
  close_->move(width() - close_->width() - 8, 8);
  close_->raise();
}

void NoteImageZoomDialog::fit() {
  if (!view_) {
    return;
  }
  view_->resetTransform();
  view_->fitInView(view_->scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
  zoom_ = 1;
}

void NoteImageZoomDialog::zoomBy(qreal factor) {
  if (!view_) {
    return;
  }
  // The view scales relative to its current transform, so the clamped target is divided by the
  // present zoom. From 5.5, a factor of 1.15 asks for 6.325, is cut to 6 and scales by about 1.09;
  // at the limit the ratio is 1.
  const qreal next = std::clamp(zoom_ * factor, minimumScale, maximumScale);
  view_->scale(next / zoom_, next / zoom_);
  zoom_ = next;
}

bool NoteImageZoomDialog::eventFilter(QObject* watched, QEvent* event) {
  if (view_ && watched == view_->viewport() && event->type() == QEvent::Resize) {
    // Fitted once the view has its real size, not the size it had while being built.
    fit();
  }
  if (view_ && watched == view_->viewport() && event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    zoomBy(wheel->angleDelta().y() > 0 ? 1.15 : 1 / 1.15);
    // Consuming the event keeps the view from scrolling as well.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
