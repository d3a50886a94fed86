#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/notes/clipboard/note_image_source.h"
#include "model/notes/rich_text_delta.h"

// Pasted rich text from outside the app: each image it names is stored beside the note and
// becomes an "image_attachment" of the stored copy. None when the paste is not external or
// nothing changed (keep the delta as it is).
QCoro::Task<std::optional<RichTextDelta>> notesEditorLocalizeExternalRichPaste(RichTextDelta delta, bool external,
                                                                               NotesImageImporter importer);
