#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/shell/menu_position.h"
#include "app/shell/plan_message_toast.h"
#include "model/workspace/workspace_route.h"

class QLineEdit;
class QWidget;
class WorkspaceController;

// What the bootstrap hands the main window besides the controller.
struct DesktopShellConfig {
  // Switches the data root (path, optional Base64 bookmark); fails when the current
  // workspace could not be written first.
  std::function<QCoro::Task<void>(QString, std::optional<QString>)> onSwitchDataRoot;
  std::optional<QString> updateManifestUrl;
  std::optional<QDateTime> lastUpdateCheckAt;
  std::function<QCoro::Task<void>(QString)> onUpdateManifestUrlChanged;
  std::function<QCoro::Task<void>(QDateTime)> onAppUpdateCheckRecorded;
};

// The shell's shared services, handed to every page and pane: the controller, the toast,
// open and reveal, menu positions, the one shared search field and its trimmed text, the
// clock, and the hooks the modules plug into (reminder scan, first frame, notification
// clicks, the update badge).
class ShellServices : public QObject {
  Q_OBJECT
 public:
  ShellServices(WorkspaceController& controller, QWidget* window, DesktopShellConfig config, QObject* parent = nullptr);

  WorkspaceController& controller() const { return controller_; }
  // The shell's own widget, over which overlays stand.
  QWidget* shellWidget() const { return window_; }
  const DesktopShellConfig& config() const { return config_; }
  void setUpdaterValues(std::optional<QString> updateManifestUrl, std::optional<QDateTime> lastUpdateCheckAt);

  void showPlanMessage(const QString& message, int durationMs = PlanMessageToast::defaultDurationMs);
  void hidePlanMessageToast();
  PlanMessageToast& toast() { return toast_; }

  // Both do nothing for a blank path and never report a failure.
  QCoro::Task<void> openPathInSystem(QString path);
  QCoro::Task<void> revealPathInSystem(QString path);
  MenuPosition menuPosition(const QWidget* context, const QPoint& globalPosition) const;

  // The one search field: the pages and panes that search place it in their layouts.
  QLineEdit* searchField();
  // Its text without leading or trailing blanks.
  const QString& searchQuery() const { return searchQuery_; }

  QDateTime clockNow() const { return clockNow_; }

  // True while the data-root switch dialog is open; the window shortcuts are off then.
  bool dataRootDialogOpen() const { return dataRootDialogOpen_; }
  void setDataRootDialogOpen(bool open);

  // The updater reports whether an update is unseen and how to mark it seen; it calls
  // updateStatusChanged whenever that may have changed.
  void setUpdateBadge(std::function<bool()> hasUnreadUpdate, std::function<void()> markUpdateSeen);
  // The overview header's "快速创建" action, set by the module that offers it.
  void setQuickCreateHandler(std::function<void()> handler);
  const std::function<void()>& quickCreateHandler() const { return quickCreateHandler_; }

  bool hasUnreadUpdate() const { return hasUnreadUpdate_ ? hasUnreadUpdate_() : false; }
  void markUpdateSeen() const;

  // What a page must hand over before the program quits (an editor's text not yet given to
  // the controller). A flush goes away with its owner.
  using QuitFlush = std::function<QCoro::Task<void>()>;
  void addQuitFlush(QObject* owner, QuitFlush flush);
  // Runs every flush whose owner still exists, one after another, in the order they were
  // added; a failing one is logged and the others still run.
  QCoro::Task<void> flushForQuit();

 Q_SIGNALS:
  // The shared search text changed (also emitted on every notification of the field while
  // its text has blanks around it).
  void searchQueryChanged(const QString& query);
  void clockTicked(const QDateTime& now);
  void reminderScanDue();
  void firstFramePresented();
  void systemNotificationActivated(const QString& id);
  void updateStatusChanged();
  void dataRootDialogOpenChanged(bool open);
  void quickCreateHandlerChanged();
  // The shell moved to this route from another one (its first route is no arrival).
  void routeEntered(WorkspaceRoute route);
  // Command+F or Control+F was pressed in the window; the module of the route acts on it.
  void findShortcutActivated();

 private:
  friend class DesktopShell;
  void onSearchFieldNotified();
  void tickClock();

  WorkspaceController& controller_;
  QPointer<QWidget> window_;
  DesktopShellConfig config_;
  PlanMessageToast toast_;
  QLineEdit* searchField_ = nullptr;
  QString searchQuery_;
  QDateTime clockNow_;
  bool dataRootDialogOpen_ = false;
  std::function<bool()> hasUnreadUpdate_;
  std::function<void()> markUpdateSeen_;
  std::function<void()> quickCreateHandler_;
  std::vector<std::pair<QPointer<QObject>, QuitFlush>> quitFlushes_;
};
