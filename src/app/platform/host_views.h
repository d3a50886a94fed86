#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class QWidget;

// Native views the host makes for the library by view type (the canvas web view), one
// registry per process beside the channels. A view gets a process-wide id; the host opens the
// view's own channel named after that id and closes it when the view is destroyed. The widget
// belongs to the given parent, so it leaves with the library's component that asked for it.
using HostViewFactory =
    std::function<QWidget*(qint64 viewId, const std::optional<QVariantMap>& creationArguments, QWidget* parent)>;

struct HostView {
  qint64 viewId = 0;
  QWidget* widget = nullptr;
};

class HostViews {
 public:
  static HostViews& shared();

  // Installs (or replaces, or with an empty function removes) the factory of a view type.
  void registerFactory(const QString& viewType, HostViewFactory factory);
  bool hasFactory(const QString& viewType) const;

  // A new view of the type, or nothing when no factory is registered for it or the factory
  // made none.
  std::optional<HostView> create(const QString& viewType, const std::optional<QVariantMap>& creationArguments,
                                 QWidget* parent);

 private:
  QHash<QString, HostViewFactory> factories_;
  qint64 nextViewId_ = 0;
};
