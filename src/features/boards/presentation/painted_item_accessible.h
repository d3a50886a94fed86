#pragma once

#include <QList>
#include <QRect>
#include <QString>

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
};

// Makes every widget that is a PaintedItemList answer with its items; once per process.
void installPaintedItemAccessibility();
