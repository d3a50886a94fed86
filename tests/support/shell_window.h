#pragma once

#include <QMainWindow>
#include <memory>

#include "app/desktop/desktop_shell.h"
#include "app/state/workspace_controller.h"

// A shown main window with a shell on the controller, opened on a route. The controller must
// outlive it: the shell's teardown still speaks to it.
struct ShellWindow {
  std::unique_ptr<QMainWindow> window;
  DesktopShell* shell = nullptr;

  void show(WorkspaceController& controller, WorkspaceRoute route) {
    WorkspaceState state = controller.state();
    state.route = route;
    controller.replaceState(state);
    window = std::make_unique<QMainWindow>();
    window->resize(1280, 900);
    shell = new DesktopShell(controller, DesktopShellConfig{}, window.get());
    window->setCentralWidget(shell);
    window->show();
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
