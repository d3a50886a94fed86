/*
 * Puts text on the system clipboard and reads it back to confirm, trying again while that fails.
 * Both public writers first look for a replaced writer, then for a replaced port, and otherwise
 * use the system write of their kind; the chosen port's functions go to writeWithRetry. The
 * replacements live in function-local statics, so they stay in force until set again.
 */
#include "app/platform/note_clipboard_writer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <qcoro/qcorotimer.h>

namespace {

std::optional<NotesClipboardPort>& portOverride() {
  static std::optional<NotesClipboardPort> port;
  return port;
}

std::function<QCoro::Task<bool>(QString)>& writerOverride() {
  static std::function<QCoro::Task<bool>(QString)> writer;
  return writer;
}

// Without a GUI application this answers false; that includes no application at all, as
// qobject_cast of null gives null.
bool writeSystemClipboard(const QString& text) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    return false;
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) {
    return false;
  }
  clipboard->setText(text);
  return clipboard->text() == text;
}

// A password manager's hint keeps clipboard histories from recording the text.
bool writeSecretSystemClipboard(const QString& text) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    return false;
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) {
    return false;
  }
  auto* data = new QMimeData;
  data->setText(text);
  data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
  // The clipboard takes ownership of data, so it must not be deleted here.
  clipboard->setMimeData(data);
  return clipboard->text() == text;
}

QCoro::Task<void> pauseFor(std::chrono::milliseconds duration) {
  auto pause = QCoro::sleepFor(duration);
  co_await std::move(pause);
}

}  // namespace

NotesClipboardPort notesSystemClipboardPort() { return NotesClipboardPort{writeSystemClipboard, pauseFor}; }

void setNotesClipboardPortForTests(std::optional<NotesClipboardPort> port) { portOverride() = std::move(port); }

void setNotesEditorClipboardWriterForTests(std::function<QCoro::Task<bool>(QString)> writer) {
  writerOverride() = std::move(writer);
}

namespace {

// Takes its arguments by value so that they live in the coroutine's frame across the pauses. A
// write that never takes is tried six times, with 40 + 120 + 240 = 400 ms of pauses in between.
QCoro::Task<bool> writeWithRetry(QString text, std::function<bool(const QString&)> write,
                                 std::function<QCoro::Task<void>(std::chrono::milliseconds)> wait) {
  if (write(text)) {
    co_return true;
  }
  using std::chrono::milliseconds;
  for (const milliseconds delay : {milliseconds(0), milliseconds(40), milliseconds(120), milliseconds(240)}) {
    // The zero step retries at once without calling wait, so an injected wait sees only 40, 120
    // and 240.
    if (delay.count() > 0) {
      auto pause = wait(delay);
      co_await std::move(pause);
    }
    if (write(text)) {
      co_return true;
    }
  }
  co_return write(text);
}

}  // namespace

QCoro::Task<bool> notesEditorSetClipboardTextWithRetry(QString text) {
  if (writerOverride()) {
    auto write = writerOverride()(text);
    co_return co_await std::move(write);
  }
  const NotesClipboardPort port = portOverride().value_or(notesSystemClipboardPort());
  auto written = writeWithRetry(std::move(text), port.write, port.wait);
  co_return co_await std::move(written);
}

QCoro::Task<bool> setSecretClipboardTextWithRetry(QString text) {
  if (writerOverride()) {
    auto write = writerOverride()(text);
    co_return co_await std::move(write);
  }
  // A replaced port also takes the place of the secret write, so the hint is set only when no port
  // is injected.
  const NotesClipboardPort port = portOverride().value_or(NotesClipboardPort{writeSecretSystemClipboard, pauseFor});
  auto written = writeWithRetry(std::move(text), port.write, port.wait);
  co_return co_await std::move(written);
}
