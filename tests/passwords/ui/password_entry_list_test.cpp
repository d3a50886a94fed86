#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "features/passwords/presentation/password_entry_list.h"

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
