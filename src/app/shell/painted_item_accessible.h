#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGlobal>

// A list that paints its items itself: it tells screen readers and UI tests about each item,
// which then shows as an accessible child of the list (name, rectangle, ticked, selected).
struct PaintedAccessibleItem {
  QString name;
  QString description;
  QRect rect;  // in the list's coordinates
  bool checked = false;
  bool selected = false;
  bool focused = false;  // the item the keyboard is on
};

// A part painted inside an item (a label, a button), shown as the item's accessible child:
// a pressable part is a button, any other a text.
struct PaintedAccessiblePart {
  QString name;
  QRect rect;  // in the list's coordinates
  bool pressable = false;
};

class PaintedItemList {
 public:
  virtual ~PaintedItemList() = default;
  virtual int accessibleItemCount() const = 0;
  virtual PaintedAccessibleItem accessibleItem(int index) const = 0;
  // Runs the item's default action (a click on it).
  virtual void pressAccessibleItem(int index) = 0;
  virtual void toggleAccessibleItem(int index) = 0;
  virtual QList<PaintedAccessiblePart> accessibleParts(int /*index*/) const { return {}; }
  virtual void pressAccessiblePart(int /*index*/, int /*part*/) {}
  // Text the list paints after its items (an empty list's hint); an empty name when none.
  virtual PaintedAccessiblePart accessibleTrailer() const { return {}; }
  // The item the keyboard is on, -1 for none; and the item at a point of the list, -1 for none.
  // A list of thousands answers these without describing every item.
  virtual int accessibleFocusedItem() const;
  virtual int accessibleItemAt(const QPoint& local) const;
};

// Makes every widget that is a PaintedItemList answer with its items; once per process.
void installPaintedItemAccessibility();

class QKeyEvent;
class QPainter;
class QWidget;

// The keyboard on a painted list: Tab and the arrows move from item to item, Enter presses the
// item as a click does, Space ticks it, the menu key presses its button. The list takes focus
// only while it has items.
class PaintedItemFocus {
 public:
  PaintedItemFocus(QWidget* widget, PaintedItemList* list) : widget_(widget), list_(list) {}

  int current() const { return current_; }
  // The items changed (to this many): the focus stays in range, and the list is reachable
  // only with items.
  void itemsChanged(int count);
  // Call from the widget's event handlers; true when the event was taken.
  void focusIn(Qt::FocusReason reason);
  bool keyPress(QKeyEvent* event);
  bool focusNextPrev(bool next);
  // The ring around the focused item while the list has focus.
  void paint(QPainter& painter, qreal radius) const;

 private:
  void moveTo(int index);

  QWidget* widget_;
  PaintedItemList* list_;
  int current_ = -1;
};
