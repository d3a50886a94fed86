#pragma once

#include <QString>
#include <optional>

class QMimeData;

// What the desktop clipboard held when read for a paste: its HTML flavour and its plain text,
// each none when missing or blank. Widget-free, so the notes pane and the password module
// read the clipboard the same way as the editor.
struct NotesEditorClipboardSnapshot {
  std::optional<QString> html;
  std::optional<QString> text;
};

// The snapshot of clipboard data: "\r\n" and lone "\r" become "\n"; none when neither
// flavour holds anything but white space.
std::optional<NotesEditorClipboardSnapshot> notesEditorClipboardSnapshotFromMimeData(const QMimeData* data);
// The system clipboard's snapshot; none without a clipboard or with nothing on it.
std::optional<NotesEditorClipboardSnapshot> notesEditorReadDesktopClipboardSnapshot();

// The snapshot's text when it is not blank, else the plain text of its HTML, else none.
std::optional<QString> notesEditorClipboardSnapshotPlainText(const NotesEditorClipboardSnapshot& snapshot);
