#pragma once

#include <QPointer>
#include <vector>

#include "app/shell/shell_page.h"
#include "model/navigation/navigation_records.h"

class QLabel;
class QToolButton;
class QVBoxLayout;
class ShellServices;
class WorkspaceGripHandle;
class WorkspaceSelectionTile;

// The navigator route's middle pane: "导航空间" with the export and create buttons and the
// count, then one row per space with its counts, its grip (drag to reorder) and its menu.
class NavigationSpacePane : public ShellPage {
  Q_OBJECT
 public:
  explicit NavigationSpacePane(ShellServices& services, QWidget* parent = nullptr);

  void sync(const WorkspaceState& state) override;
  const std::vector<WorkspaceSelectionTile*>& tiles() const { return tiles_; }
  QLabel* countLabel() const { return count_; }
  QToolButton* exportButton() const { return export_; }
  // Where a row dragged to this pane position (in the rows' coordinates) lands, counted
  // before its removal.
  int dropIndexAt(int y) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild(const WorkspaceState& state);

  ShellServices& services_;
  QLabel* count_ = nullptr;
  QToolButton* export_ = nullptr;
  QWidget* rowsHost_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  std::vector<WorkspaceSelectionTile*> tiles_;
  std::vector<WorkspaceGripHandle*> grips_;
  DrawnList<NavSpace> drawnSpaces_;
  DrawnList<NavCategory> drawnCategories_;
  QString drawnActive_;
  int dragFrom_ = -1;
  int focusGripAfterRebuild_ = -1;
};
