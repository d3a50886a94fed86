#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

#include "app/shell/app_style_sheet.h"

// The application style sheet installed while it lives (tests run without the theme), so a
// widget shows the look its role gives it.
class AppStyleSheetOn {
 public:
  AppStyleSheetOn() : previous_(qApp->styleSheet()) { qApp->setStyleSheet(appStyleSheet()); }
  ~AppStyleSheetOn() { qApp->setStyleSheet(previous_); }
  AppStyleSheetOn(const AppStyleSheetOn&) = delete;
  AppStyleSheetOn& operator=(const AppStyleSheetOn&) = delete;

 private:
  QString previous_;
};

// The colour the widget shows for the role once styled: its text (WindowText/ButtonText) or its
// fill (Button, Window).
inline QColor shownColour(QWidget* widget, QPalette::ColorRole role) {
  widget->ensurePolished();
  return widget->palette().color(role);
}
