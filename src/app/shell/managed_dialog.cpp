#include "app/shell/managed_dialog.h"

#include <QMouseEvent>
#include <QPainter>

#include <QCoreApplication>
#include <coroutine>

#include <qcoro/qcorosignal.h>

#include "app/shell/app_theme.h"

namespace {

// Covers and dims the window behind a dialog: a press anywhere on it closes the dialog without a
// result. The dialog itself is then left non-modal, since a modal one would keep the press
// from ever reaching the window.
class DialogBarrier : public QWidget {
 public:
  DialogBarrier(QWidget* window, QDialog* dialog) : QWidget(window), dialog_(dialog) {
    setObjectName(QStringLiteral("managedDialogBarrier"));
    setAccessibleName(QStringLiteral("关闭"));
    setGeometry(window->rect());
    window->installEventFilter(this);
    raise();
    show();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
    }
    return false;
  }
  // A light scrim, so the dialog stands apart from the page it covers.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), tone(AppColors::scrimInk, 56));
  }
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (dialog_ && dialog_->isVisible()) {
      dialog_->reject();
    }
  }

 private:
  QPointer<QDialog> dialog_;
};

// Resumes from a posted call on the next turn of the event loop. A posted call of normal priority
// runs before the low-priority repaint that closing the dialog asked for, so the caller's answer
// (often a save that goes on in the background) starts before the window paints, not after it.
struct ManagedDialogNextTurn {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
  }
  void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<bool> runManagedDialog(QPointer<QDialog> dialog) {
  if (!dialog) {
    co_return false;
  }
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  QPointer<QWidget> barrier;
  if (QWidget* parent = dialog->parentWidget()) {
    barrier = new DialogBarrier(parent->window(), dialog);
    dialog->setWindowModality(Qt::NonModal);
  } else {
    dialog->setWindowModality(Qt::ApplicationModal);
  }
  // Not open(): it makes the dialog window-modal, which would keep presses from the barrier.
  dialog->setResult(0);
  dialog->show();
  // The first close answers. A second one in the same turn (two presses landing together) would
  // queue a second wake-up of the awaiter below after it is gone.
  QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [dialog] { dialog->blockSignals(true); });
  auto finished = qCoro(dialog.data(), &QDialog::finished);
  const int code = co_await std::move(finished);
  delete barrier.data();
  if (dialog) {
    dialog->hide();
    // Resumed from inside the dialog's own signal: let that call return before deleting it.
    co_await ManagedDialogNextTurn{};
    delete dialog.data();
  }
  co_return code == QDialog::Accepted;
}
