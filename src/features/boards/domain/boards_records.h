#pragma once

// Every record of the task boards and the rules over them.
#include "features/boards/domain/task_board.h"
#include "features/boards/domain/task_item.h"
#include "features/boards/domain/task_rules.h"
#include "features/boards/domain/task_workspace.h"
