#include "app/shell/workspace_selection_tile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/menu_position.h"
#include "app/shell/plain_tool_tip.h"

WorkspaceGripHandle::WorkspaceGripHandle(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("workspaceGripHandle"));
  setFixedSize(26, 26);
  setCursor(Qt::OpenHandCursor);
  setAccessibleName(QStringLiteral("拖动排序"));
  setToolTip(QStringLiteral("拖动排序"));
}

void WorkspaceGripHandle::setSelected(bool selected) {
  selected_ = selected;
  update();
}

void WorkspaceGripHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(selected_ ? AppColors::accentContainer : AppColors::tileIdleFill));
  painter.drawRoundedRect(rect(), 6, 6);
  glyphIcon(QStringLiteral("drag_indicator"), QColor::fromRgba(AppColors::hintText), 18)
      .paint(&painter, rect().adjusted(4, 4, -4, -4));
}

void WorkspaceGripHandle::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  pressPoint_ = event->position().toPoint();
  event->accept();
}

void WorkspaceGripHandle::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_ && (event->buttons() & Qt::LeftButton) &&
      (event->position().toPoint() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
    pressed_ = false;
    Q_EMIT dragStarted(pressPoint_);
  }
}

void WorkspaceGripHandle::mouseReleaseEvent(QMouseEvent*) { pressed_ = false; }

WorkspaceSelectionTile::WorkspaceSelectionTile(QWidget* dragHandle, QWidget* parent, const QString& menuName)
    : QWidget(parent), menuName_(menuName) {
  setObjectName(QStringLiteral("workspaceSelectionTile"));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 8, 6, 8);
  row->setSpacing(0);
  if (dragHandle) {
    dragHandle->setParent(this);
    row->addWidget(dragHandle, 0, Qt::AlignVCenter);
    row->addSpacing(8);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setObjectName(QStringLiteral("workspaceTileTitle"));
  setTextStyle(title_, 14, QFont::Bold);
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  subtitle_ = new QLabel(this);
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setObjectName(QStringLiteral("workspaceTileSubtitle"));
  setTextStyle(subtitle_, 11);
  setStyleRole(subtitle_, QStringLiteral("secondary"));
  subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  row->addSpacing(4);
  menuButton_ = new QToolButton(this);
  menuButton_->setObjectName(QStringLiteral("workspaceTileMenu"));
  menuButton_->setText(QStringLiteral("..."));
  menuButton_->setToolTip(menuName_);
  menuButton_->setAccessibleName(menuName_);
  menuButton_->setFixedSize(28, 28);
  menuButton_->setProperty("role", QStringLiteral("tileMenu"));
  menuButton_->setProperty("selected", false);
  row->addWidget(menuButton_, 0, Qt::AlignVCenter);
  connect(menuButton_, &QToolButton::clicked, this, &WorkspaceSelectionTile::showMenu);

  look_.setDuration(140);
  look_.setEasingCurve(QEasingCurve::OutCubic);
  look_.setStartValue(0.0);
  look_.setEndValue(1.0);
  connect(&look_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void WorkspaceSelectionTile::setInputs(const QString& title, const QString& subtitle, bool selected) {
  title_->setText(title);
  title_->setToolTip(plainToolTip(title));
  subtitle_->setText(subtitle);
  setAccessibleName(title);
  setAccessibleDescription(subtitle);
  setStyleState(menuButton_, "selected", selected);
  if (selected != selected_) {
    selected_ = selected;
    look_.stop();
    look_.setDirection(selected ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (isVisible()) {
      look_.start();
    } else {
      look_.setCurrentTime(selected ? look_.duration() : 0);
    }
  }
  update();
}

void WorkspaceSelectionTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double t = look_.state() == QAbstractAnimation::Running ? look_.currentValue().toDouble() : (selected_ ? 1.0 : 0.0);
  const QRectF box = QRectF(rect()).adjusted(1.5, 0.5, -1.5, -4.5);
  // The shadow: the shadow ink at 3 %, 6 % when selected, 3 below, soft.
  for (int i = 4; i >= 1; --i) {
    QColor shadow = QColor::fromRgba(AppColors::shadowInk);
    shadow.setAlphaF(float((0.03 + 0.03 * t) / i));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawRoundedRect(box.translated(0, 3).adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5), 10 + i, 10 + i);
  }
  painter.setPen(QPen(blendColors(QColor::fromRgba(AppColors::divider), QColor::fromRgba(AppColors::seed), t), 1));
  painter.setBrush(blendColors(QColor(Qt::white), QColor::fromRgba(AppColors::selectedTileFill), t));
  painter.drawRoundedRect(box, 10, 10);
}

void WorkspaceSelectionTile::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void WorkspaceSelectionTile::mouseReleaseEvent(QMouseEvent* event) {
  const bool pressed = pressed_;
  pressed_ = false;
  if (pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT tapped();
  }
}

void WorkspaceSelectionTile::showMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("workspaceMenu"));
  menu->setAccessibleName(menuName_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const WorkspaceMenuAction action : {WorkspaceMenuAction::rename, WorkspaceMenuAction::remove}) {
    menu->addAction(workspaceMenuActionLabel(action), this, [this, action] { Q_EMIT menuActionChosen(action); });
  }
  menu_ = menu;
  popupMenuAtPointer(menu, menuButton_, menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
}
