/*
 * Presents the items painted in a scene to screen readers as if they were child widgets, and
 * steers Tab between them. Once the factory is installed, Qt's accessibility layer asks it for the
 * view's interface, which lists the visible parts of the scene after the view's own children. A
 * part gets its interface the first time one is requested and keeps it until the part is
 * destroyed. Actions travel back through that interface to the part's pressPart(). Tab keys go
 * through the onTabKey callback, whose false result lets the focus leave the view.
 */
#include "features/stickies/presentation/sticky_parts_view.h"

#include <QAccessibleWidget>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include "app/shell/kit_chip.h"

namespace {

// Takes the scene's first view. The result is null for an item outside a scene, a scene without
// views, or a first view of another class, so callers must test it.
StickyPartsView* viewOf(QGraphicsItem* item) {
  if (!item || !item->scene() || item->scene()->views().isEmpty()) {
    return nullptr;
  }
  return qobject_cast<StickyPartsView*>(item->scene()->views().constFirst());
}

// A field reads its text to screen readers through the text interface.
class PartInterface : public QAccessibleInterface,
                      public QAccessibleActionInterface,
                      public QAccessibleTextInterface {
 public:
  // The part is held as a bare pointer: its destructor deletes this interface, so the interface
  // must not be deleted elsewhere or outlive the part.
  explicit PartInterface(StickyAccessiblePart* part) : part_(part) {}

  // Worked out afresh on each call, so a hidden part turns invalid and becomes valid again when
  // shown, with the same interface.
  bool isValid() const override { return view() != nullptr; }
  // A part need not be a QObject (a text field is a plain QGraphicsItem), which is why interfaces
  // are registered and found by id.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    StickyPartsView* shown = view();
    return shown ? shown->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    StickyPartsView* shown = view();
    return shown ? QAccessible::queryAccessibleInterface(shown) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return part_->partName();
    if (kind == QAccessible::Value) return part_->partValue();
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    StickyPartsView* shown = view();
    if (!shown) return {};
    // Mapping a scene rectangle yields a polygon, as the view may be transformed, so its bounding
    // box is used. Only the corner is then moved to screen coordinates: with the viewport at (100,
    // 200), a local corner (10, 20) becomes (110, 220) and the size stays.
    const QRect local = shown->mapFromScene(part_->partItem()->sceneBoundingRect()).boundingRect();
    return QRect(shown->viewport()->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return part_->partRole(); }
  QAccessible::State state() const override {
    QAccessible::State state;
    StickyPartsView* shown = view();
    state.invisible = !shown || !shown->isVisible();
    if (part_->partRole() == QAccessible::CheckBox) {
      state.checkable = true;
      state.checked = part_->partChecked();
    }
    if (part_->partRole() == QAccessible::EditableText) {
      state.editable = true;
      state.focusable = true;
      state.focused = part_->partFocused();
    }
    return state;
  }
  // The casts matter because the caller receives a void pointer: with several base classes, each
  // interface lies at its own address inside this object. Parts that are not editable text get no
  // text interface.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    if (type == QAccessible::TextInterface && part_->partRole() == QAccessible::EditableText) {
      return static_cast<QAccessibleTextInterface*>(this);
    }
    return nullptr;
  }
  QStringList actionNames() const override {
    switch (part_->partRole()) {
      case QAccessible::CheckBox:
        return {toggleAction(), pressAction()};
      case QAccessible::EditableText:
        return {setFocusAction()};
      default:
        return {pressAction()};
    }
  }
  void doAction(const QString& name) override {
    // Refuses names the part's role does not offer, and does nothing once the part is hidden, so
    // view() is not null below.
    if (!isValid() || !actionNames().contains(name)) return;
    // A field entered this way takes the keys: the board gets the window's keyboard first.
    if (name == setFocusAction()) takeKeyboardFocus(view());
    part_->pressPart();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  // The text, read only: typing goes through the focused editor.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  // The end is exclusive: for "hello", start 1 and end 3 give mid(1, 2), which is "el".
  QString text(int start, int end) const override { return part_->partValue().mid(start, end - start); }
  int characterCount() const override { return int(part_->partValue().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  StickyPartsView* view() const { return part_->partItem()->isVisible() ? viewOf(part_->partItem()) : nullptr; }

  StickyAccessiblePart* part_;
};

// Child indexes run through the widget's own children first, then the parts: with one own child
// and three parts the count is 4, and index 2 is the second part. The parts are read again on each
// call, so indexes shift when items appear or hide.
class PartsViewInterface : public QAccessibleWidget {
 public:
  explicit PartsViewInterface(StickyPartsView* view) : QAccessibleWidget(view, QAccessible::Pane) {}

  int childCount() const override { return QAccessibleWidget::childCount() + int(parts().size()); }
  QAccessibleInterface* child(int index) const override {
    const int own = QAccessibleWidget::childCount();
    if (index < own) return QAccessibleWidget::child(index);
    const QList<StickyAccessiblePart*> shown = parts();
    // A part may have gone since the caller asked for the count, so an index past the end gives
    // null.
    return index - own < shown.size() ? shown.at(index - own)->accessibleInterface() : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const QList<StickyAccessiblePart*> shown = parts();
    for (int i = 0; i < shown.size(); ++i) {
      // Comparing pointers works because a part keeps returning the same registered interface. The
      // search creates interfaces for the parts it passes that have none yet.
      if (shown.at(i)->accessibleInterface() == child) return QAccessibleWidget::childCount() + i;
    }
    return QAccessibleWidget::indexOfChild(child);
  }

 private:
  QList<StickyAccessiblePart*> parts() const { return static_cast<StickyPartsView*>(widget())->accessibleParts(); }
};

// Null for other objects lets Qt go on to its other factories.
QAccessibleInterface* partsViewFactory(const QString&, QObject* object) {
  if (auto* view = qobject_cast<StickyPartsView*>(object)) {
    return new PartsViewInterface(view);
  }
  return nullptr;
}

}  // namespace

StickyAccessiblePart::~StickyAccessiblePart() {
  // An id of 0 means no interface was ever requested, so there is nothing to delete.
  if (accessibleId_ != 0) {
    QAccessible::deleteAccessibleInterface(accessibleId_);
  }
}

QAccessibleInterface* StickyAccessiblePart::accessibleInterface() {
  if (accessibleId_ == 0) {
    accessibleId_ = QAccessible::registerAccessibleInterface(new PartInterface(this));
  }
  return QAccessible::accessibleInterface(accessibleId_);
}

StickyPartsView::StickyPartsView(QWidget* parent) : QGraphicsView(parent) {
  // The static makes this run with the first view only; the comma expression gives the void call a
  // value to initialise it with.
  static const bool installed = (QAccessible::installFactory(partsViewFactory), true);
  Q_UNUSED(installed);
}

QList<StickyAccessiblePart*> StickyPartsView::accessibleParts() const {
  QList<StickyAccessiblePart*> parts;
  if (!scene()) return parts;
  for (QGraphicsItem* item : scene()->items(Qt::AscendingOrder)) {
    // The cast crosses between two unrelated base classes of the same object, so it needs run-time
    // type information; items that are not parts give null. Parts come in stacking order, lowest
    // first, including those scrolled out of sight.
    if (auto* part = dynamic_cast<StickyAccessiblePart*>(item); part && item->isVisible()) {
      parts.append(part);
    }
  }
  return parts;
}

// Tab is caught here because QWidget's own event handling would use it to move the focus before
// keyPressEvent sees it. With Ctrl or Alt held it takes the normal path.
bool StickyPartsView::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && onTabKey) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      // Shift+Tab may arrive as Backtab or as Tab with Shift, and both count as backwards.
      const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
      // The fields come first; past the last one the focus leaves the view as usual.
      if (!onTabKey(forward)) QAbstractScrollArea::focusNextPrevChild(forward);
      key->accept();
      return true;
    }
  }
  return QGraphicsView::event(event);
}

void StickyPartsView::focusInEvent(QFocusEvent* event) {
  QGraphicsView::focusInEvent(event);
  // Tabbing into the view enters its first (or, backwards, its last) field.
  const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  // Runs after the base class, which may have given the focus back to an item in the scene; that
  // item then keeps it. A mouse click or window activation has another reason and enters no field
  // here.
  if (tabbed && onTabKey && scene() && !scene()->focusItem()) onTabKey(event->reason() == Qt::TabFocusReason);
}
