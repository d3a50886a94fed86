#pragma once

#include <vector>

#include "model/notes/notes_records.h"

// The notes tree as four lists: what a scan finds on disk, or what the state holds.
struct NotesSnapshot {
  std::vector<NoteFolder> folders;
  std::vector<NoteEntry> notes;
  std::vector<NoteFolder> trashFolders;
  std::vector<NoteEntry> trashNotes;

  bool operator==(const NotesSnapshot&) const = default;
};
