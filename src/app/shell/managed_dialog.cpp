#include "app/shell/managed_dialog.h"

#include <QMouseEvent>
#include <QPainter>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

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
    painter.fillRect(rect(), QColor(15, 23, 42, 56));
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
  auto finished = qCoro(dialog.data(), &QDialog::finished);
  const int code = co_await std::move(finished);
  delete barrier.data();
  if (dialog) {
    dialog->hide();
    // Resumed from inside the dialog's own signal: let that call return before deleting it.
    // QTimer::timeout is a private signal: awaited through qCoro(signal) its argument binds null.
    auto next = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(next);
    delete dialog.data();
  }
  co_return code == QDialog::Accepted;
}
