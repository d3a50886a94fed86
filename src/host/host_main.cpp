#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "app/platform/host_channels.h"
#include "host/main_host_window.h"
#include "host/single_instance.h"
#include "main.h"

namespace {
int signalPipe[2] = {-1, -1};

void onTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop normally, so the program exits cleanly when asked.
void quitOnTerminationSignals(QApplication& app) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
    return;
  }
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
    app.quit();
  });
  struct sigaction action {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Verdalis"));
  QApplication::setApplicationVersion(QStringLiteral(VERDALIS_VERSION));
  // The window only hides when closed; the program runs on until the user quits.
  QApplication::setQuitOnLastWindowClosed(false);

  SingleInstance instance;
  if (!instance.claim()) {
    return 0;
  }
  quitOnTerminationSignals(app);

  MainHostWindow window;
  window.registerChannels(HostChannels::shared());
  QObject::connect(&instance, &SingleInstance::showRequested, &window, &MainHostWindow::reopenMainWindow);
  window.installTrayIcon();
  verdalisAppMain(&window);
  window.show();
  if (window.screenshotModeEnabled()) {
    window.placeForScreenshot();
  }
  return app.exec();
}
