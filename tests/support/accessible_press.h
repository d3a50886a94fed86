/*
 * Triggers a widget's press action through its accessibility interface, checking each pointer
 * before using it.
 */
#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QWidget>
#include <gtest/gtest.h>

// Presses a control the way assistive technology does.
inline void pressAccessibly(QWidget* widget) {
  // A failed ASSERT returns from this helper only, so the calling test runs on.
  ASSERT_NE(widget, nullptr);
  QAccessibleInterface* ia = QAccessible::queryAccessibleInterface(widget);
  ASSERT_NE(ia, nullptr);
  ASSERT_NE(ia->actionInterface(), nullptr);
  ia->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}
