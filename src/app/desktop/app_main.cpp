#include "app/desktop/app_main.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QTranslator>

#include "app/desktop/desktop_app.h"
#include "app/desktop/quit_drain.h"
#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_startup.h"
#include "app/shell/app_theme.h"
#include "app/shell/uncaught_errors.h"
#include "app/state/workspace_store.h"
#include "app/storage/io_queues.h"

namespace {
// The toolkit's own dialogs and controls speak Chinese. Their texts are all in the base
// catalogue; the "qt" catalogue would load it a second time beside modules the program lacks.
void installToolkitTranslations(QApplication& app) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                       folder)) {
    app.installTranslator(translator);
  } else {
    delete translator;
  }
}

QPointer<OrvikBootstrap>& runningBootstrap() {
  static QPointer<OrvikBootstrap> bootstrap;
  return bootstrap;
}

QPointer<QuitDrain>& runningQuitDrain() {
  static QPointer<QuitDrain> drain;
  return drain;
}

}  // namespace

void verdalisAppQuit() {
  if (QCoreApplication::instance() == nullptr || runningQuitDrain()) {
    return;
  }
  QuitDrain* drain = makeAppQuitDrain(runningBootstrap(), QCoreApplication::instance());
  runningQuitDrain() = drain;
  // Only now does the loop end; the host then destroys the window and with it the shell.
  // A change that could not be saved makes the exit status say so.
  QObject::connect(drain, &QuitDrain::finished, drain,
                   [drain] { QCoreApplication::exit(drain->unsavedAtEnd().isEmpty() ? 0 : 1); });
  drain->start();
}

bool verdalisAppStopWorkers(int timeoutMs) { return stopWorkerPools(timeoutMs); }

void verdalisAppMain(QMainWindow* window) {
  // The data root is read while the window and its theme are being made.
  WorkspaceStore::prefetchLoad();
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app) {
    applyAppTheme(*app);
    installToolkitTranslations(*app);
  }
  installClipboardErrorGuard();
  startDetached(initDiagnostics());
  window->setWindowTitle(QStringLiteral("Verdalis"));
  auto* bootstrap = new OrvikBootstrap(window);
  runningBootstrap() = bootstrap;
  window->setCentralWidget(bootstrap);
}
