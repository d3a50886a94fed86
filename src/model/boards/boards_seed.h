#pragma once

#include <vector>

#include "model/boards/task_workspace.h"

// The one sample board space of a new workspace, with its three boards and five tasks.
std::vector<TaskWorkspace> buildSampleWorkspaces();
