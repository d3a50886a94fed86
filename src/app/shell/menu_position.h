#pragma once

#include <QPoint>

class QMenu;
class QWidget;

// Where a context menu opened at the pointer goes: a one-pixel box at the pointer, given by
// its distances from the four edges of the context's window.
struct MenuPosition {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

MenuPosition menuPosition(const QWidget* context, const QPoint& globalPosition);

// Opens the menu at the pointer (the top-left corner of the menu position).
void popupMenuAtPointer(QMenu* menu, const QWidget* context, const QPoint& globalPosition);
