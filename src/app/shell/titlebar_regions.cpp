#include "app/shell/titlebar_regions.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "app/diagnostics/detached_task.h"
#include "app/platform/window_control.h"
#include "base/clock.h"

namespace {

constexpr qint64 kDoubleClickMs = 300;
constexpr double kDoubleClickDistance = 100.0;
constexpr double kExclusionMargin = 6.0;

}  // namespace

MacOSTitlebarDoubleClickController& MacOSTitlebarDoubleClickController::instance() {
  static MacOSTitlebarDoubleClickController* controller = new MacOSTitlebarDoubleClickController();
  return *controller;
}

MacOSTitlebarDoubleClickController::MacOSTitlebarDoubleClickController() = default;

void MacOSTitlebarDoubleClickController::updateBlankRect(const QString& name, std::optional<QRectF> rect) {
  storeArea(blank_, name, rect);
  syncNativeDoubleClickState();
}

void MacOSTitlebarDoubleClickController::updateInteractiveRect(const QString& name, std::optional<QRectF> rect) {
  storeArea(interactive_, name, rect);
}

void MacOSTitlebarDoubleClickController::storeArea(QHash<QString, QRectF>& areas, const QString& name,
                                                   const std::optional<QRectF>& rect) {
  ensureListening();
  if (rect) {
    areas.insert(name, *rect);
  } else {
    areas.remove(name);
  }
}

void MacOSTitlebarDoubleClickController::resetForTests() {
  blank_.clear();
  interactive_.clear();
  hostKnowsBlankArea_ = false;
  resetTapState();
}

void MacOSTitlebarDoubleClickController::ensureListening() {
  if (listening_ || QCoreApplication::instance() == nullptr) {
    return;
  }
  QCoreApplication::instance()->installEventFilter(this);
  listening_ = true;
}

bool MacOSTitlebarDoubleClickController::eventFilter(QObject* watched, QEvent* event) {
  // Each press reaches its window first and then its widgets: looking at the window's copy
  // alone sees every press once, in window coordinates.
  if (event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    handlePointerPress(mouse->buttons(), mouse->scenePosition());
  }
  return false;
}

void MacOSTitlebarDoubleClickController::handlePointerPress(Qt::MouseButtons buttons, QPointF position) {
  if (blank_.isEmpty() || !(buttons & Qt::LeftButton)) {
    return;
  }
  if (!containsPoint(blank_, position) || containsPoint(interactive_, position)) {
    resetTapState();
    return;
  }
  // The gap between two taps is a duration: the clock's stopwatch, never set back.
  const qint64 now = currentStopwatchMicros() / 1000;
  if (lastTapTime_ && now - *lastTapTime_ <= kDoubleClickMs && lastTapPosition_ &&
      std::hypot(position.x() - lastTapPosition_->x(), position.y() - lastTapPosition_->y()) <= kDoubleClickDistance) {
    resetTapState();
    if (zoom_) {
      zoom_();
    } else {
      startDetached(toggleMainWindowZoom());
    }
    return;
  }
  lastTapTime_ = now;
  lastTapPosition_ = position;
}

void MacOSTitlebarDoubleClickController::syncNativeDoubleClickState() {
  const bool hasBlankArea = !blank_.isEmpty();
  if (hasBlankArea == hostKnowsBlankArea_) {
    return;
  }
  hostKnowsBlankArea_ = hasBlankArea;
  startDetached(setMacOSTitlebarDoubleClickEnabled(!hasBlankArea));
}

void MacOSTitlebarDoubleClickController::resetTapState() {
  lastTapTime_.reset();
  lastTapPosition_.reset();
}

bool MacOSTitlebarDoubleClickController::containsPoint(const QHash<QString, QRectF>& areas, QPointF point) {
  for (const QRectF& rect : areas) {
    if (rect.left() <= point.x() && point.x() < rect.right() && rect.top() <= point.y() && point.y() < rect.bottom()) {
      return true;
    }
  }
  return false;
}

MacOSTitlebarRegion::MacOSTitlebarRegion(const QString& regionId, QWidget* child, QWidget* parent)
    : QWidget(parent), name_(regionId), content_(child) {
  setObjectName(regionId);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (content_ != nullptr) {
    layout->addWidget(content_);
    content_->installEventFilter(this);
  }
  watchAncestors();
  scheduleSyncRect();
}

MacOSTitlebarRegion::~MacOSTitlebarRegion() = default;

void MacOSTitlebarRegion::withdrawIfReported() {
  if (lastReported_) {
    lastReported_.reset();
    report(name_, std::nullopt);
  }
}

void MacOSTitlebarRegion::setRegionId(const QString& regionId) {
  if (regionId == name_) {
    return;
  }
  withdrawIfReported();
  name_ = regionId;
  setObjectName(regionId);
  scheduleSyncRect();
}

bool MacOSTitlebarRegion::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
      watchAncestors();
      scheduleSyncRect();
      break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ScreenChangeInternal:
      scheduleSyncRect();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

bool MacOSTitlebarRegion::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      scheduleSyncRect();
      break;
    case QEvent::ParentChange:
      if (watched != content_) {
        watchAncestors();
        scheduleSyncRect();
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

// Moving an ancestor moves the region in the window without telling the region itself.
void MacOSTitlebarRegion::watchAncestors() {
  for (const QPointer<QWidget>& widget : std::as_const(watched_)) {
    if (widget) {
      widget->removeEventFilter(this);
    }
  }
  watched_.clear();
  for (QWidget* ancestor = parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
    ancestor->installEventFilter(this);
    watched_.append(ancestor);
  }
}

void MacOSTitlebarRegion::scheduleSyncRect() {
  if (syncScheduled_) {
    return;
  }
  syncScheduled_ = true;
  QTimer::singleShot(0, this, &MacOSTitlebarRegion::syncRect);
}

void MacOSTitlebarRegion::syncRect() {
  syncScheduled_ = false;
  const bool laidOut = content_ != nullptr && content_->isVisible() && !content_->size().isEmpty();
  if (!laidOut) {
    withdrawIfReported();
    return;
  }
  const QPointF topLeft = content_->mapTo(content_->window(), QPoint(0, 0));
  const QRectF rect = reportedRect(QRectF(topLeft, QSizeF(content_->size())));
  if (lastReported_ == rect) {
    return;
  }
  lastReported_ = rect;
  report(name_, rect);
}

MacOSTitlebarDoubleClickRegion::MacOSTitlebarDoubleClickRegion(const QString& regionId, QWidget* child, QWidget* parent)
    : MacOSTitlebarRegion(regionId, child, parent) {}

MacOSTitlebarDoubleClickRegion::~MacOSTitlebarDoubleClickRegion() { withdrawIfReported(); }

void MacOSTitlebarDoubleClickRegion::report(const QString& name, const std::optional<QRectF>& rect) {
  MacOSTitlebarDoubleClickController::instance().updateBlankRect(name, rect);
}

MacOSTitlebarExclusionRegion::MacOSTitlebarExclusionRegion(const QString& regionId, QWidget* child, QWidget* parent)
    : MacOSTitlebarRegion(regionId, child, parent) {}

MacOSTitlebarExclusionRegion::~MacOSTitlebarExclusionRegion() { withdrawIfReported(); }

QRectF MacOSTitlebarExclusionRegion::reportedRect(const QRectF& measured) const {
  return measured.adjusted(-kExclusionMargin, -kExclusionMargin, kExclusionMargin, kExclusionMargin);
}

void MacOSTitlebarExclusionRegion::report(const QString& name, const std::optional<QRectF>& rect) {
  MacOSTitlebarDoubleClickController::instance().updateInteractiveRect(name, rect);
  startDetached(setMacOSTitlebarExclusionRect(name, rect));
}
