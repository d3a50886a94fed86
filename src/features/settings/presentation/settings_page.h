#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "app/shell/shell_page.h"
#include "model/workspace/workspace_route.h"

class AppUpdateController;
class QLabel;
class QPushButton;
class QTimer;
class RouteOrderList;
class SettingsUpdateCard;
class ShellServices;

// The settings route: updates, the data root, diagnostics and the order and visibility of
// the rail's routes. Everything it shows comes from the state and the updater.
class SettingsPage : public ShellPage {
  Q_OBJECT
 public:
  explicit SettingsPage(ShellServices& services, QWidget* parent = nullptr);

  void sync(const WorkspaceState& state) override;

  QCoro::Task<void> handleRunUpdateAction();
  QCoro::Task<void> handleUpdateManifestUrlChange(std::optional<QString> url);
  QCoro::Task<void> promptSwitchDataRoot();
  QCoro::Task<void> exportDiagnostics();

  SettingsUpdateCard* updateCard() const { return updateCard_; }
  RouteOrderList* routeList() const { return routeList_; }
  QLabel* rootPathLabel() const { return rootPath_; }
  // The snack bar's text while one is shown, else empty.
  QString snackBarText() const;

 private:
  AppUpdateController* updater() const;
  void showUpdate();

  ShellServices& services_;
  SettingsUpdateCard* updateCard_ = nullptr;
  QLabel* rootPath_ = nullptr;
  RouteOrderList* routeList_ = nullptr;
  DrawnList<WorkspaceRoute> drawnOrder_;
  DrawnList<WorkspaceRoute> drawnHidden_;
};
