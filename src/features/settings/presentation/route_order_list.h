#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <vector>

#include "model/workspace/workspace_route.h"

class QLabel;
class QVBoxLayout;

// A small on/off switch; its accessible name follows its tooltip.
class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {40, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

struct SettingsRouteOrderItem {
  WorkspaceRoute route;
  QString icon;
  QString label;
  bool visible;
};

// The primary routes in rail order, each with a drag handle, its icon and label, "显示" or
// "隐藏", and a switch. Only the handle starts a drag; a drop reports (new index counted
// before the row is taken out, old index).
class RouteOrderList : public QWidget {
  Q_OBJECT
 public:
  explicit RouteOrderList(QWidget* parent = nullptr);

  void setItems(const std::vector<SettingsRouteOrderItem>& items);
  QWidget* rowFor(WorkspaceRoute route) const;
  QWidget* handleFor(WorkspaceRoute route) const;
  ToggleSwitch* switchFor(WorkspaceRoute route) const;
  // The row being dragged, or null.
  QWidget* draggedRow() const { return dragged_; }

 Q_SIGNALS:
  void reorderRequested(int newIndex, int oldIndex);
  void visibilityRequested(WorkspaceRoute route, bool visible);

 private:
  friend class RouteDragHandle;
  void beginDrag(QWidget* row, double globalY);
  void moveDrag(double globalY);
  void endDrag();
  // Moves the row one place up (-1) or down (+1), as a drop there would.
  void moveRow(QWidget* row, int delta);
  int rowIndex(const QWidget* row) const;

  QVBoxLayout* layout_ = nullptr;
  std::vector<QWidget*> rows_;
  std::vector<WorkspaceRoute> routes_;
  QWidget* dragged_ = nullptr;
  int dragFrom_ = -1;
  int dragTo_ = -1;
};
