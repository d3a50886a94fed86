/*
 * Holds one never-deleted flag for the process and signals only real changes, storing before
 * emitting.
 */
#include "app/shell/canvas_aware_dialog.h"

CanvasAwareDialogs& CanvasAwareDialogs::shared() {
  static CanvasAwareDialogs* dialogs = new CanvasAwareDialogs();
  return *dialogs;
}

void CanvasAwareDialogs::setDialogOpen(bool open) {
  if (open_ == open) {
    return;
  }
  open_ = open;
  Q_EMIT dialogOpenChanged(open);
}
