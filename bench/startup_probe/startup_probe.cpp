// Measures start-up: runs the library as the host does and prints the wall-clock time (ms
// since the epoch) at which the main window's shell has drawn its first frame, then exits.
// The caller notes the time before starting the process; the difference is the start-up time.
// With --write-seed it then writes the loaded workspace back to the root before exiting, which
// turns a new, empty root into one holding the built-in sample data. With --generate-large
// PATH it only fills PATH with a large data root (thousands of records) and exits.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

#include "app/desktop/app_main.h"
#include "app/desktop/desktop_shell.h"
#include "app/platform/host_channels.h"
#include "app/state/workspace_controller.h"
#include "data_root_generator.h"
#include "host/main_host_window.h"

namespace {
bool writeSeed = false;

QCoro::Task<void> persistAndQuit(WorkspaceController* controller) {
  auto persist = controller->persist();
  co_await std::move(persist);
  QCoreApplication::exit(0);
}

class FirstFrameWatch : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_ && qobject_cast<DesktopShell*>(watched)) {
      seen_ = true;
      // After this paint has been flushed to the window.
      auto* shell = static_cast<DesktopShell*>(watched);
      QTimer::singleShot(0, [shell] {
        std::printf("first-frame-epoch-ms=%lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
        if (writeSeed) {
          persistAndQuit(&shell->controller());
        } else {
          QCoreApplication::exit(0);
        }
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool seen_ = false;
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  const qsizetype generate = arguments.indexOf(QStringLiteral("--generate-large"));
  if (generate > 0 && generate + 1 < arguments.size()) {
    generateDataRoot(arguments.at(generate + 1));
    return 0;
  }
  writeSeed = QCoreApplication::arguments().contains(QStringLiteral("--write-seed"));
  FirstFrameWatch watch;
  app.installEventFilter(&watch);
  // The host's own window and channels: a saved root is reopened through its bookmark.
  MainHostWindow window;
  window.registerChannels(HostChannels::shared());
  window.resize(1280, 820);
  verdalisAppMain(&window);
  window.show();
  QTimer::singleShot(60000, [] {
    std::fprintf(stderr, "no shell within 60 s\n");
    QCoreApplication::exit(1);
  });
  return app.exec();
}
