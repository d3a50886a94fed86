/*
 * Draws the navigation page: a toolbar, tag chips, a banner for an unreadable meta.json and a
 * scrolled column with a section per visible category. Clicks change NavigationUiState or start a
 * detached prompt, and sync brings the widgets in line with the workspace and that state. Sections
 * are built lazily: setData stores what to show, a hidden probe section measures the height for a
 * placeholder, and ensureBuilt makes the widgets near the view or while a screen reader is on.
 * Placeholder and built heights must agree, since scroll positions are summed from both.
 */
#include "features/navigation/presentation/navigation_page.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QEasingCurve>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"
#include "app/shell/menu_position.h"
#include "app/shell/page_buttons.h"
#include "app/shell/plain_tool_tip.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "features/navigation/domain/navigation_page_rules.h"
#include "features/navigation/navigation_actions.h"
#include "features/navigation/presentation/navigation_prompts.h"
#include "features/navigation/presentation/navigation_tiles_view.h"
#include "features/navigation/presentation/navigation_ui_state.h"

namespace {

// The first is compared with the page's width, the second with the width left for a section's
// header texts beside its buttons.
constexpr int kWideToolbar = 1040;
constexpr int kWideHeader = 560;

// setData skips the redraw when this says nothing changed, so a field of an item that is drawn but
// not compared here would go stale on screen.
bool sameItem(const NavItem& a, const NavItem& b) {
  return a.id == b.id && a.title == b.title && a.url == b.url && a.description == b.description &&
         a.favorite == b.favorite && a.lastVisit == b.lastVisit && a.tags == b.tags && a.emoji == b.emoji &&
         a.iconPath == b.iconPath;
}

// Items are compared by position, so a new order counts as a change. The sizes are compared first,
// which keeps b.items[i] in range.
bool sameCategory(const NavCategory& a, const NavCategory& b) {
  if (a.id != b.id || a.name != b.name || a.description != b.description || a.items.size() != b.items.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!sameItem(a.items[i], b.items[i])) return false;
  }
  return true;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  setStyleRole(line, QStringLiteral("dividerFill"));
  return line;
}

QPushButton* toolbarButton(const QString& text, QWidget* parent, bool filled) {
  auto* button = new QPushButton(text, parent);
  button->setAccessibleName(text);
  button->setCursor(Qt::PointingHandCursor);
  if (filled) {
    setButtonPadding(button, 6, 14);
    setStyleRole(button, QStringLiteral("accent"));
  } else {
    setPageButtonLook(button, PageButtonLook::outlined, 5, 12);
  }
  return button;
}

}  // namespace

// ---- a section ----------------------------------------------------------------------------------------

NavCategorySection::NavCategorySection(ShellServices& services, NavCategorySection* probe, QWidget* parent)
    : QFrame(parent), services_(services), probe_(probe) {
  setObjectName(QStringLiteral("navCategorySection"));
  // The section made without a probe is the probe itself. It exists to measure, so it needs its
  // widgets at once; the others wait for ensureBuilt.
  if (probe_ == nullptr) build();
}

// Turns a placeholder into real widgets, once. The width used is the one the placeholder was
// measured for, or else the section's own if it was ever resized, as a fresh widget's default
// width means nothing.
void NavCategorySection::ensureBuilt() {
  if (built_) return;
  build();
  // While unbuilt, setData only stores its data, so the data reaches the labels and tiles here.
  if (filled_) apply();
  // Laid out at once at the width it has, so it never shows (or reports) an interim height.
  const int width = placeholderWidth_ > 0 ? placeholderWidth_ : (testAttribute(Qt::WA_Resized) ? this->width() : 0);
  // With no known width the section is left for the page's layout to size.
  if (width > 0) settleAt(width);
}

// The first activation places the children, layoutHeader may then turn the header from a row into
// a column, and the second activation lays out again for the height that needs. The height is kept
// at 1 or more.
void NavCategorySection::settleAt(int width) {
  resize(width, std::max(1, heightForWidth(width)));
  layout()->activate();
  layoutHeader();
  // The texts' own layout would tell its new direction at its next event: tell it now.
  headerTexts_->updateGeometry();
  layout()->activate();
}

// Asking for a child builds the section first, so the pointer is never null. The three accessors
// below do the same.
NavTilesView* NavCategorySection::tiles() {
  ensureBuilt();
  return tiles_;
}

QToolButton* NavCategorySection::menuButton() {
  ensureBuilt();
  return menuButton_;
}

QToolButton* NavCategorySection::collapseButton() {
  ensureBuilt();
  return collapse_;
}

QLabel* NavCategorySection::bodyText() {
  ensureBuilt();
  return bodyText_;
}

void NavCategorySection::build() {
  built_ = true;
  // Lifts the fixed height sizePlaceholder set; otherwise the built section would stay frozen at
  // the placeholder's height.
  setMinimumHeight(0);
  setMaximumHeight(QWIDGETSIZE_MAX);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 16);
  column->setSpacing(12);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  headerTexts_ = new QWidget(this);
  // A plain QBoxLayout, because layoutHeader switches its direction between a row and a column.
  new QBoxLayout(QBoxLayout::LeftToRight, headerTexts_);
  headerTexts_->layout()->setContentsMargins(0, 0, 0, 0);
  headerTexts_->layout()->setSpacing(8);
  name_ = new QLabel(headerTexts_);
  // By default a QLabel guesses whether its text is rich text, so a name that looks like markup
  // would be rendered instead of shown as typed.
  name_->setTextFormat(Qt::PlainText);
  name_->setObjectName(QStringLiteral("navCategoryName"));
  setTextStyle(name_, 15, QFont::Bold);
  description_ = new QLabel(headerTexts_);
  description_->setTextFormat(Qt::PlainText);
  description_->setObjectName(QStringLiteral("navCategoryDescription"));
  auto* badges = new QWidget(headerTexts_);
  auto* badgeRow = new QHBoxLayout(badges);
  badgeRow->setContentsMargins(0, 0, 0, 0);
  badgeRow->setSpacing(6);
  countBadge_ = new QLabel(badges);
  countBadge_->setObjectName(QStringLiteral("navCategoryCount"));
  favoriteBadge_ = new QLabel(badges);
  favoriteBadge_->setObjectName(QStringLiteral("navCategoryFavorites"));
  badgeRow->addWidget(countBadge_);
  badgeRow->addWidget(favoriteBadge_);
  badgeRow->addStretch(1);
  headerTexts_->layout()->addWidget(name_);
  headerTexts_->layout()->addWidget(description_);
  headerTexts_->layout()->addWidget(badges);
  header->addWidget(headerTexts_, 1);
  collapse_ = new QToolButton(this);
  collapse_->setObjectName(QStringLiteral("navCategoryCollapse"));
  collapse_->setAutoRaise(true);
  collapse_->setFixedSize(30, 30);
  add_ = new QPushButton(QStringLiteral("添加链接"), this);
  QPushButton* add = add_;
  add->setObjectName(QStringLiteral("navCategoryAdd"));
  setPageButtonLook(add, PageButtonLook::tonal, 5, 12);
  add->setAccessibleName(QStringLiteral("添加链接"));
  menuButton_ = new QToolButton(this);
  menuButton_->setObjectName(QStringLiteral("navCategoryMenu"));
  menuButton_->setText(QStringLiteral("⋯"));
  menuButton_->setToolTip(QStringLiteral("分组操作"));
  menuButton_->setAccessibleName(QStringLiteral("分组操作"));
  menuButton_->setAutoRaise(true);
  menuButton_->setFixedSize(30, 30);
  header->addWidget(collapse_, 0, Qt::AlignTop);
  header->addWidget(add, 0, Qt::AlignTop);
  header->addWidget(menuButton_, 0, Qt::AlignTop);
  column->addLayout(header);
  bodyText_ = new QLabel(this);
  bodyText_->setTextFormat(Qt::PlainText);
  bodyText_->setObjectName(QStringLiteral("navCategoryBody"));
  bodyText_->setWordWrap(true);
  tiles_ = new NavTilesView(this);
  column->addWidget(bodyText_);
  column->addWidget(tiles_);

  // This handler and those below read shown_ when they run, so one set of connections serves
  // whatever category setData stored last.
  connect(collapse_, &QToolButton::clicked, this, [this] { NavigationUiState::of(services_).toggleCollapsed(shown_.id); });
  connect(add, &QPushButton::clicked, this,
          [this] { startDetached(NavigationPrompts::promptCreateNavItem(services_, this, shown_.id)); });
  connect(menuButton_, &QToolButton::clicked, this, &NavCategorySection::showMenu);
  tiles_->onOpen = [this](const NavItem& item) { startDetached(NavigationPrompts::openNavItem(services_, this, item)); };
  tiles_->onToggleFavorite = [this](const NavItem& item) {
    startDetached(NavigationPrompts::toggleNavItemFavorite(services_, item));
  };
  tiles_->onCopyLink = [this](const NavItem& item) {
    startDetached(NavigationPrompts::copyNavItemLink(services_, this, item));
  };
  tiles_->onMenuAction = [this](const NavItem& item, NavTilesView::MenuAction action) {
    const QString categoryId = shown_.id;
    switch (action) {
      // The step is relative: -1 moves the item one place earlier, +1 one place later.
      case NavTilesView::MenuAction::moveEarlier:
        startDetached(NavigationPrompts::moveNavItem(services_, categoryId, -1, item.id));
        break;
      case NavTilesView::MenuAction::moveLater:
        startDetached(NavigationPrompts::moveNavItem(services_, categoryId, +1, item.id));
        break;
      case NavTilesView::MenuAction::open:
        startDetached(NavigationPrompts::openNavItem(services_, this, item));
        break;
      case NavTilesView::MenuAction::revealFile:
        startDetached(NavigationPrompts::revealNavItemFile(services_, item));
        break;
      case NavTilesView::MenuAction::duplicate:
        startDetached(NavigationPrompts::duplicateNavItem(services_, this, categoryId, item));
        break;
      case NavTilesView::MenuAction::copyLink:
        startDetached(NavigationPrompts::copyNavItemLink(services_, this, item));
        break;
      case NavTilesView::MenuAction::edit:
        startDetached(NavigationPrompts::promptEditNavItem(services_, this, categoryId, item));
        break;
      case NavTilesView::MenuAction::remove:
        startDetached(NavigationPrompts::promptDeleteNavItem(services_, this, item));
        break;
    }
  };
  // A parent shown later shows them; the probe is never shown, and its layout must count them.
  for (QWidget* child : findChildren<QWidget*>()) child->show();
}

// Stores what the section shows and redraws only if something differs. The items in shown are the
// ones to draw, while stored is the same category as the workspace holds it and supplies the full
// order. A null stored counts as an empty order, and only ids are kept from it, never the pointer.
void NavCategorySection::setData(const NavCategory& shown, const NavCategory* stored, int place, int total,
                                 bool collapsed, const QString& root) {
  // Needed besides sameCategory: if only B is shown and the stored order goes from A, B to B, A,
  // the shown items are equal, yet the tiles must still get the new order.
  const auto sameOrder = [this, stored] {
    const qsizetype count = stored ? qsizetype(stored->items.size()) : 0;
    if (count != storedOrder_.size()) return false;
    for (qsizetype i = 0; i < count; ++i) {
      if (stored->items[std::size_t(i)].id != storedOrder_[i]) return false;
    }
    return true;
  };
  // The filled_ test lets the first call through even when its data happens to equal the members'
  // initial values.
  if (filled_ && sameCategory(shown, shown_) && place == place_ && total == total_ && collapsed == collapsed_ &&
      root == root_ && sameOrder()) {
    return;
  }
  filled_ = true;
  shown_ = shown;
  storedOrder_.clear();
  if (stored) {
    for (const NavItem& item : stored->items) storedOrder_.append(item.id);
  }
  root_ = root;
  place_ = place;
  total_ = total;
  collapsed_ = collapsed;
  // Forgets the measured width. Without this, sizePlaceholder would see the same width again and
  // keep a height that belongs to the old data.
  placeholderWidth_ = -1;
  if (built_) {
    apply();
  } else if (testAttribute(Qt::WA_Resized)) {
    sizePlaceholder(width());  // else the page sizes it by the width it will get
  }
}

// Writes the stored data into the widgets, so build must have run. The probe goes through it too,
// which is why its measurements match what a shown section draws.
void NavCategorySection::apply() {
  const NavCategory& shown = shown_;
  const bool collapsed = collapsed_;
  name_->setText(shown.name);
  const QString description = shown.description.trimmed();
  description_->setText(description.isEmpty() ? QStringLiteral("把相关链接集中放在同一个分组里，方便快速访问。")
                                              : description);
  // Both badges count the items given as shown, not the stored ones.
  const int count = static_cast<int>(shown.items.size());
  const int favorites =
      static_cast<int>(std::count_if(shown.items.begin(), shown.items.end(), [](const NavItem& i) { return i.favorite; }));
  countBadge_->setText(QString::number(count) + QStringLiteral(" 个链接"));
  favoriteBadge_->setText(QString::number(favorites) + QStringLiteral(" 个收藏"));
  favoriteBadge_->setVisible(favorites > 0);
  const QString collapseName = collapsed ? QStringLiteral("展开分组") : QStringLiteral("折叠分组");
  collapse_->setText(collapsed ? QStringLiteral("▸") : QStringLiteral("▾"));
  collapse_->setToolTip(collapseName);
  collapse_->setAccessibleName(collapseName);
  if (collapsed) {
    bodyText_->setText(QStringLiteral("分组已折叠，当前隐藏 ") + QString::number(count) + QStringLiteral(" 个链接。"));
  } else if (count == 0) {
    bodyText_->setText(QStringLiteral("这个分组里还没有链接，可以从上方的添加链接入口开始整理。"));
  }
  // The text and the tiles take turns: a collapsed or empty section shows the text, and any other
  // shows the tiles.
  bodyText_->setVisible(collapsed || count == 0);
  tiles_->setVisible(!collapsed && count > 0);
  // Tiles hidden by collapsing are not refreshed. Expanding changes collapsed, so setData passes
  // its early return and they are filled then.
  if (!collapsed) tiles_->setItems(shown.items, storedOrder_, root_);
  layoutHeader();
}

// A built section picks its header direction again. A placeholder is measured again only for a new
// width, since the fixed height it gives itself causes a resize too.
void NavCategorySection::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  if (built_) {
    layoutHeader();
  } else if (event->size().width() != event->oldSize().width()) {
    sizePlaceholder(width());
  }
}

// The header texts get what the row leaves beside its buttons. Worked out from the section's
// width rather than read from the texts' last geometry, so a section not yet laid out (or the
// probe) picks the same direction as one on screen.
void NavCategorySection::layoutHeader() {
  auto* box = static_cast<QBoxLayout*>(headerTexts_->layout());
  const QMargins margins = layout()->contentsMargins();
  // The 3 * 8 is the spacing between the four parts of the header row. For example, a 800 wide
  // section with no frame and a 90 wide add button leaves 800 - 32 - 30 - 90 - 30 - 24 = 594,
  // which is wide, and the description may take 285 of it. The add button's size hint is used
  // because it may have no laid-out size yet; the two tool buttons have a fixed one.
  const int width = this->width() - 2 * frameWidth() - margins.left() - margins.right() - collapse_->width() -
                    add_->sizeHint().width() - menuButton_->width() - 3 * 8;
  const bool wide = width >= kWideHeader;
  box->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // In a column the cap from an earlier row has to be lifted, or the description would stay
  // narrow.
  description_->setMaximumWidth(wide ? std::min(360, int(width * 0.48)) : QWIDGETSIZE_MAX);
  description_->setText(description_->text());
  description_->setToolTip(plainToolTip(description_->text()));
}

// Gives an unbuilt section the height it will have once built. It does nothing for a built
// section, for the probe, before setData or for a width already measured, so forEachSectionTop can
// call it on every walk at little cost.
void NavCategorySection::sizePlaceholder(int width) {
  if (built_ || !filled_ || width <= 0 || probe_ == nullptr || width == placeholderWidth_) return;
  placeholderWidth_ = width;
  // A fixed height also sets the minimum height, which is where forEachSectionTop reads it back.
  setFixedHeight(probe_->measureAs(*this, width));
}

// Copies the data setData stores, but not built_, probe_ or placeholderWidth_, which describe the
// section itself. Data added to setData that affects the height must be copied here too, or the
// probe measures something else.
void NavCategorySection::copyDataFrom(const NavCategorySection& other) {
  shown_ = other.shown_;
  storedOrder_ = other.storedOrder_;
  root_ = other.root_;
  place_ = other.place_;
  total_ = other.total_;
  collapsed_ = other.collapsed_;
  filled_ = true;
}

// The probe takes the other section's data and width and runs the same layout steps a shown
// section runs (layout, then the header's direction for the width it got, then layout again).
int NavCategorySection::measureAs(const NavCategorySection& other, int width) {
  // Measured with the style sheet's paddings and fonts, as a shown section has them.
  ensurePolished();
  // One probe serves every section, so each measurement overwrites the last. Tiles left over from
  // another section do no harm when this one is collapsed, as hidden widgets take no room in the
  // layout.
  copyDataFrom(other);
  apply();
  settleAt(width);
  return heightForWidth(width);
}

void NavCategorySection::showMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("navCategoryActions"));
  menu->setAccessibleName(QStringLiteral("分组操作"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Copied so the actions keep to the category the menu was opened for, even if setData replaces
  // shown_ in the meantime.
  const QString id = shown_.id;
  const NavCategory category = shown_;
  // Of three categories, place 0 can only move down, place 1 both ways and place 2 only up.
  menu->addAction(QStringLiteral("上移"), this, [this, id] {
        startDetached(NavigationPrompts::moveNavCategory(services_, id, -1));
      })->setEnabled(place_ > 0);
  // The lower bound matters: a negative place would pass the second test, and then both moves must
  // be off.
  menu->addAction(QStringLiteral("下移"), this, [this, id] {
        startDetached(NavigationPrompts::moveNavCategory(services_, id, +1));
      })->setEnabled(place_ >= 0 && place_ < total_ - 1);
  menu->addAction(QStringLiteral("打开文件夹"), this,
                  [this, id] { startDetached(NavigationPrompts::openNavCategoryFolder(services_, id)); });
  menu->addAction(QStringLiteral("复制分组"), this,
                  [this, id] { startDetached(NavigationPrompts::duplicateNavCategory(services_, this, id)); });
  menu->addAction(QStringLiteral("编辑分组"), this, [this, category] {
    startDetached(NavigationPrompts::promptEditNavCategory(services_, this, category));
  });
  menu->addAction(QStringLiteral("删除分组"), this, [this, category] {
    startDetached(NavigationPrompts::promptDeleteNavCategory(services_, this, category));
  });
  popupMenuAtPointer(menu, menuButton_, menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
}

// ---- the screen reader watch ------------------------------------------------------------------------

// Where the platform has no accessibility bridge (offscreen), isActive() stays false while a
// reader is on, so the last activation change heard counts as well.
class NavReaderWatch : public QAccessible::ActivationObserver {
 public:
  // Qt keeps the bare address of the observer, so the destructor has to take it off again.
  explicit NavReaderWatch(std::function<void()> onActivated) : onActivated_(std::move(onActivated)) {
    QAccessible::installActivationObserver(this);
  }
  ~NavReaderWatch() override { QAccessible::removeActivationObserver(this); }
  // A copy would live at an address Qt was never given, so copying is ruled out, and moving with
  // it.
  NavReaderWatch(const NavReaderWatch&) = delete;
  NavReaderWatch& operator=(const NavReaderWatch&) = delete;

  bool active() const { return heardOn_ || QAccessible::isActive(); }
  void accessibilityActiveChanged(bool active) override {
    // Stored before the callback runs, because buildSectionsNearView asks active() at once. When
    // the reader goes off, sections already built stay built.
    heardOn_ = active;
    if (active) onActivated_();
  }

 private:
  std::function<void()> onActivated_;
  bool heardOn_ = false;
};

// ---- the page -----------------------------------------------------------------------------------------

NavigationPage::NavigationPage(ShellServices& services, QWidget* parent)
    : ShellPage(parent),
      services_(services),
      readerWatch_(std::make_unique<NavReaderWatch>([this] { buildSectionsNearView(); })) {
  setObjectName(QStringLiteral("navigationPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 12, 20, 0);
  column->setSpacing(10);

  auto* toolbar = new QWidget(this);
  toolbarGrid_ = new QGridLayout(toolbar);
  toolbarGrid_->setContentsMargins(0, 0, 0, 0);
  toolbarGrid_->setHorizontalSpacing(12);
  toolbarGrid_->setVerticalSpacing(8);
  // Starts with the magnifier alone; the search field is the shell's and is added by
  // takeSearchField.
  searchHolder_ = new QWidget(toolbar);
  auto* searchRow = new QHBoxLayout(searchHolder_);
  searchRow->setContentsMargins(0, 0, 0, 0);
  auto* magnifier = new QLabel(QStringLiteral("⌕"), searchHolder_);
  setStyleRole(magnifier, QStringLiteral("searchGlyph"));
  searchRow->addWidget(magnifier);
  searchRegion_ = new MacOSTitlebarExclusionRegion(QStringLiteral("navigator-toolbar-search"), searchHolder_);
  auto* actions = new QWidget(toolbar);
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(8);
  favorites_ = new QPushButton(QStringLiteral("仅看收藏"), actions);
  favorites_->setObjectName(QStringLiteral("navFavoritesOnly"));
  favorites_->setAccessibleName(QStringLiteral("仅看收藏"));
  favorites_->setCheckable(true);
  setStyleRole(favorites_, QStringLiteral("filterToggle"));
  QPushButton* newLink = toolbarButton(QStringLiteral("新建链接"), actions, true);
  QPushButton* newCategory = toolbarButton(QStringLiteral("新建分组"), actions, false);
  QPushButton* import = toolbarButton(QStringLiteral("导入链接"), actions, false);
  actionRow->addWidget(favorites_);
  actionRow->addWidget(newLink);
  actionRow->addWidget(newCategory);
  actionRow->addWidget(import);
  actionsRegion_ = new MacOSTitlebarExclusionRegion(QStringLiteral("navigator-toolbar-actions"), actions);
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("navigator-toolbar-region"), toolbar));
  column->addWidget(divider(this));

  tagRow_ = new QWidget(this);
  tagChips_ = new FlowLayout(8, 8, tagRow_);
  tagChips_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(tagRow_);
  tagDivider_ = divider(this);
  column->addWidget(tagDivider_);

  problem_ = new QLabel(this);
  problem_->setTextFormat(Qt::PlainText);
  problem_->setObjectName(QStringLiteral("navMetadataProblem"));
  problem_->setTextFormat(Qt::PlainText);
  problem_->setWordWrap(true);
  setStyleRole(problem_, QStringLiteral("warningBanner"));
  problem_->hide();
  column->addWidget(problem_);
  problemStartAnew_ = new QPushButton(QStringLiteral("重新开始"), this);
  problemStartAnew_->setObjectName(QStringLiteral("navMetadataStartAnew"));
  problemStartAnew_->setAccessibleName(problemStartAnew_->text());
  problemStartAnew_->setToolTip(QStringLiteral("以现有内容重新写入 meta.json，原文件的副本仍然保留"));
  problemStartAnew_->hide();
  connect(problemStartAnew_, &QPushButton::clicked, this,
          [this] { startDetached(NavigationActions(services_.controller()).startMetadataAnew()); });
  column->addWidget(problemStartAnew_, 0, Qt::AlignLeft);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("navigationScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With the bar always present, the viewport's width does not depend on whether the content
  // overflows, so heights measured for that width stay valid as sections come and go.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* host = new QWidget;
  host->setObjectName(QStringLiteral("navigationSections"));
  content_ = new QVBoxLayout(host);
  content_->setContentsMargins(0, 4, 4, 24);
  content_->setSpacing(16);
  empty_ = new QFrame(host);
  empty_->setObjectName(QStringLiteral("navEmptyState"));
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(20, 18, 20, 18);
  emptyTitle_ = new QLabel(empty_);
  emptyTitle_->setTextFormat(Qt::PlainText);
  setTextStyle(emptyTitle_, 15, QFont::Bold);
  emptyMessage_ = new QLabel(empty_);
  emptyMessage_->setTextFormat(Qt::PlainText);
  emptyMessage_->setWordWrap(true);
  setStyleRole(emptyMessage_, QStringLiteral("secondary"));
  emptyAction_ = new QPushButton(empty_);
  setPageButtonLook(emptyAction_, PageButtonLook::tonal, 5, 14);
  emptyColumn->addWidget(emptyTitle_);
  emptyColumn->addWidget(emptyMessage_);
  emptyColumn->addWidget(emptyAction_, 0, Qt::AlignLeft);
  empty_->hide();
  // syncContent inserts the sections from index 0, so they stay ahead of this frame and of the
  // stretch.
  content_->addWidget(empty_);
  // Not in the layout and never shown: it measures the sections not built yet.
  probe_ = new NavCategorySection(services_, nullptr, host);
  // Hidden explicitly, because showing the host would otherwise show it along with the other
  // children.
  probe_->hide();
  content_->addStretch(1);
  scroll_->setWidget(host);
  column->addWidget(scroll_, 1);
  arrangeToolbar();

  NavigationUiState& ui = NavigationUiState::of(services_);
  connect(favorites_, &QPushButton::toggled, this, [this](bool on) { NavigationUiState::of(services_).setFavoritesOnly(on); });
  connect(newLink, &QPushButton::clicked, this,
          [this] { startDetached(NavigationPrompts::promptCreateNavItem(services_, this)); });
  connect(newCategory, &QPushButton::clicked, this,
          [this] { startDetached(NavigationPrompts::promptCreateNavCategory(services_, this)); });
  connect(import, &QPushButton::clicked, this,
          [this] { startDetached(NavigationPrompts::promptImportNavItems(services_, this)); });
  connect(emptyAction_, &QPushButton::clicked, this, [this] {
    // One button serves both empty states, and its text tells which one is on. The literal must
    // stay equal to the one syncContent passes to showEmptyState, or the button would open the new
    // category prompt instead.
    if (emptyAction_->text() == QStringLiteral("清除筛选")) {
      services_.searchField()->clear();
      NavigationUiState::of(services_).setFavoritesOnly(false);
    } else {
      startDetached(NavigationPrompts::promptCreateNavCategory(services_, this));
    }
  });
  connect(&ui, &NavigationUiState::changed, this, &NavigationPage::resync);
  connect(&services_, &ShellServices::searchQueryChanged, this, &NavigationPage::resync);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &NavigationPage::buildSectionsNearView);
  // The range can change without the value moving, for instance when sections are added or the
  // view grows, and that too can bring a placeholder into view.
  connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &NavigationPage::buildSectionsNearView);
  // The sync comes first so that the target has a section. The scroll waits for the next turn of
  // the event loop, which gives pending layout work a chance to run, and is dropped if the page is
  // destroyed before then.
  connect(&ui, &NavigationUiState::scrollRequested, this, [this](const QString& id) {
    resync();
    QTimer::singleShot(0, this, [this, id] { scrollToSection(id); });
  });
}

// Changes heard while the page is hidden are dropped here, not queued; a later sync is what brings
// the page up to date.
void NavigationPage::resync() {
  if (isVisible()) sync(services_.controller().state());
}

// buildSectionsNearView does nothing while the page is hidden, so the sections in view are built
// now that it is shown.
void NavigationPage::showEvent(QShowEvent* event) {
  ShellPage::showEvent(event);
  takeSearchField();
  buildSectionsNearView();
}

// The search field belongs to the shell: a page going away hands it back rather than deleting it.
NavigationPage::~NavigationPage() {
  // This has to happen in the destructor's body: the base class deletes whatever children are
  // still under the page. A field held by another parent is left alone.
  QLineEdit* field = services_.searchField();
  if (field && field->parentWidget() == searchHolder_) {
    field->hide();
    field->setParent(services_.shellWidget());
  }
}

void NavigationPage::takeSearchField() {
  QLineEdit* field = services_.searchField();
  // Returns at once when the field is already here, so each sync can call this freely.
  if (!field || field->parentWidget() == searchHolder_) return;
  static_cast<QHBoxLayout*>(searchHolder_->layout())->addWidget(field, 1);
  field->setPlaceholderText(QStringLiteral("搜索分组和链接"));
  field->setAccessibleName(QStringLiteral("搜索分组和链接"));
  // The destructor hands the field back hidden, so whoever takes it next has to show it.
  field->show();
}

// A larger view can uncover placeholders without any scrolling.
void NavigationPage::resizeEvent(QResizeEvent* event) {
  ShellPage::resizeEvent(event);
  arrangeToolbar();
  buildSectionsNearView();
}

// Both regions leave the grid before they are placed again, so neither is held in two cells. At a
// width of 1040 the actions sit beside the search in row 0; at 1039 they drop to row 1.
void NavigationPage::arrangeToolbar() {
  const bool wide = width() >= kWideToolbar;
  toolbarGrid_->removeWidget(searchRegion_);
  toolbarGrid_->removeWidget(actionsRegion_);
  toolbarGrid_->addWidget(searchRegion_, 0, 0);
  if (wide) {
    toolbarGrid_->addWidget(actionsRegion_, 0, 1, Qt::AlignRight);
  } else {
    toolbarGrid_->addWidget(actionsRegion_, 1, 0, Qt::AlignLeft);
  }
  toolbarGrid_->setColumnStretch(0, 1);
}

void NavigationPage::sync(const WorkspaceState& state) {
  takeSearchField();
  NavigationUiState& ui = NavigationUiState::of(services_);
  {
    // The changed signal is connected to resync, which would lead straight back into this method.
    const QSignalBlocker quiet(&ui);
    ui.syncWith(state);
  }
  {
    // Without the blocker, setChecked would emit toggled and write the value back into the state
    // it was just read from.
    const QSignalBlocker quiet(favorites_);
    favorites_->setChecked(ui.favoritesOnly());
  }
  const QString problem = NavigationActions::metadataProblem(state.storage.path);
  problem_->setText(QStringLiteral("导航的 meta.json 无法读取（") + problem +
                    QStringLiteral("）：原文件已保留，修好之前不会改写它，空间、排序与标签的更改暂不可用。"));
  problem_->setVisible(!problem.isEmpty());
  // Starting anew is offered only while there is a problem and metadataCanStartAnew agrees; an
  // empty problem text means none.
  problemStartAnew_->setVisible(!problem.isEmpty() && NavigationActions::metadataCanStartAnew(state.storage.path));
  if (const QString refusal = NavigationActions::takeRefusal(state.storage.path); !refusal.isEmpty()) {
    services_.showPlanMessage(QStringLiteral("导航的 meta.json 无法读取，这次更改未进行。"));
  }
  syncTags(state);
  syncContent(state);
}

void NavigationPage::syncTags(const WorkspaceState& state) {
  const QStringList tags = availableNavigatorTags(state);
  const std::optional<QString> selected = NavigationUiState::of(services_).selectedTag();
  tagRow_->setVisible(!tags.isEmpty());
  tagDivider_->setVisible(!tags.isEmpty());
  // The chips are redrawn only when the tags or the selected tag differ from what was last drawn,
  // so an ordinary sync leaves them alone.
  if (tags == drawnTags_ && selected == drawnTag_) return;
  drawnTags_ = tags;
  drawnTag_ = selected;
  // A chip may be the sender of the click that got here: it goes once that click is over.
  while (QLayoutItem* item = tagChips_->takeAt(0)) {
    item->widget()->hide();
    item->widget()->deleteLater();
    delete item;
  }
  const auto chip = [this](const QString& label, bool checked, std::optional<QString> tag) {
    auto* button = new QPushButton(label, tagRow_);
    button->setAccessibleName(label);
    button->setCheckable(true);
    button->setChecked(checked);
    setStyleRole(button, QStringLiteral("filterChip"));
    connect(button, &QPushButton::clicked, this, [this, tag] {
      NavigationUiState& ui = NavigationUiState::of(services_);
      // Clicking the tag already selected clears the filter, and clicking another one switches to
      // it. The first chip carries no tag, so it always clears.
      ui.setSelectedTag(tag && ui.selectedTag() == tag ? std::nullopt : tag);
      // A chip shows the filter, not its own click.
      drawnTags_.clear();
      // A checkable button flips itself when clicked. With drawnTags_ emptied, syncTags cannot
      // return early for a non-empty tag list and draws the chips from the filter again, even if
      // the selection stayed the same, as when "全部标签" is clicked while already on.
      resync();
    });
    tagChips_->addWidget(button);
    button->show();
  };
  chip(QStringLiteral("全部标签"), !selected, std::nullopt);
  for (const QString& tag : tags) chip(QStringLiteral("#") + tag, selected == tag, tag);
}

void NavigationPage::showEmptyState(const QString& title, const QString& message, const QString& action) {
  emptyTitle_->setText(title);
  emptyMessage_->setText(message);
  emptyAction_->setText(action);
  emptyAction_->setAccessibleName(action);
  empty_->show();
}

// Matches sections to the visible categories by id and reuses them, so built widgets survive a
// change of filter or order. Reused and new sections are gathered in kept; what is left in
// sections_ afterwards belongs to categories no longer shown.
void NavigationPage::syncContent(const WorkspaceState& state) {
  NavigationUiState& ui = NavigationUiState::of(services_);
  const NavSpace* space = currentNavSpace(state);
  const bool hasCategories = space != nullptr && !categoriesForNavSpace(state, *space).empty();
  const std::vector<NavCategory> visible =
      hasCategories ? visibleNavigatorCategories(state, ui.filter(services_.searchQuery())) : std::vector<NavCategory>{};
  const std::vector<NavCategory>& all = listItems(state.navCategories);
  QStringList order;
  QHash<QString, NavCategorySection*> kept;
  for (const NavCategory& category : visible) {
    // Taking the entry out is what marks it as still in use. An unknown id gives null, and a new
    // section is made as a placeholder.
    NavCategorySection* section = sections_.take(category.id);
    if (section == nullptr) section = new NavCategorySection(services_, probe_, content_->parentWidget());
    // Looks up the category in the workspace's full list, since the visible one may lack items.
    // The pointer is only used during the setData call.
    const auto stored =
        std::find_if(all.begin(), all.end(), [&category](const NavCategory& c) { return c.id == category.id; });
    section->setData(category, stored != all.end() ? &*stored : nullptr, navCategoryPlace(state, category.id),
                     static_cast<int>(all.size()), ui.collapsedCategoryIds().contains(category.id),
                     state.storage.path);
    kept.insert(category.id, section);
    order.append(category.id);
  }
  for (NavCategorySection* gone : std::as_const(sections_)) {
    gone->hide();
    // The change may have started with a click on one of this section's own buttons, so it is
    // hidden now and deleted once control is back in the event loop.
    gone->deleteLater();
  }
  sections_ = std::move(kept);
  // After step i, positions 0 to i are final. Going from A, B, C to C, A, B, the first step moves
  // C to the front and the rest then fall into place. A new section makes the order differ, so it
  // always gets inserted here.
  if (order != order_) {
    for (int i = 0; i < order.size(); ++i) {
      NavCategorySection* section = sections_.value(order[i]);
      content_->removeWidget(section);
      content_->insertWidget(i, section);
    }
    order_ = order;
  }
  // A widget added to a parent that is already visible stays hidden until it is shown; by now each
  // one has its place in the layout.
  for (NavCategorySection* section : std::as_const(sections_)) section->show();
  // Without any category the page offers to create one; with categories that the filter hides
  // completely it offers to clear the filter.
  if (!hasCategories) {
    showEmptyState(QStringLiteral("当前空间还没有分组"), QStringLiteral("先创建当前空间下的第一个导航分组，再开始整理链接。"),
                   QStringLiteral("新建分组"));
  } else if (visible.empty()) {
    showEmptyState(QStringLiteral("没有匹配的链接"), QStringLiteral("换个关键词，或者清除收藏/标签筛选后再试试。"),
                   QStringLiteral("清除筛选"));
  } else {
    empty_->hide();
  }
  // New sections are still placeholders, and no scroll signal need follow to build them.
  buildSectionsNearView();
}

// The width a section gets once laid out, taken from the viewport so that it is right before the
// layout runs. With side margins of 0 and 4, a viewport of 804 gives 800.
int NavigationPage::sectionWidth() const {
  const QMargins margins = content_->contentsMargins();
  return scroll_->viewport()->width() - margins.left() - margins.right();
}

// Where each section sits is summed from the heights they have once laid out (exact for
// unbuilt ones too), not read from the layout, which may not have run since the last sync.
template <typename Visit>
void NavigationPage::forEachSectionTop(Visit visit) {
  // Visits sections from top to bottom until visit returns false. With a top margin of 4 and a
  // spacing of 16, sections 200 and 100 high sit at 4 and 220, and the next one at 336.
  const int width = sectionWidth();
  int top = content_->contentsMargins().top();
  for (const QString& id : std::as_const(order_)) {
    NavCategorySection* section = sections_.value(id);
    if (section == nullptr) continue;
    // Must come before the height is read, since an unbuilt section's minimum height is the one
    // set here.
    section->sizePlaceholder(width);
    const int height = section->isBuilt() ? section->heightForWidth(width) : section->minimumHeight();
    if (!visit(section, top, height)) return;
    top += height + content_->spacing();
  }
}

// Builds what the next paint shows and a quarter view either side. It runs as the scroll bar
// moves, before the paint, so a placeholder is never seen empty. A screen reader walks the
// whole page, not the view: while one is on, every section is built.
void NavigationPage::buildSectionsNearView() {
  // Without a usable width nothing can be measured, and a hidden page waits for its showEvent.
  if (!isVisible() || order_.isEmpty() || sectionWidth() <= 0) return;
  const bool everySection = readerWatch_->active();
  const int view = scroll_->viewport()->height();
  // With a view of 800 scrolled to 1000, the band runs from 800 to 2000. A section ending exactly
  // at 800 is not built, and one starting at 2000 ends the walk.
  const int from = scroll_->verticalScrollBar()->value() - view / 4;
  const int to = scroll_->verticalScrollBar()->value() + view + view / 4;
  forEachSectionTop([from, to, everySection](NavCategorySection* section, int top, int height) {
    if (!everySection && top >= to) return false;
    // The height was read before this visit, so building the section does not shift the ones after
    // it as long as the placeholder's height was exact.
    if (!section->isBuilt() && (everySection || top + height > from)) section->ensureBuilt();
    return true;
  });
}

// Follows order_, because the hash that holds the sections has no order of its own.
std::vector<NavCategorySection*> NavigationPage::visibleSections() const {
  std::vector<NavCategorySection*> out;
  for (const QString& id : order_) {
    if (NavCategorySection* section = sections_.value(id)) out.push_back(section);
  }
  return out;
}

void NavigationPage::scrollToSection(const QString& categoryId) {
  NavCategorySection* target = sections_.value(categoryId);
  // An unknown or filtered-out category leaves the scroll position as it is.
  if (target == nullptr || !target->isVisible()) return;
  int top = -1;
  int bottom = content_->contentsMargins().top();
  // The walk goes on past the target, because bottom has to end up below the last section.
  forEachSectionTop([target, &top, &bottom](NavCategorySection* section, int at, int height) {
    if (section == target) top = at;
    bottom = at + height;
    return true;
  });
  if (top < 0) return;
  // The range is the laid-out one once the layout has run; until then it may be short.
  const int viewport = scroll_->viewport()->height();
  // With the last section ending at 2000, a bottom margin of 24 and a viewport of 800, the
  // furthest scroll is 1224.
  const int range = std::max(0, bottom + content_->contentsMargins().bottom() - viewport);
  QScrollBar* bar = scroll_->verticalScrollBar();
  // Leaves 4% of the viewport above the target. In a viewport of 800, a target at 1500 asks for
  // 1468 and is held to a range of 1224.
  const int value = std::clamp(top - int(viewport * 0.04), 0, range);
  // Each step moves the bar, whose valueChanged builds the sections passed on the way.
  auto* animation = new QPropertyAnimation(bar, "value", this);
  animation->setDuration(240);
  animation->setEasingCurve(QEasingCurve::InOutCubic);
  animation->setStartValue(bar->value());
  animation->setEndValue(value);
  // The animation deletes itself when it ends; as a child of the page it also goes if the page
  // goes first.
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}
