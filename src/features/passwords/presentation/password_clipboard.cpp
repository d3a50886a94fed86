/*
 * Puts a password on the clipboard and takes it off again after a delay. copy awaits the write,
 * then scheduleClear notes the password in pending_ and starts a one-shot timer whose timeout runs
 * clearIfStillHeld. The destructor goes through clearNow, which does its work without awaiting
 * anything.
 */
#include "features/passwords/presentation/password_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include "app/diagnostics/detached_task.h"
#include "app/platform/note_clipboard_writer.h"

namespace {

QString clipboardText() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text() : QString();
}

}  // namespace

PasswordClipboard::PasswordClipboard(QObject* parent) : QObject(parent) {}

PasswordClipboard::~PasswordClipboard() { clearNow(); }

QCoro::Task<void> PasswordClipboard::copy(QString password) {
  QPointer<PasswordClipboard> self = this;
  auto write = setSecretClipboardTextWithRetry(password);
  co_await std::move(write);
  if (self) {
    self->scheduleClear(password);
  }
}

void PasswordClipboard::scheduleClear(const QString& password) {
  // timer_ is a QPointer, so it is null once a fired timer has been deleted, and this delete then
  // does nothing.
  delete timer_;
  pending_ = password;
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, this, [this, timer, password] {
    timer->deleteLater();
    startDetached(clearIfStillHeld(password));
  });
  timer_ = timer;
  timer->start(clearDelayMs_);
}

QCoro::Task<void> PasswordClipboard::clearIfStillHeld(QString password) {
  QPointer<PasswordClipboard> self = this;
  if (!pending_ || *pending_ != password) {
    co_return;
  }
  if (clipboardText() == password) {
    auto clear = notesEditorSetClipboardTextWithRetry(QString());
    co_await std::move(clear);
  }
  // During the wait the owner may have gone, or a newer copy may have set another pending
  // password, which must stay for its own timer.
  if (self && self->pending_ == password) {
    self->pending_.reset();
  }
}

void PasswordClipboard::clearNow() {
  delete timer_;
  if (pending_ && clipboardText() == *pending_) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
      clipboard->clear();
    }
  }
  pending_.reset();
}
