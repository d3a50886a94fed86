/*
 * Draws the route rows and turns drags, grip moves and switch clicks into requests; it does not
 * change the order or visibility on its own. setItems builds the rows and fills rows_ and routes_,
 * which share one index and keep that order during a drag. A press on a grip runs beginDrag,
 * pointer moves run moveDrag, which shifts the widget in the layout, and the release runs endDrag,
 * which emits reorderRequested. The owner applies a request and calls setItems again to show the
 * outcome.
 */
#include "features/settings/presentation/route_order_list.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <optional>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/workspace_selection_tile.h"

namespace {
constexpr int liftDurationMs = 180;
}

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // During construction the virtual call resolves to ToggleSwitch's own sizeHint, which gives 40
  // by 22.
  setFixedSize(sizeHint());
}

// At 40 by 22 the track spans x 1 to 39 and y 2 to 20, so it is 18 high with a corner radius of 9.
// The knob is 18 - 4 = 14 wide and starts at x 3 when off and at 39 - 14 - 2 = 23 when on.
void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(1, 2, -1, -2);
  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() ? QColor::fromRgba(AppColors::seed) : QColor::fromRgba(AppColors::divider));
  painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  const double knob = track.height() - 4;
  const double x = isChecked() ? track.right() - knob - 2 : track.left() + 2;
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
  if (hasFocus()) {
    painter.setPen(QPen(QColor::fromRgba(AppColors::seed), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the one-pixel outline inside the widget, where it is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
  }
}

// The grip at the start of a row: pressing it picks the row up; its move actions and Up/Down
// move the row by one.
class RouteDragHandle : public WorkspaceGripHandle {
 public:
  RouteDragHandle(RouteOrderList* list, QWidget* row) : WorkspaceGripHandle(row), list_(list), row_(row) {
    setObjectName(QStringLiteral("routeDragHandle"));
    // The list is the context object, so the connection ends with it. The row outlives its grip,
    // which is its child.
    connect(this, &WorkspaceGripHandle::moveRequested, list, [list, row](int delta) { list->moveRow(row, delta); });
  }

 protected:
  // Other buttons leave dragged_ null, so the moves and release that follow do nothing. Global
  // positions are used because the grip itself travels with the row.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      list_->beginDrag(row_, event->globalPosition().y());
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override { list_->moveDrag(event->globalPosition().y()); }
  void mouseReleaseEvent(QMouseEvent*) override { list_->endDrag(); }

 private:
  RouteOrderList* list_;
  QWidget* row_;
};

RouteOrderList::RouteOrderList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("routeOrderList"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(6);
}

void RouteOrderList::setItems(const std::vector<SettingsRouteOrderItem>& items) {
  // A redraw in the middle of a drag drops it where it started.
  dragged_ = nullptr;
  // The old grip may still hold the mouse. With dragged_ cleared, its remaining move and release
  // events return at once instead of acting on a removed row.
  dragFrom_ = dragTo_ = -1;
  // The keyboard stays on the same control of the same route once its row is drawn anew.
  std::optional<WorkspaceRoute> focusedRoute;
  QString focusedControl;
  QWidget* focus = QApplication::focusWidget();
  // This has to run before rows_ and routes_ are cleared, since it maps the focused widget to its
  // route through their shared index.
  for (std::size_t i = 0; i < rows_.size() && focus; ++i) {
    if (rows_[i]->isAncestorOf(focus)) {
      focusedRoute = routes_[i];
      focusedControl = focus->objectName();
    }
  }
  for (QWidget* row : rows_) {
    layout_->removeWidget(row);
    row->hide();
    // Deletion is deferred because a redraw can be set off by a signal from a control inside the
    // row, which must still exist when that signal returns. Hiding it first keeps the old row from
    // showing until then.
    row->deleteLater();
  }
  rows_.clear();
  routes_.clear();
  for (const SettingsRouteOrderItem& item : items) {
    auto* row = new QFrame(this);
    row->setObjectName(toStorageName(item.route));
    row->setAccessibleName(item.label);
    setStyleRole(row, QStringLiteral("routeRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 12, 6);
    line->setSpacing(10);
    line->addWidget(new RouteDragHandle(this, row));
    const QString tone = item.visible ? QStringLiteral("primary") : QStringLiteral("secondary");
    auto* icon = new QLabel(item.icon, row);
    icon->setFont(iconFont(20));
    icon->setProperty("borderless", true);
    setStyleRole(icon, tone);
    line->addWidget(icon);
    auto* label = new QLabel(item.label, row);
    label->setObjectName(QStringLiteral("routeLabel"));
    setTextStyle(label, 14, QFont::DemiBold);
    label->setProperty("borderless", true);
    setStyleRole(label, tone);
    line->addWidget(label, 1);
    auto* state = new QLabel(item.visible ? QStringLiteral("显示") : QStringLiteral("隐藏"), row);
    state->setObjectName(QStringLiteral("routeState"));
    state->setProperty("borderless", true);
    setStyleRole(state, item.visible ? QStringLiteral("secondary") : QStringLiteral("disabled"));
    line->addWidget(state);
    auto* toggle = new ToggleSwitch(row);
    toggle->setObjectName(QStringLiteral("route-visibility-") + toStorageName(item.route));
    // Set before the connection below, so drawing a row does not emit visibilityRequested.
    toggle->setChecked(item.visible);
    // The tip names what the next click does, not the present state.
    const QString tip = item.visible ? QStringLiteral("隐藏该入口") : QStringLiteral("显示该入口");
    toggle->setToolTip(tip);
    toggle->setAccessibleName(tip);
    const WorkspaceRoute route = item.route;
    connect(toggle, &QAbstractButton::toggled, this, [this, route](bool on) { Q_EMIT visibilityRequested(route, on); });
    line->addWidget(toggle);
    layout_->addWidget(row);
    rows_.push_back(row);
    routes_.push_back(item.route);
  }
  // The control is looked up by object name inside the new row, since the grips of all rows share
  // one name. If the route is no longer listed, focus is not restored.
  if (QWidget* row = focusedRoute ? rowFor(*focusedRoute) : nullptr) {
    if (auto* control = row->findChild<QWidget*>(focusedControl)) control->setFocus(Qt::OtherFocusReason);
  }
}

int RouteOrderList::rowIndex(const QWidget* row) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i] == row) {
      return int(i);
    }
  }
  return -1;
}

// Returns null for a route that is not listed; handleFor and switchFor pass that null on.
QWidget* RouteOrderList::rowFor(WorkspaceRoute route) const {
  for (std::size_t i = 0; i < routes_.size(); ++i) {
    if (routes_[i] == route) {
      return rows_[i];
    }
  }
  return nullptr;
}

QWidget* RouteOrderList::handleFor(WorkspaceRoute route) const {
  QWidget* row = rowFor(route);
  return row ? row->findChild<QWidget*>(QStringLiteral("routeDragHandle")) : nullptr;
}

ToggleSwitch* RouteOrderList::switchFor(WorkspaceRoute route) const {
  QWidget* row = rowFor(route);
  return row ? row->findChild<ToggleSwitch*>() : nullptr;
}

// Start and target begin equal, so a press and release without movement requests nothing. The
// pointer position is not needed here, as moveDrag works from absolute positions.
void RouteOrderList::beginDrag(QWidget* row, double) {
  dragged_ = row;
  dragFrom_ = rowIndex(row);
  dragTo_ = dragFrom_;
  auto* shadow = new QGraphicsDropShadowEffect(row);
  shadow->setOffset(0, 2);
  shadow->setColor(tone(AppColors::black, 70));
  shadow->setBlurRadius(0);
  // The row takes ownership of the effect, and endDrag deletes it by setting a null one. That can
  // happen before the lift animation is over, hence the guarded pointer in its callback.
  row->setGraphicsEffect(shadow);
  row->raise();
  // The lifted row's shadow grows to elevation 6 along an ease-out curve.
  auto* lift = new QVariantAnimation(row);
  lift->setStartValue(0.0);
  lift->setEndValue(6.0);
  lift->setDuration(liftDurationMs);
  lift->setEasingCurve(QEasingCurve::OutCubic);
  QPointer<QGraphicsDropShadowEffect> effect = shadow;
  connect(lift, &QVariantAnimation::valueChanged, row, [effect](const QVariant& value) {
    if (effect) {
      // At the end value 6.0 the blur radius is 18 and the offset 3.
      effect->setBlurRadius(value.toDouble() * 3);
      effect->setOffset(0, value.toDouble() / 2);
    }
  });
  lift->start(QAbstractAnimation::DeleteWhenStopped);
}

// The target is the number of other rows whose centre lies above the pointer. With rows A, B, C, D
// and A dragged past the centres of B and C, it is 2 and the layout becomes B, C, A, D.
void RouteOrderList::moveDrag(double globalY) {
  if (!dragged_) {
    return;
  }
  const int y = int(mapFromGlobal(QPointF(0, globalY)).y());
  // The slot under the pointer among the other rows.
  int target = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i] == dragged_) {
      continue;
    }
    if (y > rows_[i]->geometry().center().y()) {
      ++target;
    }
  }
  // The layout is touched only when the slot changes, not on each mouse move.
  if (target != dragTo_) {
    dragTo_ = target;
    // The row is taken out first because the target was counted without it. The layout holds
    // nothing but rows, so the slot is also the layout index.
    layout_->removeWidget(dragged_);
    layout_->insertWidget(target, dragged_);
  }
}

// Turns the final slot into the index the signal promises. Moving row 0 to slot 2 emits (3, 0),
// while moving row 3 up to slot 1 emits (1, 3).
void RouteOrderList::endDrag() {
  if (!dragged_) {
    return;
  }
  QWidget* row = dragged_;
  // All drag state is reset before the signal, because a receiver may call setItems from within
  // it.
  dragged_ = nullptr;
  row->setGraphicsEffect(nullptr);
  const int from = dragFrom_;
  const int to = dragTo_;
  dragFrom_ = dragTo_ = -1;
  if (from < 0 || to == from) {
    return;
  }
  // Counted before the row is taken out: a move down lands after the row now in its place.
  Q_EMIT reorderRequested(to > from ? to + 1 : to, from);
}

// Moves no widget itself: the row changes place when the owner redraws the list. A negative
// target, as for a move that is not possible, emits nothing.
void RouteOrderList::moveRow(QWidget* row, int delta) {
  const int from = rowIndex(row);
  const int to = gripMoveTarget(from, delta, int(rows_.size()));
  if (to >= 0) Q_EMIT reorderRequested(to, from);
}
