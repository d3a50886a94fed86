#pragma once

#include <QDialog>
#include <QVBoxLayout>

#include "app/shell/dialog_parts.h"

// The look every passwords dialog opens with: its name, window title and the heading; returns
// the column the dialog's content goes into.
inline QVBoxLayout* passwordDialogColumn(QDialog* dialog, const QString& objectName, const QString& title) {
  dialog->setObjectName(objectName);
  dialog->setWindowTitle(title);
  auto* column = new QVBoxLayout(dialog);
  column->addWidget(dialogHeading(title, dialog));
  return column;
}
