/*
 * Sets up application-wide state and then fills the host's window. Theme and translations come
 * before the root widget, so its controls are created with both in place.
 */
#include "main.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QTranslator>

#include "app/desktop_app.h"
#include "app/diagnostics/diagnostic_startup.h"
#include "app/shell/app_theme.h"
#include "app/shell/uncaught_errors.h"
#include "app/storage/detached_task.h"

namespace {
// The toolkit's own dialogs and controls speak Chinese.
void installToolkitTranslations(QApplication& app) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const QString& name : {QStringLiteral("qtbase"), QStringLiteral("qt")}) {
    // installTranslator takes no ownership, so the application is made the parent and keeps a
    // loaded translator alive; one that fails to load is deleted at once.
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), name, QStringLiteral("_"), folder)) {
      app.installTranslator(translator);
    } else {
      delete translator;
    }
  }
}
}  // namespace

void verdalisAppMain(QMainWindow* window) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // The cast gives null when the running instance is not a QApplication.
  if (app) {
    applyAppTheme(*app);
    installToolkitTranslations(*app);
  }
  installClipboardErrorGuard();
  startDetached(initDiagnostics());
  window->setWindowTitle(QStringLiteral("Verdalis"));
  window->setCentralWidget(new OrvikBootstrap(window));
}
