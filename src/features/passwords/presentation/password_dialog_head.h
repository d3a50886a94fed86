#pragma once

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

// The look every passwords dialog opens with: its name, window title and a heading; returns
// the column the dialog's content goes into.
inline QVBoxLayout* passwordDialogColumn(QDialog* dialog, const QString& objectName, const QString& title) {
  dialog->setObjectName(objectName);
  dialog->setWindowTitle(title);
  auto* column = new QVBoxLayout(dialog);
  auto* heading = new QLabel(title, dialog);
  heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
  column->addWidget(heading);
  return column;
}
