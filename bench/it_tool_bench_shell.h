/*
 * Builds a desktop shell in a window on a temporary home folder and runs its event loop by hand,
 * so a benchmark can work on one tool's visible card. The constructor prepares the data root,
 * loads the controller, shows the shell and selects the tool, in that order. Its waits have no
 * timeout, so a condition that never holds hangs the process.
 */
#pragma once

#include <QCoreApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <functional>

#include "app/desktop/desktop_shell.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_store.h"
#include "bench_data_root.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/it_tools_page.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

// Runs the event loop until done holds.
inline void waitUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Lets posted work and repaints run.
inline void settle() {
  // Handling one event can post another, hence several passes; none blocks on an empty queue.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The shell on a new data root with one tool's card shown.
struct ItToolBenchShell {
  // Destruction runs in reverse order, so the window deletes its child shell while the controller
  // and the folder still exist.
  QTemporaryDir home;
  WorkspaceController controller;
  QMainWindow window;
  DesktopShell* shell = nullptr;
  ItToolsPage* page = nullptr;

  explicit ItToolBenchShell(const QString& toolId) {
    qunsetenv("USERPROFILE");
    qputenv("HOME", home.path().toUtf8());
    const QString root = home.path() + QStringLiteral("/data");
    WorkspaceStore::ensureRootStructureNow(root);
    waitForTask(WorkspaceStore::configureRoot(root, std::nullopt));
    waitForTask(controller.load());
    window.resize(1280, 900);
    shell = new DesktopShell(controller, DesktopShellConfig{}, &window);
    window.setCentralWidget(shell);
    window.show();
    controller.setRoute(WorkspaceRoute::itTools);
    // The tool is selected only after the tabs report this root as restored.
    waitUntil([&] { return tools().tabs().restoredRoot() == root; });
    ItToolsActions(controller).selectItTool(toolId);
    page = qobject_cast<ItToolsPage*>(shell->pageFor(WorkspaceRoute::itTools));
    waitUntil([&] { return page->currentCard() && page->currentCard()->isVisible(); });
  }
  ItToolsUiState& tools() { return ItToolsUiState::of(shell->services()); }
};
