#pragma once

#include <QWidget>

class QPainter;

// A row of a pane (a space, a canvas) that acts as one control. A click, Enter, Space and a
// screen reader's Press all run activate(), which emits activated(); Tab reaches it, the row
// paints its focus ring with paintFocusRing, and its child widgets (its menu button) stay
// reachable for readers.
class PressableRow : public QWidget {
  Q_OBJECT
 public:
  explicit PressableRow(QWidget* parent = nullptr);

  void activate();
  // What a reader hears as the row's state.
  void setRowSelected(bool selected) { rowSelected_ = selected; }
  bool rowSelected() const { return rowSelected_; }
  // A row with a menu of its own: the menu key, Shift+F10 and a reader's ShowMenu ask for it.
  void setOffersMenu(bool offers) { offersMenu_ = offers; }
  bool offersMenu() const { return offersMenu_; }
  // Asks for the row's menu at a point of the screen, when it offers one.
  void requestMenu(const QPoint& globalPosition);

 Q_SIGNALS:
  void activated();
  void menuRequested(const QPoint& globalPosition);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // The ring along the given box while the row has the keyboard focus.
  void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius) const;

 private:
  bool pressed_ = false;
  bool rowSelected_ = false;
  bool offersMenu_ = false;
};

class QListWidget;
// A list whose rows are PressableRow item widgets: readers see those rows as its children, in
// row order, instead of the bare items.
void makePressableRowList(QListWidget* list);

// Makes the kit's controls answer screen readers; once per process (the kit's constructors
// call it).
void installKitAccessibility();
class QAbstractButton;
// Marks the button a kit chip for readers (makeKitChip calls it).
void adoptKitChipAccessibility(QAbstractButton* button);
