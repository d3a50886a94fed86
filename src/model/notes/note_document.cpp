/*
 * Converts a whole note document to and from JSON, leaving each block to NoteBlock.
 */
#include "model/notes/note_document.h"

#include "model/notes/note_json_fields.h"

Json NoteDocument::toJson() const {
  Json object = Json::object();
  object["schemaVersion"] = schemaVersion;
  Json list = Json::array();
  for (const NoteBlockPtr& block : blocks) {
    list.push_back(block->toJson());
  }
  object["blocks"] = std::move(list);
  return object;
}

// A missing version reads as 1 and a missing block list gives no blocks. An exception from one
// block abandons the whole document.
NoteDocument NoteDocument::fromJson(const Json& object) {
  NoteDocument document;
  document.schemaVersion = noteIntegerField(object, "schemaVersion").value_or(1);
  if (const Json* blocks = noteListField(object, "blocks")) {
    for (const Json* block : noteObjectElements(*blocks)) {
      document.blocks.push_back(NoteBlock::fromJson(*block));
    }
  }
  return document;
}

// Keeps the schema version and replaces the entire block list.
NoteDocument NoteDocument::copyWith(std::vector<NoteBlockPtr> newBlocks) const {
  NoteDocument copy;
  copy.schemaVersion = schemaVersion;
  copy.blocks = std::move(newBlocks);
  return copy;
}
