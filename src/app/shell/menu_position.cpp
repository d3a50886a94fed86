/*
 * Turns a global pointer position into distances from the edges of the context's window and pops a
 * menu up there.
 */
#include "app/shell/menu_position.h"

#include <QMenu>
#include <QWidget>

MenuPosition menuPosition(const QWidget* context, const QPoint& globalPosition) {
  if (!context) {
    return {};
  }
  const QWidget* window = context->window();
  const QPoint local = window->mapFromGlobal(globalPosition);
  const int width = window->width();
  const int height = window->height();
  // In an 800 by 600 window, local point (100, 50) gives left 100, top 50, right 699 and bottom
  // 549.
  return MenuPosition{local.x(), local.y(), width - (local.x() + 1), height - (local.y() + 1)};
}

void popupMenuAtPointer(QMenu* menu, const QWidget* context, const QPoint& globalPosition) {
  if (!menu || !context) {
    return;
  }
  const MenuPosition position = menuPosition(context, globalPosition);
  menu->popup(context->window()->mapToGlobal(QPoint(position.left, position.top)));
}
