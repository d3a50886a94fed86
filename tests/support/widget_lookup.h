#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QString>
#include <QWidget>

// The visible button (of type T) under root whose accessible name is name, or null (also for no
// root).
template <typename T = QAbstractButton>
T* findButton(QWidget* root, const QString& name) {
  if (!root) return nullptr;
  for (T* button : root->findChildren<T*>()) {
    if (button->accessibleName() == name && button->isVisibleTo(root)) return button;
  }
  return nullptr;
}

// The shown top-level dialog of that object name, or null.
inline QDialog* visibleDialog(const QString& name) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog && dialog->isVisible() && dialog->objectName() == name) return dialog;
  }
  return nullptr;
}
