/*
 * Builds the application's main window, which owns the channel handlers and the tray icon.
 * registerChannels connects the handlers and the canvas view loader to the channels, and the
 * destructor disconnects them again, so the channels must outlive the window. Closing only hides
 * the window; the tray icon and reopenMainWindow bring it back.
 */
#include "host/main_host_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>

#include "app/platform/host_channels.h"
#include "app/platform/host_views.h"
#include "app/shell/app_theme.h"
#include "host/canvas_web_view_loader.h"
#include "host/directory_picker_channel_handler.h"
#include "host/host_log.h"
#include "host/password_secure_store_channel_handler.h"
#include "host/system_file_launcher_channel_handler.h"
#include "host/system_notifications_channel_handler.h"
#include "host/window_control_channel_handler.h"

namespace {

// The destructor clears exactly these channels. A handler added to registerChannels needs its name
// here too, or its channel would keep calling a destroyed object.
const QStringList kHostChannels = {QStringLiteral("orvik.directoryPicker"), QStringLiteral("orvik.windowControl"),
                                   QStringLiteral("orvik.systemNotifications"),
                                   QStringLiteral("orvik.passwordSecureStore"),
                                   QStringLiteral("orvik.systemFileLauncher")};

// A rectangle at 28, 24 sized 1864 by 1032 reads "{{28, 24}, {1864, 1032}}".
QString rectText(const QRect& rect) {
  return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QIcon appIcon() {
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor::fromRgba(AppColors::brightBlue));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
  painter.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPolyline(QPolygonF({QPointF(18, 20), QPointF(32, 46), QPointF(46, 20)}));
  return QIcon(pixmap);
}

}  // namespace

MainHostWindow::MainHostWindow(QWidget* parent)
    : QMainWindow(parent),
      directoryPicker_(std::make_unique<OrvikDirectoryPickerChannelHandler>(this)),
      systemNotifications_(std::make_unique<OrvikSystemNotificationsChannelHandler>()),
      passwordSecureStore_(std::make_unique<OrvikPasswordSecureStoreChannelHandler>()),
      systemFileLauncher_(std::make_unique<OrvikSystemFileLauncherChannelHandler>()),
      screenshotModeEnabled_(qgetenv("ORVIK_SCREENSHOT_MODE") == "1") {
  setWindowTitle(QStringLiteral("Verdalis"));
  setWindowIcon(appIcon());
  resize(1280, 820);
}

// The handlers are members, destroyed after this body, so their channels are emptied while they
// still exist. channels_ is null when registerChannels never ran, and then there is nothing to
// undo.
MainHostWindow::~MainHostWindow() {
  if (channels_ != nullptr) {
    for (const QString& channel : kHostChannels) {
      channels_->setHostHandler(channel, {});
    }
    unregisterCanvasWebViewLoader(HostViews::shared());
  }
}

void MainHostWindow::registerChannels(HostChannels& channels) {
  channels_ = &channels;
  directoryPicker_->registerOn(channels);
  windowControl_ = std::make_unique<OrvikWindowControlChannelHandler>(this);
  windowControl_->registerOn(channels);
  systemNotifications_->registerOn(channels);
  passwordSecureStore_->registerOn(channels);
  systemFileLauncher_->registerOn(channels);
  registerCanvasWebViewLoader(HostViews::shared(), channels);
}

bool MainHostWindow::reopenMainWindow() {
  if (isMinimized()) {
    // Only the minimized flag is cleared, so a window that was maximized before comes back
    // maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
  }
  show();
  raise();
  activateWindow();
  return true;
}

void MainHostWindow::toggleZoom() {
  // showNormal() and showMaximized() would also make a hidden window visible, so only its state is
  // changed here.
  if (isHidden()) {
    // A hidden window stays hidden; it comes back in the toggled state.
    setWindowState(windowState() ^ Qt::WindowMaximized);
    return;
  }
  if (isMaximized()) {
    showNormal();
  } else {
    showMaximized();
  }
}

void MainHostWindow::setTitlebarExclusionRect(const QString& id, const QRectF& rectInContent) {
  const QString key = id.trimmed();
  // Written as "not greater than zero" so that a NaN size is refused as well. A refused rectangle
  // leaves the one already stored under this id untouched.
  if (key.isEmpty() || !(rectInContent.width() > 0) || !(rectInContent.height() > 0)) {
    return;
  }
  exclusionRects_.insert(key, rectInContent);
}

// Trims the id just as setting does, so " tabs " removes what was stored as "tabs".
void MainHostWindow::clearTitlebarExclusionRect(const QString& id) {
  const QString key = id.trimmed();
  if (!key.isEmpty()) {
    exclusionRects_.remove(key);
  }
}

void MainHostWindow::placeForScreenshot() {
  QScreen* target = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (target == nullptr) {
    return;
  }
  const QRect visible = target->availableGeometry();
  // Leaves a margin of 28 at the sides and 24 above and below: an available area of 1920 by 1080
  // gives a frame of 1864 by 1032.
  QRect frame = visible.adjusted(28, 24, -28, -24);
  setGeometry(frame);
  frame.moveCenter(visible.center());
  setGeometry(frame);
  hostLog(QStringLiteral("[orvik_screenshot] frame=") + rectText(geometry()) + QStringLiteral(" visible=") +
          rectText(visible));
}

// A repeated call does nothing once the icon exists. Without a system tray trayIcon_ stays null,
// and a later call may try again.
void MainHostWindow::installTrayIcon() {
  if (trayIcon_ != nullptr || !QSystemTrayIcon::isSystemTrayAvailable()) {
    return;
  }
  trayIcon_ = new QSystemTrayIcon(windowIcon(), this);
  trayIcon_->setToolTip(QStringLiteral("Verdalis"));
  // setContextMenu() does not take ownership, so the window is made the menu's parent.
  auto* menu = new QMenu(this);
  QAction* show = menu->addAction(QStringLiteral("显示窗口"));
  QAction* quit = menu->addAction(QStringLiteral("退出"));
  connect(show, &QAction::triggered, this, &MainHostWindow::reopenMainWindow);
  // Quitting goes through the application because closing the window would only hide it.
  connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
  trayIcon_->setContextMenu(menu);
  connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Other reasons, such as the click that opens the context menu, must not bring up the window.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
      reopenMainWindow();
    }
  });
  trayIcon_->show();
}

void MainHostWindow::closeEvent(QCloseEvent* event) {
  // Closing only hides: the program keeps running and a second start brings the window back.
  event->ignore();
  // Qt leaves a window visible when its close event is ignored, so it has to be hidden explicitly.
  hide();
}
