#pragma once

#include <QListView>
#include <QRgb>
#include <QStringList>
#include <vector>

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
// and the "条目操作" menu button at the right.
class PasswordEntryList : public QListView {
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

 Q_SIGNALS:
  void entryClicked(const QString& id);
  // The menu button of an entry was clicked; the menu opens below it.
  void menuRequested(const QString& id, const QPoint& globalPosition);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
};
