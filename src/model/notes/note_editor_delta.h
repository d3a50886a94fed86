#pragma once

#include <QString>
#include <vector>

#include "base/json_value.h"
#include "model/notes/note_document.h"
#include "model/notes/rich_text_delta.h"

// Conversions between note documents and the one delta the rich-text editor shows.
// Line attributes written here: "header" (1..6), "list" ("bullet", "ordered", "checked",
// "unchecked"), "blockquote" and "code-block" (true) on line breaks; "link" on text.

// The editor delta of a whole document: every block's delta appended in order,
// normalised; a lone line break for a document without blocks.
RichTextDelta documentEditorDelta(const NoteDocument& document);
// One block's editor delta.
RichTextDelta editorDeltaForBlock(const NoteBlock& block);
// The document kept and saved for an edited delta: one paragraph block holding the
// normalised delta, with the id of the current document's first block (a new id when it
// has none) and the current document's schema version.
NoteDocument noteDocumentFromEditorDelta(const NoteDocument& current, const RichTextDelta& delta);

// The delta with a final line break ensured, in the editor's canonical form; a delta that
// is no document (retain, delete or malformed operations) keeps its operations.
RichTextDelta normalizeEditorDelta(const RichTextDelta& delta);
// An empty delta becomes a lone line break; a last text insert gets a line break appended
// (its attributes kept) unless it ends with one; after an embed or any other final
// operation a line break is appended.
RichTextDelta ensureEditorDeltaTrailingNewline(const RichTextDelta& delta);
// Both normalised; an effectively empty first one is replaced by the second, otherwise
// the normalised concatenation.
RichTextDelta appendEditorDelta(const RichTextDelta& first, const RichTextDelta& second);
// No embed and only blank text.
bool isEffectivelyEmptyEditorDelta(const RichTextDelta& delta);
bool editorDeltaContainsEmbed(const RichTextDelta& delta);

// Building steps.
// The text's lines (CR LF as LF, one final LF dropped), each followed by a line break that
// carries the line attributes.
RichTextDelta lineDelta(const QString& text, const Json& lineAttributes = Json());
// Title, description and url (as a link) on lines of their own, each only when not blank;
// a lone line break when all are.
RichTextDelta linkLikeDelta(const QString& title, const QString& url, const QString& description = QString());
// The embed followed by a line break.
RichTextDelta embedDelta(const Json& insert);
// One list line of the given style per line of each item's plain text.
RichTextDelta listBlockDelta(const std::vector<NoteListItem>& items, const QString& style);
RichTextDelta checkListBlockDelta(const std::vector<NoteChecklistItem>& items);
