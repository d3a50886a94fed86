#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

// The visible button under root whose accessible name is name, or null.
inline QAbstractButton* findButton(QWidget* root, const QString& name) {
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    if (button->accessibleName() == name && button->isVisibleTo(root)) return button;
  }
  return nullptr;
}
