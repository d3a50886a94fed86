#pragma once

// The orders the notes pane offers for the tree: by name or by creation time, each either way.
enum class NotesTreeSortMode { nameAsc, nameDesc, createdAsc, createdDesc };
