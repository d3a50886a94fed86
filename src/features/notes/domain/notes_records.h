#pragma once

// The records of the notes tree held by the workspace state.
#include "features/notes/domain/note_entry.h"
#include "features/notes/domain/note_entry_kind.h"
#include "features/notes/domain/note_folder.h"
#include "features/notes/domain/notes_tree_sort_mode.h"
