/*
 * Lays out a row of tab chips in a horizontally scrolling strip, with a "+" button either after
 * the last chip or outside the scroll area. setTabs stores the new list and rebuildChips recreates
 * the chips, filling chipWidths_; placeAddButton and resizeEvent compare those widths with the
 * bar's own width to choose where "+" goes. Clicks leave as signals and do not change the
 * selection here, so the highlight moves only when the owner calls setTabs again.
 */
#include "features/it_tools/presentation/it_tool_tab_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "app/shell/app_style_sheet.h"
#include "app/shell/titlebar_regions.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"

namespace {

constexpr int kChipGap = 8;
constexpr int kAddButtonSize = 36;
constexpr int kChipHeight = 32;

}  // namespace

int estimateItToolTabChipWidth(const QFont& font, const QString& title, bool closable) {
  // A title 100 pixels wide gives a chip of 152 when closable and 136 when not.
  return QFontMetrics(font).horizontalAdvance(title) + (closable ? 52 : 36);
}

bool itToolAddButtonInline(const std::vector<int>& chipWidths, int availableWidth) {
  int sum = 0;
  for (int width : chipWidths) sum += width + kChipGap;
  // Two chips of 100 add up to 216, and 252 with the button, so 240 is the narrowest available
  // width that keeps it inline. Without chips 24 is enough.
  return sum + kAddButtonSize <= availableWidth + 12;
}

ItToolTabBar::ItToolTabBar(const QString& toolId, QWidget* parent) : QWidget(parent), toolId_(toolId) {
  auto* inner = new QWidget;
  barLayout_ = new QHBoxLayout(inner);
  barLayout_->setContentsMargins(0, 0, 0, 0);
  barLayout_->setSpacing(kChipGap);

  strip_ = new QWidget;
  stripLayout_ = new QHBoxLayout(strip_);
  stripLayout_->setContentsMargins(0, 0, 0, 0);
  stripLayout_->setSpacing(kChipGap);
  chipsRegion_ = new MacOSTitlebarExclusionRegion(QStringLiteral("it-tools-tabs-") + toolId, strip_);

  scroll_ = new QScrollArea;
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidget(chipsRegion_);
  // The strip fills the view and scrolls once its chips need more than the view's width.
  scroll_->setWidgetResizable(true);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setStyleRole(scroll_, QStringLiteral("transparentScroll"));
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  scroll_->setFixedHeight(kAddButtonSize + 10);
  barLayout_->addWidget(scroll_, 1);

  addButton_ = new QPushButton(QStringLiteral("+"));
  addButton_->setToolTip(QStringLiteral("新建标签页"));
  addButton_->setAccessibleName(QStringLiteral("新建标签页"));
  setStyleRole(addButton_, QStringLiteral("toolTabAdd"));
  addButton_->setFixedSize(kAddButtonSize, kAddButtonSize);
  addButton_->setCursor(Qt::PointingHandCursor);
  connect(addButton_, &QPushButton::clicked, this, &ItToolTabBar::newTabRequested);
  // This wrapper, not the button itself, is what the two layouts exchange. It joins neither of
  // them until placeAddButton runs.
  addRegion_ = new MacOSTitlebarExclusionRegion(QStringLiteral("it-tools-add-tab-") + toolId, addButton_);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("it-tools-tabbar-region-") + toolId, inner));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QFont ItToolTabBar::chipFont() const {
  QFont chip = font();
  chip.setPixelSize(13);
  return chip;
}

void ItToolTabBar::setTabs(const std::vector<ItToolTabEntry>& tabs, const QString& currentTabId, bool offersNewTab) {
  // The size test must come before std::equal, which reads as many entries of tabs_ as tabs has.
  const bool same = offersNewTab == offersNewTab_ && currentTabId == currentTabId_ && tabs.size() == tabs_.size() &&
                    std::equal(tabs.begin(), tabs.end(), tabs_.begin(), [](const ItToolTabEntry& a, const ItToolTabEntry& b) {
                      return a.id == b.id && a.title == b.title;
                    });
  // Empty widths mean no chip has been built, so a first call that matches the initial members
  // still builds the strip.
  if (same && !chipWidths_.empty()) return;
  tabs_ = tabs;
  currentTabId_ = currentTabId;
  offersNewTab_ = offersNewTab;
  rebuildChips();
}

void ItToolTabBar::rebuildChips() {
  // The add button's region moves between the strip and the bar; take it out first.
  stripLayout_->removeWidget(addRegion_);
  barLayout_->removeWidget(addRegion_);
  // takeAt hands over the item, so it is deleted here. The chip itself goes later, because its own
  // click may have led to this rebuild. Had addRegion_ stayed in the strip, this loop would delete
  // it too.
  while (QLayoutItem* item = stripLayout_->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  chipWidths_.clear();
  const bool closable = tabs_.size() > 1;
  const QFont font = chipFont();
  for (const ItToolTabEntry& tab : tabs_) {
    const bool selected = tab.id == currentTabId_;
    const int width = estimateItToolTabChipWidth(font, tab.title, closable);
    chipWidths_.push_back(width);
    auto* chip = new QPushButton(tab.title);
    chip->setObjectName(QStringLiteral("itToolTabChip"));
    chip->setProperty("tabId", tab.id);
    chip->setFont(font);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setAccessibleName(tab.title);
    setStyleState(chip, "selected", selected);
    chip->setFixedSize(width, kChipHeight);
    chip->setCursor(Qt::PointingHandCursor);
    // The click handlers hold their own copy of the id, since tabs_ may be replaced while the chip
    // still exists.
    const QString tabId = tab.id;
    // A checkable button has already flipped itself when clicked fires, so its drawn state is put
    // back before the signal goes out.
    connect(chip, &QPushButton::clicked, this, [this, chip, tabId, selected] {
      chip->setChecked(selected);  // the model decides what is current
      Q_EMIT tabChosen(tabId);
    });
    if (closable) {
      auto* close = new QToolButton(chip);
      close->setObjectName(QStringLiteral("itToolTabClose"));
      close->setText(QStringLiteral("×"));
      close->setToolTip(QStringLiteral("关闭标签页"));
      close->setAccessibleName(QStringLiteral("关闭标签页 ") + tab.title);
      close->setAutoRaise(true);
      close->setCursor(Qt::PointingHandCursor);
      // The button is a child without a layout, so it is placed by hand: on a chip 152 wide it
      // sits at x 126, y 6, with 6 pixels left at its right.
      close->setGeometry(width - 26, (kChipHeight - 20) / 2, 20, 20);
      connect(close, &QToolButton::clicked, this, [this, tabId] { Q_EMIT tabCloseRequested(tabId); });
    }
    stripLayout_->addWidget(chip);
  }
  stripLayout_->addStretch(1);
  addRegion_->setVisible(offersNewTab_);
  placeAddButton();
}

void ItToolTabBar::placeAddButton() {
  // The result is kept even when no "+" is offered, so resizeEvent can tell when the answer
  // changes.
  addInline_ = itToolAddButtonInline(chipWidths_, width());
  stripLayout_->removeWidget(addRegion_);
  barLayout_->removeWidget(addRegion_);
  if (offersNewTab_) {
    if (addInline_) {
      // rebuildChips leaves the stretch last: three chips and the stretch make four items, so
      // index 3 puts "+" right after the third chip.
      stripLayout_->insertWidget(stripLayout_->count() - 1, addRegion_);  // before the stretch
    } else {
      barLayout_->addWidget(addRegion_);
    }
    addRegion_->show();
  } else {
    // With no layout holding it, the region is parented to the bar, which keeps it owned until a
    // later setTabs offers it again.
    addRegion_->setParent(this);
    addRegion_->hide();
  }
}

void ItToolTabBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Chip widths do not depend on the bar's width, so a resize never rebuilds chips; it only moves
  // "+" when the fit changes.
  if (itToolAddButtonInline(chipWidths_, width()) != addInline_) placeAddButton();
}
