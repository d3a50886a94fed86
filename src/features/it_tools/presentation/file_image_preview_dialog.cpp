/*
 * Shows a list of images one at a time in a dark overlay that covers the host window, with paging,
 * zooming and dragging. The dialog owns the list and the current index, and each page change goes
 * through refresh(), which loads the image and updates the bar. The canvas owns the image with its
 * scale and offset; input changes those two values, and fittedRect() turns them into the rectangle
 * that is painted. The overlay follows the host window through an event filter.
 */
#include "features/it_tools/presentation/file_image_preview_dialog.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/shell_services.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/presentation/file_tool_export.h"

namespace {

constexpr int kPreviewInset = 22;
constexpr int kPreviewBarHeight = 48;
constexpr int kBarrierAlpha = 222;  // 87 % of 255

QToolButton* previewBarButton(const QString& glyph, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(glyphIcon(glyph, Qt::white, 20));
  button->setIconSize(QSize(20, 20));
  button->setToolTip(tip);
  // The button has only an icon, so the tip doubles as its name for screen readers.
  button->setAccessibleName(tip);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  setStyleRole(button, QStringLiteral("previewBar"));
  return button;
}

}  // namespace

// ---- the pan-and-zoom view --------------------------------------------------------------------

FileImagePreviewCanvas::FileImagePreviewCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fileImagePreviewCanvas"));
  setCursor(Qt::OpenHandCursor);
}

// The view is reset even when loading fails, so a page opens fitted and centred and takes nothing
// over from the one before. A false result makes the dialog show its failure text.
bool FileImagePreviewCanvas::setImagePath(const QString& path) {
  image_ = readPreviewImage(path, kFileToolZoomPreviewBound);
  resetTransform();
  return !image_.isNull();
}

// Centres the image again, so the zoom buttons undo a drag, whereas the wheel keeps the offset.
void FileImagePreviewCanvas::setScale(double value) {
  scale_ = std::clamp(value, kMinScale, kMaxScale);
  offset_ = QPointF();
  update();
}

void FileImagePreviewCanvas::resetTransform() {
  scale_ = 1.0;
  offset_ = QPointF();
  update();
}

// A 2000 by 1000 image in an 800 by 600 view fits as 800 by 400; at scale 2 it is 1600 by 800 with
// its top left at (-400, -100). Images smaller than the view are enlarged to fit. An empty
// rectangle means there is nothing to place.
QRectF FileImagePreviewCanvas::fittedRect() const {
  if (image_.isNull() || width() <= 0 || height() <= 0) return {};
  QSizeF size = QSizeF(image_.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
  size *= scale_;
  const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + offset_;
  return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void FileImagePreviewCanvas::clampOffset() {
  // The content may move until kBoundaryMargin of empty space shows beside it.
  const QRectF shown = fittedRect();
  // Only the size of the rectangle is used, so the present offset does not affect its own limit.
  // Content 1600 wide in a view of 800 may move 400 plus the margin either way; content narrower
  // than the view may move by the margin alone.
  const double limitX = std::max(0.0, (shown.width() - width()) / 2) + kBoundaryMargin;
  const double limitY = std::max(0.0, (shown.height() - height()) / 2) + kBoundaryMargin;
  offset_.setX(std::clamp(offset_.x(), -limitX, limitX));
  offset_.setY(std::clamp(offset_.y(), -limitY, limitY));
}

void FileImagePreviewCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (image_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // A transparent image (a QR code) stays readable on the dark panel.
  if (image_.hasAlphaChannel()) painter.fillRect(fittedRect(), Qt::white);
  painter.drawImage(fittedRect(), image_);
}

void FileImagePreviewCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragging_ = true;
  dragStart_ = event->position().toPoint();
  // The offset is remembered with the press point, so each move is worked out from the start of
  // the drag. An offset of 10 and a pointer moved 30 to the right give 40, and positions cut off
  // by clampOffset() do not add up to a drift.
  offsetAtDragStart_ = offset_;
  setCursor(Qt::ClosedHandCursor);
}

void FileImagePreviewCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  offset_ = offsetAtDragStart_ + QPointF(event->position().toPoint() - dragStart_);
  clampOffset();
  update();
}

void FileImagePreviewCanvas::mouseReleaseEvent(QMouseEvent* event) {
  // The release of any button ends the drag, not just that of the left one.
  dragging_ = false;
  setCursor(Qt::OpenHandCursor);
  QWidget::mouseReleaseEvent(event);
}

void FileImagePreviewCanvas::wheelEvent(QWheelEvent* event) {
  // The delta of a common wheel notch is 120, so two notches scale by 1.21, and a fine-grained
  // device sending 60 scales by about 1.05.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  const QPointF keepOffset = offset_;
  scale_ = std::clamp(scale_ * std::pow(1.1, steps), kMinScale, kMaxScale);
  offset_ = keepOffset;
  // Has to follow the new scale: zooming out lowers the limits, and an offset that was allowed
  // before could leave the image too far off.
  clampOffset();
  update();
  event->accept();
}

void FileImagePreviewCanvas::contextMenuEvent(QContextMenuEvent* event) {
  Q_EMIT contextMenuAsked(event->globalPos());
  event->accept();
}

// ---- the dialog -------------------------------------------------------------------------------

FileImagePreviewDialog::FileImagePreviewDialog(QStringList paths, int index, ContextMenuCallback contextMenu,
                                               QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint), paths_(std::move(paths)), contextMenu_(std::move(contextMenu)) {
  setObjectName(QStringLiteral("fileImagePreviewDialog"));
  setAccessibleName(QStringLiteral("图片预览"));
  // Lets the partly transparent barrier drawn in paintEvent() show the host window behind it.
  setAttribute(Qt::WA_TranslucentBackground);
  setModal(true);
  // The empty list is handled apart because its upper bound would be -1, below the lower one,
  // which std::clamp does not allow.
  index_ = paths_.isEmpty() ? 0 : std::clamp(index, 0, static_cast<int>(paths_.size()) - 1);

  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("fileImagePreviewPanel"));
  panel_->setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(12, 0, 12, 12);
  column->setSpacing(0);
  auto* bar = new QWidget(panel_);
  bar->setFixedHeight(kPreviewBarHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  previous_ = previewBarButton(QStringLiteral("chevron_left"), QStringLiteral("上一张"), bar);
  position_ = new QLabel(bar);
  position_->setObjectName(QStringLiteral("fileImagePreviewPosition"));
  next_ = previewBarButton(QStringLiteral("chevron_right"), QStringLiteral("下一张"), bar);
  QToolButton* zoomOut = previewBarButton(QStringLiteral("zoom_out"), QStringLiteral("缩小"), bar);
  QToolButton* reset = previewBarButton(QStringLiteral("fit_screen"), QStringLiteral("重置缩放"), bar);
  QToolButton* zoomIn = previewBarButton(QStringLiteral("zoom_in"), QStringLiteral("放大"), bar);
  QToolButton* close = previewBarButton(QStringLiteral("close"), QStringLiteral("关闭"), bar);
  row->addWidget(previous_);
  row->addWidget(position_);
  row->addWidget(next_);
  row->addStretch(1);
  for (QToolButton* button : {zoomOut, reset, zoomIn, close}) row->addWidget(button);
  column->addWidget(bar);
  canvas_ = new FileImagePreviewCanvas(panel_);
  // A child of the canvas, so it lies over the image area; refresh() shows it only when no image
  // could be loaded.
  failure_ = new QLabel(QStringLiteral("无法预览图片。"), canvas_);
  failure_->setAlignment(Qt::AlignCenter);
  setStyleRole(failure_, QStringLiteral("previewFailure"));
  auto* canvasLayout = new QVBoxLayout(canvas_);
  canvasLayout->addWidget(failure_);
  column->addWidget(canvas_, 1);

  connect(previous_, &QToolButton::clicked, this, [this] { showPage(index_ - 1); });
  connect(next_, &QToolButton::clicked, this, [this] { showPage(index_ + 1); });
  connect(zoomIn, &QToolButton::clicked, this, [this] { zoom(1.25); });
  // 0.8 is the inverse of 1.25, so one step in and one step out return to the same scale unless a
  // bound was reached.
  connect(zoomOut, &QToolButton::clicked, this, [this] { zoom(0.8); });
  connect(reset, &QToolButton::clicked, this, [this] { canvas_->resetTransform(); });
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  connect(canvas_, &FileImagePreviewCanvas::contextMenuAsked, this, [this](const QPoint& global) {
    // The callback is optional, and without a current path there is no file for a menu to act on.
    if (contextMenu_ && !currentPath().isEmpty()) contextMenu_(this, currentPath(), global);
  });
  // The filter sits on the top-level window, not on the parent widget itself, because the overlay
  // has to match that window's position and size.
  if (parent) parent->window()->installEventFilter(this);
  refresh();
}

QString FileImagePreviewDialog::positionText() const {
  return QString::number(index_ + 1) + QStringLiteral(" / ") + QString::number(paths_.size());
}

void FileImagePreviewDialog::zoom(double factor) { canvas_->setScale(canvas_->scale() * factor); }

void FileImagePreviewDialog::showPage(int index) {
  // Paging stops at both ends and does not wrap; an index out of range leaves the current page as
  // it is.
  if (index < 0 || index >= paths_.size()) return;
  index_ = index;
  refresh();
}

void FileImagePreviewDialog::refresh() {
  position_->setText(positionText());
  previous_->setEnabled(index_ > 0);
  next_->setEnabled(index_ + 1 < paths_.size());
  const bool shown = canvas_->setImagePath(currentPath());
  failure_->setVisible(!shown);
}

// Placing the panel and testing for clicks outside it share this rectangle, so the two cannot
// disagree. A dialog of 1000 by 700 gives a panel of 956 by 656.
QRect FileImagePreviewDialog::panelRect() const {
  return rect().adjusted(kPreviewInset, kPreviewInset, -kPreviewInset, -kPreviewInset);
}

void FileImagePreviewDialog::fitToWindow() {
  // The dialog is a window of its own, so its geometry is in screen coordinates. The host's origin
  // is mapped from its client area, which leaves the title bar uncovered. Without a parent the
  // dialog keeps its own size and only the panel is placed.
  if (QWidget* host = parentWidget()) setGeometry(QRect(host->window()->mapToGlobal(QPoint()), host->window()->size()));
  panel_->setGeometry(panelRect());
}

void FileImagePreviewDialog::showEvent(QShowEvent* event) {
  // Done before the base handler, so the overlay already has the host's bounds as the show is
  // processed.
  fitToWindow();
  QDialog::showEvent(event);
}

bool FileImagePreviewDialog::eventFilter(QObject* watched, QEvent* event) {
  // The host's events are only observed; they pass on to the host through the base call.
  if (event->type() == QEvent::Resize || event->type() == QEvent::Move) fitToWindow();
  return QDialog::eventFilter(watched, event);
}

void FileImagePreviewDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), tone(AppColors::black, kBarrierAlpha));
}

void FileImagePreviewDialog::mousePressEvent(QMouseEvent* event) {
  // A click on the barrier around the panel closes the preview.
  if (!panelRect().contains(event->position().toPoint())) {
    reject();
    return;
  }
  QDialog::mousePressEvent(event);
}

// Returns at once while the preview stays open. The dialog deletes itself on closing, so the
// returned pointer must not be used after that, and the services must outlive it because the menu
// callback keeps their address. Without a context or any paths nothing opens and the result is
// null.
FileImagePreviewDialog* showImagePreview(QWidget* context, ShellServices& services, const QStringList& paths,
                                         int startIndex) {
  if (!context || paths.isEmpty()) return nullptr;
  ShellServices* shell = &services;
  auto* dialog = new FileImagePreviewDialog(
      paths, startIndex,
      [shell](QWidget* menuContext, const QString& path, const QPoint& global) {
        showImageFileContextMenu(menuContext, *shell, path, global);
      },
      context->window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}
