#pragma once

// Every record of the sticky board.
#include "model/stickies/sticky_note.h"
#include "model/stickies/sticky_viewport.h"
