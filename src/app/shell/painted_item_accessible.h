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
  bool checkable = false;  // it has a tick that Space and a reader's Toggle flip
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
  // The part that opens the item's menu, -1 for none: the menu key and a reader's ShowMenu press
  // it. The first pressable part unless told otherwise.
  virtual int accessibleMenuPart(int index) const;
  // Text the list paints after its items (an empty list's hint); an empty name when none.
  virtual PaintedAccessiblePart accessibleTrailer() const { return {}; }
  // The item the keyboard is on, -1 for none; and the item at a point of the list, -1 for none.
  // A list of thousands answers these without describing every item.
  virtual int accessibleFocusedItem() const;
  virtual int accessibleItemAt(const QPoint& local) const;
};

class QKeyEvent;
class QPainter;
class QRectF;
class QWidget;

// Makes the widget, which is a PaintedItemList, answer readers with its items; also when it was
// asked about before it became one (a base class's constructor may have been).
void adoptPaintedItemAccessibility(QWidget* widget);

// The keyboard's ring around a control or an item.
void drawKeyboardFocusRing(QPainter& painter, const QRectF& box, qreal radius);

// Whether the key asks for a menu: the menu key, or Shift+F10.
bool isMenuKey(const QKeyEvent* event);
// The menu key or Shift+F10 on an item presses its menu part: true when the key was one of them
// and the item has a menu.
bool pressPaintedItemMenu(PaintedItemList& list, int index, const QKeyEvent* event);

// The keyboard on a painted list: Tab and the arrows move from item to item, Enter presses the
// item as a click does, Space ticks it (presses one with no tick), the menu key and Shift+F10
// press its menu part. The list takes focus only while it has items.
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
