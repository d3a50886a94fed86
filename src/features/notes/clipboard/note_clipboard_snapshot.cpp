/*
 * Turns clipboard data into a snapshot of HTML and plain text, then picks the text to paste from
 * it. The desktop reader only finds the clipboard and hands its data to the same conversion that
 * other callers use.
 */
#include "features/notes/clipboard/note_clipboard_snapshot.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "features/notes/clipboard/note_html_text.h"

namespace {

std::optional<QString> flavour(const QMimeData& data, const QString& mimeType) {
  if (!data.hasFormat(mimeType)) {
    return std::nullopt;
  }
  QString text = mimeType == QStringLiteral("text/html") ? data.html() : data.text();
  // Pairs go first: replacing lone "\r" first would turn "a\r\nb" into two line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  if (text.trimmed().isEmpty()) {
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::optional<NotesEditorClipboardSnapshot> notesEditorClipboardSnapshotFromMimeData(const QMimeData* data) {
  if (!data) {
    return std::nullopt;
  }
  NotesEditorClipboardSnapshot snapshot{flavour(*data, QStringLiteral("text/html")),
                                        flavour(*data, QStringLiteral("text/plain"))};
  if (!snapshot.html && !snapshot.text) {
    return std::nullopt;
  }
  return snapshot;
}

std::optional<NotesEditorClipboardSnapshot> notesEditorReadDesktopClipboardSnapshot() {
  // The clipboard needs a GUI application; under a plain QCoreApplication the read gives none.
  const QClipboard* clipboard =
      qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
  return clipboard ? notesEditorClipboardSnapshotFromMimeData(clipboard->mimeData()) : std::nullopt;
}

std::optional<QString> notesEditorClipboardSnapshotPlainText(const NotesEditorClipboardSnapshot& snapshot) {
  if (snapshot.text && !snapshot.text->trimmed().isEmpty()) {
    return snapshot.text;
  }
  if (snapshot.html && !snapshot.html->trimmed().isEmpty()) {
    // Markup with no text, such as a lone image, gives an empty string here, not none.
    return notesEditorPlainTextFromHtml(snapshot.html->trimmed());
  }
  return std::nullopt;
}
