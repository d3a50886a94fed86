#pragma once

#include <QApplication>
#include <QMainWindow>

#include "app/desktop/desktop_shell.h"
#include "app/state/workspace_controller.h"

// Shows a shell for the controller in the window, on the notes route, as a user finds it.
inline DesktopShell* showShellOnNotes(WorkspaceController& controller, QMainWindow& window) {
  window.resize(1200, 800);
  auto* shell = new DesktopShell(controller, DesktopShellConfig{}, &window);
  window.setCentralWidget(shell);
  window.show();
  QApplication::setActiveWindow(&window);
  controller.setRoute(WorkspaceRoute::notes);
  QApplication::processEvents();
  return shell;
}
