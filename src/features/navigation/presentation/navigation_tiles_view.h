#pragma once

#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QStaticText>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/shell/painted_item_accessible.h"
#include "model/navigation/navigation_records.h"

// The links of one category as a wrapping grid of 132-wide tiles, painted in one widget (a
// thousand links stay cheap). Each tile shows the site icon (or a globe, or an application
// symbol for a local target), the title, and the star, copy and menu buttons; a click anywhere
// else opens the link. Icons appear as the icon service stores them. Tab and the arrows walk the
// tiles; Enter opens one, the menu key opens its menu.
class NavTilesView : public QWidget, public PaintedItemList {
  Q_OBJECT
 public:
  static constexpr int kTileWidth = 132;
  static constexpr int kTileHeight = 128;
  static constexpr int kGap = 12;

  enum class MenuAction { moveEarlier, moveLater, open, revealFile, duplicate, copyLink, edit, remove };

  explicit NavTilesView(QWidget* parent = nullptr);

  // The links shown, the category's whole stored order (for the move entries), and the data
  // root the icon files lie under.
  void setItems(std::vector<NavItem> items, QStringList storedOrder, QString root);
  const std::vector<NavItem>& items() const { return items_; }
  // The tile's rectangle, and its star, copy and menu buttons.
  QRect tileRect(int index) const;
  QRect buttonRect(int index, int button) const;
  // The menu while it is open.
  QMenu* openMenu() const { return menu_; }

  std::function<void(const NavItem&)> onOpen;
  std::function<void(const NavItem&)> onToggleFavorite;
  std::function<void(const NavItem&)> onCopyLink;
  std::function<void(const NavItem&, MenuAction)> onMenuAction;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(kTileWidth, 0); }

  // PaintedItemList
  int accessibleItemCount() const override { return static_cast<int>(items_.size()); }
  PaintedAccessibleItem accessibleItem(int index) const override;
  void pressAccessibleItem(int index) override;
  void toggleAccessibleItem(int) override {}
  QList<PaintedAccessiblePart> accessibleParts(int index) const override;
  void pressAccessiblePart(int index, int part) override;
  int accessibleMenuPart(int) const override { return 2; }
  // The tile the keyboard is on, -1 for none.
  int focusedTile() const { return keys_.current(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int columns() const;
  int indexAt(const QPoint& point) const;
  // -1 for the tile itself, else the button.
  int buttonAt(int index, const QPoint& point) const;
  void press(int index, int button);
  void showMenu(int index);
  const QPixmap* iconFor(const NavItem& item);
  QString iconPathOf(const NavItem& item) const;
  void iconStored(const QString& path);
  void prepareTitles(const QFont& font);

  std::vector<NavItem> items_;
  QStringList storedOrder_;
  QString root_;
  QHash<QString, QPixmap> icons_;     // by icon path: the icons read (a null one is unreadable)
  QSet<QString> requested_;           // icon paths asked of the service by this view
  std::vector<QStaticText> titles_;   // laid out at the first paint after the items change
  QString titleFontKey_;
  int hovered_ = -1;
  int pressedIndex_ = -1;
  int pressedButton_ = -2;
  QMenu* menu_ = nullptr;
  PaintedItemFocus keys_{this, this};
};
