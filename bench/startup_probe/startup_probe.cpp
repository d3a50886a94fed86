// Measures start-up: runs the library as the host does and prints the wall-clock time (ms
// since the epoch) at which the main window's shell has drawn its first frame, then exits.
// The caller notes the time before starting the process; the difference is the start-up time.
// With --write-seed it then writes the loaded workspace back to the root before exiting, which
// turns a new, empty root into one holding the built-in sample data. With --generate-large
// PATH it only fills PATH with a large data root (thousands of records) and exits; --scale S
// beside it multiplies every count (0.25, 2.0). With --floor PATH it runs the start's floor on
// that root (see runFloor) and prints when it ended.
#include <QApplication>
#include <QDirIterator>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/desktop/app_main.h"
#include "app/desktop/desktop_shell.h"
#include "app/platform/host_channels.h"
#include "app/state/workspace_controller.h"
#include "data_root_generator.h"
#include "host/main_host_window.h"
#include "host/malloc_arenas.h"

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
    // The first screen past loading: the shell, or the root selection when the root is not a
    // data root yet (an empty folder).
    if (event->type() == QEvent::Paint && !seen_ &&
        (qobject_cast<DesktopShell*>(watched) || watched->inherits("RootSelectionScreen"))) {
      seen_ = true;
      // After this paint has been flushed to the window.
      auto* shell = qobject_cast<DesktopShell*>(watched);
      QTimer::singleShot(0, [shell] {
        std::printf("first-frame-epoch-ms=%lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
        if (writeSeed && shell != nullptr) {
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

// The floor of a start on a root: one thread walking it, reading every file and parsing every
// JSON one, in this same program, before any window. Prints the wall-clock time at its end.
int runFloor(const QString& root) {
  qint64 bytes = 0;
  qint64 values = 0;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      continue;
    }
    const QByteArray content = file.readAll();
    bytes += content.size();
    if (path.endsWith(QLatin1String(".json")) || path.endsWith(QLatin1String(".excalidraw"))) {
      const std::optional<Json> parsed = parseJson(content);
      values += parsed ? qint64(parsed->size()) : 0;
    }
  }
  std::printf("floor-end-epoch-ms=%lld bytes=%lld values=%lld\n",
              static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), static_cast<long long>(bytes),
              static_cast<long long>(values));
  return 0;
}

int main(int argc, char** argv) {
  boundMallocArenas();
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--floor") == 0) {
      return runFloor(QString::fromLocal8Bit(argv[i + 1]));
    }
  }
  QApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  const qsizetype generate = arguments.indexOf(QStringLiteral("--generate-large"));
  if (generate > 0 && generate + 1 < arguments.size()) {
    const qsizetype scaleAt = arguments.indexOf(QStringLiteral("--scale"));
    const double scale = scaleAt > 0 && scaleAt + 1 < arguments.size() ? arguments.at(scaleAt + 1).toDouble() : 1.0;
    generateDataRoot(arguments.at(generate + 1), scaledDataRootSize(scale > 0 ? scale : 1.0));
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
