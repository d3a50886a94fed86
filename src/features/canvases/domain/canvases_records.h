#pragma once

// Every record of the canvases module.
#include "features/canvases/domain/canvas_file.h"
#include "features/canvases/domain/canvas_workspace.h"
