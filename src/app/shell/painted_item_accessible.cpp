/*
 * Gives widgets that paint their own items a tree of accessible objects: the list, its items,
 * their parts and an optional trailing text. A widget enters through
 * adoptPaintedItemAccessibility, after which the factory answers for it. Items and parts keep only
 * positions and ask the PaintedItemList again on each question, so they follow the list as it
 * changes. PaintedItemFocus is the keyboard's side: the widget forwards its events to it, and it
 * moves one current index, reports that index as the focused child and calls the same press and
 * toggle methods as a screen reader does.
 */
#include "app/shell/painted_item_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "app/shell/app_theme.h"

namespace {

// Shared by items and their parts: both live on the list's widget and answer for it.
class PaintedInterfaceBase : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  PaintedInterfaceBase(QWidget* widget, PaintedItemList* list) : widget_(widget), list_(list) {}

  // Items and parts are only painted, so there is no QObject to name; readers reach them through
  // their parent.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return widget_ ? widget_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  // Qt finds actionNames and doAction through this cast. The static_cast matters: the action base
  // lies at another address than the first base, and a void pointer cannot correct that later.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 protected:
  // Maps the corner only and keeps the size. It uses widget_ unchecked, so callers test isValid
  // first.
  QRect global(const QRect& local) const { return QRect(widget_->mapToGlobal(local.topLeft()), local.size()); }
  // A list that is not on screen hides all it paints.
  QAccessible::State baseState() const {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.invisible = !widget_->isVisible();
    return state;
  }

  // Becomes null when the widget is destroyed, while readers may still hold the interface.
  QPointer<QWidget> widget_;
  // The same object as widget_, seen as a list. This raw pointer does not clear itself, so test
  // widget_ before using it.
  PaintedItemList* list_;
};

// A part of an item (its pill, its menu button), or, with no item, the text after the items.
class PaintedPartInterface : public PaintedInterfaceBase {
 public:
  PaintedPartInterface(QWidget* widget, PaintedItemList* list, QAccessibleInterface* item, int index, int part)
      : PaintedInterfaceBase(widget, list), item_(item), index_(index), part_(part) {}

  // An empty name stands for "not there": current() returns one when the widget, the item or the
  // part is gone, or when there is no trailer.
  bool isValid() const override { return widget_ && !current().name.isEmpty(); }
  QAccessibleInterface* parent() const override {
    return item_ ? item_ : widget_ ? QAccessible::queryAccessibleInterface(widget_) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name && widget_ ? current().name : QString();
  }
  QRect rect() const override { return isValid() ? global(current().rect) : QRect(); }
  QAccessible::Role role() const override {
    return current().pressable ? QAccessible::PushButton : QAccessible::StaticText;
  }
  QAccessible::State state() const override { return baseState(); }
  QStringList actionNames() const override { return current().pressable ? QStringList{pressAction()} : QStringList(); }
  void doAction(const QString& name) override {
    // The part is read anew here, since the one now at this position may no longer be pressable.
    if (isValid() && name == pressAction() && current().pressable) list_->pressAccessiblePart(index_, part_);
  }

 private:
  // If an item had three parts and now has one, the interface of part 2 gets an empty part and so
  // turns invalid instead of reading past the end.
  PaintedAccessiblePart current() const {
    if (!widget_) return {};
    if (!item_) return list_->accessibleTrailer();
    if (index_ >= list_->accessibleItemCount()) return {};
    const QList<PaintedAccessiblePart> parts = list_->accessibleParts(index_);
    return part_ < parts.size() ? parts[part_] : PaintedAccessiblePart{};
  }

  // Null for the trailer. Otherwise the item that made this part; it deletes its parts in its
  // destructor, so the pointer stays good for the part's lifetime.
  QAccessibleInterface* item_;
  int index_;
  int part_;
};

// One painted item. It finds its item again by position on every question, so it always
// answers for what the list shows now.
class PaintedItemInterface : public PaintedInterfaceBase {
 public:
  PaintedItemInterface(QWidget* widget, PaintedItemList* list, int index)
      : PaintedInterfaceBase(widget, list), index_(index) {}
  // Registered interfaces stay in Qt's cache until they are deleted by id, so the item has to
  // remove its parts itself.
  ~PaintedItemInterface() override {
    for (QAccessible::Id id : std::as_const(parts_)) QAccessible::deleteAccessibleInterface(id);
  }

  // Validity goes by position: the interface for index 5 turns invalid when the list shrinks to
  // five items and valid again when it grows.
  bool isValid() const override { return widget_ && index_ < list_->accessibleItemCount(); }
  int index() const { return index_; }
  QAccessibleInterface* parent() const override {
    return widget_ ? QAccessible::queryAccessibleInterface(widget_) : nullptr;
  }
  int childCount() const override { return isValid() ? int(list_->accessibleParts(index_).size()) : 0; }
  QAccessibleInterface* child(int part) const override {
    if (part < 0 || part >= childCount()) return nullptr;
    // Makes the missing parts in order, so that a place in parts_ equals the part number: asking
    // for part 2 first makes 0, 1 and 2. Ids left over after an item loses parts are kept for
    // reuse, and the childCount check above hides them.
    while (parts_.size() <= part) {
      auto* each =
          new PaintedPartInterface(widget_, list_, const_cast<PaintedItemInterface*>(this), index_, int(parts_.size()));
      parts_.append(QAccessible::registerAccessibleInterface(each));
    }
    return QAccessible::accessibleInterface(parts_[part]);
  }
  // Searching the parts made so far is enough, as a part that was never made cannot be asked
  // about.
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < parts_.size(); ++i) {
      if (QAccessible::accessibleInterface(parts_[i]) == child) return i;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    if (!isValid()) return nullptr;
    // Readers ask in screen coordinates, while the parts' rectangles are in the list's. Where
    // parts overlap, the first one wins.
    const QPoint local = widget_->mapFromGlobal(QPoint(x, y));
    const QList<PaintedAccessiblePart> parts = list_->accessibleParts(index_);
    for (int i = 0; i < parts.size(); ++i) {
      if (parts[i].rect.contains(local)) return child(i);
    }
    return nullptr;
  }
  QString text(QAccessible::Text kind) const override {
    if (!isValid()) return {};
    const PaintedAccessibleItem item = list_->accessibleItem(index_);
    return kind == QAccessible::Name ? item.name : kind == QAccessible::Description ? item.description : QString();
  }
  QRect rect() const override { return isValid() ? global(list_->accessibleItem(index_).rect) : QRect(); }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state = baseState();
    if (state.invalid) return state;
    const PaintedAccessibleItem item = list_->accessibleItem(index_);
    state.checkable = item.checkable;
    state.checked = item.checkable && item.checked;
    state.selectable = true;
    state.selected = item.selected;
    state.focusable = true;
    // The list may mark an item as current while the focus is elsewhere, so the widget's own focus
    // counts too.
    state.focused = item.focused && widget_->hasFocus();
    return state;
  }
  // Press is offered for each valid item, toggle only with a tick and the menu only with a menu
  // part; doAction tests the same conditions again, as the item may have changed since.
  QStringList actionNames() const override {
    if (!isValid()) return {};
    QStringList names{pressAction()};
    if (list_->accessibleItem(index_).checkable) names << toggleAction();
    if (list_->accessibleMenuPart(index_) >= 0) names << showMenuAction();
    return names;
  }
  void doAction(const QString& name) override {
    if (!isValid()) return;
    if (name == pressAction()) {
      list_->pressAccessibleItem(index_);
    } else if (name == toggleAction() && list_->accessibleItem(index_).checkable) {
      list_->toggleAccessibleItem(index_);
    } else if (name == showMenuAction()) {
      if (const int part = list_->accessibleMenuPart(index_); part >= 0) list_->pressAccessiblePart(index_, part);
    }
  }

 private:
  int index_;
  // Mutable because the const lookup child() fills it on demand.
  mutable QList<QAccessible::Id> parts_;
};

// The list. Each item's interface is made when it is first asked for, not the ones before it:
// a screen reader that looks at the focused card of a list of thousands costs one interface.
class PaintedListInterface : public QAccessibleWidget {
 public:
  PaintedListInterface(QWidget* widget, PaintedItemList* list) : QAccessibleWidget(widget, QAccessible::List), list_(list) {}
  // Deleting an item's interface also deletes its parts, through the item's destructor.
  ~PaintedListInterface() override {
    for (QAccessible::Id id : std::as_const(children_)) QAccessible::deleteAccessibleInterface(id);
    if (trailer_) QAccessible::deleteAccessibleInterface(trailer_);
  }

  // The trailer counts as one child after the items: three items and a hint make four children,
  // with the hint at index 3.
  int childCount() const override {
    return list_->accessibleItemCount() + (list_->accessibleTrailer().name.isEmpty() ? 0 : 1);
  }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    // The trailer's index moves with the number of items, so its id is kept apart from children_,
    // where it would take the place of a later item.
    if (index == list_->accessibleItemCount()) {
      if (!trailer_) {
        // The null item is what makes the part read accessibleTrailer; the two -1 values are
        // placeholders.
        trailer_ = QAccessible::registerAccessibleInterface(new PaintedPartInterface(widget(), list_, nullptr, -1, -1));
      }
      return QAccessible::accessibleInterface(trailer_);
    }
    auto found = children_.constFind(index);
    if (found == children_.constEnd()) {
      auto* item = new PaintedItemInterface(widget(), list_, index);
      found = children_.insert(index, QAccessible::registerAccessibleInterface(item));
    }
    return QAccessible::accessibleInterface(*found);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (const auto* item = dynamic_cast<const PaintedItemInterface*>(child)) {
      const auto found = children_.constFind(item->index());
      // Comparing the registered interface too keeps out an item of another list that has the same
      // index.
      if (found != children_.constEnd() && QAccessible::accessibleInterface(*found) == child) return item->index();
    }
    if (trailer_ && QAccessible::accessibleInterface(trailer_) == child) return list_->accessibleItemCount();
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
    const int items = list_->accessibleItemCount();
    const int item = list_->accessibleItemAt(local);
    // Answers with the item, not the part under the point; the item's own childAt finds the part.
    if (item >= 0) return child(item);
    if (childCount() > items && list_->accessibleTrailer().rect.contains(local)) return child(items);
    return nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    if (!widget()->hasFocus()) return nullptr;
    const int item = list_->accessibleFocusedItem();
    return item >= 0 ? child(item) : nullptr;
  }

 private:
  PaintedItemList* list_;
  mutable QHash<int, QAccessible::Id> children_;
  // 0 means that the trailer has not been made yet.
  mutable QAccessible::Id trailer_ = 0;
};

// The widgets that are painted lists. Readers ask the factory about every object, the web
// engine's too, whose classes carry no type information: casting one of those crashes, so the
// factory looks an object up here before it touches it.
QSet<const QObject*>& paintedLists() {
  static QSet<const QObject*> lists;
  return lists;
}

QAccessibleInterface* paintedListFactory(const QString&, QObject* object) {
  // Only the address is compared here, so an object that is not in the set is never dereferenced.
  // Returning null lets Qt try its other factories.
  if (!paintedLists().contains(object)) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (auto* list = dynamic_cast<PaintedItemList*>(widget)) return new PaintedListInterface(widget, list);
  return nullptr;
}

}  // namespace

int PaintedItemList::accessibleMenuPart(int index) const {
  const QList<PaintedAccessiblePart> parts = accessibleParts(index);
  for (int i = 0; i < parts.size(); ++i) {
    if (parts[i].pressable) return i;
  }
  return -1;
}

static void installPaintedItemAccessibility();

// May be called more than once for a widget: the set check keeps it to one entry and one
// connection.
void adoptPaintedItemAccessibility(QWidget* widget) {
  installPaintedItemAccessibility();
  const QObject* object = widget;
  if (!paintedLists().contains(object)) {
    paintedLists().insert(object);
    // The entry has to go with the widget, or a later object at the same address would be cast to
    // a QWidget by the factory. The lambda uses the address only as a key, as the widget part is
    // already destroyed by then.
    QObject::connect(widget, &QObject::destroyed, [object] { paintedLists().remove(object); });
  }
  // The query returns the cached interface, if there is one, without asking the factory. A plain
  // one is deleted, so that the next query makes a PaintedListInterface.
  QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(widget);
  if (cached && !dynamic_cast<PaintedListInterface*>(cached)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
  }
}

bool isMenuKey(const QKeyEvent* event) {
  // The keypad flag is dropped, but other modifiers must match exactly: Ctrl+Shift+F10 does not
  // count.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  return (event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
         (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

bool pressPaintedItemMenu(PaintedItemList& list, int index, const QKeyEvent* event) {
  // A negative index means no item and gives no part, so the key is reported as not taken.
  const int part = isMenuKey(event) && index >= 0 ? list.accessibleMenuPart(index) : -1;
  if (part < 0) return false;
  list.pressAccessiblePart(index, part);
  return true;
}

void drawKeyboardFocusRing(QPainter& painter, const QRectF& box, qreal radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(AppColors::seed), 2));
  painter.setBrush(Qt::NoBrush);
  // A 2 px pen is centred on its path, so moving the path in by 1 keeps the ring just inside the
  // box.
  painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
  painter.restore();
}

// This default describes the items one by one up to the first match, which is costly for long
// lists; they can override it, as they can accessibleItemAt.
int PaintedItemList::accessibleFocusedItem() const {
  for (int i = 0; i < accessibleItemCount(); ++i) {
    if (accessibleItem(i).focused) return i;
  }
  return -1;
}

int PaintedItemList::accessibleItemAt(const QPoint& local) const {
  for (int i = 0; i < accessibleItemCount(); ++i) {
    if (accessibleItem(i).rect.contains(local)) return i;
  }
  return -1;
}

static void installPaintedItemAccessibility() {
  // A static initialiser runs once, so later calls install nothing; the comma only supplies the
  // value.
  static const bool installed = (QAccessible::installFactory(paintedListFactory), true);
  (void)installed;
}

void PaintedItemFocus::itemsChanged(int count) {
  widget_->setFocusPolicy(count > 0 ? Qt::StrongFocus : Qt::NoFocus);
  // With current 4 and three items left this gives 2; with none left it gives -1, which means no
  // item.
  if (current_ >= count) current_ = count - 1;
  widget_->update();
}

void PaintedItemFocus::focusIn(Qt::FocusReason reason) {
  const int count = list_->accessibleItemCount();
  if (count == 0) return;
  if (reason == Qt::TabFocusReason) {
    moveTo(0);
  } else if (reason == Qt::BacktabFocusReason) {
    moveTo(count - 1);
  } else {
    // Other ways in, such as a click or the window becoming active, return to the last item, or to
    // the first if there was none.
    moveTo(std::clamp(current_, 0, count - 1));
  }
}

bool PaintedItemFocus::keyPress(QKeyEvent* event) {
  const int count = list_->accessibleItemCount();
  // Ctrl, Alt and Meta combinations are left to others. Shift passes because Shift+F10 needs it.
  if (count == 0 || event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return false;
  // Before the first focus current_ is -1, which counts as item 0 here.
  const int at = std::clamp(current_, 0, count - 1);
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
      // At either end the arrow is not taken, so the widget can pass the key on.
      if (at == 0) return false;
      moveTo(at - 1);
      return true;
    case Qt::Key_Down:
    case Qt::Key_Right:
      if (at == count - 1) return false;
      moveTo(at + 1);
      return true;
    case Qt::Key_Home:
      moveTo(0);
      return true;
    case Qt::Key_End:
      moveTo(count - 1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      list_->pressAccessibleItem(at);
      return true;
    case Qt::Key_Space:
      if (list_->accessibleItem(at).checkable) {
        list_->toggleAccessibleItem(at);
      } else {
        list_->pressAccessibleItem(at);
      }
      return true;
    case Qt::Key_Menu:
    case Qt::Key_F10:
      // Plain F10 comes here too, and isMenuKey turns it down.
      return pressPaintedItemMenu(*list_, at, event);
    default:
      return false;
  }
}

// With three items, Tab on the last gives target 3, out of range; the false answer tells the
// widget to let the focus leave the list.
bool PaintedItemFocus::focusNextPrev(bool next) {
  const int count = list_->accessibleItemCount();
  const int target = current_ + (next ? 1 : -1);
  if (!widget_->hasFocus() || current_ < 0 || target < 0 || target >= count) return false;
  moveTo(target);
  return true;
}

void PaintedItemFocus::paint(QPainter& painter, qreal radius) const {
  // The index is checked again because a repaint can come after the list shrank but before
  // itemsChanged.
  if (!widget_->hasFocus() || current_ < 0 || current_ >= list_->accessibleItemCount()) return;
  drawKeyboardFocusRing(painter, QRectF(list_->accessibleItem(current_).rect), radius);
}

// The index must be in range; the callers see to that.
void PaintedItemFocus::moveTo(int index) {
  current_ = index;
  const QRect rect = list_->accessibleItem(index).rect;
  // The item comes into view inside whatever scrolls the list.
  for (QWidget* up = widget_->parentWidget(); up; up = up->parentWidget()) {
    // Only the nearest scroll area is moved, and only if it has a widget to map into.
    if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget()) {
      const QPoint centre = widget_->mapTo(area->widget(), rect.center());
      // The margins are half the item plus 8: a 300 by 80 item asks for 158 and 48 around its
      // centre, so the whole item shows where the view has room.
      area->ensureVisible(centre.x(), centre.y(), rect.width() / 2 + 8, rect.height() / 2 + 8);
      break;
    }
  }
  widget_->update();
  if (widget_->hasFocus()) {
    QAccessibleEvent event(widget_, QAccessible::Focus);
    // Items come before the trailer among the children, so the item's index is also its child
    // index.
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
  }
}
