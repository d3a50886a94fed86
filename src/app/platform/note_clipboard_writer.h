#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// How text reaches the system clipboard: a write that answers whether reading the clipboard
// back gives the text, and the pause between attempts. Tests inject a failing clipboard and
// a pause that only records.
struct NotesClipboardPort {
  std::function<bool(const QString&)> write;
  std::function<QCoro::Task<void>(std::chrono::milliseconds)> wait;
};

// The system clipboard and a real pause.
NotesClipboardPort notesSystemClipboardPort();
// Replaces the port every write uses; none restores the system one.
void setNotesClipboardPortForTests(std::optional<NotesClipboardPort> port);
// Tests of the callers replace the whole write; an empty function restores it.
void setNotesEditorClipboardWriterForTests(std::function<QCoro::Task<bool>(QString)> writer);

// Writes the text unchanged (the empty text clears it): one attempt, then four more after
// waiting 0, 40, 120 and 240 ms, then a last one; answers whether one of them took. Another
// program holding the clipboard for a moment is ridden out this way.
QCoro::Task<bool> notesEditorSetClipboardTextWithRetry(QString text);
// The same for a password: the clipboard also carries the hint that asks clipboard histories
// not to keep it.
QCoro::Task<bool> setSecretClipboardTextWithRetry(QString text);
