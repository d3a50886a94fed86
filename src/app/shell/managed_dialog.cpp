#include "app/shell/managed_dialog.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

QCoro::Task<bool> runManagedDialog(QPointer<QDialog> dialog) {
  if (!dialog) {
    co_return false;
  }
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
  dialog->open();
  auto finished = qCoro(dialog.data(), &QDialog::finished);
  const int code = co_await std::move(finished);
  if (dialog) {
    dialog->hide();
    // Resumed from inside the dialog's own signal: let that call return before deleting it.
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    auto next = qCoro(&turn, &QTimer::timeout);
    co_await std::move(next);
    delete dialog.data();
  }
  co_return code == QDialog::Accepted;
}
