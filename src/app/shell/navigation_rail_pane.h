#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <map>
#include <vector>

#include "model/workspace/workspace_route.h"

class QVBoxLayout;

// One route's button on the rail: the route's icon above its label; filled with the accent
// colour when selected; the settings button may carry the update dot.
class RailButton : public QAbstractButton {
  Q_OBJECT
 public:
  RailButton(WorkspaceRoute route, QWidget* parent = nullptr);

  WorkspaceRoute route() const { return route_; }
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  bool showBadge() const;
  void setShowBadge(bool show);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect iconRect() const;

  WorkspaceRoute route_;
  QString icon_;
  bool selected_ = false;
  QWidget* badge_ = nullptr;
};

// The window's left edge: the visible primary routes in the user's order and, pinned at the
// foot, settings. Clicking a button asks for its route, also the current one.
class NavigationRailPane : public QWidget {
  Q_OBJECT
 public:
  static constexpr int railWidth = 72;

  explicit NavigationRailPane(QWidget* parent = nullptr);

  // Draws the rail for the current route, the visible primary routes (never settings) and
  // whether an update is unseen. Buttons are only recreated when the route list changes.
  void showRoutes(WorkspaceRoute route, const std::vector<WorkspaceRoute>& routes, bool hasUnreadUpdate);

  // The button of a route, or null when the rail does not show it.
  RailButton* buttonFor(WorkspaceRoute route) const;
  std::vector<WorkspaceRoute> routes() const { return routes_; }

 Q_SIGNALS:
  void routeSelected(WorkspaceRoute route);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RailButton* makeButton(WorkspaceRoute route);

  QVBoxLayout* listLayout_ = nullptr;
  RailButton* settingsButton_ = nullptr;
  std::vector<WorkspaceRoute> routes_;
  std::map<WorkspaceRoute, RailButton*> buttons_;
};
