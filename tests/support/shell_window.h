#pragma once

#include <QApplication>
#include <QMainWindow>
#include <QSize>
#include <memory>
#include <optional>

#include "app/desktop/desktop_shell.h"
#include "app/state/workspace_controller.h"

// How a test's shell is shown: the window's size, the route it opens on (set once the window is
// shown, as a user's click would), and the shell's configuration.
struct ShellShowing {
  QSize size{1280, 900};
  std::optional<WorkspaceRoute> route;
  DesktopShellConfig config;
};

// A shell on the controller, made the window's central widget; not shown yet.
inline DesktopShell* putShell(WorkspaceController& controller, QMainWindow& window, const ShellShowing& showing = {}) {
  window.resize(showing.size);
  auto* shell = new DesktopShell(controller, showing.config, &window);
  window.setCentralWidget(shell);
  return shell;
}

// Shows the window, active, as a user finds it, and opens the route.
inline void showShellWindow(WorkspaceController& controller, QMainWindow& window, const ShellShowing& showing = {}) {
  window.show();
  QApplication::setActiveWindow(&window);
  if (showing.route) {
    controller.setRoute(*showing.route);
  }
  QApplication::processEvents();
}

// A shown shell on the controller in the window. The controller must outlive it: the shell's
// teardown still speaks to it.
inline DesktopShell* showShell(WorkspaceController& controller, QMainWindow& window, const ShellShowing& showing = {}) {
  DesktopShell* shell = putShell(controller, window, showing);
  showShellWindow(controller, window, showing);
  return shell;
}

// A shown main window of its own with a shell on the controller, opened on a route.
struct ShellWindow {
  std::unique_ptr<QMainWindow> window;
  DesktopShell* shell = nullptr;

  void show(WorkspaceController& controller, WorkspaceRoute route) {
    WorkspaceState state = controller.state();
    state.route = route;
    controller.replaceState(state);
    window = std::make_unique<QMainWindow>();
    shell = showShell(controller, *window);
  }
  template <typename Page>
  Page* page(WorkspaceRoute route) const {
    return qobject_cast<Page*>(shell->pageFor(route));
  }
  void close() {
    window.reset();
    shell = nullptr;
  }
};
