#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "features/passwords/presentation/password_entry_list.h"
#include "support/screen_reader_on.h"
#include "support/test_support.h"

namespace {

std::vector<PasswordEntryRow> entryListRows(int count) {
  std::vector<PasswordEntryRow> rows;
  for (int i = 0; i < count; ++i) {
    PasswordEntryRow row;
    row.id = QStringLiteral("entry-%1").arg(i);
    row.title = QStringLiteral("Entry %1").arg(i);
    row.account = QStringLiteral("user%1").arg(i);
    row.healthLabel = QStringLiteral("良好");
    row.healthTone = 0xFF22AA55;
    row.chips = {QStringLiteral("example.com")};
    rows.push_back(row);
  }
  return rows;
}

using Ranges = std::vector<std::pair<int, int>>;

}  // namespace

// A refresh of the same rows repaints only the rows that differ, each run of neighbours as one
// range, and keeps every row, its order and where the user scrolled to.
TEST(PasswordEntryListRefresh, RepaintsOnlyTheChangedRowsAndKeepsTheScroll) {
  struct Case {
    const char* name;
    std::vector<int> changed;
    Ranges repainted;
  };
  const std::vector<Case> cases{
      {"nothing changed", {}, {}},
      {"one entry saved", {57}, {{57, 57}}},
      {"a selection moved", {3, 40}, {{3, 3}, {40, 40}}},
      {"neighbours and the ends", {0, 1, 2, 99, 98}, {{0, 2}, {98, 99}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PasswordEntryList list;
    list.resize(400, 500);
    list.show();
    list.setRows(entryListRows(100));
    QScrollBar* scroll = list.verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->maximum() > 0; }));
    scroll->setValue(scroll->maximum() / 2);
    const int scrolled = scroll->value();

    std::vector<PasswordEntryRow> next = entryListRows(100);
    for (int row : test.changed) {
      next[row].title += QStringLiteral(" renamed");
      next[row].selected = true;
    }
    const std::vector<PasswordEntryRow> expected = next;
    QSignalSpy repaints(list.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(list.model(), &QAbstractItemModel::modelReset);
    list.replaceRows(std::move(next), true);

    Ranges repainted;
    for (const QList<QVariant>& signal : repaints) {
      repainted.emplace_back(signal[0].toModelIndex().row(), signal[1].toModelIndex().row());
    }
    EXPECT_EQ(repainted, test.repainted);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(list.rows(), expected);
    for (int row = 0; row < 100; ++row) {
      EXPECT_EQ(list.model()->index(row, 0).data().toString(), expected[row].title);
    }
    EXPECT_EQ(scroll->value(), scrolled);
  }
}

// Rows are drawn from pictures kept between redraws: what shows is always the rows as they are
// now, after a row changed, after all rows were replaced, and at another width.
TEST(PasswordEntryListRefresh, RedrawsShowTheRowsAsTheyAreNow) {
  PasswordEntryList list;
  list.resize(400, 500);
  list.show();
  list.setRows(entryListRows(100));
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.visualRect(list.model()->index(3, 0)).isValid(); }));
  const auto rowPicture = [&](int row) {
    return list.viewport()->grab(list.visualRect(list.model()->index(row, 0))).toImage();
  };
  // The same rows drawn fresh, without any kept picture: a list of its own.
  const auto freshPicture = [&](const std::vector<PasswordEntryRow>& rows, int row) {
    PasswordEntryList fresh;
    fresh.resize(list.size());
    fresh.show();
    fresh.setRows(rows);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fresh.visualRect(fresh.model()->index(row, 0)).isValid(); }));
    return fresh.viewport()->grab(fresh.visualRect(fresh.model()->index(row, 0))).toImage();
  };
  const QImage first = rowPicture(1);
  const QImage third = rowPicture(3);

  std::vector<PasswordEntryRow> next = entryListRows(100);
  next[3].title = QStringLiteral("Renamed entry");
  next[3].healthLabel = QStringLiteral("弱密码");
  next[3].selected = true;
  list.replaceRows(next, true);
  EXPECT_EQ(rowPicture(1), first);
  EXPECT_NE(rowPicture(3), third);
  EXPECT_EQ(rowPicture(3), freshPicture(next, 3));

  std::vector<PasswordEntryRow> other = entryListRows(100);
  for (PasswordEntryRow& row : other) row.account = QStringLiteral("someone else");
  list.replaceRows(other, false);
  EXPECT_EQ(rowPicture(1), freshPicture(other, 1));

  list.resize(300, 500);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.visualRect(list.model()->index(1, 0)).width() < 300; }));
  EXPECT_EQ(rowPicture(1), freshPicture(other, 1));
}

// To a screen reader each entry is an item named by its title, described by its account and
// health, the chosen one selected, with the "条目操作" button as its child: Press opens the entry
// as a click does, ShowMenu and the button ask for its menu. The keyboard does the same: Tab
// lands on the first row, the arrows move, Enter and Space open, the menu key and Shift+F10 ask
// for the menu.
TEST(PasswordEntryListReach, ReadersAndKeysOpenAnEntryAndAskForItsMenu) {
  ScreenReaderOn reader;
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* before = new QPushButton(QStringLiteral("before"), &window);
  auto* list = new PasswordEntryList(&window);
  column->addWidget(before);
  column->addWidget(list);
  std::vector<PasswordEntryRow> rows = entryListRows(3);
  rows[1].selected = true;
  list->setRows(rows);
  window.resize(400, 500);
  window.show();
  QApplication::setActiveWindow(&window);
  QSignalSpy opened(list, &PasswordEntryList::entryClicked);
  QSignalSpy menus(list, &PasswordEntryList::menuRequested);
  const QString press = QAccessibleActionInterface::pressAction();
  const QString showMenu = QAccessibleActionInterface::showMenuAction();

  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
  ASSERT_NE(face, nullptr);
  ASSERT_EQ(face->childCount(), 3);
  QAccessibleInterface* second = face->child(1);
  EXPECT_EQ(second->role(), QAccessible::ListItem);
  EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("Entry 1"));
  EXPECT_EQ(second->text(QAccessible::Description), QStringLiteral("user1 · 良好"));
  EXPECT_TRUE(second->state().selected);
  EXPECT_FALSE(face->child(0)->state().selected);
  EXPECT_FALSE(second->state().checkable);
  ASSERT_NE(second->actionInterface(), nullptr);
  EXPECT_EQ(second->actionInterface()->actionNames(), (QStringList{press, showMenu}));
  ASSERT_EQ(second->childCount(), 1);
  QAccessibleInterface* menuButton = second->child(0);
  EXPECT_EQ(menuButton->text(QAccessible::Name), QStringLiteral("条目操作"));
  EXPECT_EQ(menuButton->role(), QAccessible::PushButton);
  const QRect shownButton = list->menuButtonRect(1);
  EXPECT_EQ(menuButton->rect(), QRect(list->viewport()->mapToGlobal(shownButton.topLeft()), shownButton.size()));
  EXPECT_EQ(face->childAt(menuButton->rect().center().x(), menuButton->rect().center().y()), second);

  const QPoint menuAt = list->viewport()->mapToGlobal(shownButton.bottomLeft());
  second->actionInterface()->doAction(press);
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened.last()[0].toString(), QStringLiteral("entry-1"));
  second->actionInterface()->doAction(showMenu);
  menuButton->actionInterface()->doAction(press);
  ASSERT_EQ(menus.count(), 2);
  for (const QList<QVariant>& asked : menus) {
    EXPECT_EQ(asked[0].toString(), QStringLiteral("entry-1"));
    EXPECT_EQ(asked[1].toPoint(), menuAt);
  }

  before->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(before, Qt::Key_Tab);
  QTRY_TRUE(list->hasFocus());
  EXPECT_TRUE(face->child(0)->state().focused);
  EXPECT_EQ(face->focusChild(), face->child(0));
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_TRUE(second->state().focused);
  EXPECT_FALSE(face->child(0)->state().focused);
  QTest::keyClick(list, Qt::Key_Return);
  QTest::keyClick(list, Qt::Key_Space);
  ASSERT_EQ(opened.count(), 3);
  EXPECT_EQ(opened.last()[0].toString(), QStringLiteral("entry-1"));
  QTest::keyClick(list, Qt::Key_Menu);
  QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_EQ(menus.count(), 4);
  EXPECT_EQ(menus.last()[0].toString(), QStringLiteral("entry-1"));
}
