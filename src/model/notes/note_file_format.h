#pragma once

#include <QString>

#include "base/json_value.h"
#include "model/notes/attachment_ref.h"
#include "model/notes/note_document.h"
#include "model/notes/rich_text_delta.h"

// The ".note" file: UTF-8 JSON {"format": "blocks_v1", "version": n, "blocks": [...]} with
// flat block maps ("id", "type", then the type's fields), two-space indentation.

// The document of a native note's text. Never fails: text that is no readable document
// (blank, not JSON, nested deeper than kMaxNoteJsonDepth, not an object with a "blocks"
// list, or any value of a wrong type) reads as one paragraph holding the text. An object
// with "format" "blocks_v1" or a non-null "version" is read in the storage form, any other
// object with a "blocks" list in the record form (NoteDocument::fromJson).
NoteDocument noteDocumentFromText(const QString& content);
// True for a non-blank text that noteDocumentFromText reads as plain text.
bool noteTextIsDamaged(const QString& content);
// The plain-text reading: the text with CR LF as LF, trimmed, as one paragraph block.
NoteDocument legacyNoteDocument(const QString& content);

// Storage-form readers; they throw NoteDocumentTypeError for a value of a wrong JSON type.
NoteDocument noteDocumentFromStorageJson(const Json& object);
NoteBlockPtr noteBlockFromStorageJson(const Json& block);

// The ".note" text of a document. Code, table, bookmark and unknown blocks are written as
// paragraphs holding their plain text.
QString serializeNoteDocument(const NoteDocument& document);
Json noteBlockToStorageJson(const NoteBlock& block);

// The document of a newly created note, one empty paragraph "b1", and its file text.
NoteDocument newNoteDocument();
QString newNoteText();

// An attachment read from a stored path: the trimmed path, its trimmed last segment as the
// name (the fallback name when that is empty), the given media type and no size.
AttachmentRef attachmentFromInput(const QString& mime, const QString& fallbackName, const QString& path);
// One text insert: CR LF as LF, a final LF ensured; an empty text is a lone LF.
RichTextDelta plainTextDelta(const QString& text);
// "block-" followed by the current time in microseconds.
QString nextNoteBlockId();
