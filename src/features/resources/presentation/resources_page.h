#pragma once

#include <QPointer>
#include <array>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/shell/shell_page.h"
#include "features/resources/presentation/resource_table_rows.h"

class DamagedFileNotice;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QWidget;
class ResourceTableModel;
class ShellServices;

// The register page: the active section's toolbar above its table (or its empty state). It
// keeps no register data: each sync reads the state, and each change goes through the register,
// whose messages appear in the window's snack bar.
class ResourcePageContent : public ShellPage {
  Q_OBJECT
 public:
  explicit ResourcePageContent(ShellServices& services, QWidget* parent = nullptr);

  void sync(const WorkspaceState& state) override;

  ResourceManagementSection section() const { return section_; }
  QTableView* tableView(ResourceManagementSection section) const;
  ResourceTableModel* model(ResourceManagementSection section) const;
  // Whether the section shows its empty state instead of its table.
  bool showsEmptyState(ResourceManagementSection section) const;
  QWidget* toolbar() const { return toolbar_; }
  // The band that tells of a register file the load could not use; hidden when there is none.
  DamagedFileNotice* damagedFileNotice() const { return damagedNotice_; }

  // The toolbar's actions, each checking its precondition first.
  QCoro::Task<void> openHostEditor(QString hostId);
  QCoro::Task<void> openPortEditor(QString portId);
  QCoro::Task<void> openPortPlanEditor(QString planId);
  QCoro::Task<void> openRedisPlanEditor(QString planId);
  QCoro::Task<void> openPortAllocation(QString planId);
  QCoro::Task<void> openRedisAllocation(QString planId);
  // The delete and release flows of the row menus.
  QCoro::Task<void> deleteHost(QString id);
  QCoro::Task<void> deletePort(QString id);
  QCoro::Task<void> deletePortPlan(QString id);
  QCoro::Task<void> deleteRedisPlan(QString id);
  QCoro::Task<void> releaseRedisDatabase(QString id);
  // The row's action cell: its menu, or the release flow.
  void openRowActions(ResourceManagementSection section, int row);

 private:
  struct SectionView {
    QStackedWidget* stack = nullptr;
    QTableView* view = nullptr;
    ResourceTableModel* model = nullptr;
  };

  QWidget* buildSection(ResourceManagementSection section);
  void buildToolbar(ResourceManagementSection section);
  QPushButton* toolbarButton(const QString& label, const QString& icon, bool filled);
  void showMessage(const QString& text);
  QCoro::Task<void> runRemoval(QString title, QString message, std::function<std::optional<QString>()> remove);

  ShellServices& services_;
  DamagedFileNotice* damagedNotice_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QStackedWidget* sections_ = nullptr;
  std::array<SectionView, 5> views_{};
  ResourceManagementSection section_ = ResourceManagementSection::hosts;
  bool toolbarBuilt_ = false;
  // What the shown table was drawn from.
  WorkspaceState drawn_;
  bool drawnOnce_ = false;
};
