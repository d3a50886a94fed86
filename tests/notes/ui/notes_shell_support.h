#pragma once

#include "support/shell_window.h"

// Shows a shell for the controller in the window, on the notes route, as a user finds it.
inline DesktopShell* showShellOnNotes(WorkspaceController& controller, QMainWindow& window) {
  return showShell(controller, window, {.size = {1200, 800}, .route = WorkspaceRoute::notes});
}
