/*
 * Shows links as a grid of fixed-size tiles painted by one widget, without a child widget per
 * tile. setItems replaces the list and drops what was derived from it; paintEvent then lays out
 * titles and reads icons as they are needed. tileRect and buttonRect are the one source of
 * geometry for painting, hit tests, tooltips and accessibility. Mouse clicks and accessible
 * presses meet in press, which calls the owner's callbacks or opens the menu. A missing icon is
 * requested from NavSiteIconService, whose iconStored signal leads to a repaint that finds the
 * file.
 */
#include "features/navigation/presentation/navigation_tiles_view.h"

#include <QEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QToolTip>

#include "app/shell/app_theme.h"
#include "app/shell/menu_position.h"
#include "app/shell/plain_tool_tip.h"
#include "features/navigation/domain/navigation_page_rules.h"
#include "features/navigation/infrastructure/nav_site_icons.h"

namespace {

constexpr int kIconBox = 36;
constexpr int kButton = 28;
constexpr int kButtonGap = 4;
const QColor kAccent = QColor::fromRgba(AppColors::seed);

QString menuLabel(NavTilesView::MenuAction action) {
  switch (action) {
    case NavTilesView::MenuAction::moveEarlier: return QStringLiteral("上移");
    case NavTilesView::MenuAction::moveLater: return QStringLiteral("下移");
    case NavTilesView::MenuAction::open: return QStringLiteral("打开链接");
    case NavTilesView::MenuAction::revealFile: return QStringLiteral("定位文件");
    case NavTilesView::MenuAction::duplicate: return QStringLiteral("复制一份");
    case NavTilesView::MenuAction::copyLink: return QStringLiteral("复制链接");
    case NavTilesView::MenuAction::edit: return QStringLiteral("编辑");
    case NavTilesView::MenuAction::remove: return QStringLiteral("删除");
  }
  return QString();
}

// Shared by the tooltips and the accessible parts. The star is named after what a press will do,
// so a favourite reads "取消收藏".
QString buttonName(const NavItem& item, int button) {
  if (button == 0) return item.favorite ? QStringLiteral("取消收藏") : QStringLiteral("标记收藏");
  return button == 1 ? QStringLiteral("复制链接") : QStringLiteral("链接操作");
}

// The icon centred in the tile's icon box and clipped to its rounded corners, made once when
// the icon is read: a clip path per tile and paint would cost more than the whole tile.
QPixmap navRoundedIconTile(const QPixmap& icon, qreal ratio) {
  // A null icon stays null, and iconFor keeps it in the cache as the mark of a file that could not
  // be read.
  if (icon.isNull()) return icon;
  // The pixmap is sized in device pixels but drawn on in logical ones: at ratio 2 it holds 72 by
  // 72 pixels, and the box below is still 36 by 36.
  QPixmap tile(QSize(kIconBox, kIconBox) * ratio);
  tile.setDevicePixelRatio(ratio);
  tile.fill(Qt::transparent);
  QPainter p(&tile);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(0, 0, kIconBox, kIconBox);
  QPainterPath clip;
  clip.addRoundedRect(box, 10, 10);
  p.setClipPath(clip);
  // The icon keeps its own logical size and is only centred. One of 16 by 16 starts at (10, 10),
  // since 18 - 8 = 10.
  const QSizeF size = icon.deviceIndependentSize();
  p.drawPixmap(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), icon, QRectF(icon.rect()));
  return tile;
}

void paintGlobe(QPainter& p, const QRectF& box) {
  const QRectF r(box.center() - QPointF(9, 9), QSizeF(18, 18));
  p.setPen(QPen(kAccent, 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(r);
  p.drawEllipse(QRectF(r.center().x() - 4, r.top(), 8, r.height()));
  p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
}

void paintApplication(QPainter& p, const QRectF& box) {
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  // Two squares of 8 with a gap of 2 make 18, so starting 9 before the centre puts the group in
  // the middle.
  const QPointF origin = box.center() - QPointF(9, 9);
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 2; ++col) {
      p.drawRoundedRect(QRectF(origin + QPointF(col * 10, row * 10), QSizeF(8, 8)), 2, 2);
    }
  }
}

// The card: border, fill and the icon box behind the icon.
void paintNavTileCard(QPainter& p, const QRect& tile, bool hovered) {
  p.setPen(QPen(QColor::fromRgba(hovered ? AppColors::outlineBorder : AppColors::cardBorder), 1));
  p.setBrush(QColor::fromRgba(AppColors::card));
  // The half pixel inwards puts the line of width 1 onto whole pixels, so the border stays sharp
  // and inside the tile.
  p.drawRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  // paintEvent places the icon with the same formula, so the two have to change together.
  const QRectF box(tile.left() + (tile.width() - kIconBox) / 2.0, tile.top() + 12, kIconBox, kIconBox);
  QPainterPath clip;
  clip.addRoundedRect(box, 10, 10);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(AppColors::selectedTileFill));
  p.drawPath(clip);
}

// One of the star, copy and menu buttons (button 0, 1, 2), its hover fill included.
void paintNavTileButton(QPainter& p, const QRectF& r, int button, bool favorite, bool hovered, const QFont& starFont) {
  if (hovered) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(AppColors::hoverFill));
    p.drawRoundedRect(r, 8, 8);
  }
  if (button == 0) {
    p.setFont(starFont);
    p.setPen(favorite ? QColor::fromRgba(AppColors::amber) : QColor::fromRgba(AppColors::iconGrey));
    p.drawText(r, Qt::AlignCenter, favorite ? QStringLiteral("★") : QStringLiteral("☆"));
  } else if (button == 1) {
    p.setPen(QPen(QColor::fromRgba(AppColors::iconGrey), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(r.center() - QPointF(6, 4), QSizeF(9, 10)), 2, 2);
    p.drawRoundedRect(QRectF(r.center() - QPointF(3, 7), QSizeF(9, 10)), 2, 2);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(AppColors::iconGrey));
    for (int dot = -1; dot <= 1; ++dot) p.drawEllipse(r.center() + QPointF(dot * 5, 0), 1.6, 1.6);
  }
}

// The parts every tile at rest shares, drawn once per pixel ratio and star font: a thousand
// tiles then cost image copies instead of antialiased paths and shaped glyphs.
struct NavTileSprites {
  QImage card;
  QImage starOn;
  QImage starOff;
  QImage copy;
  QImage menu;
  QImage globe;
  QImage application;
};

// Runs paint on a transparent image that has size * ratio device pixels. As the ratio is set
// before the painter starts, paint works in logical units and can be the same function that draws
// straight onto the widget.
QImage navTileSprite(QSize size, qreal ratio, const std::function<void(QPainter&)>& paint) {
  QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  return image;
}

// The reference points into the static hash and may become invalid when another key is inserted,
// so it is for use within one paint. Entries are not removed here; there is one for each pair of
// ratio and font.
const NavTileSprites& navTileSprites(qreal ratio, const QFont& starFont) {
  static QHash<QString, NavTileSprites> made;
  const QString key = QString::number(ratio) + QLatin1Char('|') + starFont.key();
  if (auto it = made.constFind(key); it != made.constEnd()) return *it;
  NavTileSprites sprites;
  const QSize tile(NavTilesView::kTileWidth, NavTilesView::kTileHeight);
  const QRectF button(0, 0, kButton, kButton);
  const QRectF box(0, 0, kIconBox, kIconBox);
  // The card is stored in its unhovered look only. The hovered tile is painted directly, as at
  // most one exists at a time.
  sprites.card = navTileSprite(tile, ratio, [&](QPainter& p) { paintNavTileCard(p, QRect(QPoint(), tile), false); });
  sprites.starOn = navTileSprite(button.size().toSize(), ratio,
                                 [&](QPainter& p) { paintNavTileButton(p, button, 0, true, false, starFont); });
  sprites.starOff = navTileSprite(button.size().toSize(), ratio,
                                  [&](QPainter& p) { paintNavTileButton(p, button, 0, false, false, starFont); });
  sprites.copy = navTileSprite(button.size().toSize(), ratio,
                               [&](QPainter& p) { paintNavTileButton(p, button, 1, false, false, starFont); });
  sprites.menu = navTileSprite(button.size().toSize(), ratio,
                               [&](QPainter& p) { paintNavTileButton(p, button, 2, false, false, starFont); });
  sprites.globe = navTileSprite(box.size().toSize(), ratio, [&](QPainter& p) { paintGlobe(p, box); });
  sprites.application = navTileSprite(box.size().toSize(), ratio, [&](QPainter& p) { paintApplication(p, box); });
  return *made.insert(key, std::move(sprites));
}

}  // namespace

NavTilesView::NavTilesView(QWidget* parent) : QWidget(parent) {
  // The tiles are paint and not widgets, so assistive tools learn of them through the accessible
  // functions at the end of this class.
  adoptPaintedItemAccessibility(this);
  setObjectName(QStringLiteral("navTilesView"));
  setAccessibleName(QStringLiteral("链接"));
  // Without tracking, move events arrive only while a button is held, and hovered_ would not
  // follow the pointer.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Lets a layout ask heightForWidth, as the number of rows depends on the width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // The service is shared, so paths meant for other views arrive too; the slot ignores those that
  // match none of its links.
  connect(&NavSiteIconService::shared(), &NavSiteIconService::iconStored, this, &NavTilesView::iconStored);
}

void NavTilesView::setItems(std::vector<NavItem> items, QStringList storedOrder, QString root) {
  items_ = std::move(items);
  storedOrder_ = std::move(storedOrder);
  root_ = std::move(root);
  // A file that appeared or went since the last read is looked at again.
  QHash<QString, QPixmap> kept;
  // Needs items_ and root_ to be in place, since the paths are built from both. Pixmaps are
  // carried over just for links that have an iconPath set; the rest are read again when painted,
  // and those of links no longer listed are dropped. requested_ is left alone, so a reload does
  // not ask the service again.
  for (const NavItem& item : items_) {
    const QString path = iconPathOf(item);
    if (icons_.contains(path) && item.iconPath) kept.insert(path, icons_.value(path));
  }
  icons_ = std::move(kept);
  // Emptied so that the next paint lays the titles out again. A new list of the same length would
  // otherwise pass the size test in paintEvent and show the old texts.
  titles_.clear();
  hovered_ = -1;
  keys_.itemsChanged(int(items_.size()));
  updateGeometry();
  update();
}

// A row of n tiles has n - 1 gaps, so one gap is added to the width before dividing. Were tiles
// 100 wide and gaps 10, a width of 320 would give 330 / 110 = 3. The minimum of 1 keeps tileRect
// from dividing by zero in a narrow widget.
int NavTilesView::columns() const { return std::max(1, (width() + kGap) / (kTileWidth + kGap)); }

int NavTilesView::heightForWidth(int width) const {
  // Without this, the gap taken off below would make the height of an empty grid negative.
  if (items_.empty()) return 0;
  const int cols = std::max(1, (width + kGap) / (kTileWidth + kGap));
  // Rounds up, so a row begun counts in full: 9 links in 4 columns give (9 + 3) / 4 = 3 rows.
  const int rows = (static_cast<int>(items_.size()) + cols - 1) / cols;
  return rows * (kTileHeight + kGap) - kGap;
}

// Prefers four columns. Before the widget has a width, the height is worked out for those four as
// well.
QSize NavTilesView::sizeHint() const { return QSize(kTileWidth * 4 + kGap * 3, heightForWidth(width() > 0 ? width() : kTileWidth * 4 + kGap * 3)); }

void NavTilesView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new width can change the number of rows. The layout is asked again only when the height does
  // not fit, so a settled size causes no further round.
  if (height() != heightForWidth(width())) updateGeometry();
}

QRect NavTilesView::tileRect(int index) const {
  const int cols = columns();
  // Fills row by row: in 4 columns, index 5 is column 1 of row 1.
  return QRect((index % cols) * (kTileWidth + kGap), (index / cols) * (kTileHeight + kGap), kTileWidth, kTileHeight);
}

QRect NavTilesView::buttonRect(int index, int button) const {
  const QRect tile = tileRect(index);
  // Three buttons of 28 and two gaps of 4 take 92, centred in the tile.
  const int total = kButton * 3 + kButtonGap * 2;
  const int left = tile.left() + (tile.width() - total) / 2;
  // QRect::bottom() is the last row inside the rectangle, one less than top plus height. The + 1
  // makes up for it and leaves exactly 8 below the buttons.
  return QRect(left + button * (kButton + kButtonGap), tile.bottom() - 8 - kButton + 1, kButton, kButton);
}

int NavTilesView::indexAt(const QPoint& point) const {
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    if (tileRect(i).contains(point)) return i;
  }
  // Reached for a point in a gap between tiles as well as one past the last tile.
  return -1;
}

int NavTilesView::buttonAt(int index, const QPoint& point) const {
  for (int button = 0; button < 3; ++button) {
    if (buttonRect(index, button).contains(point)) return button;
  }
  // Stands for the tile outside its buttons, which press takes as opening the link.
  return -1;
}

QString NavTilesView::iconPathOf(const NavItem& item) const { return absoluteNavItemIconPath(root_, item); }

const QPixmap* NavTilesView::iconFor(const NavItem& item) {
  const QString path = iconPathOf(item);
  // A cached null pixmap ends the search here, so an unreadable file is not decoded again at each
  // paint. The pointer returned leads into icons_ and holds only until that hash changes.
  if (auto it = icons_.constFind(path); it != icons_.constEnd()) return it->isNull() ? nullptr : &*it;
  if (QFileInfo::exists(path)) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // Only images larger than the box are scaled down. Smaller ones keep their size and end up
    // centred instead of blurred.
    if (!image.isNull() && (image.width() > kIconBox || image.height() > kIconBox)) {
      image = navFitIconImage(image, kIconBox * devicePixelRatio());
      image.setDevicePixelRatio(devicePixelRatio());
    }
    const QPixmap pixmap = navRoundedIconTile(QPixmap::fromImage(image), devicePixelRatio());
    icons_.insert(path, pixmap);
    return pixmap.isNull() ? nullptr : &icons_[path];
  }
  // Asked once while this view shows the link; the service tells when the file is there.
  if (!requested_.contains(path)) {
    // A missing file is not put into icons_, so later paints look for it again; this set keeps
    // them from repeating the request.
    requested_.insert(path);
    NavSiteIconService::shared().request(root_, item.id, item.url, path);
  }
  return nullptr;
}

void NavTilesView::iconStored(const QString& path) {
  for (const NavItem& item : items_) {
    if (iconPathOf(item) == path) {
      // An older or null entry would win over the new file in iconFor, so it has to go. Links with
      // the same path share the entry, which is why the first match is enough.
      icons_.remove(path);
      update();
      return;
    }
  }
}

void NavTilesView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont titleFont = font();
  titleFont.setPixelSize(12);
  titleFont.setWeight(QFont::DemiBold);
  QFont starFont = font();
  starFont.setPixelSize(16);
  const NavTileSprites& sprites = navTileSprites(devicePixelRatioF(), starFont);
  // Titles are laid out again after setItems has emptied them or when the widget's font has
  // changed.
  if (titles_.size() != items_.size() || titleFontKey_ != titleFont.key()) prepareTitles(titleFont);
  p.setFont(titleFont);
  p.setPen(QColor::fromRgba(AppColors::itemText));
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    const QRect tile = tileRect(i);
    // Tiles outside the area to repaint are skipped before iconFor, so icons are read or requested
    // only once their tile comes into view.
    if (!tile.intersects(event->rect())) continue;
    const NavItem& item = items_[i];
    const bool hovered = i == hovered_;
    if (hovered) {
      paintNavTileCard(p, tile, true);
    } else {
      p.drawImage(tile.topLeft(), sprites.card);
    }
    const QPointF box(tile.left() + (tile.width() - kIconBox) / 2.0, tile.top() + 12);
    if (const QPixmap* icon = iconFor(item)) {
      p.drawPixmap(box, *icon);
    } else {
      p.drawImage(box, navIsLikelyLocalTarget(item.url) ? sprites.application : sprites.globe);
    }
    p.drawStaticText(QPointF(tile.left() + 8, box.y() + kIconBox + 6), titles_[std::size_t(i)]);
    for (int button = 0; button < 3; ++button) {
      const QRect r = buttonRect(i, button);
      // The hover look goes to all three buttons of the tile under the pointer, not just the one
      // being pointed at.
      if (hovered) {
        paintNavTileButton(p, r, button, item.favorite, true, starFont);
      } else {
        const QImage& glyph = button == 0 ? (item.favorite ? sprites.starOn : sprites.starOff)
                                          : (button == 1 ? sprites.copy : sprites.menu);
        p.drawImage(r.topLeft(), glyph);
      }
    }
    // Painting the hovered card and buttons changed the painter's font and pen. They are set back
    // for the title of the next tile; drawing sprites leaves them alone.
    if (hovered) {
      p.setFont(titleFont);
      p.setPen(QColor::fromRgba(AppColors::itemText));
    }
  }
  // Comes last so that it lies on top of the tiles.
  keys_.paint(p, 12);
}

void NavTilesView::focusInEvent(QFocusEvent* event) {
  keys_.focusIn(event->reason());
  QWidget::focusInEvent(event);
}

void NavTilesView::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

void NavTilesView::keyPressEvent(QKeyEvent* event) {
  // Keys that keys_ does not use go to QWidget, which lets the parent have them.
  if (!keys_.keyPress(event)) QWidget::keyPressEvent(event);
}

// Tab is offered to keys_ first, and the focus leaves the widget only when it declines.
bool NavTilesView::focusNextPrevChild(bool next) { return keys_.focusNextPrev(next) || QWidget::focusNextPrevChild(next); }

// Each title laid out once (two centred lines at most, elided) rather than at every paint.
void NavTilesView::prepareTitles(const QFont& font) {
  titleFontKey_ = font.key();
  // Leaves 8 on each side, matching the offset at which paintEvent draws the title.
  const int width = kTileWidth - 16;
  const QFontMetrics metrics(font);
  QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
  option.setWrapMode(QTextOption::WrapAnywhere);
  titles_.clear();
  titles_.reserve(items_.size());
  for (const NavItem& item : items_) {
    // Elided to the length of two lines less 12, because a line broken between characters may
    // leave some room unused at its end. Without that reserve the text could run into a third
    // line.
    QStaticText text(metrics.elidedText(item.title, Qt::ElideRight, width * 2 - 12));
    text.setTextFormat(Qt::PlainText);
    text.setTextOption(option);
    text.setTextWidth(width);
    // Does the layout now, with the font the painter will have, so that drawing does not have to
    // repeat it.
    text.prepare(QTransform(), font);
    titles_.push_back(std::move(text));
  }
}

void NavTilesView::mouseMoveEvent(QMouseEvent* event) {
  const int index = indexAt(event->position().toPoint());
  // Repaints only when the pointer reaches another tile or a gap, not at each move.
  if (index != hovered_) {
    hovered_ = index;
    update();
  }
  setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void NavTilesView::leaveEvent(QEvent* event) {
  hovered_ = -1;
  update();
  QWidget::leaveEvent(event);
}

void NavTilesView::mousePressEvent(QMouseEvent* event) {
  pressedIndex_ = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : -1;
  // Here -1 means the tile outside its buttons and -2 means no press at all, so the two cannot be
  // confused on release.
  pressedButton_ = pressedIndex_ >= 0 ? buttonAt(pressedIndex_, event->position().toPoint()) : -2;
}

void NavTilesView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const int index = indexAt(point);
  // A click counts when press and release hit the same part of the same tile. Pressing the star
  // and letting go over the copy button does nothing.
  if (event->button() == Qt::LeftButton && index >= 0 && index == pressedIndex_ &&
      buttonAt(index, point) == pressedButton_) {
    press(index, pressedButton_);
  }
  pressedIndex_ = -1;
  pressedButton_ = -2;
}

void NavTilesView::press(int index, int button) {
  // Accessible presses bring their index from outside, and it may be older than the current list.
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  // A copy, because a callback may lead to setItems, which replaces items_ while the link is still
  // in use.
  const NavItem item = items_[index];
  if (button == 0) {
    if (onToggleFavorite) onToggleFavorite(item);
  } else if (button == 1) {
    if (onCopyLink) onCopyLink(item);
  } else if (button == 2) {
    showMenu(index);
  } else if (onOpen) {
    onOpen(item);
  }
}

void NavTilesView::showMenu(int index) {
  const NavItem item = items_[index];
  // The place in the stored order, not in the grid. It is -1 for an id not listed there, which
  // disables both moves below.
  const qsizetype stored = storedOrder_.indexOf(item.id);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("navItemMenu"));
  menu->setAccessibleName(QStringLiteral("链接操作"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (MenuAction action : {MenuAction::moveEarlier, MenuAction::moveLater, MenuAction::open, MenuAction::revealFile,
                            MenuAction::duplicate, MenuAction::copyLink, MenuAction::edit, MenuAction::remove}) {
    // The entry holds its own copy of the link, so it acts on the one the menu was opened for even
    // if the list changes meanwhile.
    QAction* entry = menu->addAction(menuLabel(action), this, [this, item, action] {
      if (onMenuAction) onMenuAction(item, action);
    });
    if (action == MenuAction::moveEarlier) entry->setEnabled(stored > 0);
    // With three stored links, the first can only move later, the last only earlier, and the
    // middle one both ways.
    if (action == MenuAction::moveLater) entry->setEnabled(stored >= 0 && stored < storedOrder_.size() - 1);
  }
  menu_ = menu;
  connect(menu, &QObject::destroyed, this, [this, menu] {
    // A newer menu may have taken the place of this one before it is destroyed, and its pointer
    // must stay.
    if (menu_ == menu) menu_ = nullptr;
  });
  popupMenuAtPointer(menu, this, mapToGlobal(buttonRect(index, 2).topLeft()));
}

bool NavTilesView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = indexAt(help->pos());
    if (index < 0) {
      // Between tiles, a tip still showing for the last one is taken down.
      QToolTip::hideText();
      event->ignore();
      return true;
    }
    const int button = buttonAt(index, help->pos());
    const QString text = button >= 0 ? buttonName(items_[index], button) : navTileTooltip(items_[index]);
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      // The rectangle ties the tip to one button or tile: it goes away when the pointer leaves
      // that area, so the neighbour can show its own.
      QToolTip::showText(help->globalPos(), plainToolTip(text), this,
                         button >= 0 ? buttonRect(index, button) : tileRect(index));
    }
    return true;
  }
  return QWidget::event(event);
}

PaintedAccessibleItem NavTilesView::accessibleItem(int index) const {
  const NavItem& item = items_[index];
  return PaintedAccessibleItem{item.title, navTileTooltip(item), tileRect(index), false, false, index == keys_.current()};
}

void NavTilesView::pressAccessibleItem(int index) { press(index, -1); }

QList<PaintedAccessiblePart> NavTilesView::accessibleParts(int index) const {
  QList<PaintedAccessiblePart> parts;
  // Parts are added in button order, so a part's position is the button number that
  // pressAccessiblePart hands to press.
  for (int button = 0; button < 3; ++button) {
    parts.append(PaintedAccessiblePart{buttonName(items_[index], button), buttonRect(index, button), true});
  }
  return parts;
}

void NavTilesView::pressAccessiblePart(int index, int part) { press(index, part); }
