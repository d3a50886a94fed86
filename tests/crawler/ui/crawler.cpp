/*
 * Walks the accessible tree of a page's regions and checks that controls have names, react to
 * their actions and typed text, and are reached by Tab. An effect is found by comparison: a text
 * snapshot of the window before and after, along with the controller's change count, the host's
 * calls and the clipboard. Since an action may rebuild the page, the checks keep a control's key
 * and look it up again. crawlPage runs names first, then the Tab walk, the fields and the other
 * actions. Failures do not stop the crawl, and tally_ gathers the numbers for table().
 */
#include "crawler/ui/crawler.h"

#include <QAbstractItemView>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <iostream>

#include "app/desktop/desktop_shell.h"
#include "app/shell/snack_bar.h"
#include "app/state/workspace_controller.h"
#include "support/fake_host.h"

namespace {

// How long an action may take to show what it did: far beyond any real reaction, so only a
// control that does nothing waits it out.
constexpr int kReactMs = 5000;
// How long a typed text may take to change the page before its field counts as one that only
// holds text (a form field); such a field is not compared.
constexpr int kTypedReactMs = 1500;
// What an empty field gets before the actions run (numbers fit most tool inputs).
constexpr char kProbeText[] = "1";
// What the text check types and sets: a word of the seeded records, so a search finds it.
const QString kSearchProbe = QStringLiteral("周报");

// These roles count as controls even without an action. Any other role, such as plain text, needs
// an action, a pointer cursor or a place in an item view.
const QSet<QAccessible::Role>& controlRoles() {
  static const QSet<QAccessible::Role> roles = {
      QAccessible::PushButton,     QAccessible::CheckBox,   QAccessible::RadioButton,
      QAccessible::ComboBox,       QAccessible::EditableText, QAccessible::SpinBox,
      QAccessible::Slider,         QAccessible::PageTab,    QAccessible::Link,
      QAccessible::ButtonMenu,     QAccessible::ButtonDropDown, QAccessible::ButtonDropGrid,
      QAccessible::Dial,           QAccessible::HotkeyField};
  return roles;
}

// The role alone is not enough: viewItem also wants a Qt item view close above it, so a painted
// list's rows are not taken for view items.
const QSet<QAccessible::Role>& itemRoles() {
  static const QSet<QAccessible::Role> roles = {QAccessible::ListItem,     QAccessible::TreeItem,
                                                QAccessible::Cell,         QAccessible::Row,
                                                QAccessible::ColumnHeader, QAccessible::RowHeader};
  return roles;
}

// The words go into snapshot lines and control keys. A role without a word, such as Dial, appears
// as its number, so two such roles still differ.
QString roleText(QAccessible::Role role) {
  static const QMap<QAccessible::Role, QString> names = {
      {QAccessible::PushButton, "button"},   {QAccessible::CheckBox, "check"},
      {QAccessible::RadioButton, "radio"},   {QAccessible::ComboBox, "combo"},
      {QAccessible::EditableText, "edit"},   {QAccessible::SpinBox, "spin"},
      {QAccessible::Slider, "slider"},       {QAccessible::PageTab, "tab"},
      {QAccessible::Link, "link"},           {QAccessible::ButtonMenu, "menubutton"},
      {QAccessible::ListItem, "item"},       {QAccessible::TreeItem, "treeitem"},
      {QAccessible::StaticText, "text"},     {QAccessible::Cell, "cell"},
      {QAccessible::Grouping, "group"},      {QAccessible::Client, "client"},
      {QAccessible::List, "list"},           {QAccessible::Tree, "tree"},
      {QAccessible::Table, "table"},         {QAccessible::Row, "row"}};
  return names.value(role, QString::number(int(role)));
}

// Taking the focus does not count as doing something: a control that offers nothing else gets an
// empty list here and is reported if it shows a pointer cursor.
QStringList actionsOf(QAccessibleInterface* iface) {
  QAccessibleActionInterface* actions = iface->actionInterface();
  if (!actions) return {};
  QStringList names = actions->actionNames();
  names.removeAll(QAccessibleActionInterface::setFocusAction());
  return names;
}

// The widget an interface stands for, or the nearest one it lives in.
QWidget* widgetOf(QAccessibleInterface* iface) {
  // A view's item has no widget of its own, so the climb ends at a widget around it and many items
  // share one. The result is null when no ancestor is a widget.
  for (QAccessibleInterface* at = iface; at; at = at->parent()) {
    if (auto* widget = qobject_cast<QWidget*>(at->object())) return widget;
  }
  return nullptr;
}

// Whether a pointer user is shown that they can click or drag it.
bool pointerTarget(QWidget* widget) {
  // cursor() falls back to the parent's cursor, so without the attribute test every label inside a
  // clickable card would count as clickable too.
  if (!widget || !widget->testAttribute(Qt::WA_SetCursor)) return false;
  const Qt::CursorShape shape = widget->cursor().shape();
  return shape == Qt::PointingHandCursor || shape == Qt::OpenHandCursor;
}

// An item of one of Qt's item views: the view takes the keyboard, the item is named.
bool viewItem(QAccessibleInterface* iface) {
  if (!itemRoles().contains(iface->role())) return false;
  QAccessibleInterface* parent = iface->parent();
  // Two levels cover an item directly under its view and a cell inside a row; anything deeper is
  // treated as an ordinary object.
  for (int depth = 0; parent && depth < 2; ++depth, parent = parent->parent()) {
    if (qobject_cast<QAbstractItemView*>(parent->object())) return true;
  }
  return false;
}

// withChecked is false for the control under test: its own tick must stay out of the text, or
// flipping it would pass for an effect on the page.
QString stateText(const QAccessible::State& s, bool withChecked) {
  QString text;
  if (withChecked && s.checked) text += QStringLiteral(" checked");
  if (s.selected) text += QStringLiteral(" selected");
  if (s.expanded) text += QStringLiteral(" expanded");
  if (s.collapsed) text += QStringLiteral(" collapsed");
  if (s.disabled) text += QStringLiteral(" disabled");
  return text;
}

// Writes one line for each visible object as role|object name|name|value|state, indented by depth:
// a disabled button "Save" at depth 2 gives "  button||Save|| disabled". For the object passed as
// own, the tick, an edit's value and the children are left out, so what remains different is an
// effect elsewhere.
void describe(QAccessibleInterface* iface, int depth, const QAccessibleInterface* own, QStringList& out) {
  if (!iface || !iface->isValid()) return;
  const QAccessible::State s = iface->state();
  if (s.invisible) return;
  const bool isOwn = iface == own;
  // The object's name tells apart the unnamed parts a page swaps (a list for its results).
  const QObject* object = iface->object();
  out << QString(depth, u' ') + roleText(iface->role()) + u'|' + (object ? object->objectName() : QString()) + u'|' +
             iface->text(QAccessible::Name) + u'|' +
             (isOwn && iface->role() == QAccessible::EditableText ? QString() : iface->text(QAccessible::Value)) +
             u'|' + stateText(s, !isOwn);
  // A scroll bar moves with its view; the control left out is left out whole, its parts too.
  if (iface->role() == QAccessible::ScrollBar || isOwn) return;
  const int count = iface->childCount();
  for (int i = 0; i < count; ++i) describe(iface->child(i), depth + 1, own, out);
}

// Types the text key by key, any script: a key that carries its text as an input method's does.
void typeInto(QWidget* field, const QString& text) {
  for (const QChar c : text) {
    if (c == u'\n') {
      QTest::keyClick(field, Qt::Key_Return);
      continue;
    }
    // Qt's key codes for ASCII letters and digits equal the upper-case character, so "a" is sent
    // as Key_A. A character such as 周 has no key code and goes as Key_unknown, with the text in
    // the event.
    const int key = c.unicode() < 0x80 && c.isLetterOrNumber() ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &release);
  }
}

// Such an editor inserts a tab instead of passing the focus on, so the Tab walk must leave it
// another way. Read-only editors are not counted.
bool tabTakingEditor(QWidget* widget) {
  if (auto* edit = qobject_cast<QTextEdit*>(widget)) return !edit->tabChangesFocus() && !edit->isReadOnly();
  if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) return !edit->tabChangesFocus() && !edit->isReadOnly();
  return false;
}

// Focus given to a widget with a proxy lands on the proxy, so the Tab walk has to compare against
// the end of that chain.
QWidget* focusTarget(QWidget* widget) {
  while (widget && widget->focusProxy()) widget = widget->focusProxy();
  return widget;
}

// Tool-tip windows are left out because the notices float in them; counted here, a toast would be
// closed as if it were a dialog.
QList<QWidget*> shownWindows() {
  QList<QWidget*> shown;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowType() != Qt::ToolTip &&
        (widget->windowType() == Qt::Popup || widget->windowType() == Qt::Dialog ||
         widget->windowType() == Qt::Window || widget->windowType() == Qt::Tool ||
         widget->windowType() == Qt::Sheet)) {
      shown << widget;
    }
  }
  return shown;
}

// Closes every window that opens while it lives (a dialog, a menu, a list's popup), modal
// loops included, and remembers that one opened.
class WindowCloser {
 public:
  // The windows in before_ are only compared by address, so it does no harm if one of them is
  // deleted meanwhile.
  explicit WindowCloser(QList<QWidget*> before) : before_(std::move(before)) {
    // A modal dialog runs its own event loop inside doAction. The timer still fires in that loop
    // and closes the dialog, which lets doAction return.
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { closeNew(); });
    timer_.start();
  }
  // The last sweep catches a window that opened after the latest tick.
  ~WindowCloser() {
    timer_.stop();
    closeNew();
  }
  bool opened() const { return !seen_.isEmpty(); }
  const QStringList& seen() const { return seen_; }

  // Can run any number of times, from the timer or by a direct call. Names stay in seen_ after the
  // window is closed, so opened() remains true for the rest of the check.
  void closeNew() {
    for (QWidget* widget : shownWindows()) {
      if (before_.contains(widget)) continue;
      const QString name = QString::fromLatin1(widget->metaObject()->className()) + u':' + widget->objectName();
      if (!seen_.contains(name)) seen_ << name;
      if (auto* menu = qobject_cast<QMenu*>(widget)) {
        menu->close();
      } else if (auto* dialog = qobject_cast<QDialog*>(widget)) {
        // Rejected ends the dialog as a cancel does, so a caller waiting for acceptance does not
        // carry out its work.
        dialog->done(QDialog::Rejected);
      } else {
        // A widget may refuse close() in its close event; hide() takes it off the screen all the
        // same.
        widget->close();
        widget->hide();
      }
    }
  }

 private:
  QList<QWidget*> before_;
  QStringList seen_;
  QTimer timer_;
};

// The first lines two snapshots differ in, for a failure's message.
std::string differenceOf(const QStringList& before, const QStringList& after) {
  // Lines are compared by presence, not position: from {a, b} to {a, c} the result is "+ c / - b",
  // while a line that only moved does not show. New lines come first and four are kept at most.
  QStringList lines;
  for (const QString& line : after) {
    if (!before.contains(line)) lines << QStringLiteral("+ ") + line.trimmed();
  }
  for (const QString& line : before) {
    if (!after.contains(line)) lines << QStringLiteral("- ") + line.trimmed();
  }
  return lines.mid(0, 4).join(QStringLiteral(" / ")).toStdString();
}

bool matchesWildcard(const char* pattern, const QString& text) {
  // The converted pattern must match the whole text, so 排序 does not match 拖动排序. A star also
  // matches an empty name but does not cross a "/".
  const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(QString::fromUtf8(pattern)));
  return re.match(text).hasMatch();
}

}  // namespace

// One control as a single walk saw it. The interface and widget are borrowed and can go when the
// page redraws, so code that waits or acts keeps the key and finds the control again.
struct Crawler::Control {
  QString key;
  QString name;
  QAccessible::Role role = QAccessible::NoRole;
  QAccessibleInterface* iface = nullptr;
  QWidget* widget = nullptr;  // the widget it lives in
  int region = -1;
  QStringList actions;
  bool item = false;     // an item of a Qt item view
  bool pointer = false;  // a widget with a pointer cursor
  bool enabled = true;
  bool checked = false;
  bool selected = false;  // the chosen row or tile of its list
};

Crawler::Crawler(QWidget* window, DesktopShell& shell, WorkspaceController& controller, FakeHost& host)
    : window_(window), shell_(shell), controller_(controller), host_(host) {
  QObject::connect(&controller_, &WorkspaceController::changed, window_, [this] { ++changes_; });
}

// With a null own the whole window is described. Notices are added from their tool-tip windows, so
// an action that only raises a toast still counts as having shown something.
QStringList Crawler::snapshot(const QAccessibleInterface* own) const {
  QStringList out;
  describe(QAccessible::queryAccessibleInterface(window_), 0, own, out);
  // Toasts and snack bars float above the window.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible() || widget->windowType() != Qt::ToolTip) continue;
    for (QLabel* label : widget->findChildren<QLabel*>()) out << QStringLiteral("notice|") + label->text();
  }
  return out;
}

// Called before a snapshot is taken: a notice left by an earlier action would otherwise vanish
// during the wait and pass for a reaction.
void Crawler::quietNotices() {
  shell_.services().hidePlanMessageToast();
  if (SnackBar* bar = SnackBar::existing(window_)) bar->hide();
  QApplication::processEvents();
}

// Goes depth first and builds each key from the path: two buttons 删除 directly in region 0 become
// "0/button:删除#0" and "0/button:删除#1". The name is part of the key, so a control that renames
// itself is not found again under its old key.
std::vector<Crawler::Control> Crawler::controlsUnder(const QList<QWidget*>& regions) const {
  std::vector<Control> found;
  std::function<void(QAccessibleInterface*, const QString&, int)> walk = [&](QAccessibleInterface* iface,
                                                                              const QString& path, int region) {
    // Counts like-named siblings of one parent only, so a change elsewhere on the page does not
    // renumber them.
    QMap<QString, int> seen;
    const int count = iface->childCount();
    for (int i = 0; i < count; ++i) {
      QAccessibleInterface* child = iface->child(i);
      if (!child || !child->isValid()) continue;
      const QAccessible::State s = child->state();
      // An invisible object is skipped with everything below it.
      if (s.invisible || child->role() == QAccessible::ScrollBar) continue;
      Control control;
      control.iface = child;
      control.role = child->role();
      control.name = child->text(QAccessible::Name).trimmed();
      const QString step = roleText(control.role) + u':' + control.name;
      control.key = path + u'/' + step + u'#' + QString::number(seen[step]++);
      control.widget = widgetOf(child);
      control.region = region;
      control.actions = actionsOf(child);
      control.item = viewItem(child);
      // The object must be a widget itself: for an item inside a view, control.widget is the
      // view's, and its cursor says nothing about the item.
      control.pointer = qobject_cast<QWidget*>(child->object()) && pointerTarget(control.widget);
      control.enabled = !s.disabled;
      control.checked = s.checked;
      control.selected = s.selected;
      const bool isControl = controlRoles().contains(control.role) || control.item || !control.actions.isEmpty() ||
                             control.pointer;
      if (isControl) found.push_back(control);
      // A field, a list of choices or a spin box is one control; its parts are its own.
      if (control.role == QAccessible::EditableText || control.role == QAccessible::ComboBox ||
          control.role == QAccessible::SpinBox) {
        // Walking on would list a spin box's inner edit or a combo's list as controls of their own
        // and test them twice.
        continue;
      }
      walk(child, control.key, region);
    }
  };
  // Hidden or null regions are skipped but keep their index, so a region's number means the same
  // on a page without a middle pane.
  for (int r = 0; r < regions.size(); ++r) {
    QWidget* region = regions[r];
    if (!region || !region->isVisible()) continue;
    walk(QAccessible::queryAccessibleInterface(region), QString::number(r), r);
  }
  return found;
}

// Makes a fresh walk at each call, so the interface it returns belongs to the page as it is now.
// Nothing is returned when the control has gone or changed its name.
std::optional<Crawler::Control> Crawler::controlAt(const QList<QWidget*>& regions, const QString& key) const {
  for (const Control& control : controlsUnder(regions)) {
    if (control.key == key) return control;
  }
  return std::nullopt;
}

// The first entry that fits on check, page and name wins, so its reason is the one reported.
const CrawlException* Crawler::exception(const QString& where, const QString& name, const char* check) {
  for (const CrawlException& entry : crawlExceptions()) {
    if (qstrcmp(entry.check, check) != 0) continue;
    if (!matchesWildcard(entry.where, where)) continue;
    if (!matchesWildcard(entry.control, name)) continue;
    return &entry;
  }
  return nullptr;
}

// Has a side effect: a match is recorded as used. Callers that ask it last in a condition
// therefore record only exceptions that really held back a failure.
bool Crawler::spared(const QString& where, const QString& name, const char* check) {
  const CrawlException* entry = exception(where, name, check);
  if (!entry) return false;
  tally_.exceptionsHit.insert(QString::fromUtf8(entry->where) + QStringLiteral(" | ") +
                                  QString::fromUtf8(entry->control) + QStringLiteral(" | ") + QString::fromUtf8(check),
                              QString::fromUtf8(entry->reason));
  return true;
}

// The name handed to spared is empty here, so only an entry whose pattern matches empty text, such
// as "*", can excuse it.
void Crawler::checkName(const QString& where, const Control& control) {
  if (!control.name.isEmpty() || spared(where, control.name, "name")) return;
  ADD_FAILURE() << "crawler: " << where.toStdString() << ": a " << roleText(control.role).toStdString()
                << " has no accessible name (" << control.key.toStdString() << ", "
                << (control.widget ? control.widget->metaObject()->className() : "") << ")";
}

// Expects the page to be on screen already. The controls are listed once, before anything is
// pressed; the later checks take only their keys and return quietly when a control has gone
// meanwhile.
void Crawler::crawlPage(const QString& where, const QList<QWidget*>& regions, const std::function<void()>& restore) {
  SCOPED_TRACE(where.toStdString());
  tally_.pages << where;
  const std::vector<Control> controls = controlsUnder(regions);
  tally_.controls += int(controls.size());
  // CRAWLER_DUMP=1 lists what the crawl sees, for whoever reads a failure.
  if (qEnvironmentVariableIsSet("CRAWLER_DUMP")) {
    for (const Control& control : controls) {
      std::cout << "control " << control.key.toStdString() << " [" << control.actions.join(u',').toStdString() << "]"
                << (control.pointer ? " pointer" : "") << "\n";
    }
    std::cout << snapshot().join(u'\n').toStdString() << std::endl;
  }
  // Disabled controls must have a name as well, but a missing action is reported only for enabled
  // ones.
  for (const Control& control : controls) {
    checkName(where, control);
    if (control.pointer && control.enabled && control.actions.isEmpty() && !spared(where, control.name, "action")) {
      ADD_FAILURE() << "crawler: " << where.toStdString() << ": \"" << control.name.toStdString()
                    << "\" takes a pointer's click but has no accessible action (" << control.key.toStdString() << ")";
    }
  }
  // Done before any field or button is used, so the walk sees the page as it was opened.
  checkTabOrder(where, regions);
  // The fields first: a press may leave the page in another mode (the trash, a filter).
  for (const Control& control : controls) {
    if (control.enabled && !control.item && control.role == QAccessible::EditableText) {
      checkText(where, regions, control.key, restore);
    }
  }
  for (const Control& control : controls) {
    if (control.enabled && !control.item && control.role != QAccessible::EditableText && !control.actions.isEmpty()) {
      checkActions(where, regions, control.key, restore);
    }
  }
}

// The short wait gives the page time to look as before, but its result is dropped: an action that
// stored something leaves a lasting difference, and the next check starts from a new snapshot.
void Crawler::settleBack(const QStringList& before, const std::function<void()>& restore) {
  if (restore) restore();
  static_cast<void>(QTest::qWaitFor([&] { return snapshot() == before; }, 200));
}

// Tries the control's actions one after another and settles the page after each. The control is
// looked up again every time, and the check ends when it has gone, is disabled or no longer offers
// the action.
void Crawler::checkActions(const QString& where, const QList<QWidget*>& regions, const QString& key,
                           const std::function<void()>& restore) {
  const auto find = [&] { return controlAt(regions, key); };
  std::optional<Control> control = find();
  if (!control) return;
  const QString name = control->name;
  const QStringList actions = control->actions;
  for (const QString& action : actions) {
    control = find();
    if (!control || !control->enabled || !control->actions.contains(action)) return;
    const bool toggle = action == QAccessibleActionInterface::toggleAction();
    // Every action other than Toggle, such as opening a menu or increasing a value, is looked up
    // in the exceptions as "press".
    if (spared(where, name, toggle ? "toggle" : "press")) continue;
    tally_.actions[action] += 1;
    quietNotices();
    const QStringList before = snapshot();
    // A second snapshot without the control's own tick; the toggle branch compares against it to
    // tell a real effect from a mere change of look.
    const QStringList beforeOwn = snapshot(control->iface);
    const bool wasChecked = control->checked;
    const bool wasChosen = control->checked || control->selected;
    // The ticks of all controls are kept, because choosing one of a radio group clears another
    // that must be put back later.
    QMap<QString, bool> checkedBefore;
    for (const Control& each : controlsUnder(regions)) checkedBefore.insert(each.key, each.checked);
    const int changesBefore = changes_;
    const size_t callsBefore = host_.calls.size();
    const QString clipboardBefore = QGuiApplication::clipboard()->text();
    // Catches effects the accessible tree does not show: a change in the state, a call to the
    // host, or new text on the clipboard.
    const auto stored = [&] {
      return changes_ != changesBefore || host_.calls.size() != callsBefore ||
             QGuiApplication::clipboard()->text() != clipboardBefore;
    };
    // Must exist before doAction: if the action opens a modal dialog, only this object's timer can
    // end it.
    WindowCloser closer(shownWindows());
    QAccessibleInterface* iface = control->iface;
    iface->actionInterface()->doAction(action);
    const std::string at = where.toStdString() + ": \"" + name.toStdString() + "\" " + action.toStdString();
    if (toggle) {
      // Whatever the toggle does beyond its own tick: a window, a change kept, the page.
      std::optional<Control> after;
      // Also refreshes after, which the waits below read. A control that has disappeared is no
      // proof by itself; a window or a stored change must show the effect.
      const auto elsewhere = [&] {
        after = find();
        return closer.opened() || stored() || (after && snapshot(after->iface) != beforeOwn);
      };
      // Ends at the first sign of life, which may be the tick alone. If the tick flips after 20 ms
      // and the state changes after 300 ms, the second wait below still catches the change.
      const bool acted = QTest::qWaitFor(
          [&] { return elsewhere() || (after && after->checked != wasChecked); }, kReactMs);
      const bool flipped = after && after->checked != wasChecked;
      // A radio button that was chosen already stays chosen when toggled, so silence is a failure
      // only for an unticked control.
      if (!acted && !wasChecked) {
        ADD_FAILURE() << "crawler: " << at << " does nothing";
      } else if (acted && !elsewhere() && !QTest::qWaitFor(elsewhere, kReactMs)) {
        ADD_FAILURE() << "crawler: " << at << " flips the control's look but nothing else happens";
      }
      // A chosen choice that stays chosen is right; anything else goes back as it was: the
      // control again, then any choice of its group it took along.
      if (flipped && !closer.opened()) {
        // Toggling again undoes a check box. The control is looked up anew because its first
        // toggle may have redrawn the page.
        after = find();
        if (after && after->checked != wasChecked && after->actions.contains(action)) {
          after->iface->actionInterface()->doAction(action);
        }
        static_cast<void>(QTest::qWaitFor([&] { return snapshot() == before; }, 300));
        // Undoes a radio group: with A chosen, toggling B clears A, and a second toggle leaves B
        // on. A is then ticked before but not now, so it is toggled and takes the choice back.
        if (snapshot() != before) {
          for (const Control& other : controlsUnder(regions)) {
            if (other.key != key && !other.checked && checkedBefore.value(other.key) &&
                other.actions.contains(action)) {
              other.iface->actionInterface()->doAction(action);
            }
          }
          static_cast<void>(QTest::qWaitFor([&] { return snapshot() == before; }, 300));
        }
      }
    } else {
      // A press may show itself anywhere, the control's own state included, so the full snapshot
      // is compared here.
      const bool shown = QTest::qWaitFor(
          [&] { return closer.opened() || stored() || snapshot() != before; }, kReactMs);
      // Choosing what is chosen already may rightly change nothing.
      if (!shown && !wasChosen) ADD_FAILURE() << "crawler: " << at << " does nothing a user can see";
    }
    // Windows go before the restore, so that the page is brought back without a popup or dialog
    // over it.
    closer.closeNew();
    settleBack(before, restore);
  }
}

// Checks that text set through the accessible interface has the same effect as typed text. Typing
// comes first: a field that does not react to it only holds text and is left at that. A failure
// needs a typed reaction, a set text without one, and a second typed reaction.
void Crawler::checkText(const QString& where, const QList<QWidget*>& regions, const QString& key,
                        const std::function<void()>& restore) {
  const auto find = [&] { return controlAt(regions, key); };
  std::optional<Control> control = find();
  if (!control || control->iface->state().readOnly || !control->widget) return;
  const QString name = control->name;
  if (spared(where, name, "text")) return;
  QWidget* field = control->widget;
  // A reaction may redraw the page and delete the field; the guard then turns null and typing is
  // skipped.
  const QPointer<QWidget> guard(field);
  const QString original = control->iface->text(QAccessible::Value);
  quietNotices();
  const QStringList before = snapshot();
  const QStringList beforeOwn = snapshot(control->iface);
  const int changesBefore = changes_;
  // The field's own value is left out of both snapshots, so the typed text itself is no reaction.
  const auto reacted = [&] {
    std::optional<Control> now = find();
    return changes_ != changesBefore || (now && snapshot(now->iface) != beforeOwn);
  };
  // Replaces the text by keys alone: select all, delete, type.
  const auto typeText = [&](const QString& text) {
    if (!guard) return;
    QApplication::setActiveWindow(window_);
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    typeInto(field, text);
  };
  tally_.actions[QStringLiteral("type")] += 1;
  WindowCloser closer(shownWindows());
  // The probe must differ from what the field holds, or nothing would change: a field with 周报 gets
  // 周报周报.
  const QString probe = original == kSearchProbe ? original + original : kSearchProbe;
  typeText(probe);
  const bool typedReacts = QTest::qWaitFor(reacted, kTypedReactMs);
  // Taken while the probe still stands in the field; the next step puts the old text back and the
  // effect would be gone.
  const std::string typedShows = differenceOf(beforeOwn, [&] {
    std::optional<Control> now = find();
    return now ? snapshot(now->iface) : QStringList();
  }());

  typeText(original);
  static_cast<void>(QTest::qWaitFor([&] { return snapshot() == before; }, kReactMs));
  if (!typedReacts || !guard) {
    closer.closeNew();
    settleBack(before, restore);
    return;
  }
  control = find();
  if (!control) return;
  tally_.actions[QStringLiteral("set text")] += 1;
  // New starting points: typing and undoing it have raised the count, and only what follows the
  // set text may be compared.
  const int changesAgain = changes_;
  const QStringList againOwn = snapshot(control->iface);
  QAccessibleInterface* iface = control->iface;
  if (QAccessibleEditableTextInterface* editable = iface->editableTextInterface()) {
    // Without a text interface the length is that of the original text, which the field holds
    // again by now.
    const int length = iface->textInterface() ? iface->textInterface()->characterCount() : int(original.size());
    editable->replaceText(0, length, probe);
  } else {
    iface->setText(QAccessible::Value, probe);
  }

  const bool setReacts = QTest::qWaitFor(
      [&] {
        std::optional<Control> now = find();
        return changes_ != changesAgain || (now && snapshot(now->iface) != againOwn);
      },
      kReactMs);

  if (!setReacts) {
    // Typed once more: a page that changed by itself meanwhile is no proof.
    typeText(original);
    static_cast<void>(QTest::qWaitFor([&] { return snapshot() == before; }, kReactMs));
    // Read only after the original text is back and the page had time to settle, so that the
    // undoing is not counted as a reaction to the second typing.
    const int changesTyped = changes_;
    const QStringList typedOwn = [&] {
      std::optional<Control> now = find();
      return now ? snapshot(now->iface) : QStringList();
    }();
    typeText(probe);
    const bool typedAgain = QTest::qWaitFor(
        [&] {
          std::optional<Control> now = find();
          return changes_ != changesTyped || (now && snapshot(now->iface) != typedOwn);
        },
        kReactMs);
    // If typing brings nothing this time either, the first reaction was not the field's doing and
    // no failure is raised.
    if (typedAgain) {
      ADD_FAILURE() << "crawler: " << where.toStdString() << ": \"" << name.toStdString()
                    << "\" runs on typed keys, but its text set through the accessible text interface runs nothing "
                       "(typing shows: "
                    << typedShows << ")";
    }
  }
  typeText(original);
  static_cast<void>(QTest::qWaitFor([&] { return snapshot() == before; }, kReactMs));
  closer.closeNew();
  settleBack(before, restore);
}

// Presses Tab from the first control that accepts it until the focus is back there, then judges
// three things: whether the round closes, whether it reached every control's widget, and whether
// it passed each region in one run.
void Crawler::checkTabOrder(const QString& where, const QList<QWidget*>& regions) {
  // What the keyboard must reach: each control's widget (a view's items through the view).
  QList<QWidget*> targets;
  QStringList names;
  QList<QWidget*> sparedTargets;
  const std::vector<Control> controls = controlsUnder(regions);
  // Spared widgets are collected in a pass of their own, because several controls can share one
  // widget: a single spared item excuses its view, wherever it stands in the list.
  for (const Control& control : controls) {
    if (control.enabled && control.widget && spared(where, control.name, "tab")) {
      sparedTargets << focusTarget(control.widget);
    }
  }
  for (const Control& control : controls) {
    if (!control.enabled || !control.widget) continue;
    QWidget* target = focusTarget(control.widget);
    // Thirty items of one view lead to a single target, named after the first of them.
    if (targets.contains(target) || sparedTargets.contains(target)) continue;
    targets << target;
    names << control.name;
  }
  if (targets.isEmpty()) return;
  QWidget* start = nullptr;
  for (QWidget* target : targets) {
    // The test holds for StrongFocus too, which contains the Tab flag, but not for ClickFocus.
    if (target->focusPolicy() & Qt::TabFocus) {
      start = target;
      break;
    }
  }
  QList<QWidget*> visited;
  bool cycled = false;
  if (start) {
    QApplication::setActiveWindow(window_);
    start->setFocus(Qt::TabFocusReason);
    static_cast<void>(QTest::qWaitFor([&] { return QApplication::focusWidget() == start; }, kReactMs));
    QWidget* focus = QApplication::focusWidget();
    // Every focusable widget once, and the items of painted lists on the way.
    const int bound = 200 + 2 * int(window_->findChildren<QWidget*>().size());
    int stayed = 0;
    // The bound ends a walk caught in a ring that does not contain start: with 300 widgets in the
    // window it stops after 800 presses.
    for (int step = 0; step < bound && focus; ++step) {
      // A widget that keeps the focus over several presses is recorded once for that stay.
      if (visited.isEmpty() || visited.last() != focus) visited << focus;
      QTest::keyClick(focus, Qt::Key_Tab);
      QWidget* next = QApplication::focusWidget();
      // An unchanged focus in such an editor means the Tab was typed into it.
      if (next == focus && tabTakingEditor(focus)) {
        // A field that takes Tab as text is left with Ctrl+Tab, as Qt's editors are.
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);  // the typed tab undone
        QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
        next = QApplication::focusWidget();
      }
      if (next == focus && tabTakingEditor(focus)) {
        if (!spared(where, focus->accessibleName(), "tab")) {
          ADD_FAILURE() << "crawler: " << where.toStdString() << ": Tab is typed into \""
                        << focus->accessibleName().toStdString() << "\" and neither Tab nor Ctrl+Tab leaves it";
        }
        // The walk goes on after it.
        next = focus->nextInFocusChain();
        // Searches the focus chain for the next widget that Tab could reach: visible, enabled and
        // inside this window. It gives up when the chain comes back to the editor, so one stuck
        // field does not hide the failures after it.
        while (next && next != focus &&
               !((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled() &&
                 window_->isAncestorOf(next))) {
          next = next->nextInFocusChain();
        }
        if (next) next->setFocus(Qt::TabFocusReason);
        next = QApplication::focusWidget();
      }
      // Counts presses in a row that leave the focus in place. A list of 40 items that moves
      // inside itself stays under the limit; the walk ends at the 101st such press.
      stayed = next == focus ? stayed + 1 : 0;
      focus = next;
      if (focus == start) {
        cycled = true;
        break;
      }
      if (stayed > 100) break;  // held where it is
    }
  }
  tally_.actions[QStringLiteral("Tab")] += int(visited.size());
  if (!cycled && !spared(where, QString(), "cycle")) {
    ADD_FAILURE() << "crawler: " << where.toStdString() << ": Tab never comes round to where it started ("
                  << (start ? start->accessibleName().toStdString() : std::string("no control takes focus")) << ")";
  }
  for (int i = 0; i < targets.size(); ++i) {
    if (!visited.contains(targets[i])) {
      ADD_FAILURE() << "crawler: " << where.toStdString() << ": Tab never reaches \"" << names[i].toStdString()
                    << "\" (" << targets[i]->metaObject()->className() << ")";
    }
  }
  // A sensible order goes through each region in one run: the pane, the header, the page.
  QList<int> runs;
  // Turns the visited widgets into a list of region changes; a widget outside all regions, such as
  // one in the rail, counts as -1.
  for (QWidget* widget : visited) {
    int region = -1;
    for (int r = 0; r < regions.size(); ++r) {
      if (regions[r] && (regions[r] == widget || regions[r]->isAncestorOf(widget))) region = r;
    }
    if (runs.isEmpty() || runs.last() != region) runs << region;
  }
  // The walk is a ring and may start in the middle of a region: 0, 1, 2, -1, 0 is one run of
  // region 0 cut in two, so the last entry is dropped.
  if (runs.size() > 1 && runs.first() == runs.last()) runs.removeLast();
  for (int r = 0; r < regions.size(); ++r) {
    // Runs of 0, 1, 0, 2 mean that Tab left region 0 and came back. Widgets outside the regions
    // may occur in several runs without a failure.
    if (runs.count(r) > 1 && !spared(where, QString(), "order")) {
      QStringList order;
      for (QWidget* widget : visited) order << widget->accessibleName();
      ADD_FAILURE() << "crawler: " << where.toStdString() << ": Tab leaves region " << r
                    << " and comes back to it: " << order.join(QStringLiteral(" > ")).toStdString();
    }
  }
}

// Typed rather than set, so that a tool receives its input as from a user. Disabled, read-only and
// already filled fields keep what they have.
void Crawler::fillEmptyFields(const QList<QWidget*>& regions) {
  for (const Control& control : controlsUnder(regions)) {
    if (control.role != QAccessible::EditableText || !control.enabled || !control.widget ||
        control.iface->state().readOnly || !control.iface->text(QAccessible::Value).isEmpty()) {
      continue;
    }
    QApplication::setActiveWindow(window_);
    control.widget->setFocus(Qt::OtherFocusReason);
    typeInto(control.widget, QString::fromLatin1(kProbeText));
  }
  QApplication::processEvents();
}

// Pages stand in the order of the crawl, and a tool with two tabs is listed twice, once for each
// crawl. The control count is likewise the sum over all crawls.
QString Crawler::table() const {
  QString out;
  out += QStringLiteral("crawler table\n  pages visited (%1): %2\n").arg(tally_.pages.size()).arg(tally_.pages.join(QStringLiteral(", ")));
  out += QStringLiteral("  controls seen: %1\n  actions invoked:").arg(tally_.controls);
  for (auto it = tally_.actions.begin(); it != tally_.actions.end(); ++it) {
    out += QStringLiteral(" %1 %2;").arg(it.key()).arg(it.value());
  }
  out += QStringLiteral("\n  exceptions used (%1):\n").arg(tally_.exceptionsHit.size());
  for (auto it = tally_.exceptionsHit.begin(); it != tally_.exceptionsHit.end(); ++it) {
    out += QStringLiteral("    %1 -- %2\n").arg(it.key(), it.value());
  }
  return out;
}
