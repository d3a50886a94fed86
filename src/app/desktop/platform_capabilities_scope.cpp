/*
 * Fills its area with one replaceable content widget and lets the widgets inside find the shared
 * platform capabilities by walking up their parents, with a signal when another set is put in
 * place.
 */
#include "app/desktop/platform_capabilities_scope.h"

#include <QVBoxLayout>
#include <stdexcept>

PlatformCapabilitiesScope::PlatformCapabilitiesScope(std::shared_ptr<const DesktopPlatformCapabilities> capabilities,
                                                     QWidget* parent)
    : QWidget(parent), capabilities_(std::move(capabilities)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void PlatformCapabilitiesScope::setContent(QWidget* content) {
  if (content_ == content) {
    return;
  }
  if (content_ != nullptr) {
    layout()->removeWidget(content_);
    // Deferred, because the old content may itself have started the swap and still be running its
    // handler.
    content_->deleteLater();
  }
  content_ = content;
  if (content_ != nullptr) {
    layout()->addWidget(content_);
  }
}

void PlatformCapabilitiesScope::setCapabilities(std::shared_ptr<const DesktopPlatformCapabilities> capabilities) {
  // Must be worked out before the move empties the parameter. The signal follows the assignment,
  // so a listener calling of() gets the new set.
  const bool notify = updateShouldNotify(capabilities_, capabilities);
  capabilities_ = std::move(capabilities);
  if (notify) {
    Q_EMIT capabilitiesChanged();
  }
}

bool PlatformCapabilitiesScope::updateShouldNotify(const std::shared_ptr<const DesktopPlatformCapabilities>& before,
                                                   const std::shared_ptr<const DesktopPlatformCapabilities>& after) {
  // Compares identity, not content: an equal but separate object still counts as a change.
  return before.get() != after.get();
}

std::shared_ptr<const DesktopPlatformCapabilities> PlatformCapabilitiesScope::of(const QWidget* widget) {
  // The search starts at the widget itself and the nearest scope wins. A null widget ends in the
  // same exception as one without a scope.
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (const auto* scope = qobject_cast<const PlatformCapabilitiesScope*>(w)) {
      return scope->capabilities_;
    }
  }
  throw std::logic_error("No PlatformCapabilitiesScope above this widget");
}
