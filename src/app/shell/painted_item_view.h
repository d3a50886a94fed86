#pragma once

#include <QListView>
#include <utility>

#include "app/shell/painted_item_accessible.h"

// A list view whose delegate paints its rows, reachable without a pointer. To a screen reader
// each model row is an item named by its accessible text (else its display text), described by
// its accessible description, with the parts a subclass names (a menu button). The keyboard
// walks the rows as the view's current row, ringed while the view has the focus. A click on a
// row, Enter, Space and a reader's Press run pressAccessibleItem; a click on a part and a
// reader's Press on it run pressAccessiblePart; the menu key, Shift+F10 and a reader's ShowMenu
// press the row's menu part.
class PaintedItemView : public QListView, public PaintedItemList {
 public:
  explicit PaintedItemView(QWidget* parent = nullptr);

  int accessibleItemCount() const override;
  PaintedAccessibleItem accessibleItem(int index) const override;
  void toggleAccessibleItem(int) override {}
  // The view's current row (the keyboard's), -1 for none.
  int accessibleFocusedItem() const override;
  int accessibleItemAt(const QPoint& local) const override;

  // A row's box in the view's own coordinates, which items and parts are placed in; empty while
  // the row is not laid out.
  QRect rowRect(int row) const;
  void setFocusRingRadius(qreal radius) { ringRadius_ = radius; }

 protected:
  // Whether the row is the chosen one, as a reader hears it.
  virtual bool rowSelected(int /*row*/) const { return false; }

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The row and the pressable part (-1: the row itself) at a point of the viewport; row -1 for
  // none.
  std::pair<int, int> hit(const QPoint& viewportPoint) const;

  qreal ringRadius_ = 8;
  std::pair<int, int> pressed_{-1, -1};
};
