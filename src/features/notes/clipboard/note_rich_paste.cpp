/*
 * Walks the operations of an outside paste and stores their images one after another, in document
 * order. An image that cannot be stored keeps its operation unchanged, and the rest still go on.
 */
#include "features/notes/clipboard/note_rich_paste.h"

#include "model/notes/note_embeds.h"

QCoro::Task<std::optional<RichTextDelta>> notesEditorLocalizeExternalRichPaste(RichTextDelta delta, bool external,
                                                                               NotesImageImporter importer) {
  if (!external) {
    co_return std::nullopt;
  }
  bool changed = false;
  for (Json& operation : delta) {
    const Json* insert = jsonField(operation, "insert");
    const Json* image = insert && insert->is_object() ? jsonField(*insert, "image") : nullptr;
    if (!image || !image->is_string()) {
      continue;
    }
    const QString source = fromJsonString(*image);
    auto store = notesEditorStoreImageSourceLocally(importer, source);
    const std::optional<QString> stored = co_await std::move(store);
    // An importer that answers the same path has changed nothing, so this alone does not produce a
    // new delta.
    if (!stored || *stored == source) {
      continue;
    }
    operation["insert"] = notesEditorImageAttachmentInsertMap(*stored);
    // The attributes described the replaced insert and are not carried over to the attachment.
    operation.erase("attributes");
    changed = true;
  }
  co_return changed ? std::optional<RichTextDelta>(std::move(delta)) : std::nullopt;
}
