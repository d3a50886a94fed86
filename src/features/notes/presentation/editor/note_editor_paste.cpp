/*
 * Replaces the editor's selection with clipboard content, trying the richest source first and
 * falling through to the next when one does not apply. Content copied in the app is found through
 * the shared slots of the clipboard code, and its attachments are rehomed into the target note
 * before it is inserted. The steps are coroutines that wait for files or downloads, so the editor
 * is held by a QPointer and checked again after a wait before it is touched. The replace functions
 * work on a copy of the editor's cursor and hand it back at the end to move the caret.
 */
#include "features/notes/presentation/editor/note_editor_paste.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMimeData>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QUrl>

#include "features/notes/clipboard/note_clipboard_snapshot.h"
#include "features/notes/clipboard/note_html_text.h"
#include "features/notes/clipboard/note_rich_paste.h"
#include "features/notes/infrastructure/note_asset_references.h"
#include "features/notes/presentation/editor/delta_text_document.h"
#include "features/notes/presentation/editor/note_editor_clipboard.h"
#include "model/notes/note_embeds.h"
#include "model/notes/note_image_embeds.h"

namespace {

// The selection as the paste replaces it: from its start (at least 0) to its end.
QTextCursor selectionCursor(QTextEdit& edit) {
  QTextCursor cursor = edit.textCursor();
  // The character count includes the final paragraph separator, so the last valid cursor position
  // is one less: an empty document counts 1 and allows only position 0.
  const int last = std::max(edit.document()->characterCount() - 1, 0);
  const int start = std::clamp(cursor.selectionStart(), 0, last);
  const int end = std::clamp(cursor.selectionEnd(), start, last);
  // The first call moves anchor and position together, the second moves the position alone, so the
  // caret end is the later one whichever way the user dragged.
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  return cursor;
}

QString clipboardText() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text() : QString();
}

}  // namespace

void notesEditorReplaceEditorSelectionWithText(QTextEdit& edit, const QString& text) {
  QTextCursor cursor = selectionCursor(edit);
  QString normalized = text;
  // The pair goes first: replacing single carriage returns before it would turn one Windows line
  // end into two new lines.
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalized.replace(u'\r', u'\n');
  normalized.replace(QChar::LineSeparator, u'\n');
  cursor.insertText(normalized);
  edit.setTextCursor(cursor);
}

void notesEditorReplaceEditorSelectionWithDelta(QTextEdit& edit, const RichTextDelta& delta, int length) {
  QTextCursor cursor = selectionCursor(edit);
  const int start = cursor.selectionStart();
  // The slice goes in through a document of its own, so formats, lists and embeds come along.
  QTextDocument slice;
  slice.setDefaultFont(edit.document()->defaultFont());
  RichTextDelta withEnd = delta;
  // The operations of a copied selection may stop in mid-line, so a line end closes the last one.
  // It is not counted in length, which keeps it out of the fragment selected below.
  withEnd.push_back(Json{{"insert", "\n"}});
  loadDeltaIntoDocument(slice, withEnd);
  QTextCursor all(&slice);
  all.setPosition(0);
  all.setPosition(std::min(length, std::max(slice.characterCount() - 1, 0)), QTextCursor::KeepAnchor);
  // The edit block makes removal and insertion one undo step.
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  cursor.insertFragment(all.selection());
  cursor.endEditBlock();
  // With a selection from 3 to 5 and length 4, the caret lands at 7, after the inserted content;
  // the clamp covers a length larger than what the document took in.
  cursor.setPosition(std::min(start + length, std::max(edit.document()->characterCount() - 1, 0)));
  edit.setTextCursor(cursor);
}

void notesEditorReplaceEditorSelectionWithEmbed(QTextEdit& edit, const Json& insertMap) {
  QTextCursor cursor = selectionCursor(edit);
  insertEmbedAtCursor(cursor, insertMap);
  edit.setTextCursor(cursor);
}

QCoro::Task<bool> notesEditorInsertLocalizedImageSourceIntoController(QPointer<QTextEdit> edit,
                                                                      NotesImageImporter importer, QString source) {
  auto store = notesEditorStoreImageSourceLocally(std::move(importer), source);
  const std::optional<QString> path = co_await std::move(store);
  // The editor can be destroyed while the image is being stored. In that case, or when nothing was
  // stored, the selection is left as it was.
  if (!path || !edit) {
    co_return false;
  }
  notesEditorReplaceEditorSelectionWithEmbed(*edit, notesEditorImageAttachmentInsertMap(*path));
  co_return true;
}

QCoro::Task<RichTextDelta> notesEditorRehomePastedAttachments(RichTextDelta delta, QString fromBase,
                                                              NotesPasteTarget target) {
  // Cleaned paths have no trailing slash or dot segments, which the prefix comparison below relies
  // on. Without a source folder, an own folder or an importer there is nothing to rehome, and the
  // delta comes back unchanged.
  const QString own = QDir::cleanPath(target.ownAssetsDirectory);
  if (fromBase.isEmpty() || own.isEmpty() || !target.importAttachment) {
    co_return delta;
  }
  QHash<QString, QString> replacements;
  for (const QString& reference : notes_fs::relativeNoteAssetReferencesInDelta(richTextDeltaToJson(delta))) {
    const QString file = QDir::cleanPath(fromBase + u'/' + reference);
    // The added slash makes this a test for the folder itself: with own ending in "b/assets", a
    // file in "b/assets2" does not match.
    if (file.startsWith(own + u'/')) {
      // Already this note's own file, named from the folder it was copied in.
      const QString local = QDir(target.assetBaseDirectory).relativeFilePath(file);
      if (local != reference) {
        replacements.insert(reference, local);
      }
      continue;
    }
    if (!QFileInfo(file).isFile()) {
      continue;
    }
    auto importing = target.importAttachment(file);
    // A copy that failed adds no replacement, so that reference stays as it is while the others
    // are still rewritten.
    if (const std::optional<QString> copy = co_await std::move(importing); copy && !copy->isEmpty()) {
      replacements.insert(reference, *copy);
    }
  }
  if (const std::optional<Json> rehomed =
          notes_fs::replaceNoteAssetReferencesInDelta(richTextDeltaToJson(delta), replacements)) {
    co_return parseRichTextDelta(*rehomed);
  }
  co_return delta;
}

QCoro::Task<bool> notesEditorHandleRichTextClipboardPaste(QPointer<QTextEdit> edit, NotesImageImporter importer,
                                                          NotesFilesPaster pasteFiles, NotesPasteTarget target) {
  if (!edit) {
    co_return false;
  }
  // Read once, before the first wait, so both comparisons with the copied slots see the same text.
  const QString text = clipboardText();
  if (const auto& copied = notesEditorLastCopiedEmbed(); copied && copied->signature == text) {
    // A matching signature is not enough: when the map yields no embed object, control falls
    // through to the sources below.
    if (const std::optional<Json> embed = notesEditorEmbedObjectFromInsertMap(copied->insertMap)) {
      RichTextDelta single;
      single.push_back(Json{{"insert", *embed}});
      auto rehoming = notesEditorRehomePastedAttachments(std::move(single), copied->assetBaseDirectory, target);
      const RichTextDelta rehomed = co_await std::move(rehoming);
      if (!edit) {
        co_return false;
      }
      notesEditorReplaceEditorSelectionWithEmbed(*edit, rehomed.empty() ? *embed : rehomed.front().at("insert"));
      co_return true;
    }
  }
  if (const auto& copied = notesEditorLastCopiedSelection();
      copied && !copied->plainText.isEmpty() && copied->plainText == text) {
    // A rich paste passes the localising hook; a selection copied in the app is not external,
    // so its web images keep their sources; files of another note's folder are copied over.
    const int length = copied->length;
    auto rehoming = notesEditorRehomePastedAttachments(copied->delta, copied->assetBaseDirectory, target);
    RichTextDelta delta = co_await std::move(rehoming);
    if (!edit) {
      co_return false;
    }
    auto localize = notesEditorLocalizeExternalRichPaste(delta, false, importer);
    std::optional<RichTextDelta> localized = co_await std::move(localize);
    if (!edit) {
      co_return false;
    }
    notesEditorReplaceEditorSelectionWithDelta(*edit, localized ? *localized : delta, length);
    co_return true;
  }
  if (const QStringList files =
          notesEditorLocalFilePaths(QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr);
      !files.isEmpty() && pasteFiles) {
    auto paste = pasteFiles(files);
    // A success returns without touching the editor; the check is needed just on the way to the
    // next source.
    if (co_await std::move(paste)) {
      co_return true;
    }
    if (!edit) {
      co_return false;
    }
  }
  const std::optional<NotesEditorClipboardSnapshot> snapshot = notesEditorReadDesktopClipboardSnapshot();
  if (!snapshot) {
    co_return false;
  }
  const QString html = snapshot->html.value_or(QString()).trimmed();
  if (!html.isEmpty()) {
    if (const std::optional<QString> source = notesEditorExtractFirstHtmlImageSource(html)) {
      auto insert = notesEditorInsertLocalizedImageSourceIntoController(edit, importer, *source);
      // An image that could not be stored does not end the paste: the text of the snapshot is
      // still tried.
      if (co_await std::move(insert)) {
        co_return true;
      }
      if (!edit) {
        co_return false;
      }
    }
  }
  // When the clipboard has plain text of its own, the result is false and the editor's own paste
  // inserts it.
  if (text.isEmpty()) {
    const std::optional<QString> plain = notesEditorClipboardSnapshotPlainText(*snapshot);
    if (plain && !plain->isEmpty()) {
      notesEditorReplaceEditorSelectionWithText(*edit, *plain);
      co_return true;
    }
  }
  co_return false;
}

QStringList notesEditorLocalFilePaths(const QMimeData* data) {
  QStringList paths;
  if (!data || !data->hasUrls()) {
    return paths;
  }
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) {
      paths << url.toLocalFile();
    }
  }
  return paths;
}

QByteArray notesEditorClipboardImageBytes() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data) {
    return {};
  }
  // The encoded data is preferred because decoding to a QImage and saving again would reduce an
  // animated GIF to a single frame. A format that is announced but delivers no bytes is passed
  // over.
  for (const QString& type : {QStringLiteral("image/png"), QStringLiteral("image/gif")}) {
    if (data->hasFormat(type)) {
      const QByteArray bytes = data->data(type);
      if (!bytes.isEmpty()) {
        return bytes;
      }
    }
  }
  if (!data->hasImage()) {
    return {};
  }
  const QImage image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull()) {
    return {};
  }
  QByteArray bytes;
  // The buffer writes straight into bytes, so the result is complete once save returns.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}
