#pragma once

// The records of the notes tree held by the workspace state.
#include "model/notes/note_entry.h"
#include "model/notes/note_entry_kind.h"
#include "model/notes/note_folder.h"
#include "model/notes/notes_tree_sort_mode.h"
