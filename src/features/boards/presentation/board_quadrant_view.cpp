/*
 * Shows tasks in quadrant sections side by side and turns clicks, menu choices and drops into
 * calls on one shared set of callbacks. The view's setInputs groups the tasks and hands the
 * changed sections their entries; a section card draws the header and pill and passes the entries
 * to its list, which paints the task cards itself instead of holding a widget for each. List
 * geometry is computed on demand: the geometry queries run relayout first, and setting
 * laidOutWidth_ to -1 makes the next one compute again. Drag events go to the view, which finds
 * the target, sets the lists' hover state and calls arrange, because hovering changes section
 * heights.
 */
#include "features/boards/presentation/board_quadrant_view.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "base/date_time.h"
#include "app/shell/menu_position.h"
#include "features/boards/domain/boards_page_rules.h"
#include "features/boards/presentation/board_lanes_view.h"
#include "model/boards/task_rules.h"

namespace {

constexpr int kQuadrantCheckbox = 15;  // the board's checkbox at 90 %
// Also the least content height of a card: relayout never makes the content lower than this
// button, and paintEvent centres a shorter title against it.
constexpr int kQuadrantMenuButton = 28;
const QColor kQuadrantAccent = QColor::fromRgba(AppColors::seed);

// The text laid out on at most that many lines of the width, the last one cut with an ellipsis.
QStringList wrapLines(const QString& text, const QFont& font, int width, int maxLines) {
  const QFontMetrics metrics(font);
  // An empty text ends here too, as one empty line, so a card has at least one line.
  if (metrics.horizontalAdvance(text) <= width) {
    return {text};
  }
  QStringList lines;
  QTextLayout layout(text, font);
  layout.beginLayout();
  int used = 0;
  // The last allowed line is left for the elided remainder: with maxLines 2 this lays out one
  // line, with 4 up to three.
  while (int(lines.size()) < maxLines - 1) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
      break;
    }
    line.setLineWidth(width);
    lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    // Counted in the untrimmed text, so the spaces trimmed off a line do not shift the start of
    // the next one.
    used = line.textStart() + line.textLength();
    if (used >= text.size()) {
      break;
    }
  }
  layout.endLayout();
  // Whatever the loop did not reach goes on one last line; elidedText leaves it whole if it fits
  // the width.
  if (used < text.size()) {
    lines.append(metrics.elidedText(text.mid(used).trimmed(), Qt::ElideRight, width));
  }
  return lines;
}

}  // namespace

// --- task list -------------------------------------------------------------------------------

QuadrantTaskListView::QuadrantTaskListView(QWidget* parent) : QWidget(parent), hover_(this) {
  adoptPaintedItemAccessibility(this);
  setObjectName(QStringLiteral("quadrantTaskList"));
  setAccessibleName(QStringLiteral("任务"));
  setAccessibleDescription(dropAreaText());
  // Without tracking, move events would arrive only while a button is held, and mouseMoveEvent
  // could not follow the hovered card.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  grow_.setStartValue(0.0);
  grow_.setEndValue(1.0);
  grow_.setDuration(120);
  grow_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&grow_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// Both relayout, which measures the titles, and paintEvent, which draws them, take the font from
// here. If the two differed, lines wrapped for one font could run past the text width in the
// other.
QFont QuadrantTaskListView::titleFont() const {
  QFont font = this->font();
  font.setPixelSize(compact_ ? 13 : 14);
  font.setWeight(QFont::Bold);
  return font;
}

namespace {

// The fields a quadrant card draws, or shows in its bubble, from.
bool entriesDrawnAlike(const QuadrantTaskEntry& a, const QuadrantTaskEntry& b) {
  // setEntries skips layout and repaint when this holds for all pairs, so a field that is newly
  // drawn or shown in the bubble has to be compared here as well, or a change to it would stay
  // invisible.
  const TaskItem& x = a.task;
  const TaskItem& y = b.task;
  return x.id == y.id && x.title == y.title && x.completed == y.completed && x.status == y.status &&
         x.description == y.description && x.priority == y.priority && x.createdAt == y.createdAt && x.due == y.due &&
         a.workspaceName == b.workspaceName && a.boardName == b.boardName && a.boardId == b.boardId &&
         a.workspaceId == b.workspaceId;
}

}  // namespace

// Replaces the entries and drops the layout, unless the look and all drawn fields are the same as
// before. The order of entries counts: they are compared pair by pair, so a mere reorder is laid
// out and painted again.
void QuadrantTaskListView::setEntries(QList<QuadrantTaskEntry> entries, bool compact, bool narrow) {
  const bool sameLook = compact == compact_ && narrow == narrow_;
  if (sameLook && entries.size() == entries_.size() &&
      std::equal(entries.cbegin(), entries.cend(), entries_.cbegin(), entriesDrawnAlike)) {
    // Drawn as before: the new values go in (a drag carries the current task) and the layout stays.
    entries_ = std::move(entries);
    return;
  }
  // The cached lines depend on the title font and the line limit, and compact and narrow decide
  // those. The cache is keyed by title alone, so it cannot tell the looks apart.
  if (!sameLook) {
    lineCache_.clear();
  }
  entries_ = std::move(entries);
  compact_ = compact;
  narrow_ = narrow;
  // The width may be the same as before, and relayout would then return early with the old cards.
  // This has to precede the cardRect call below.
  laidOutWidth_ = -1;
  setAccessibleDescription(dropAreaText());
  keys_.itemsChanged(int(entries_.size()));
  // The hovered index may now be past the end, or stand for another task at the same position; the
  // first case ends the hover, the second refreshes the place and text of the bubble.
  if (hovered_ >= entries_.size()) {
    hovered_ = -1;
    hover_.leave();
  } else if (hovered_ >= 0) {
    hover_.update(cardRect(hovered_), hoverText(hovered_));
  }
  updateGeometry();
  update();
}

PaintedAccessibleItem QuadrantTaskListView::accessibleItem(int index) const {
  if (index < 0 || index >= entries_.size()) {
    return {};
  }
  const TaskItem& task = entries_[index].task;
  return {task.title, hoverText(index), cardRect(index), isTaskCompleted(task), false, index == keys_.current(),
          true};
}

void QuadrantTaskListView::pressAccessibleItem(int index) {
  if (actions_ && actions_->open && index >= 0 && index < entries_.size()) {
    actions_->open(entries_[index]);
  }
}

void QuadrantTaskListView::toggleAccessibleItem(int index) {
  if (actions_ && actions_->setCompleted && index >= 0 && index < entries_.size()) {
    actions_->setCompleted(entries_[index], !isTaskCompleted(entries_[index].task));
  }
}

QList<PaintedAccessiblePart> QuadrantTaskListView::accessibleParts(int index) const {
  if (index < 0 || index >= entries_.size()) {
    return {};
  }
  // The menu button is the one part of a card, and pressAccessiblePart knows it as part 0.
  return {{QStringLiteral("任务操作"), menuRect(index), true}};
}

void QuadrantTaskListView::pressAccessiblePart(int index, int part) {
  if (part == 0 && index >= 0 && index < entries_.size()) {
    openCardMenu(index, mapToGlobal(menuRect(index).bottomLeft()));
  }
}

PaintedAccessiblePart QuadrantTaskListView::accessibleTrailer() const { return {dropAreaText(), dropAreaRect()}; }

QString QuadrantTaskListView::hoverText(int position) const {
  if (position < 0 || position >= entries_.size()) {
    return {};
  }
  const QuadrantTaskEntry& entry = entries_[position];
  return quadrantTaskTooltipMessage(entry, boardTaskDescriptionText(entry.task));
}

// Computes the lines, top and height of each card for the width, and the total height. It is const
// because the geometry queries call it, so what it writes is a cache. Afterwards cards_ has one
// element per entry, in the same order, with rising y; cardAt and paintEvent search it on that
// basis.
void QuadrantTaskListView::relayout(int width) const {
  if (width == laidOutWidth_) {
    return;
  }
  // Titles keep their lines while the width and look stay: a drop among thousands of tasks
  // lays out no title again.
  if (width != cacheWidth_) {
    lineCache_.clear();
    cacheWidth_ = width;
  }
  const QFont font = titleFont();
  const QFontMetrics metrics(font);
  const int pad = padding();
  // Takes off the padding on both sides, the checkbox with 6 of space, and the menu button with 4.
  // With a padding of 10, a width of 300 leaves 300 - 20 - 15 - 6 - 28 - 4 = 227. The floor of 20
  // keeps the wrapping width positive in a very narrow list.
  const int textWidth = std::max(20, width - 2 * pad - kQuadrantCheckbox - 6 - kQuadrantMenuButton - 4);
  cards_.resize(size_t(entries_.size()));
  int y = 0;
  for (int i = 0; i < entries_.size(); ++i) {
    Card& card = cards_[size_t(i)];
    const QString& title = entries_[i].task.title;
    auto cached = lineCache_.constFind(title);
    // Tasks with equal titles share one cache entry, so a repeated title is wrapped once.
    if (cached == lineCache_.cend()) {
      cached = lineCache_.insert(title, wrapLines(title.simplified(), font, textWidth, narrow_ ? 4 : 2));
    }
    card.lines = *cached;
    card.y = y;
    // With a padding of 10 and a line spacing of 19, one line gives 20 + 28 = 48, as the button is
    // taller, and two lines give 20 + 38 = 58.
    card.height = 2 * pad + std::max(kQuadrantMenuButton, int(card.lines.size()) * metrics.lineSpacing());
    y += card.height + cardGap;
  }
  // Then 4 of space and the drop area (or the empty section's area alone).
  totalHeight_ = y + (entries_.isEmpty() ? 52 : areaHover_ ? 32 : 18);
  laidOutWidth_ = width;
}

int QuadrantTaskListView::heightForWidth(int width) const {
  // Asking for a width other than the current one replaces the cards and empties the line cache;
  // the next query for the real width then builds both again.
  relayout(width);
  return totalHeight_;
}

void QuadrantTaskListView::resizeEvent(QResizeEvent*) { relayout(width()); }

QRect QuadrantTaskListView::cardRect(int position) const {
  relayout(width());
  if (position < 0 || position >= int(cards_.size())) {
    return {};
  }
  return QRect(0, cards_[size_t(position)].y, width(), cards_[size_t(position)].height);
}

QRect QuadrantTaskListView::checkboxRect(int position) const {
  const QRect box = cardRect(position);
  if (box.isNull()) {
    return {};
  }
  // The area that takes clicks reaches 4 beyond the painted box on each side, 23 square in all;
  // paintEvent takes the 4 off again. The box is centred on the height of the menu button, so it
  // stays beside the first lines of a tall card.
  return QRect(box.left() + padding() - 4, box.top() + padding() + (kQuadrantMenuButton - kQuadrantCheckbox) / 2 - 4,
               kQuadrantCheckbox + 8, kQuadrantCheckbox + 8);
}

QRect QuadrantTaskListView::menuRect(int position) const {
  const QRect box = cardRect(position);
  if (box.isNull()) {
    return {};
  }
  // QRect::right() is left + width - 1, hence the + 1 that puts the button's right edge exactly at
  // the padding.
  return QRect(box.right() - padding() - kQuadrantMenuButton + 1, box.top() + padding(), kQuadrantMenuButton,
               kQuadrantMenuButton);
}

QRect QuadrantTaskListView::dropAreaRect() const {
  relayout(width());
  // The same y at which relayout ended its loop, so the height left over is the 52, 32 or 18 it
  // added.
  const int top = cards_.empty() ? 0 : cards_.back().y + cards_.back().height + cardGap;
  return QRect(0, top, width(), std::max(0, totalHeight_ - top));
}

QStringList QuadrantTaskListView::titleLines(int position) const {
  relayout(width());
  return position >= 0 && position < int(cards_.size()) ? cards_[size_t(position)].lines : QStringList();
}

QString QuadrantTaskListView::dropAreaText() const {
  if (entries_.isEmpty()) {
    return areaHover_ ? QStringLiteral("松开即可移入此象限") : QStringLiteral("拖到这里放入当前象限");
  }
  return areaHover_ ? QStringLiteral("放到末尾") : QString();
}

// Finds the card by binary search, which relies on the cards being in order of y: upper_bound
// gives the first card that starts below the point, and the one before it is the only candidate. A
// point in the gap after that card gives -1, as does one left or right of the list.
int QuadrantTaskListView::cardAt(const QPoint& point) const {
  relayout(width());
  auto it = std::upper_bound(cards_.begin(), cards_.end(), point.y(), [](int y, const Card& c) { return y < c.y; });
  if (it == cards_.begin()) {
    return -1;
  }
  --it;
  return point.y() < it->y + it->height && point.x() >= 0 && point.x() < width() ? int(it - cards_.begin()) : -1;
}

int QuadrantTaskListView::accessibleItemAt(const QPoint& local) const {
  const int card = cardAt(local);
  return card >= 0 && cardRect(card).contains(local) ? card : -1;
}

void QuadrantTaskListView::setDropHover(int position, TaskDropPlacement placement) {
  if (dropCard_ == position && dropPlacement_ == placement && !areaHover_) {
    return;
  }
  // The glow starts anew only on another card. Moving from the upper to the lower placement of the
  // same card moves the indicator without a new animation.
  if (dropCard_ != position) {
    grow_.stop();
    grow_.start();
  }
  dropCard_ = position;
  dropPlacement_ = placement;
  setDropAreaHover(false);
  update();
}

// The drop area and a card are never hovered together: turning the area on clears the card here,
// and setDropHover turns the area off.
void QuadrantTaskListView::setDropAreaHover(bool hovered) {
  const bool cardCleared = hovered && dropCard_ >= 0;
  if (hovered) {
    dropCard_ = -1;
  }
  if (areaHover_ == hovered) {
    // A section the drag never touched is not painted again.
    if (cardCleared) {
      update();
    }
    return;
  }
  areaHover_ = hovered;
  if (hovered) {
    grow_.stop();
    grow_.start();
  }
  // The area's height depends on areaHover_ while the width is unchanged, so the layout must be
  // forced. The titles come from the line cache and are not wrapped again.
  laidOutWidth_ = -1;
  relayout(width());
  // Makes the section's layout forget its cached height, so that the view's next arrange gives the
  // section the room for the grown or shrunk area.
  updateGeometry();
  setAccessibleDescription(dropAreaText());
  update();
}

void QuadrantTaskListView::clearDropHover() {
  if (dropCard_ >= 0) {
    dropCard_ = -1;
    update();
  }
  setDropAreaHover(false);
}

void QuadrantTaskListView::setGhostTaskId(const std::optional<QString>& taskId) {
  if (ghost_ == taskId) {
    return;
  }
  ghost_ = taskId;
  update();
}

void QuadrantTaskListView::paintEvent(QPaintEvent* event) {
  relayout(width());
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect exposed = event->rect();
  const QFont title = titleFont();
  const QFontMetrics metrics(title);
  const int pad = padding();
  // Only the cards that meet the exposed rectangle are painted. The search gives the first card
  // starting below its top, and the step back picks up the one that starts above and may reach
  // into it.
  auto it = std::upper_bound(cards_.begin(), cards_.end(), exposed.top(), [](int y, const Card& c) { return y < c.y; });
  if (it != cards_.begin()) {
    --it;
  }
  for (; it != cards_.end() && it->y <= exposed.bottom(); ++it) {
    const int i = int(it - cards_.begin());
    const TaskItem& task = entries_[i].task;
    const bool done = isTaskCompleted(task);
    painter.save();
    if (ghost_ && *ghost_ == task.id) {
      painter.setOpacity(0.35);
    }
    // The half-pixel inset puts the 1 wide border on whole pixels.
    const QRectF box(0.5, it->y + 0.5, width() - 1.0, it->height - 1.0);
    painter.setPen(QPen(QColor::fromRgba(AppColors::softBorder), 1));
    painter.setBrush(QColor::fromRgba(AppColors::paleSurface));
    painter.drawRoundedRect(box, 12, 12);
    const QRectF check = QRectF(checkboxRect(i)).adjusted(4, 4, -4, -4);
    painter.setPen(QPen(done ? kQuadrantAccent : QColor::fromRgba(AppColors::checkboxBorder), 1.4));
    painter.setBrush(done ? kQuadrantAccent : QColor(Qt::white));
    painter.drawRoundedRect(check.adjusted(1, 1, -1, -1), 3, 3);
    if (done) {
      QPainterPath mark;
      mark.moveTo(check.left() + 3.5, check.center().y() + 0.5);
      mark.lineTo(check.left() + 6.5, check.bottom() - 3.5);
      mark.lineTo(check.right() - 3, check.top() + 3.5);
      painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(mark);
    }
    QFont font = title;
    font.setStrikeOut(done);
    painter.setFont(font);
    painter.setPen(done ? QColor::fromRgba(AppColors::doneText) : QColor::fromRgba(AppColors::itemText));
    const int textX = pad + kQuadrantCheckbox + 6;
    const int block = int(it->lines.size()) * metrics.lineSpacing();
    // Centres a title block lower than the menu button; a taller one starts right at the padding,
    // since the difference is then 0.
    int lineY = it->y + pad + (std::max(kQuadrantMenuButton, block) - block) / 2;
    for (const QString& line : it->lines) {
      painter.drawText(QPoint(textX, lineY + metrics.ascent()), line);
      lineY += metrics.lineSpacing();
    }
    const QRect menu = menuRect(i);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(AppColors::idleFill));
    painter.drawRoundedRect(menu, 7, 7);
    painter.setBrush(QColor::fromRgba(AppColors::menuIcon));
    for (int dot = -1; dot <= 1; ++dot) {
      painter.drawEllipse(QPointF(menu.center().x() + 0.5 + dot * 5, menu.center().y() + 0.5), 1.6, 1.6);
    }
    painter.restore();
  }
  const double grown = grow_.currentValue().toDouble();
  // Checked against the cards because setEntries may shorten the list while dropCard_ still holds
  // an old position.
  if (dropCard_ >= 0 && dropCard_ < int(cards_.size())) {
    const QRect box = cardRect(dropCard_);
    paintBoardDropShadow(painter, QRectF(box), 12, 12, grown);
    // Both places lie 2 outside the card. For a card at 40 with height 48, before gives 38;
    // bottom() is 87, so after gives 90, 2 past the edge at 88.
    const double y = dropPlacement_ == TaskDropPlacement::before ? box.top() - 2 : box.bottom() + 3;
    paintBoardInsertIndicator(painter, QRectF(box.left() + 10, y - 4, box.width() - 20, 8), false, grown);
  }
  // The drop area.
  const QRect area = dropAreaRect();
  const QRectF areaBox = QRectF(area).adjusted(0.7, 0.7, -0.7, -0.7);
  painter.setPen(areaHover_ ? QPen(kQuadrantAccent, 1.4) : QPen(QColor::fromRgba(AppColors::quadrantBorder), 1));
  painter.setBrush(QColor::fromRgba(areaHover_ ? AppColors::dropHighlight : AppColors::doneFill));
  painter.drawRoundedRect(areaBox, 8, 8);
  const QString text = dropAreaText();
  if (!text.isEmpty()) {
    QFont font = this->font();
    font.setPixelSize(entries_.isEmpty() ? 12 : 11);
    font.setWeight(entries_.isEmpty() ? QFont::Normal : QFont::Bold);
    painter.setFont(font);
    painter.setPen(areaHover_ ? kQuadrantAccent : QColor::fromRgba(AppColors::doneText));
    painter.drawText(area.adjusted(6, 0, -6, 0), Qt::AlignCenter,
                     QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width() - 12));
  }
  keys_.paint(painter, 12);
}

void QuadrantTaskListView::focusInEvent(QFocusEvent* event) {
  keys_.focusIn(event->reason());
  QWidget::focusInEvent(event);
}

void QuadrantTaskListView::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

void QuadrantTaskListView::keyPressEvent(QKeyEvent* event) {
  // Keys that keys_ does not take go to the base class, which ignores most of them so that they
  // reach the parent widget.
  if (!keys_.keyPress(event)) {
    QWidget::keyPressEvent(event);
  }
}

bool QuadrantTaskListView::focusNextPrevChild(bool next) {
  return keys_.focusNextPrev(next) || QWidget::focusNextPrevChild(next);
}

void QuadrantTaskListView::mousePressEvent(QMouseEvent* event) {
  // Only a left press on a card is remembered; mouseReleaseEvent and mouseMoveEvent later make a
  // click or a drag of it.
  pressed_ = event->button() == Qt::LeftButton ? cardAt(event->position().toPoint()) : -1;
  pressPoint_ = event->position().toPoint();
  if (pressed_ >= 0 && menuRect(pressed_).contains(pressPoint_)) {
    openCardMenu(pressed_, event->globalPosition().toPoint());
    // The menu opens on the press, so the press is forgotten; otherwise the release could also
    // open the task.
    pressed_ = -1;
  }
  event->accept();
}

void QuadrantTaskListView::mouseReleaseEvent(QMouseEvent* event) {
  const int pressed = pressed_;
  pressed_ = -1;
  // A click counts only if it ends on the card it began on. As cardAt answers from the current
  // layout, equality also shows that the position still exists.
  if (pressed < 0 || cardAt(event->position().toPoint()) != pressed || !actions_) {
    return;
  }
  // A copy, so it stays valid if the callback leads to setEntries and the list is replaced
  // meanwhile.
  const QuadrantTaskEntry entry = entries_[pressed];
  if (checkboxRect(pressed).contains(event->position().toPoint())) {
    if (actions_->setCompleted) actions_->setCompleted(entry, !isTaskCompleted(entry.task));
  } else if (actions_->open) {
    actions_->open(entry);
  }
}

void QuadrantTaskListView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (pressed_ >= 0 && (event->buttons() & Qt::LeftButton) &&
      (point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
    const int position = pressed_;
    // Cleared before the drag callback runs, so that neither a later move starts a second drag nor
    // the release counts as a click.
    pressed_ = -1;
    hovered_ = -1;
    hover_.leave();
    if (actions_ && actions_->drag) {
      const QuadrantTaskEntry entry = entries_[position];
      // The last argument is the press point measured from the card's corner, not the current
      // point, which has already moved by the drag distance.
      actions_->drag(entry, position, pressPoint_ - cardRect(position).topLeft());
    }
    return;
  }
  const int card = cardAt(point);
  if (card != hovered_) {
    hovered_ = card;
    if (card < 0) {
      hover_.leave();
    } else {
      hover_.enter(cardRect(card), hoverText(card));
    }
  }
}

void QuadrantTaskListView::leaveEvent(QEvent* event) {
  hovered_ = -1;
  hover_.leave();
  QWidget::leaveEvent(event);
}

// The position must be in range, as it is not checked here: mousePressEvent takes it from cardAt
// and pressAccessiblePart tests it first.
void QuadrantTaskListView::openCardMenu(int position, const QPoint& globalPosition) {
  if (!actions_) {
    return;
  }
  // The menu's callbacks keep their own copy of the entry, so they still act on the chosen task if
  // the list changes while the menu is open.
  const QuadrantTaskEntry entry = entries_[position];
  QuadrantViewActions* actions = actions_;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("quadrantTaskMenu"));
  menu->setAccessibleName(QStringLiteral("任务操作"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (actions->schedule) {
    menu->addAction(QStringLiteral("排入日程"), this, [actions, entry] {
      if (actions->schedule) actions->schedule(entry);
    });
  }
  menu->addAction(QStringLiteral("编辑"), this, [actions, entry] { actions->edit(entry); });
  menu->addAction(QStringLiteral("删除"), this, [actions, entry] { actions->remove(entry); });
  menu_ = menu;
  hover_.leave();
  popupMenuAtPointer(menu, this, globalPosition);
}

// --- section ---------------------------------------------------------------------------------

QuadrantSectionCard::QuadrantSectionCard(const QuadrantSection& section, QWidget* parent)
    : QFrame(parent), section_(section) {
  setObjectName(QStringLiteral("quadrantSection-") + section.id);
  setAccessibleName(section.title);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  title_ = new QLabel(section.title, this);
  title_->setObjectName(QStringLiteral("quadrantSectionTitle"));
  header->addWidget(title_, 1);
  add_ = new QToolButton(this);
  add_->setObjectName(QStringLiteral("quadrantSectionAdd"));
  add_->setIcon(glyphIcon(QStringLiteral("add"), QColor(section.colorHex), 18));
  add_->setToolTip(QStringLiteral("添加任务"));
  add_->setAccessibleName(QStringLiteral("添加任务"));
  add_->setAutoRaise(true);
  add_->setCursor(Qt::PointingHandCursor);
  header->addWidget(add_);
  pill_ = new QLabel(this);
  pill_->setObjectName(QStringLiteral("quadrantSectionPill"));
  const QColor colour(section.colorHex);
  setTintedLook(pill_, TintedLook::sectionPill, colour);
  header->addWidget(pill_);
  column->addLayout(header);
  column->addSpacing(12);
  list_ = new QuadrantTaskListView(this);
  column->addWidget(list_);
  connect(add_, &QToolButton::clicked, this, [this] {
    if (actions_ && actions_->createTask) actions_->createTask(section_.id);
  });
  // Gives the header its first margins, fonts and sizes and the pill its text, so the card is
  // complete before any tasks arrive.
  setEntries({}, false, false);
}

void QuadrantSectionCard::setActions(QuadrantViewActions* actions) {
  actions_ = actions;
  list_->setActions(actions);
}

void QuadrantSectionCard::setEntries(QList<QuadrantTaskEntry> entries, bool compact, bool narrow) {
  // The empty pill marks the call from the constructor: the sizes have to be set then even if
  // compact equals the value compact_ started with.
  if (compact != compact_ || pill_->text().isEmpty()) {
    compact_ = compact;
    const int margin = compact ? 10 : 14;
    // The coloured edge is 4 wide and lies inside the margin.
    layout()->setContentsMargins(margin + 4, margin, margin, margin);
    QFont font = title_->font();
    font.setPixelSize(compact ? 15 : 17);
    font.setWeight(QFont::Bold);
    title_->setFont(font);
    add_->setIconSize(compact ? QSize(16, 16) : QSize(18, 18));
    add_->setFixedSize(compact ? QSize(24, 24) : QSize(30, 30));
  }
  pill_->setText(quadrantPillText(int(entries.size())));
  pill_->setAccessibleName(pill_->text());
  list_->setEntries(std::move(entries), compact, narrow);
}

void QuadrantSectionCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  card.addRoundedRect(box, 12, 12);
  painter.setPen(QPen(QColor::fromRgba(AppColors::cardBorder), 1));
  painter.setBrush(Qt::white);
  painter.drawPath(card);
  // The clip makes the coloured edge follow the rounded corners of the card.
  painter.setClipPath(card);
  painter.fillRect(QRectF(box.left(), box.top(), 4, box.height()), QColor(section_.colorHex));
}

// --- view ------------------------------------------------------------------------------------

BoardsQuadrantView::BoardsQuadrantView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("boardsQuadrantView"));
  setAcceptDrops(true);
  // The sections hang from the top-left corner: when a drop makes the view taller or shorter,
  // only the sections it changed are painted again, not the whole view.
  setAttribute(Qt::WA_StaticContents);
  for (const QuadrantSection& section : quadrantSections()) {
    auto* card = new QuadrantSectionCard(section, this);
    // The cards keep the address of actions_, not a copy, so callbacks put there later take effect
    // in all of them.
    card->setActions(&actions_);
    // The order of quadrantSections() is kept here, and setInputs matches entries to sections by
    // this index.
    sections_.append(card);
  }
}

QuadrantSectionCard* BoardsQuadrantView::section(const QString& quadrantId) const {
  for (QuadrantSectionCard* card : sections_) {
    if (card->section().id == quadrantId) return card;
  }
  return nullptr;
}

void BoardsQuadrantView::setInputs(const std::vector<TaskWorkspace>& spaces, bool showCompleted) {
  // A drop changes two sections: the others keep their entries and are not painted again.
  // A new day may move tasks whose urgency follows their due date: then all are built again.
  const QString today = todayTaskDate();
  // The comparison needs the old spaces_, showCompleted_ and builtDay_, so it must come before
  // they are overwritten below. On the first call drawn_ is false and all four sections are
  // filled.
  const QuadrantSectionFlags changed = drawn_ && showCompleted == showCompleted_ && today == builtDay_
                                           ? quadrantSectionsChanged(spaces_, spaces)
                                           : QuadrantSectionFlags{true, true, true, true};
  spaces_ = spaces;
  showCompleted_ = showCompleted;
  builtDay_ = today;
  std::array<QList<QuadrantTaskEntry>, 4> entries = quadrantEntriesBySection(spaces_, showCompleted_, changed);
  for (int i = 0; i < sections_.size() && i < int(entries.size()); ++i) {
    if (changed[size_t(i)]) {
      sections_[i]->setEntries(std::move(entries[size_t(i)]), layout_.compact, layout_.narrow);
    }
  }
  // Set before arrange, so that if this width calls for another look than layout_ held, arrange
  // passes the entries on again in the new look.
  drawn_ = true;
  arrange(width());
}

// Places the sections in a row for the width and sizes the view to the tallest. It has to run
// after whatever changes a list's height, which is why setInputs, follow and clearHover end with
// it.
void BoardsQuadrantView::arrange(int width) {
  const QuadrantSectionLayout layout = quadrantSectionLayout(width);
  const bool lookChanged = layout.compact != layout_.compact || layout.narrow != layout_.narrow;
  layout_ = layout;
  // Before the first setInputs there are no tasks to show again; layout_ is kept and setInputs
  // uses it.
  if (lookChanged && drawn_) {
    for (QuadrantSectionCard* card : sections_) {
      card->setEntries(card->taskList()->entries(), layout_.compact, layout_.narrow);
    }
  }
  int tallest = 0;
  const int sectionWidth = int(layout_.sectionWidth);
  for (int i = 0; i < sections_.size(); ++i) {
    QuadrantSectionCard* card = sections_[i];
    const int height = card->heightForWidth(sectionWidth);
    // No layout manages the sections, so each is placed by index. Where heightForWidth gives no
    // positive height, the size hint stands in.
    card->setGeometry(i * (sectionWidth + QuadrantSectionLayout::gap), 0, sectionWidth,
                      height > 0 ? height : card->sizeHint().height());
    tallest = std::max(tallest, card->height());
  }
  resize(width, tallest);
  setMinimumHeight(tallest);
}

// The pointer chooses the section and card, while the top edge of the dragged image decides
// between before and after. The section header, its margins and the gaps between cards are no
// target.
std::optional<BoardsQuadrantView::Target> BoardsQuadrantView::targetAt(const QPoint& pointer,
                                                                      const QPoint& imageTopLeft) const {
  for (QuadrantSectionCard* section : sections_) {
    if (!section->geometry().contains(pointer)) {
      continue;
    }
    QuadrantTaskListView* list = section->taskList();
    const QPoint inList = list->mapFrom(this, pointer);
    const int card = list->cardAt(inList);
    if (card >= 0) {
      const QRect box = list->cardRect(card);
      const int cornerY = list->mapFrom(this, imageTopLeft).y();
      return Target{section, card,
                    taskCardDropPlacement(cornerY - box.top(), box.height()).value_or(TaskDropPlacement::before)};
    }
    if (list->dropAreaRect().contains(inList)) {
      return Target{section, -1, TaskDropPlacement::before};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// Finds the target with the heights as they are, then updates the hover of all lists, so that at
// most one shows it, and arranges the view for the new heights. A task without a board id gets no
// target.
std::optional<BoardsQuadrantView::Target> BoardsQuadrantView::follow(QDropEvent* event) {
  const auto task = decodeTaskDrag(event->mimeData(), this);
  std::optional<Target> target;
  if (task && !task->item.boardId.isEmpty()) {
    const QPoint pointer = event->position().toPoint();
    // Taking the grab offset off the pointer gives the top-left corner of the dragged image.
    target = targetAt(pointer, pointer - task->grabOffset);
  }
  for (QuadrantSectionCard* section : sections_) {
    QuadrantTaskListView* list = section->taskList();
    if (!target || target->section != section) {
      list->clearDropHover();
    } else if (target->card >= 0) {
      list->setDropHover(target->card, target->placement);
    } else {
      list->setDropAreaHover(true);
    }
  }
  arrange(width());
  return target;
}

void BoardsQuadrantView::clearHover() {
  for (QuadrantSectionCard* section : sections_) {
    section->taskList()->clearDropHover();
  }
  arrange(width());
}

void BoardsQuadrantView::dragEnterEvent(QDragEnterEvent* event) {
  if (!decodeTaskDrag(event->mimeData(), this)) {
    event->ignore();
    return;
  }
  // The result is not used: the drag is accepted even where there is no target, since Qt sends
  // move events only after an accepted enter, and the pointer may still reach a card.
  follow(event);
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void BoardsQuadrantView::dragMoveEvent(QDragMoveEvent* event) {
  if (follow(event)) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void BoardsQuadrantView::dragLeaveEvent(QDragLeaveEvent*) { clearHover(); }

void BoardsQuadrantView::dropEvent(QDropEvent* event) {
  const std::optional<Target> target = follow(event);
  const auto task = decodeTaskDrag(event->mimeData(), this);
  // The target is already in hand, and hovering does not reorder cards, so its position still
  // holds. Clearing first brings the lists back to their normal height before the move callback
  // runs.
  clearHover();
  if (!target || !task) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
  const int count = target->section->taskList()->entryCount();
  // A card of -1 stands for the drop area and is passed on as no card at all.
  const int index = quadrantDropIndex(target->card >= 0 ? std::optional<int>(target->card) : std::nullopt,
                                      target->placement, count);
  if (actions_.move) {
    actions_.move(task->item, target->section->section().id, index);
  }
}
