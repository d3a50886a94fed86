/*
 * Gives screen readers and UI tests an accessible tree for widgets that paint their items
 * themselves. A factory registered with Qt wraps such a widget in a list interface, which creates
 * one child interface per item when asked. A child stores an index and no item data: questions and
 * actions go back to the widget through PaintedItemList. Qt's accessibility cache holds the
 * children, and the list interface keeps their ids to remove them at its end.
 */
#include "features/boards/presentation/painted_item_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// One painted item. It finds its item again by position on every question, so it always
// answers for what the list shows now.
class PaintedItemInterface : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  PaintedItemInterface(QWidget* widget, PaintedItemList* list, int index) : widget_(widget), list_(list), index_(index) {}

  // The list and the widget are one object, so widget_ must be tested before list_ is used: only
  // the QPointer notices the deletion. When a list shrinks from 5 items to 3, the children 3 and 4
  // stay registered but turn invalid.
  bool isValid() const override { return widget_ && index_ < list_->accessibleItemCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return widget_ ? widget_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return widget_ ? QAccessible::queryAccessibleInterface(widget_) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QString text(QAccessible::Text kind) const override {
    if (!isValid()) return {};
    const PaintedAccessibleItem item = list_->accessibleItem(index_);
    return kind == QAccessible::Name ? item.name : kind == QAccessible::Description ? item.description : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect local = list_->accessibleItem(index_).rect;
    // Only the corner needs mapping, because moving from widget to screen coordinates leaves the
    // size as it is.
    return QRect(widget_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const PaintedAccessibleItem item = list_->accessibleItem(index_);
    state.checkable = true;
    state.checked = item.checked;
    state.selectable = true;
    state.selected = item.selected;
    state.focusable = false;
    return state;
  }
  // Qt finds the press and toggle actions through this cast; without it the item would show but
  // could not be operated.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
  void doAction(const QString& name) override {
    if (!isValid()) return;
    if (name == pressAction()) list_->pressAccessibleItem(index_);
    if (name == toggleAction()) list_->toggleAccessibleItem(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<QWidget> widget_;
  PaintedItemList* list_;
  int index_;
};

class PaintedListInterface : public QAccessibleWidget {
 public:
  PaintedListInterface(QWidget* widget, PaintedItemList* list) : QAccessibleWidget(widget, QAccessible::List), list_(list) {}
  ~PaintedListInterface() override {
    // Registered interfaces belong to Qt's cache, so they are removed by id and not deleted
    // directly.
    for (QAccessible::Id id : std::as_const(children_)) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return list_->accessibleItemCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    // Fills the gap up to the asked index, so that a position in children_ equals the item's
    // index. Asking for child 2 first registers 0, 1 and 2; later calls reuse them.
    while (children_.size() <= index) {
      auto* item = new PaintedItemInterface(widget(), list_, int(children_.size()));
      children_.append(QAccessible::registerAccessibleInterface(item));
    }
    return QAccessible::accessibleInterface(children_[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < children_.size(); ++i) {
      // Compares identities, so a child not yet handed out by child() is not found.
      if (QAccessible::accessibleInterface(children_[i]) == child) return i;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // Accessibility clients ask in screen coordinates, while item rectangles are in the list's
    // own.
    const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < childCount(); ++i) {
      if (list_->accessibleItem(i).rect.contains(local)) return child(i);
    }
    return nullptr;
  }

 private:
  PaintedItemList* list_;
  mutable QList<QAccessible::Id> children_;
};

QAccessibleInterface* paintedListFactory(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  // PaintedItemList is no base of QWidget, so this cast searches the object's real type. A null
  // result leaves other widgets to Qt's remaining factories.
  if (auto* list = dynamic_cast<PaintedItemList*>(widget)) return new PaintedListInterface(widget, list);
  return nullptr;
}

}  // namespace

void installPaintedItemAccessibility() {
  // The static's initializer runs on the first call alone, so repeated calls do not register the
  // factory again.
  static const bool installed = (QAccessible::installFactory(paintedListFactory), true);
  (void)installed;
}
