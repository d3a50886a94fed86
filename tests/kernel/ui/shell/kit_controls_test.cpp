// The kit's chip, pressable row and grip: every way in (click, keys, a reader's actions) runs
// the one code path a click runs.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "app/shell/kit_chip.h"
#include "app/shell/pressable_row.h"
#include "app/shell/workspace_selection_tile.h"
#include "support/app_style.h"
#include "support/test_support.h"

namespace {

// Gives null both when the object has no accessible interface and when that interface offers no
// actions.
QAccessibleActionInterface* kitActionsOf(QObject* object) {
  QAccessibleInterface* ia = QAccessible::queryAccessibleInterface(object);
  return ia ? ia->actionInterface() : nullptr;
}

// A window styled as the program is, its controls in one row.
struct KitWindow {
  // Members are built in this order: the style before the window it dresses, and the window before
  // the layout whose initialiser takes its address.
  AppStyleSheetOn style;
  QWidget window;
  QHBoxLayout* row = new QHBoxLayout(&window);
  KitWindow() { row->addWidget(new QLabel(QStringLiteral("x"), &window)); }
  // Call this after adding the controls. It waits for activation because hasFocus() stays false in
  // an inactive window, and the focus checks would then fail.
  void show() {
    window.show();
    QApplication::setActiveWindow(&window);
    QTRY_TRUE(window.isActiveWindow());
  }
};

// Runs five ways in against two kinds of button, ten cases in all. Each gets a new window, so the
// chip starts unchecked every time.
TEST(KitControls, EveryWayInToAChipClicksItOnce) {
  using Way = std::function<void(QAbstractButton*)>;
  const std::vector<std::pair<const char*, Way>> ways = {
      {"click", [](QAbstractButton* chip) { QTest::mouseClick(chip, Qt::LeftButton); }},
      {"space", [](QAbstractButton* chip) { QTest::keyClick(chip, Qt::Key_Space); }},
      {"enter", [](QAbstractButton* chip) { QTest::keyClick(chip, Qt::Key_Return); }},
      {"toggle", [](QAbstractButton* chip) { kitActionsOf(chip)->doAction(QAccessibleActionInterface::toggleAction()); }},
      {"press", [](QAbstractButton* chip) { kitActionsOf(chip)->doAction(QAccessibleActionInterface::pressAction()); }},
  };
  for (const bool toolButton : {false, true}) {
    for (const auto& [name, way] : ways) {
      SCOPED_TRACE(std::string(name) + (toolButton ? " tool button" : " chip"));
      KitWindow kit;
      QAbstractButton* chip = nullptr;
      if (toolButton) {
        auto* button = new QToolButton(&kit.window);
        button->setText(QStringLiteral("🔗"));
        button->setCheckable(true);
        // Gives an ordinary tool button the chip's behaviour, so both kinds must meet the same
        // expectations below.
        makeKitChip(button);
        chip = button;
      } else {
        chip = new KitChip(QStringLiteral("#tag"), &kit.window);
      }
      kit.row->addWidget(chip);
      kit.show();
      chip->setFocus(Qt::TabFocusReason);
      QSignalSpy clicked(chip, &QAbstractButton::clicked);
      way(chip);
      // The count must be exactly one. If a key or action ran the click twice, the count would be
      // 2 and the second toggle would leave the chip unchecked.
      ASSERT_EQ(clicked.count(), 1);
      // The signal's argument carries the state after the toggle.
      EXPECT_TRUE(clicked.at(0).at(0).toBool());
      EXPECT_TRUE(chip->isChecked());
      QAccessibleInterface* ia = QAccessible::queryAccessibleInterface(chip);
      EXPECT_TRUE(ia->state().checkable);
      EXPECT_TRUE(ia->state().checked);
      EXPECT_EQ(ia->text(QAccessible::Name), chip->text());
    }
  }
}

TEST(KitControls, AChipIsReachedByTabAndItsSetFocusTakesTheKeyboard) {
  KitWindow kit;
  auto* chip = new KitChip(QStringLiteral("UDP"), &kit.window);
  auto* other = new QWidget(&kit.window);
  other->setFocusPolicy(Qt::StrongFocus);
  kit.row->addWidget(other);
  kit.row->addWidget(chip);
  kit.show();
  other->setFocus(Qt::TabFocusReason);
  // Tab order follows creation order, not layout order. The chip was created before the other
  // widget, so Tab wraps round to reach it.
  QTest::keyClick(other, Qt::Key_Tab);
  EXPECT_TRUE(chip->hasFocus());
  // Focus is moved away again so that the action below has to bring it back.
  other->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(kitActionsOf(chip)->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
  kitActionsOf(chip)->doAction(QAccessibleActionInterface::setFocusAction());
  EXPECT_EQ(QApplication::focusWidget(), chip);
  // A disabled chip does nothing.
  chip->setEnabled(false);
  QSignalSpy clicked(chip, &QAbstractButton::clicked);
  // An accessible action does not pass through the mouse and key events that Qt withholds from
  // disabled widgets, so it needs its own check.
  kitActionsOf(chip)->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(clicked.count(), 0);
}

TEST(KitControls, AFocusedChipAndRowShowARing) {
  KitWindow kit;
  auto* chip = new KitChip(QStringLiteral("UDP"), &kit.window);
  auto* tile = new WorkspaceSelectionTile(nullptr, &kit.window);
  tile->setInputs(QStringLiteral("Row"), QStringLiteral("sub"), false);
  kit.row->addWidget(chip);
  kit.row->addWidget(tile);
  kit.show();
  for (QWidget* control : {static_cast<QWidget*>(chip), static_cast<QWidget*>(tile)}) {
    SCOPED_TRACE(control->metaObject()->className());
    // Takes focus off the control before the first picture. On the second pass the chip would
    // otherwise still hold it.
    kit.window.setFocus();
    const QImage plain = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(control->hasFocus());
    // Two pictures of the same control are compared, so the test does not depend on the ring's
    // colour or width.
    EXPECT_NE(control->grab().toImage(), plain);
  }
}

TEST(KitControls, APressableRowActsOnClickKeysAndPressAndShowsItsChildren) {
  KitWindow kit;
  auto* row = new PressableRow(&kit.window);
  row->setAccessibleName(QStringLiteral("Row"));
  row->setMinimumSize(120, 40);
  auto* inner = new QHBoxLayout(row);
  auto* menu = new QToolButton(row);
  menu->setAccessibleName(QStringLiteral("行操作"));
  inner->addWidget(menu);
  kit.row->addWidget(row);
  kit.show();
  QSignalSpy activated(row, &PressableRow::activated);
  // Aims at the row's corner rather than at the tool button inside it, so the press belongs to the
  // row.
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(4, 4));
  row->setFocus(Qt::TabFocusReason);
  QTest::keyClick(row, Qt::Key_Return);
  QTest::keyClick(row, Qt::Key_Space);
  kitActionsOf(row)->doAction(QAccessibleActionInterface::pressAction());
  // One each from the click, Return, Space and the press action.
  EXPECT_EQ(activated.count(), 4);

  QAccessibleInterface* ia = QAccessible::queryAccessibleInterface(row);
  EXPECT_EQ(ia->text(QAccessible::Name), QStringLiteral("Row"));
  EXPECT_TRUE(ia->state().focusable);
  bool menuFound = false;
  // The search does not rely on the child's position, and the |= keeps a match once one is found.
  for (int i = 0; i < ia->childCount(); ++i) menuFound |= ia->child(i)->text(QAccessible::Name) == QStringLiteral("行操作");
  EXPECT_TRUE(menuFound);
}

// Once prepared by makePressableRowList, the list presents its item widgets as accessible
// children, so a reader meets the tiles themselves and can press them.
TEST(KitControls, AListOfRowsShowsItsRowsToReaders) {
  KitWindow kit;
  auto* list = new QListWidget(&kit.window);
  makePressableRowList(list);
  for (const QString& name : {QStringLiteral("一"), QStringLiteral("二")}) {
    auto* item = new QListWidgetItem(list);
    // Created without a parent, since setItemWidget passes ownership to the list.
    auto* tile = new WorkspaceSelectionTile(nullptr);
    tile->setInputs(name, QStringLiteral("sub"), false);
    // An item does not take its size from the widget placed on it, so the tile's hint is copied
    // over.
    item->setSizeHint(tile->sizeHint());
    list->setItemWidget(item, tile);
  }
  kit.row->addWidget(list);
  kit.show();
  QAccessibleInterface* ia = QAccessible::queryAccessibleInterface(list);
  ASSERT_EQ(ia->childCount(), 2);
  EXPECT_EQ(ia->child(1)->text(QAccessible::Name), QStringLiteral("二"));
  // Parent and index must agree with the child lookup, or a reader could walk down to a row and
  // not find its way back.
  EXPECT_EQ(ia->child(1)->parent(), ia);
  EXPECT_EQ(ia->indexOfChild(ia->child(1)), 1);
  auto* tile = qobject_cast<WorkspaceSelectionTile*>(ia->child(0)->object());
  ASSERT_NE(tile, nullptr);
  QSignalSpy tapped(tile, &WorkspaceSelectionTile::tapped);
  // Pressing through the list's child must reach the tile's own tapped signal.
  ia->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(tapped.count(), 1);
}

// The grip moves nothing itself: it emits a step, -1 for up and 1 for down, and leaves the move to
// whoever listens.
TEST(KitControls, AGripMovesByKeysAndActions) {
  KitWindow kit;
  auto* grip = new WorkspaceGripHandle(&kit.window);
  kit.row->addWidget(grip);
  kit.show();
  QSignalSpy moved(grip, &WorkspaceGripHandle::moveRequested);
  grip->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(grip->hasFocus());
  QTest::keyClick(grip, Qt::Key_Up);
  QTest::keyClick(grip, Qt::Key_Down);
  // These actions are found by their displayed names, so rewording them means changing this test
  // too.
  kitActionsOf(grip)->doAction(QStringLiteral("下移"));
  kitActionsOf(grip)->doAction(QStringLiteral("上移"));
  ASSERT_EQ(moved.count(), 4);
  EXPECT_EQ(moved.at(0).at(0).toInt(), -1);
  EXPECT_EQ(moved.at(1).at(0).toInt(), 1);
  EXPECT_EQ(moved.at(2).at(0).toInt(), 1);
  EXPECT_EQ(moved.at(3).at(0).toInt(), -1);
}

// The target is a gap counted before the row is taken out. Moving row 0 of 3 down gives 2, since
// it goes in front of the row now at 2 and ends up at 1. Moving row 1 of 3 down gives 3, the end
// of the list. Moving row 1 up gives simply 0.
TEST(KitControls, AMovedRowLandsOnePlaceOnWithinTheList) {
  struct Case {
    int index, delta, count, target;
  };
  // A result of -1 means no move: up from the first row, down from the last, an index of -1, or a
  // list with a single row.
  for (const Case& each : {Case{1, -1, 3, 0}, Case{0, 1, 3, 2}, Case{1, 1, 3, 3}, Case{0, -1, 3, -1}, Case{2, 1, 3, -1},
                           Case{-1, 1, 3, -1}, Case{0, 1, 1, -1}}) {
    EXPECT_EQ(gripMoveTarget(each.index, each.delta, each.count), each.target)
        << each.index << " " << each.delta << " " << each.count;
  }
}

}  // namespace
