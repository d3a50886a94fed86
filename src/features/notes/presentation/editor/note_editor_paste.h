#pragma once

#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/json_value.h"
#include "features/notes/clipboard/note_image_source.h"
#include "model/notes/rich_text_delta.h"

class QMimeData;
class QTextEdit;

// Files on the clipboard, handed on like dropped files; answers whether any was inserted.
using NotesFilesPaster = std::function<QCoro::Task<bool>(QStringList)>;
// Copies a file (absolute path) into the note's own attachment folder; answers the copy's
// path relative to the note's folder, none when nothing was copied.
using NotesAttachmentImporter = std::function<QCoro::Task<std::optional<QString>>(QString)>;

// The note a paste goes into: its folder, its own attachment folder and its importer.
struct NotesPasteTarget {
  QString assetBaseDirectory;
  QString ownAssetsDirectory;
  NotesAttachmentImporter importAttachment;
};

// A delta copied in the app from the note in fromBase, made fit for target: every embed that
// names a file in another note's attachment folder names a copy in the target's own folder
// instead, so no note depends on a file another note's clean-up may delete. A file that is
// gone, or could not be copied, keeps its reference.
QCoro::Task<RichTextDelta> notesEditorRehomePastedAttachments(RichTextDelta delta, QString fromBase,
                                                              NotesPasteTarget target);

// Replace the editor's selection (start at least 0, end at least the start) and put the caret
// after what was inserted.
void notesEditorReplaceEditorSelectionWithText(QTextEdit& edit, const QString& text);
void notesEditorReplaceEditorSelectionWithDelta(QTextEdit& edit, const RichTextDelta& delta, int length);
void notesEditorReplaceEditorSelectionWithEmbed(QTextEdit& edit, const Json& insertMap);

// The paste the editor runs before its own, in this order: an embed copied in the app (the
// clipboard still holds its signature), a selection copied in the app (its text), files on
// the clipboard, the first image of clipboard HTML, the HTML's text when the clipboard has no
// plain text. False leaves the paste to the editor (image bytes, then plain text).
QCoro::Task<bool> notesEditorHandleRichTextClipboardPaste(QPointer<QTextEdit> edit, NotesImageImporter importer,
                                                          NotesFilesPaster pasteFiles,
                                                          NotesPasteTarget target = NotesPasteTarget());

// Stores the image a source names and puts it in place of the selection.
QCoro::Task<bool> notesEditorInsertLocalizedImageSourceIntoController(QPointer<QTextEdit> edit,
                                                                      NotesImageImporter importer, QString source);

// The local files among the addresses of clipboard or drop data.
QStringList notesEditorLocalFilePaths(const QMimeData* data);

// The image bytes on the clipboard: its PNG or GIF data as they are, else its image as PNG.
QByteArray notesEditorClipboardImageBytes();
