/*
 * Builds the tool menu: a heading with counts, a favourites card when there are favourites, and a
 * scrolling list of categories with their tools. sync compares the state with what was last drawn
 * and does the least that is needed: nothing, markActive when only the selection moved, or rebuild
 * when the list or an expansion changed. Clicks go to the workspace actions, the tabs or the
 * expansion state rather than altering rows directly, so the menu follows through a later sync.
 */
#include "features/it_tools/presentation/it_tools_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/tool_theme.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

namespace {

void styleCategoryCard(QFrame* card, bool active) { setStyleState(card, "active", active); }

QLabel* transparentLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  // These labels lie on top of buttons; without this they would be the widgets under the mouse
  // instead of the button.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

QToolButton* iconButton(const QString& glyph, const QColor& color, const QString& tooltip) {
  auto* button = new QToolButton;
  button->setIcon(glyphIcon(glyph, color, 18));
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(28, 28);
  setStyleRole(button, QStringLiteral("toolPaneIcon"));
  return button;
}

}  // namespace

// Returns copies in category order, then tool order. A tool listed as a favourite in two
// categories appears twice.
std::vector<ITToolItem> favoriteItTools(const WorkspaceState& state) {
  std::vector<ITToolItem> favorites;
  for (const ITToolCategory& category : listItems(state.itToolCategories)) {
    for (const ITToolItem& tool : category.tools) {
      if (tool.favorite) favorites.push_back(tool);
    }
  }
  return favorites;
}

ItToolMenuRow::ItToolMenuRow(const ITToolItem& tool, bool active, bool withSummary, QWidget* parent)
    : QPushButton(parent), toolId_(tool.id) {
  setObjectName(QStringLiteral("itToolMenuRow"));
  setAccessibleName(tool.title);
  setToolTip(tool.summary);
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 7, 4, 7);
  layout->setSpacing(6);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = transparentLabel(QString());
  title->setObjectName(QStringLiteral("itToolRowTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setMinimumWidth(0);
  // Ignored keeps a long title from widening the row, which may become narrower than its text.
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // title_ and withSummary_ must be set before applyLook runs below, since it reads both.
  title_ = title;
  withSummary_ = withSummary;
  active_ = active;
  title->setText(tool.title);
  texts->addWidget(title);
  int height = 34;
  if (withSummary) {
    auto* summary = transparentLabel(tool.summary);
    summary->setWordWrap(true);
    // A long summary is cut off at this height, so rows stay compact; the row's tooltip has the
    // full text.
    summary->setMaximumHeight(34);
    setStyleRole(summary, QStringLiteral("secondary"));
    setTextStyle(summary, 11);
    texts->addWidget(summary);
    height = 62;
  }
  layout->addLayout(texts, 1);
  star_ = iconButton(tool.favorite ? QStringLiteral("star") : QStringLiteral("star_border"),
                     QColor::fromRgba(tool.favorite ? AppColors::favoriteGold : AppColors::restingIcon),
                     tool.favorite ? QStringLiteral("取消收藏") : QStringLiteral("收藏"));
  star_->setObjectName(QStringLiteral("itToolStar"));
  // The star is a button of its own inside the row, so a click on it does not also click the row.
  layout->addWidget(star_, 0, Qt::AlignTop);
  // A push button's size hint comes from its own text and icon, which are unset here, so the
  // height is given: 34, or 62 with a summary.
  setMinimumHeight(height);
  look_.setDuration(140);
  look_.setStartValue(0.0);
  look_.setEndValue(1.0);
  connect(&look_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { applyLook(value.toDouble()); });
  // The first look is applied directly, without running the animation.
  applyLook(active ? 1.0 : 0.0);
  // The elided title needs the final font; the full title stays in the tooltip and the name.
  title->setText(title->fontMetrics().elidedText(tool.title, Qt::ElideRight, 180));
}

void ItToolMenuRow::setActive(bool active) {
  // markActive calls this for each row, so rows whose state stays the same return here.
  if (active == active_) {
    return;
  }
  active_ = active;
  const double from = lookProgress();
  look_.stop();
  look_.setStartValue(from);
  look_.setEndValue(active ? 1.0 : 0.0);
  look_.start();
}

double ItToolMenuRow::lookProgress() const {
  return look_.state() == QAbstractAnimation::Running ? look_.currentValue().toDouble() : (active_ ? 1.0 : 0.0);
}

// t runs from 0 for a plain row to 1 for the selected one, and the fill and border are blended by
// it.
void ItToolMenuRow::applyLook(double t) {
  const QColor fill = blendColors(QColor(AppColors::paleSurface), QColor(AppColors::brightSelectedFill), t);
  const QColor border = blendColors(QColor(AppColors::lightBorder), QColor(AppColors::brightBlue), t);
  // Hovering only tints a plain row.
  setToolMenuRowLook(this, border, fill, t <= 0.0);
  // Text cannot be blended like the colours, so it switches at the midpoint: 0.4 still looks
  // plain, 0.5 is highlighted. Rows with a summary are bold at either end, so only their highlight
  // style changes.
  const bool highlighted = t >= 0.5;
  setStyleState(title_, "highlighted", highlighted);
  setTextStyle(title_, 13, withSummary_ || highlighted ? QFont::Bold : QFont::Medium);
}

ItToolsPane::ItToolsPane(ShellServices& services, QWidget* parent)
    : ShellPage(parent), services_(services), tools_(ItToolsUiState::of(services)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 0, 12, 12);
  layout->setSpacing(10);
  auto* topStrip = new QWidget;
  topStrip->setFixedHeight(8);
  layout->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("it-tools-menu-top-region"), topStrip));

  auto* heading = new QWidget;
  auto* headingLayout = new QVBoxLayout(heading);
  headingLayout->setContentsMargins(0, 0, 0, 0);
  headingLayout->setSpacing(2);
  auto* title = new QLabel(QStringLiteral("工具分类"));
  setTextStyle(title, 16, QFont::Bold);
  counts_ = new QLabel;
  setStyleRole(counts_, QStringLiteral("secondary"));
  headingLayout->addWidget(title);
  headingLayout->addWidget(counts_);
  layout->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("it-tools-menu-header-region"), heading));

  favoritesHolder_ = new QVBoxLayout;
  favoritesHolder_->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(favoritesHolder_);

  categoriesScroll_ = new QScrollArea;
  categoriesScroll_->setFrameShape(QFrame::NoFrame);
  categoriesScroll_->setWidgetResizable(true);
  categoriesScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(categoriesScroll_, 1);

  // Expansion is not among the values sync compares, so without dirty_ the call would find nothing
  // changed and return.
  connect(&tools_, &ItToolsUiState::expansionChanged, this, [this] {
    dirty_ = true;
    sync(services_.controller().state());
  });
}

void ItToolsPane::sync(const WorkspaceState& state) {
  const bool listChanged = drawn_.take(state.itToolCategories);
  if (!listChanged && !dirty_ && drawnCategoryId_ == state.activeItToolCategoryId && drawnToolId_ == state.activeItToolId) {
    return;
  }
  // Only the selection moved, for example to another tool in the same category. The existing
  // widgets are restyled, which keeps the scroll position and lets a clicked row live on. The ids
  // are recorded so that the next equal sync does nothing.
  if (!listChanged && !dirty_) {
    drawnCategoryId_ = state.activeItToolCategoryId;
    drawnToolId_ = state.activeItToolId;
    markActive(state);
    return;
  }
  dirty_ = false;
  drawnCategoryId_ = state.activeItToolCategoryId;
  drawnToolId_ = state.activeItToolId;
  rebuild(state);
}

void ItToolsPane::markActive(const WorkspaceState& state) {
  // A favourite can have two rows, one in the favourites card and one under its expanded category;
  // the search finds both.
  for (ItToolMenuRow* row : findChildren<ItToolMenuRow*>()) {
    row->setActive(row->toolId() == state.activeItToolId);
  }
  // Category cards are plain frames, so they are found by object name and matched through the
  // property buildCategory sets.
  for (QFrame* card : findChildren<QFrame*>(QStringLiteral("itToolCategory"))) {
    styleCategoryCard(card, card->property("categoryId").toString() == state.activeItToolCategoryId);
  }
}

void ItToolsPane::rebuild(const WorkspaceState& state) {
  const std::vector<ITToolCategory>& categories = listItems(state.itToolCategories);
  int toolCount = 0;
  // Tools in collapsed categories count too, although they have no rows.
  for (const ITToolCategory& category : categories) toolCount += static_cast<int>(category.tools.size());
  counts_->setText(QStringLiteral("%1 个分类 / %2 个工具").arg(categories.size()).arg(toolCount));

  // A rebuild may run inside a click of a row it replaces: the old widgets go later.
  if (favorites_) {
    favoritesHolder_->removeWidget(favorites_);
    // Taking a widget out of a layout does not hide it, so the old card would stay on screen until
    // its deletion.
    favorites_->hide();
    favorites_->deleteLater();
    // Cleared because no new card is built when there are no favourites left, and the next rebuild
    // must not touch the deleted one.
    favorites_ = nullptr;
  }
  const std::vector<ITToolItem> favorites = favoriteItTools(state);
  if (!favorites.empty()) {
    favorites_ = buildFavorites(state, favorites);
    favoritesHolder_->addWidget(favorites_);
  }

  // The position is read before the list is swapped and put back afterwards, so a rebuild does not
  // jump to the top. If the new list is shorter, the scroll bar limits the value to its range.
  const int scrolled = categoriesScroll_->verticalScrollBar()->value();
  auto* list = new QWidget;
  auto* listLayout = new QVBoxLayout(list);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(8);
  if (categories.empty()) {
    auto* empty = new QLabel(QStringLiteral("没有匹配的分类或工具。"));
    empty->setAlignment(Qt::AlignCenter);
    setStyleRole(empty, QStringLiteral("secondary"));
    listLayout->addWidget(empty, 1);
  } else {
    for (const ITToolCategory& category : categories) listLayout->addWidget(buildCategory(state, category));
    // The stretch takes the spare height, so a short list stays at the top with its cards at their
    // natural size.
    listLayout->addStretch(1);
  }
  // takeWidget gives the old list back to the caller. Calling setWidget alone would delete it at
  // once, together with the row or chevron whose click may still be running.
  if (QWidget* old = categoriesScroll_->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  categoriesScroll_->setWidget(list);
  categoriesScroll_->verticalScrollBar()->setValue(scrolled);
}

QWidget* ItToolsPane::buildFavorites(const WorkspaceState& state, const std::vector<ITToolItem>& favorites) {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("itToolFavorites"));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(6);
  auto* head = new QHBoxLayout;
  auto* star = new QLabel;
  star->setPixmap(glyphIcon(QStringLiteral("star"), QColor::fromRgba(AppColors::favoriteGold), 16).pixmap(16, 16));
  auto* title = new QLabel(QStringLiteral("收藏工具"));
  setTextStyle(title, 13, QFont::Bold);
  auto* count = new QLabel(QString::number(favorites.size()));
  count->setObjectName(QStringLiteral("itToolFavoritesCount"));
  setStyleRole(count, QStringLiteral("secondary"));
  head->addWidget(star);
  head->addWidget(title);
  head->addStretch(1);
  head->addWidget(count);
  layout->addLayout(head);

  auto* rows = new QWidget;
  auto* rowsLayout = new QVBoxLayout(rows);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(4);
  for (const ITToolItem& tool : favorites) {
    // Favourite rows are built without a summary and marked as favourite rows.
    rowsLayout->addWidget(buildRow(tool, tool.id == state.activeItToolId, false, true));
  }
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(rows);
  scroll->setMaximumHeight(kFavoritesMaxHeight);
  // A short list asks for its full height and needs no scrolling; a long one stops at the cap and
  // scrolls inside the card.
  scroll->setMinimumHeight(std::min(kFavoritesMaxHeight, rows->sizeHint().height()));
  layout->addWidget(scroll);
  return card;
}

QWidget* ItToolsPane::buildCategory(const WorkspaceState& state, const ITToolCategory& category) {
  const bool active = category.id == state.activeItToolCategoryId;
  // Read once per build: it picks the chevron's glyph and tooltip and decides whether the tool
  // rows exist at all. That is why a change of expansion needs a rebuild and not just markActive.
  const bool expanded = tools_.categoryExpanded(category.id);
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("itToolCategory"));
  card->setProperty("categoryId", category.id);
  styleCategoryCard(card, active);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  auto* head = new QHBoxLayout;
  head->setSpacing(2);
  QToolButton* chevron = iconButton(expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                                    QColor(AppColors::iconGrey),
                                    expanded ? QStringLiteral("折叠分类") : QStringLiteral("展开分类"));
  chevron->setObjectName(QStringLiteral("itToolCategoryChevron"));
  // The handlers keep a copy of the id, because category refers to an entry of the state's list,
  // which may be replaced.
  const QString categoryId = category.id;
  connect(chevron, &QToolButton::clicked, this, [this, categoryId] { tools_.toggleCategoryExpanded(categoryId); });
  head->addWidget(chevron, 0, Qt::AlignTop);

  auto* header = new QPushButton;
  header->setObjectName(QStringLiteral("itToolCategoryHeader"));
  header->setAccessibleName(category.name);
  header->setCursor(Qt::PointingHandCursor);
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(2, 4, 2, 4);
  headerLayout->setSpacing(2);
  auto* nameLine = new QHBoxLayout;
  auto* name = transparentLabel(category.name);
  setTextStyle(name, 13, QFont::Bold);
  auto* count = transparentLabel(QStringLiteral("%1 个工具").arg(category.tools.size()));
  setStyleRole(count, QStringLiteral("secondary"));
  nameLine->addWidget(name);
  nameLine->addWidget(count);
  nameLine->addStretch(1);
  headerLayout->addLayout(nameLine);
  // A focus that is empty or only whitespace gives way to the description.
  auto* focus = transparentLabel(category.focus.trimmed().isEmpty() ? category.description : category.focus);
  focus->setWordWrap(true);
  setStyleRole(focus, QStringLiteral("secondary"));
  setTextStyle(focus, 11);
  headerLayout->addWidget(focus);
  // As with the rows, the button's own hint does not count the labels in its layout, so the
  // layout's height is set as the minimum.
  header->setMinimumHeight(headerLayout->sizeHint().height());
  // The header selects and expands but never collapses; only the chevron toggles. The captured
  // expanded value is the one this header was built with. Selecting may rebuild the menu during
  // the click, and the handler can still go on because old widgets are deleted later.
  connect(header, &QPushButton::clicked, this, [this, categoryId, expanded] {
    ItToolsActions(services_.controller()).selectItToolCategory(categoryId);
    if (!expanded) tools_.expandCategory(categoryId);
  });
  head->addWidget(header, 1);
  layout->addLayout(head);

  if (expanded) {
    for (const ITToolItem& tool : category.tools) {
      layout->addWidget(buildRow(tool, tool.id == state.activeItToolId, true, false));
    }
  }
  return card;
}

ItToolMenuRow* ItToolsPane::buildRow(const ITToolItem& tool, bool active, bool withSummary, bool favoriteRow) {
  auto* row = new ItToolMenuRow(tool, active, withSummary);
  // The property tells the two rows of one tool apart, since both carry the same tool id.
  row->setProperty("favoriteRow", favoriteRow);
  const QString toolId = tool.id;
  // The row keeps only the id, so openTool looks the tool up in the state at the time of the
  // click, not at the time of the build.
  connect(row, &QPushButton::clicked, this, [this, toolId] { openTool(toolId); });
  connect(row->starButton(), &QToolButton::clicked, this,
          [this, toolId] { ItToolsActions(services_.controller()).toggleItToolFavorite(toolId); });
  return row;
}

void ItToolsPane::openTool(const QString& toolId) {
  const WorkspaceState& state = services_.controller().state();
  // An id that is no longer in the state opens nothing.
  if (const ITToolItem* tool = itToolDefinitionById(state, toolId)) tools_.apply(tools_.tabs().openTab(state, *tool));
}
