/*
 * Gives rows, row lists and chip buttons their screen reader interfaces, and implements the row
 * widget that acts as one control. A single factory picks the interface: rows are known by their
 * class, lists and chips by a dynamic property set when they are adopted. Mouse, keys and reader
 * actions on a row all end in activate() or requestMenu(), which check that the row is enabled
 * before emitting. List and row interfaces refer to each other directly, leaving out the list's
 * viewport between them.
 */
#include "app/shell/pressable_row.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>

#include "app/shell/kit_chip.h"
#include "app/shell/painted_item_accessible.h"

namespace {

QString plainButtonText(const QAbstractButton* button) {
  QString text = button->text();
  // Ampersands mark the shortcut letter in button text and are not part of the spoken name.
  text.remove(QLatin1Char('&'));
  return text;
}

// A kit chip: Press and Toggle both click it, SetFocus moves the keyboard to it.
class KitChipAccessible : public QAccessibleWidget {
 public:
  static bool made(QAccessibleInterface* ia) { return dynamic_cast<KitChipAccessible*>(ia) != nullptr; }
  explicit KitChipAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) {
      const QString name = button()->accessibleName();
      return name.isEmpty() ? plainButtonText(button()) : name;
    }
    // The tooltip stands in only while no description is set; otherwise the base class answers.
    if (kind == QAccessible::Description && button()->accessibleDescription().isEmpty()) return button()->toolTip();
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = button()->isCheckable();
    state.checked = button()->isChecked();
    state.pressed = button()->isDown();
    return state;
  }
  QStringList actionNames() const override {
    QStringList names;
    // A disabled chip offers neither press nor toggle, matching doAction, which ignores requests
    // while the button is disabled.
    if (button()->isEnabled()) {
      if (button()->isCheckable()) names << toggleAction();
      names << pressAction();
    }
    return names + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (!button()->isEnabled()) return;
    if (name == pressAction() || name == toggleAction()) {
      button()->click();
    } else if (name == setFocusAction()) {
      takeKeyboardFocus(button());
    } else {
      QAccessibleWidget::doAction(name);
    }
  }
};

// Finds the list a row widget sits in, or null. Item widgets are children of the list's viewport,
// so the list is two parents up; the property check leaves out lists that were not set up by
// makePressableRowList.
QListWidget* rowListOf(const QWidget* row) {
  QWidget* viewport = row->parentWidget();
  auto* list = viewport ? qobject_cast<QListWidget*>(viewport->parentWidget()) : nullptr;
  return list && list->property("pressableRowList").toBool() ? list : nullptr;
}

// A pressable row: Press activates it; its child widgets are its accessible children.
class PressableRowAccessible : public QAccessibleWidget {
 public:
  explicit PressableRowAccessible(PressableRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

  QAccessibleInterface* parent() const override {
    // Names the list rather than the viewport as parent, so going up from a row agrees with the
    // list's child(), which returns the row directly.
    if (QListWidget* list = rowListOf(row())) return QAccessible::queryAccessibleInterface(list);
    return QAccessibleWidget::parent();
  }
  PressableRow* row() const { return static_cast<PressableRow*>(widget()); }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectable = true;
    state.selected = row()->rowSelected();
    return state;
  }
  QStringList actionNames() const override {
    QStringList names;
    if (row()->isEnabled()) names << pressAction();
    if (row()->isEnabled() && row()->offersMenu()) names << showMenuAction();
    return names + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (!row()->isEnabled()) return;
    if (name == pressAction()) {
      row()->activate();
    } else if (name == showMenuAction()) {
      // A reader gives no pointer position, so the menu is asked for at the row's lower left
      // corner, as with the menu key.
      row()->requestMenu(row()->mapToGlobal(QPoint(0, row()->height())));
    } else if (name == setFocusAction()) {
      takeKeyboardFocus(row());
    } else {
      QAccessibleWidget::doAction(name);
    }
  }
};

// A list of row widgets: its children are the rows' widgets.
class PressableRowListAccessible : public QAccessibleWidget {
 public:
  explicit PressableRowListAccessible(QListWidget* list) : QAccessibleWidget(list, QAccessible::List) {}

  QListWidget* list() const { return static_cast<QListWidget*>(widget()); }
  // Null for an index out of range and for an item that has no widget, so callers must check
  // before using the result.
  QWidget* rowWidget(int index) const {
    return index >= 0 && index < list()->count() ? list()->itemWidget(list()->item(index)) : nullptr;
  }
  // Counts items, including those without a widget; child() returns null for these so that child
  // numbers stay equal to row numbers.
  int childCount() const override { return list()->count(); }
  QAccessibleInterface* child(int index) const override {
    QWidget* row = rowWidget(index);
    return row ? QAccessible::queryAccessibleInterface(row) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; child && i < list()->count(); ++i) {
      if (rowWidget(i) == child->object()) return i;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < list()->count(); ++i) {
      QWidget* row = rowWidget(i);
      // The point comes in screen coordinates, so each row's box is mapped to the screen first.
      // Hidden rows are passed over.
      if (row && row->isVisible() && QRect(row->mapToGlobal(QPoint(0, 0)), row->size()).contains(x, y)) {
        return child(i);
      }
    }
    return nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    // Climbs from the focused widget, so focus on a button inside a row still reports that row.
    // The loop ends with null when no ancestor is a row of this list.
    for (QWidget* focused = QApplication::focusWidget(); focused; focused = focused->parentWidget()) {
      if (rowListOf(focused) == list()) return QAccessible::queryAccessibleInterface(focused);
    }
    return nullptr;
  }
};

// Readers ask about every object, the web engine's too, whose classes carry no type information:
// only Qt's own casts look at one.
QAccessibleInterface* kitFactory(const QString&, QObject* object) {
  if (auto* list = qobject_cast<QListWidget*>(object); list && list->property("pressableRowList").toBool()) {
    return new PressableRowListAccessible(list);
  }
  if (auto* row = qobject_cast<PressableRow*>(object)) return new PressableRowAccessible(row);
  if (auto* button = qobject_cast<QAbstractButton*>(object); button && button->property("kitChip").toBool()) {
    return new KitChipAccessible(button);
  }
  // Null means the factory has no answer for the object, and Qt goes on to its other interfaces.
  return nullptr;
}

}  // namespace

void makePressableRowList(QListWidget* list) {
  installKitAccessibility();
  // Must be set before the query below, because the factory reads it: a first query then builds
  // the row list interface right away, and only one cached earlier has to be deleted.
  list->setProperty("pressableRowList", true);
  QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(list);
  if (cached && !dynamic_cast<PressableRowListAccessible*>(cached)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
  }
}

void adoptKitChipAccessibility(QAbstractButton* button) {
  installKitAccessibility();
  button->setProperty("kitChip", true);
  // A name set earlier made Qt answer for the button already (its change event asks for the
  // interface): that answer goes, so the next question gets the chip's. The same below.
  QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(button);
  if (cached && !KitChipAccessible::made(cached)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

void installKitAccessibility() {
  // The static's initializer runs once per process, so repeated calls from constructors don't add
  // the factory again.
  static const bool installed = (QAccessible::installFactory(kitFactory), true);
  (void)installed;
}

PressableRow::PressableRow(QWidget* parent) : QWidget(parent) {
  installKitAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
}

void PressableRow::activate() {
  if (isEnabled()) Q_EMIT activated();
}

void PressableRow::requestMenu(const QPoint& globalPosition) {
  if (isEnabled() && offersMenu_) Q_EMIT menuRequested(globalPosition);
}

void PressableRow::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  // Accepting the press keeps it from going on to the parent and makes this row the one that
  // receives the release.
  event->accept();
}

void PressableRow::mouseReleaseEvent(QMouseEvent* event) {
  // The flag is cleared before activated() goes out, and activate() comes last, so nothing here
  // touches the row after its handlers have run.
  const bool pressed = pressed_;
  pressed_ = false;
  // Letting go outside the row cancels the click, as on a button.
  if (pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
}

void PressableRow::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Only the keypad flag is let through, so Enter on the numeric keypad activates the row but
  // Ctrl+Enter does not.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
      !(event->modifiers() & ~Qt::KeypadModifier)) {
    activate();
    return;
  }
  // Without a menu the key goes to the base class and can reach a parent that handles it.
  if (offersMenu_ && isMenuKey(event)) {
    requestMenu(mapToGlobal(QPoint(0, height())));
    return;
  }
  QWidget::keyPressEvent(event);
}

void PressableRow::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void PressableRow::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void PressableRow::paintFocusRing(QPainter& painter, const QRectF& box, qreal radius) const {
  if (hasFocus()) drawKeyboardFocusRing(painter, box, radius);
}
