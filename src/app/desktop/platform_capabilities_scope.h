#pragma once

#include <QWidget>
#include <memory>

#include "app/platform/directory_access.h"

// Hands the platform capabilities to every widget below it. A widget finds them through
// `of`, which looks up its parent chain for the nearest scope.
class PlatformCapabilitiesScope : public QWidget {
  Q_OBJECT

 public:
  explicit PlatformCapabilitiesScope(std::shared_ptr<const DesktopPlatformCapabilities> capabilities,
                                     QWidget* parent = nullptr);

  // Puts the one child that the scope covers in place of the previous one.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

  std::shared_ptr<const DesktopPlatformCapabilities> capabilities() const { return capabilities_; }
  // Dependants hear of a change only when the capabilities are another object.
  void setCapabilities(std::shared_ptr<const DesktopPlatformCapabilities> capabilities);
  static bool updateShouldNotify(const std::shared_ptr<const DesktopPlatformCapabilities>& before,
                                 const std::shared_ptr<const DesktopPlatformCapabilities>& after);

  // The capabilities of the nearest enclosing scope; throws std::logic_error when there is none.
  static std::shared_ptr<const DesktopPlatformCapabilities> of(const QWidget* widget);

 Q_SIGNALS:
  void capabilitiesChanged();

 private:
  std::shared_ptr<const DesktopPlatformCapabilities> capabilities_;
  QWidget* content_ = nullptr;
};
