#pragma once

#include <QString>
#include <QTextFormat>
#include <optional>

#include "base/json_value.h"
#include "model/notes/rich_text_delta.h"

class QTextCursor;
class QTextDocument;

// The note editor shows a delta as a QTextDocument: each line of the delta is one block, each
// embed one U+FFFC character. Offsets are the same on both sides (UTF-16 units, an embed
// counts one, every line break one), so a caret offset means the same in the delta.
//
// Modelled inline attributes: "bold", "italic", "underline", "strike" (true) and "link" (a
// text). Modelled line attributes: "header" (1..6) and "list" ("bullet", "ordered",
// "checked", "unchecked"). Anything else rides along in user properties, so reading the
// document back loses nothing.
namespace NoteTextFormat {
// The embed's character: object type and its insert map as compact JSON text.
inline constexpr int embedObjectType = QTextFormat::UserObject + 1;
inline constexpr int embedInsertMap = QTextFormat::UserProperty + 1;
// Attributes the editor does not model, as compact JSON object texts.
inline constexpr int unknownInlineAttributes = QTextFormat::UserProperty + 2;
inline constexpr int unknownLineAttributes = QTextFormat::UserProperty + 3;
// On a QTextListFormat: the "list" value its lines carry.
inline constexpr int listValue = QTextFormat::UserProperty + 4;
// On a heading's characters: its display size, so reading back can tell it from user formatting.
inline constexpr int headingDisplay = QTextFormat::UserProperty + 5;

inline const QString checkedList = QStringLiteral("checked");
inline const QString uncheckedList = QStringLiteral("unchecked");
}  // namespace NoteTextFormat

// Replaces the document's content with the delta (its canonical form; an empty delta is one
// empty line) and clears its undo history. A document that is shown needs
// installNoteEmbedObjects as well.
void loadDeltaIntoDocument(QTextDocument& document, const RichTextDelta& delta);

// The document as a canonical delta: inserts only, ending with a line break.
RichTextDelta deltaFromDocument(const QTextDocument& document);

// The canonical form a delta takes in the editor (a delta that is no document keeps only its
// inserts), and whether two deltas show the same document.
RichTextDelta canonicalDocumentDelta(const RichTextDelta& delta);
bool sameDocumentDelta(const RichTextDelta& a, const RichTextDelta& b);

// The rich slice of the document between two offsets (in any order): the characters and
// embeds, and a line break with its line attributes for each block end inside the range.
RichTextDelta deltaSliceFromDocument(const QTextDocument& document, int from, int to);

// The text between two offsets: embeds as U+FFFC, block ends as "\n".
QString documentTextBetween(const QTextDocument& document, int from, int to);

// Inserts an embed at the cursor (replacing its selection) and leaves the caret after it.
void insertEmbedAtCursor(QTextCursor& cursor, const Json& insertMap);

// Gives the embed at that offset another insert map (its other formatting dropped).
void replaceEmbedAt(QTextDocument& document, int offset, const Json& insertMap);

// The insert map of the embed at that offset, or none.
std::optional<Json> embedInsertMapAt(const QTextDocument& document, int offset);

// What the embeds of one editor document need to know about where they are shown.
struct NoteEmbedContext {
  QString assetBaseDirectory;  // the note's folder: relative paths resolve against it
  bool readOnly = false;
};

// The display a document needs for its embeds: registers the handler that draws them.
void installNoteEmbedObjects(QTextDocument& document, const NoteEmbedContext& context = {});

class QTextBlock;
class QTextListFormat;
// The format of a new list whose lines carry that "list" value.
QTextListFormat noteListFormat(const QString& listValue, int indent = 0);
// The "list" value of a block's line, empty when it is in no list.
QString noteListValueOf(const QTextBlock& block);
// The character format a new line starts with after a heading line: the heading's display
// size and weight taken away, everything else kept.
QTextCharFormat withoutHeadingDisplay(QTextCharFormat format);
