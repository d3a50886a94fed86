/*
 * Presents the rows of a list model as accessible items and turns clicks and keys into the same
 * press calls a screen reader makes. Qt's item view functions work in viewport coordinates while
 * item and part boxes use the view's own, so points and boxes are mapped wherever the two meet. A
 * mouse press stores its row and part in pressed_, and the release acts only if it lands on the
 * same pair.
 */
#include "app/shell/painted_item_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

PaintedItemView::PaintedItemView(QWidget* parent) : QListView(parent) { adoptPaintedItemAccessibility(this); }

int PaintedItemView::accessibleItemCount() const { return model() ? model()->rowCount(rootIndex()) : 0; }

PaintedAccessibleItem PaintedItemView::accessibleItem(int index) const {
  PaintedAccessibleItem item;
  const QModelIndex row = model() ? model()->index(index, modelColumn(), rootIndex()) : QModelIndex();
  // Without a model, or for a row the model has no index for, the caller gets a default item.
  if (!row.isValid()) return item;
  const QVariant text = row.data(Qt::AccessibleTextRole);
  item.name = text.isValid() ? text.toString() : row.data(Qt::DisplayRole).toString();
  item.description = row.data(Qt::AccessibleDescriptionRole).toString();
  item.rect = rowRect(index);
  item.selected = rowSelected(index);
  item.focused = index == accessibleFocusedItem();
  return item;
}

int PaintedItemView::accessibleFocusedItem() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

int PaintedItemView::accessibleItemAt(const QPoint& local) const {
  const QModelIndex row = indexAt(viewport()->mapFrom(this, local));
  return row.isValid() ? row.row() : -1;
}

QRect PaintedItemView::rowRect(int row) const {
  if (!model()) return {};
  const QRect shown = visualRect(model()->index(row, modelColumn(), rootIndex()));
  return shown.isValid() ? QRect(viewport()->mapTo(this, shown.topLeft()), shown.size()) : QRect();
}

std::pair<int, int> PaintedItemView::hit(const QPoint& viewportPoint) const {
  const QModelIndex index = indexAt(viewportPoint);
  if (!index.isValid()) return {-1, -1};
  const QPoint local = viewport()->mapTo(this, viewportPoint);
  const QList<PaintedAccessiblePart> parts = accessibleParts(index.row());
  for (int part = 0; part < parts.size(); ++part) {
    // Part boxes are in view coordinates, so they are tested against local, not viewportPoint. The
    // first pressable match wins; a point on a part that can't be pressed counts as the row
    // itself.
    if (parts[part].pressable && parts[part].rect.contains(local)) return {index.row(), part};
  }
  return {index.row(), -1};
}

void PaintedItemView::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton ? hit(event->position().toPoint()) : std::pair{-1, -1};
  QListView::mousePressEvent(event);
}

void PaintedItemView::mouseReleaseEvent(QMouseEvent* event) {
  // Taking the stored pair resets it, so one press can serve only one release. Pressing part 0 of
  // row 3 and releasing elsewhere on that row compares {3, 0} with {3, -1} and runs nothing.
  const std::pair<int, int> pressed = std::exchange(pressed_, {-1, -1});
  // Read before the base class handles the release, since the signals it sends can change the
  // rows.
  const std::pair<int, int> released = hit(event->position().toPoint());
  QListView::mouseReleaseEvent(event);
  // A click is a press and a release on the same row or part; what it runs may replace the rows.
  if (event->button() != Qt::LeftButton || released.first < 0 || released != pressed) return;
  if (released.second >= 0) {
    pressAccessiblePart(released.first, released.second);
  } else {
    pressAccessibleItem(released.first);
  }
}

void PaintedItemView::keyPressEvent(QKeyEvent* event) {
  const int row = accessibleFocusedItem();
  const int key = event->key();
  // The numeric keypad's Enter carries KeypadModifier, so that one is ignored; Ctrl+Enter and the
  // like go on to the checks below.
  if (row >= 0 && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
      !(event->modifiers() & ~Qt::KeypadModifier)) {
    event->accept();
    pressAccessibleItem(row);
    return;
  }
  if (pressPaintedItemMenu(*this, row, event)) {
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

void PaintedItemView::focusInEvent(QFocusEvent* event) {
  QListView::focusInEvent(event);
  // The keyboard comes in on a row, so Enter has something to open.
  if (!currentIndex().isValid() && accessibleItemCount() > 0) {
    setCurrentIndex(model()->index(0, modelColumn(), rootIndex()));
  }
}

void PaintedItemView::paintEvent(QPaintEvent* event) {
  QListView::paintEvent(event);
  const QModelIndex current = currentIndex();
  if (!hasFocus() || !current.isValid()) return;
  // The painter is opened on the viewport because visualRect gives viewport coordinates, and after
  // the base call so the ring lies over the rows.
  QPainter painter(viewport());
  drawKeyboardFocusRing(painter, QRectF(visualRect(current)), ringRadius_);
}
