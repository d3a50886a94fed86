#pragma once

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/platform/note_clipboard_writer.h"
#include "base/json_value.h"
#include "model/notes/rich_text_delta.h"

class QTextDocument;

// What the note editor last copied, one slot per kind, process-wide: the next copy of the
// same kind replaces it and nothing clears it. The editor's paste recognises an in-app copy
// by comparing the clipboard's text with these.
struct NotesEditorCopiedSelection {
  QString plainText;  // embeds as U+FFFC
  RichTextDelta delta;
  int length = 0;
  // The folder of the note copied from: its relative embed paths resolve against it.
  QString assetBaseDirectory;
};
struct NotesEditorCopiedEmbed {
  Json insertMap;
  QString signature;
  QString assetBaseDirectory;
};
std::optional<NotesEditorCopiedSelection>& notesEditorLastCopiedSelection();
std::optional<NotesEditorCopiedEmbed>& notesEditorLastCopiedEmbed();
// What a paste may still bring back, as a list of operations: the copied selection's
// operations and the copied embed.
Json notesEditorClipboardHeldDelta();

// The text an embed is put on the clipboard as (and recognised by): an image's or a
// video's source; for a custom embed its payload's "path", else "name", else the payload
// text, or the custom text itself when it does not decode; for any other map its JSON text.
QString notesEditorClipboardSignatureForEmbedInsertMap(const Json& insertMap);

// The embed at the offset or, failing that, just before it: its insert map and offset.
struct NotesEditorEmbedInfo {
  Json insertMap;
  int offset = 0;
};
std::optional<NotesEditorEmbedInfo> notesEditorEmbedInfoAtOffset(const QTextDocument& document, int offset);

// Where each inline image of a live editor was last drawn, by its selection key.
struct NotesEditorInlineImageLayout {
  QRectF rect;  // window coordinates
  int documentOffset = 0;
  quintptr controllerIdentity = 0;
};
QHash<QString, NotesEditorInlineImageLayout>& notesEditorInlineImageLayouts();

// The drop offset among the inline images on the row under the position: before or after an
// image depending on which half the position is in; none when no image row of that editor
// lies under it.
std::optional<int> notesEditorDropOffsetFromInlineImageLayouts(
    quintptr controllerIdentity, QPointF position,
    const QHash<QString, NotesEditorInlineImageLayout>& layouts = notesEditorInlineImageLayouts());
