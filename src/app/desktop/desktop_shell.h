#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <optional>

#include "app/shell/shell_services.h"
#include "model/workspace/workspace_route.h"

class QShortcut;
class QStackedWidget;
class QTimer;
class NavigationRailPane;
class ShellPage;
class WorkspaceController;
class WorkspaceHeader;
struct WorkspaceState;

// The main window's frame: rail | middle pane | page. It follows the controller: after every
// change it brings its own state in line, redraws the rail and shows the route's pane and
// page, each asked to sync with the new state. Pages come from the route registry and are
// created the first time their route is shown.
class DesktopShell : public QWidget {
  Q_OBJECT
 public:
  static constexpr double defaultMiddlePaneWidth = 248.0;
  // Long enough to read which modules could not be saved.
  static constexpr int unsavedToastMs = 6000;
  static constexpr double minMiddlePaneWidth = 160.0;
  static constexpr double maxMiddlePaneWidth = 480.0;

  DesktopShell(WorkspaceController& controller, DesktopShellConfig config, QWidget* parent = nullptr);
  ~DesktopShell() override;

  ShellServices& services() { return *services_; }
  WorkspaceController& controller() const { return controller_; }

  void showPlanMessage(const QString& message, int durationMs = PlanMessageToast::defaultDurationMs) {
    services_->showPlanMessage(message, durationMs);
  }
  const QString& searchQuery() const { return services_->searchQuery(); }

  double middlePaneWidth() const { return middlePaneWidth_; }
  // Adds a horizontal drag to the shared pane width, kept within its bounds.
  void dragMiddlePane(double deltaX);
  void setUpdaterValues(std::optional<QString> updateManifestUrl, std::optional<QDateTime> lastUpdateCheckAt);

  NavigationRailPane* rail() const { return rail_; }
  WorkspaceHeader* header() const { return header_; }
  // The route's page or pane once it was shown, else null.
  ShellPage* pageFor(WorkspaceRoute route) const;
  ShellPage* middlePaneFor(WorkspaceRoute route) const;
  QWidget* middlePaneBox() const { return paneBox_; }
  QWidget* paneDivider() const { return divider_; }
  std::optional<WorkspaceRoute> lastSyncedRoute() const { return lastSyncedRoute_; }

 Q_SIGNALS:
  // After every rebuild (tests and late-bound helpers wait on it).
  void rebuilt();

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Tab walks the frame's parts in reading order, each part whole: the rail top to bottom, the
  // middle pane, the header, the page. Qt's own chain follows the order widgets were made in,
  // and pages and rows are made as they are first shown.
  bool focusNextPrevChild(bool next) override;

 private:
  void rebuild();
  void syncControllers(const WorkspaceState& state);
  void scheduleUpdateBadgeRead(WorkspaceRoute route);
  void showRoute(const WorkspaceState& state);
  void applyMiddlePaneWidth(WorkspaceRoute route);
  ShellPage* ensurePage(WorkspaceRoute route);
  ShellPage* ensureMiddlePane(WorkspaceRoute route);
  void bindShortcuts();
  // One toast naming what could not be saved, shown again only once something more fails or
  // after everything was saved in between.
  void onUnsavedChanged();
  void updateShortcutsEnabled();

  WorkspaceController& controller_;
  ShellServices* services_;
  NavigationRailPane* rail_ = nullptr;
  QWidget* paneBox_ = nullptr;
  QStackedWidget* paneStack_ = nullptr;
  QWidget* divider_ = nullptr;
  QWidget* pageColumn_ = nullptr;
  WorkspaceHeader* header_ = nullptr;
  QWidget* headerDivider_ = nullptr;
  QStackedWidget* pageStack_ = nullptr;
  std::map<WorkspaceRoute, ShellPage*> pages_;
  std::map<WorkspaceRoute, ShellPage*> panes_;
  std::vector<QShortcut*> shortcuts_;
  QTimer* clockTimer_ = nullptr;
  QTimer* reminderTimer_ = nullptr;
  double middlePaneWidth_ = defaultMiddlePaneWidth;
  std::optional<WorkspaceRoute> lastSyncedRoute_;
  bool updateBadgeReadScheduled_ = false;
  bool holdRebuilds_ = false;
  QStringList unsavedToldOf_;
  QString unsavedMessage_;
  bool firstFrameSeen_ = false;
};
