#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

struct PickedFileSystemPath;
class DesktopShell;
class PlatformCapabilitiesScope;
class RootSelectionScreen;
class WorkspaceController;

enum class BootstrapStage { loading, selectRoot, ready };

// The application's root view. It reads the launcher file, restores access to the saved data
// root, and shows the loading screen while it works, the root selection when no usable root
// is configured or loading failed, and the main window once a controller has loaded the root.
// It owns the controller of the loaded root and performs the data-root switch.
class OrvikBootstrap : public QWidget {
  Q_OBJECT
 public:
  // How a new controller is loaded; tests replace it to make a load fail.
  using WorkspaceLoader = std::function<QCoro::Task<void>(WorkspaceController&)>;

  explicit OrvikBootstrap(QWidget* parent = nullptr, WorkspaceLoader loader = {});
  ~OrvikBootstrap() override;

  BootstrapStage stage() const { return stage_; }
  QString rootPathText() const { return rootPathText_; }
  std::optional<QString> message() const { return message_; }
  std::optional<QString> updateManifestUrl() const { return updateManifestUrl_; }
  std::optional<QDateTime> lastUpdateCheckAt() const { return lastUpdateCheckAt_; }
  WorkspaceController* controller() const { return controller_; }
  // The screen of the current stage.
  QWidget* currentScreen() const { return screen_; }
  DesktopShell* shell() const;
  RootSelectionScreen* rootSelection() const;

  // The start road; started once by the constructor.
  QCoro::Task<void> bootstrap();
  // Root selection's confirm: configure the chosen root, then load it.
  QCoro::Task<void> configureAndLoadRoot(QString rootPath, std::optional<QString> rootBookmarkBase64);
  // The settings page's switch: write the current workspace, then configure and load.
  QCoro::Task<void> switchDataRoot(QString rootPath, std::optional<QString> rootBookmarkBase64);
  QCoro::Task<void> configureUpdateManifestUrl(QString url);
  QCoro::Task<void> recordAppUpdateCheckAt(QDateTime at);

  static QString rootFailureMessage(const std::exception_ptr& error, const QString& prefix);

 Q_SIGNALS:
  void stageChanged(BootstrapStage stage);

 private:
  QCoro::Task<std::optional<PickedFileSystemPath>> restoreMacOSRootAccess(QString rootPath,
                                                                          std::optional<QString> bookmarkBase64);
  QCoro::Task<void> loadWorkspaceForRoot(QString rootPath);
  void setStage(BootstrapStage stage);
  static void disposeController(WorkspaceController* controller);

  WorkspaceLoader loader_;
  PlatformCapabilitiesScope* scope_ = nullptr;
  QPointer<QWidget> screen_;
  WorkspaceController* controller_ = nullptr;
  BootstrapStage stage_ = BootstrapStage::loading;
  QString rootPathText_;
  std::optional<QString> updateManifestUrl_;
  std::optional<QDateTime> lastUpdateCheckAt_;
  std::optional<QString> message_;
};

// The loading screen: a spinner and "正在初始化本地数据根目录...".
class BootstrapLoadingScreen : public QWidget {
  Q_OBJECT
 public:
  explicit BootstrapLoadingScreen(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  QWidget* spinner_ = nullptr;
  int angle_ = 0;
  int timer_ = 0;
};
