/*
 * Keeps one factory per view type and numbers the views they make, counting up from 0.
 */
#include "app/platform/host_views.h"

#include <utility>

HostViews& HostViews::shared() {
  static HostViews views;
  return views;
}

void HostViews::registerFactory(const QString& viewType, HostViewFactory factory) {
  if (!factory) {
    factories_.remove(viewType);
    return;
  }
  factories_.insert(viewType, std::move(factory));
}

bool HostViews::hasFactory(const QString& viewType) const { return factories_.contains(viewType); }

std::optional<HostView> HostViews::create(const QString& viewType, const std::optional<QVariantMap>& creationArguments,
                                          QWidget* parent) {
  const auto found = factories_.constFind(viewType);
  if (found == factories_.constEnd()) {
    return std::nullopt;
  }
  // A copy, so the factory may replace its own registration while it runs.
  const HostViewFactory factory = found.value();
  // The number is used up even when the factory returns null: if view 0 is made and the next
  // attempt fails, the following view gets 2.
  const qint64 viewId = nextViewId_++;
  QWidget* widget = factory(viewId, creationArguments, parent);
  if (widget == nullptr) {
    return std::nullopt;
  }
  return HostView{viewId, widget};
}
