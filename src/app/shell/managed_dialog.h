#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

// Shows the dialog window-modal over the context's window and answers once it is closed
// and gone: whether it was accepted. The dialog is deleted before the answer, so no frame
// of it can touch its inputs any more when the caller goes on.
QCoro::Task<bool> runManagedDialog(QPointer<QDialog> dialog);

// A dialog that answers a value: the builder makes the dialog (parented to `parent`) and
// calls closeWith(value) from its confirm action; closing it any other way (Escape, the
// window's close button, a cancel button) answers none.
template <typename T>
using ManagedDialogBuilder = std::function<QDialog*(QWidget* parent, std::function<void(T)> closeWith)>;

template <typename T>
QCoro::Task<std::optional<T>> showDialogWithManagedTextControllers(QWidget* context,
                                                                  ManagedDialogBuilder<T> builder) {
  auto result = std::make_shared<std::optional<T>>();
  QWidget* parent = context ? context->window() : nullptr;
  auto dialog = std::make_shared<QPointer<QDialog>>();
  auto closeWith = [result, dialog](T value) {
    if (*dialog && (*dialog)->isVisible()) {
      *result = std::move(value);
      (*dialog)->accept();
    }
  };
  *dialog = builder(parent, closeWith);
  if (!*dialog) {
    co_return std::nullopt;
  }
  auto run = runManagedDialog(*dialog);
  const bool accepted = co_await std::move(run);
  if (!accepted) {
    co_return std::nullopt;
  }
  co_return *result;
}
