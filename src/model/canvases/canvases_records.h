#pragma once

// Every record of the canvases module.
#include "model/canvases/canvas_file.h"
#include "model/canvases/canvas_workspace.h"
