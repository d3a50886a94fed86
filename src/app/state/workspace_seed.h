#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "app/state/workspace_state.h"

// The built-in workspace: what a controller holds until its load ends, and the fallback every
// module storage gets when the data root holds nothing for it yet.
class WorkspaceSeed {
 public:
  // Built anew on each call; the sample events' dates follow the local date of now.
  static WorkspaceState build();
  static WorkspaceState build(const QDateTime& now);

  static StickyViewport buildDefaultStickyViewport();
  static std::vector<ITToolCategory> buildDefaultITToolCategories();

  // The one sample board space with its three boards and five tasks.
  static std::vector<TaskWorkspace> buildSampleWorkspaces();
  // The eight sample events relative to now, in the seed's order.
  static std::vector<ScheduleEvent> buildSampleEvents(const QDateTime& now);
  static QStringList buildDefaultScheduleCategories();

  // The owner of every sample task and event.
  static QString placeholderUserName();
};
