#pragma once

#include <QHash>
#include <QMainWindow>
#include <QRectF>
#include <memory>

class HostChannels;
class QSystemTrayIcon;
class OrvikDirectoryPickerChannelHandler;
class OrvikWindowControlChannelHandler;
class OrvikSystemNotificationsChannelHandler;
class OrvikPasswordSecureStoreChannelHandler;
class OrvikSystemFileLauncherChannelHandler;

// The one window of the program. It owns the five channel handlers, hides instead of closing
// (the program keeps running until the user quits), and remembers the title-bar areas the
// library reports; its decorations are the window manager's own.
class MainHostWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainHostWindow(QWidget* parent = nullptr);
  ~MainHostWindow() override;

  // Opens the service channels on the registry in their fixed order: directory picker,
  // window control, system notifications, password secure store, file launcher; then the
  // canvas web view's factory "orvik.canvas.macos". They close again with the window.
  void registerChannels(HostChannels& channels);

  // Shows the window again, wherever it was hidden or minimised; false when there is none.
  bool reopenMainWindow();
  // Switches between maximised and the normal frame.
  void toggleZoom();

  bool isTitlebarDoubleClickEnabled() const { return titlebarDoubleClickEnabled_; }
  void setTitlebarDoubleClickEnabled(bool enabled) { titlebarDoubleClickEnabled_ = enabled; }
  // Ids are trimmed; a blank id or an empty rectangle changes nothing.
  void setTitlebarExclusionRect(const QString& id, const QRectF& rectInContent);
  void clearTitlebarExclusionRect(const QString& id);
  const QHash<QString, QRectF>& titlebarExclusionRects() const { return exclusionRects_; }

  bool screenshotModeEnabled() const { return screenshotModeEnabled_; }
  // Places the window inside the screen's available area for screenshots and logs its frame.
  void placeForScreenshot();

  // A tray icon that brings the window back, where the desktop has a tray.
  void installTrayIcon();

  OrvikDirectoryPickerChannelHandler& directoryPicker() { return *directoryPicker_; }
  OrvikSystemNotificationsChannelHandler& systemNotifications() { return *systemNotifications_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<OrvikDirectoryPickerChannelHandler> directoryPicker_;
  std::unique_ptr<OrvikWindowControlChannelHandler> windowControl_;
  std::unique_ptr<OrvikSystemNotificationsChannelHandler> systemNotifications_;
  std::unique_ptr<OrvikPasswordSecureStoreChannelHandler> passwordSecureStore_;
  std::unique_ptr<OrvikSystemFileLauncherChannelHandler> systemFileLauncher_;
  bool titlebarDoubleClickEnabled_ = true;
  QHash<QString, QRectF> exclusionRects_;
  bool screenshotModeEnabled_ = false;
  QSystemTrayIcon* trayIcon_ = nullptr;
  HostChannels* channels_ = nullptr;
};
