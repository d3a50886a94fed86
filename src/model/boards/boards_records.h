#pragma once

// Every record of the task boards and the rules over them.
#include "model/boards/task_board.h"
#include "model/boards/task_item.h"
#include "model/boards/task_rules.h"
#include "model/boards/task_workspace.h"
