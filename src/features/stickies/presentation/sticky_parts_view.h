#pragma once

#include <QAccessible>
#include <QGraphicsView>
#include <QString>
#include <functional>

class QAccessibleInterface;
class QGraphicsItem;

// A control painted on the sticky board (a tick box, a button, a text field). The view that
// shows it lists it as one of its accessible children, so screen readers and tests see it with
// its name and can press, tick or focus it.
class StickyAccessiblePart {
 public:
  virtual ~StickyAccessiblePart();
  virtual QGraphicsItem* partItem() = 0;
  virtual QString partName() const = 0;
  virtual QAccessible::Role partRole() const = 0;
  virtual QString partValue() const { return {}; }
  virtual bool partChecked() const { return false; }
  virtual bool partFocused() const { return false; }
  // A click on it: presses a button, ticks a box, puts the caret into a field.
  virtual void pressPart() = 0;

  QAccessibleInterface* accessibleInterface();

 private:
  QAccessible::Id accessibleId_ = 0;
};

// A graphics view whose accessible children are the parts its scene shows, in stacking order.
class StickyPartsView : public QGraphicsView {
  Q_OBJECT
 public:
  explicit StickyPartsView(QWidget* parent = nullptr);
  // The visible parts, bottom to top.
  QList<StickyAccessiblePart*> accessibleParts() const;

  // Tab or Shift+Tab while the view has the focus (forward for Tab): true when a field of the
  // board took it, false to let the focus leave the view.
  std::function<bool(bool forward)> onTabKey;

 protected:
  bool event(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
};
