/*
 * Implements a selectable row with a menu, and the grip used to reorder such rows. The grip turns
 * arrow keys and accessibility actions into the same move signals and a pointer drag into
 * dragStarted; it moves nothing itself, and gripMoveTarget turns a step into an insertion index.
 * The tile gets its texts and selection through setInputs, which starts look_ when the selection
 * changes. Each animation step asks for a repaint, and paintEvent blends the resting and selected
 * colours by the current value.
 */
#include "app/shell/workspace_selection_tile.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/kit_chip.h"
#include "app/shell/menu_position.h"
#include "app/shell/plain_tool_tip.h"

namespace {

// These names are both what assistive tools list and what doAction compares, so both sides must
// use the same constants.
const QString kMoveUp = QStringLiteral("上移");
const QString kMoveDown = QStringLiteral("下移");
const QString kMoveLeft = QStringLiteral("左移");
const QString kMoveRight = QStringLiteral("右移");

// Offers the arrow keys' moves to assistive tools, so that the order can be changed without
// dragging.
class GripAccessible : public QAccessibleWidget {
 public:
  explicit GripAccessible(WorkspaceGripHandle* grip) : QAccessibleWidget(grip, QAccessible::Grip) {}

  QStringList actionNames() const override {
    QStringList names{kMoveUp, kMoveDown};
    // The sideways moves are listed only while the grip allows them; doAction checks again,
    // because the setting may have changed since the list was read.
    if (grip()->movesSideways()) names << kMoveLeft << kMoveRight;
    return names + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == kMoveUp || name == kMoveDown) {
      // A step of -1 means up or left, 1 means down or right, as with the keys.
      Q_EMIT grip()->moveRequested(name == kMoveUp ? -1 : 1);
    } else if ((name == kMoveLeft || name == kMoveRight) && grip()->movesSideways()) {
      Q_EMIT grip()->sidewaysMoveRequested(name == kMoveLeft ? -1 : 1);
    } else if (name == setFocusAction()) {
      takeKeyboardFocus(grip());
    } else {
      QAccessibleWidget::doAction(name);
    }
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == kMoveUp) return {QStringLiteral("Up")};
    if (name == kMoveDown) return {QStringLiteral("Down")};
    if (name == kMoveLeft && grip()->movesSideways()) return {QStringLiteral("Left")};
    if (name == kMoveRight && grip()->movesSideways()) return {QStringLiteral("Right")};
    return QAccessibleWidget::keyBindingsForAction(name);
  }

 private:
  // The cast holds because the constructor accepts nothing but a WorkspaceGripHandle.
  WorkspaceGripHandle* grip() const { return static_cast<WorkspaceGripHandle*>(widget()); }
};

// Qt asks the installed factories in turn; a null result leaves the other objects to them.
QAccessibleInterface* gripFactory(const QString&, QObject* object) {
  if (auto* grip = qobject_cast<WorkspaceGripHandle*>(object)) return new GripAccessible(grip);
  return nullptr;
}

}  // namespace

WorkspaceGripHandle::WorkspaceGripHandle(QWidget* parent) : QWidget(parent) {
  // The initialiser of a function static runs once, so the factory is installed with the first
  // grip and not again for later ones.
  static const bool installed = (QAccessible::installFactory(gripFactory), true);
  (void)installed;
  setObjectName(QStringLiteral("workspaceGripHandle"));
  setFixedSize(26, 26);
  setFocusPolicy(Qt::StrongFocus);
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
  if (hasFocus()) {
    // A pen 2 wide is centred on its path, so the path is moved in by 1 to keep the ring from
    // being cut at the edge.
    painter.setPen(QPen(QColor::fromRgba(AppColors::seed), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
  }
}

// Returns the insertion index counted while the row is still in the list, or -1 when there is no
// move. With 4 rows, row 1 moved up gives 0; moved down it gives 3, the place after row 2, because
// its own old place still counts. Row 3 moved down would land on 4 and gives -1.
int gripMoveTarget(int index, int delta, int count) {
  const int to = index + delta;
  if (index < 0 || index >= count || to < 0 || to >= count || delta == 0) return -1;
  return delta < 0 ? to : to + 1;
}

void WorkspaceGripHandle::keyPressEvent(QKeyEvent* event) {
  // Arrow keys can carry the keypad modifier, on macOS as a rule, so it is disregarded; with
  // Shift, Control or another modifier the key goes to the base class.
  const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
  if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && plain) {
    Q_EMIT moveRequested(event->key() == Qt::Key_Up ? -1 : 1);
    return;
  }
  if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && plain && sideways_) {
    Q_EMIT sidewaysMoveRequested(event->key() == Qt::Key_Left ? -1 : 1);
    return;
  }
  QWidget::keyPressEvent(event);
}

void WorkspaceGripHandle::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // paintEvent draws the ring from hasFocus(), so gaining or losing the focus needs a repaint.
  update();
}

void WorkspaceGripHandle::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void WorkspaceGripHandle::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  pressPoint_ = event->position().toPoint();
  // Accepting the press keeps it from going on to the row behind the grip.
  event->accept();
}

void WorkspaceGripHandle::mouseMoveEvent(QMouseEvent* event) {
  // The distance is the sum of both axes: with a drag distance of 10, a move of 6 across and 4
  // down starts the drag.
  if (pressed_ && (event->buttons() & Qt::LeftButton) &&
      (event->position().toPoint() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
    // Cleared before the signal, so one press starts at most one drag, even if the receiver runs a
    // nested event loop and the release never arrives here.
    pressed_ = false;
    Q_EMIT dragStarted(pressPoint_);
  }
}

void WorkspaceGripHandle::mouseReleaseEvent(QMouseEvent*) { pressed_ = false; }

WorkspaceSelectionTile::WorkspaceSelectionTile(QWidget* dragHandle, QWidget* parent, const QString& menuName)
    : PressableRow(parent), menuName_(menuName) {
  setObjectName(QStringLiteral("workspaceSelectionTile"));
  connect(this, &PressableRow::activated, this, &WorkspaceSelectionTile::tapped);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 8, 6, 8);
  row->setSpacing(0);
  if (dragHandle) {
    // The tile takes over the handle as its child; without one the row begins with the texts.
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
  // An ignored width keeps a long title from widening the tile: the label gets what the row has
  // left, and the tooltip carries the title.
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
  // The value is the degree of selection: 0 at rest, 1 selected.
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
  setRowSelected(selected);
  setStyleState(menuButton_, "selected", selected);
  // Repeated calls with the same selection only refresh the texts and do not restart the fade.
  if (selected != selected_) {
    selected_ = selected;
    look_.stop();
    // A stopped animation starts at 0 when it runs forward and at its end when it runs backward,
    // so deselecting fades from 1 to 0.
    look_.setDirection(selected ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (isVisible()) {
      look_.start();
    } else {
      // A tile that is not visible skips the fade and goes straight to the end state, time 140 or
      // 0.
      look_.setCurrentTime(selected ? look_.duration() : 0);
    }
  }
  update();
}

void WorkspaceSelectionTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Outside a running fade the selection itself decides, not the animation's last value.
  const double t = look_.state() == QAbstractAnimation::Running ? look_.currentValue().toDouble() : (selected_ ? 1.0 : 0.0);
  // The half pixels put the border, 1 wide, on whole pixels; the larger bottom inset leaves room
  // for the shadow.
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
  paintFocusRing(painter, box, 10);
}

void WorkspaceSelectionTile::showMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("workspaceMenu"));
  menu->setAccessibleName(menuName_);
  // Each click builds a new menu, which deletes itself when it closes, so none pile up under the
  // tile.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const WorkspaceMenuAction action : {WorkspaceMenuAction::rename, WorkspaceMenuAction::remove}) {
    // The action is captured by value, because the loop variable is gone by the time an entry is
    // chosen.
    menu->addAction(workspaceMenuActionLabel(action), this, [this, action] { Q_EMIT menuActionChosen(action); });
  }
  menu_ = menu;
  popupMenuAtPointer(menu, menuButton_, menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
}
