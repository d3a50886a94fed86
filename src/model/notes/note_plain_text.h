#pragma once

#include <QString>

#include "model/notes/note_document.h"
#include "model/notes/rich_text_delta.h"

// Every operation's non-empty text insert, concatenated; embeds add nothing.
QString deltaToPlainText(const RichTextDelta& delta);
// deltaToPlainText with CR LF as LF and one final LF removed: the text the editor counts
// words and lines on.
QString editorPlainText(const RichTextDelta& delta);
// A document's text for search and for the stored text form of blocks the file keeps as
// paragraphs: each block's pieces, each followed by a line break, the whole trimmed.
QString noteDocumentPlainText(const NoteDocument& document);
// The plain text of a document holding just this block.
QString noteBlockPlainText(const NoteBlock& block);
// A table row's cell values as texts: texts as they are, other values as compact JSON.
QStringList tableRowCellTexts(const Json& row);
