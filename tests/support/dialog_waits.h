#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>
#include <functional>

#include "support/widget_lookup.h"

// Finding dialogs and buttons the way a user sees them, for the widget tests.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
  return QTest::qWaitFor(condition, timeoutMs);
}

template <typename T = QDialog>
T* waitForDialog(QWidget* window, const char* name) {
  T* found = nullptr;
  waitUntil([&] {
    for (T* dialog : window->findChildren<T*>(QString::fromLatin1(name))) {
      if (dialog->isVisible()) {
        found = dialog;
        QApplication::setActiveWindow(dialog);
        return true;
      }
    }
    return false;
  });
  return found;
}
