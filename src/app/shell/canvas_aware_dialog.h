#pragma once

#include <QObject>

#include "app/shell/managed_dialog.h"

// Native web views draw above every widget, dialogs included: while a dialog that may cover
// one is open, pages that hold such a view take it off the screen. The one flag of the process.
class CanvasAwareDialogs : public QObject {
  Q_OBJECT
 public:
  static CanvasAwareDialogs& shared();
  bool dialogOpen() const { return open_; }
  void setDialogOpen(bool open);

 Q_SIGNALS:
  void dialogOpenChanged(bool open);

 private:
  bool open_ = false;
};

// showDialogWithManagedTextControllers with the flag on from before the dialog shows until it
// has closed (also when it fails). A single flag, not a count: the end of any such dialog
// clears it.
template <typename T>
QCoro::Task<std::optional<T>> showCanvasAwareDialog(QWidget* context, ManagedDialogBuilder<T> builder) {
  CanvasAwareDialogs::shared().setDialogOpen(true);
  std::optional<T> result;
  try {
    auto showing = showDialogWithManagedTextControllers<T>(context, std::move(builder));
    result = co_await std::move(showing);
  } catch (...) {
    CanvasAwareDialogs::shared().setDialogOpen(false);
    throw;
  }
  CanvasAwareDialogs::shared().setDialogOpen(false);
  co_return result;
}
