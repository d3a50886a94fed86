#pragma once

#include <QRgb>
#include <QStringList>
#include <vector>

#include "app/shell/painted_item_view.h"

// What one row of the entry list shows.
struct PasswordEntryRow {
  QString id;
  QString title;
  QString account;  // already "未填写账号" when blank
  QString healthLabel;
  QRgb healthTone = 0;
  QStringList chips;
  bool selected = false;
  bool operator==(const PasswordEntryRow&) const = default;
};

// The entries of a vault as drawn rows (a list of thousands stays quick): a rounded box per
// entry, highlighted when it is the active one, with its title, health pill, account, chips
// and the "条目操作" menu button at the right. A click, Enter and a reader's Press open the
// entry; the button, the menu key and a reader's ShowMenu open its menu.
class PasswordEntryList : public PaintedItemView {
  Q_OBJECT
 public:
  static constexpr int rowGap = 10;

  explicit PasswordEntryList(QWidget* parent = nullptr);

  void setRows(std::vector<PasswordEntryRow> rows);
  // New rows for the same list: with keepScroll the view stays where the user scrolled to
  // (clamped to the new length), else it starts at the top.
  void replaceRows(std::vector<PasswordEntryRow> rows, bool keepScroll);
  const std::vector<PasswordEntryRow>& rows() const;
  // The menu button of a row, in viewport coordinates.
  QRect menuButtonRect(int row) const;

  void pressAccessibleItem(int index) override;
  QList<PaintedAccessiblePart> accessibleParts(int index) const override;
  void pressAccessiblePart(int index, int part) override;

 Q_SIGNALS:
  void entryClicked(const QString& id);
  // The menu button of an entry was pressed; the menu opens below it.
  void menuRequested(const QString& id, const QPoint& globalPosition);

 protected:
  bool rowSelected(int row) const override;
  bool viewportEvent(QEvent* event) override;
};
