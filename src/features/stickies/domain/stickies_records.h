#pragma once

// Every record of the sticky board.
#include "features/stickies/domain/sticky_note.h"
#include "features/stickies/domain/sticky_viewport.h"
