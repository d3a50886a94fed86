#pragma once

#include <QDateTime>
#include <QString>

#include "app/state/workspace_state.h"

// The built-in workspace: what a controller holds until its load ends, and the fallback every
// module storage gets when the data root holds nothing for it yet. The kernel sets the routes
// and the profiles; each registered module adds its own sample data.
class WorkspaceSeed {
 public:
  // Built anew on each call; the sample events' dates follow the local date of now.
  static WorkspaceState build();
  static WorkspaceState build(const QDateTime& now);

  // The owner of every sample task and event.
  static QString placeholderUserName();
};
