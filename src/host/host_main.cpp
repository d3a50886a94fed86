#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#include "app/desktop/app_main.h"
#include "app/platform/host_channels.h"
#include "host/host_log.h"
#include "host/main_host_window.h"
#include "host/malloc_arenas.h"
#include "host/single_instance.h"

namespace {
// How long the library's workers get, once the window is gone, to end before the process does.
constexpr int kWorkerStopMs = 2000;

int signalPipe[2] = {-1, -1};

void onTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// Every request to quit, whoever makes it (the tray's "退出", the session manager, a signal),
// reaches the application as a quit event; all of them go to the library's one quit, which
// ends the loop once the pending writes are done.
class QuitRequests : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
      verdalisAppQuit();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

// SIGTERM (also what a session end sends), SIGINT and SIGHUP quit the way the tray does.
void quitOnTerminationSignals(QApplication& app) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
    return;
  }
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    sigaction(signal, &action, nullptr);
  }
}
}  // namespace

int main(int argc, char** argv) {
  boundMallocArenas();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Verdalis"));
  QApplication::setApplicationVersion(QStringLiteral(VERDALIS_VERSION));
  // The window only hides when closed; the program runs on until the user quits.
  QApplication::setQuitOnLastWindowClosed(false);

  SingleInstance instance;
  switch (instance.claim()) {
    case SingleInstance::Claim::claimed:
      break;
    case SingleInstance::Claim::otherInstanceRuns:
      return 0;
    case SingleInstance::Claim::unsafe:
      std::fprintf(stderr, "%s\n", qPrintable(instance.refusal()));
      return 1;
  }
  QuitRequests quitRequests;
  app.installEventFilter(&quitRequests);
  quitOnTerminationSignals(app);

  int code = 0;
  {
    MainHostWindow window;
    window.registerChannels(HostChannels::shared());
    QObject::connect(&instance, &SingleInstance::showRequested, &window, &MainHostWindow::reopenMainWindow);
    window.installTrayIcon();
    verdalisAppMain(&window);
    window.show();
    if (window.screenshotModeEnabled()) {
      window.placeForScreenshot();
    }
    code = app.exec();
  }  // the window goes here, and with it the shell
  if (!verdalisAppStopWorkers(kWorkerStopMs)) {
    // A worker still runs and may use static objects: end without destroying them.
    hostLog(QStringLiteral("[quit] workers still running; ending without static teardown"));
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}
