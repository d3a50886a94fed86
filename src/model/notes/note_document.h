#pragma once

#include <vector>

#include "base/json_value.h"
#include "model/notes/note_block.h"

// A native note's document: its blocks in display order.
struct NoteDocument {
  qint64 schemaVersion = 1;
  std::vector<NoteBlockPtr> blocks;

  // Record form: {"schemaVersion", "blocks": [each block's toJson]}.
  Json toJson() const;
  // Reads the record form; throws NoteDocumentTypeError when a value has a JSON type its
  // field does not accept (the note reader then falls back to plain text).
  static NoteDocument fromJson(const Json& object);

  NoteDocument copyWith(std::vector<NoteBlockPtr> newBlocks) const;
};
