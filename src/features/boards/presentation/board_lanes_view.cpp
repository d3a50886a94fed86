/*
 * Places board cards in side-by-side lanes and takes the drops of dragged boards and tasks. follow
 * decodes a drag, finds the target under the pointer and passes it to setHover, which restarts the
 * animations and calls relayout. relayout opens a gap at the target and refills lanes_, slots_ and
 * indicator_, which the next hit test and the painting read. dropEvent finds the target once more,
 * clears the hover and calls the moveBoard or moveTask action; the view does not reorder its
 * columns itself. After setColumns, a call to arrange is needed to place the new cards.
 */
#include "features/boards/presentation/board_lanes_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>

#include "app/shell/app_theme.h"
#include "features/boards/presentation/board_cards.h"

namespace {

const QColor kLaneAccent = QColor::fromRgba(AppColors::seed);
constexpr int kIndicatorInset = 12;

QColor alpha(QColor color, double value) {
  color.setAlphaF(float(std::clamp(value, 0.0, 1.0)));
  return color;
}

}  // namespace

// Draws a dot of 8 in the middle with a line on either side that stops 10 from the centre, half
// the dot plus the space of 6. A flat box from x 0 to 100 gets lines from 1 to 40 and 60 to 99,
// with the dot from 46 to 54.
void paintBoardInsertIndicator(QPainter& painter, const QRectF& box, bool upright, double opacity) {
  if (opacity <= 0) {
    return;
  }
  painter.save();
  painter.setOpacity(painter.opacity() * opacity);
  painter.setPen(QPen(kLaneAccent, 2, Qt::SolidLine, Qt::RoundCap));
  const QPointF c = box.center();
  constexpr double dot = 8;
  constexpr double space = 6;
  if (upright) {
    painter.drawLine(QPointF(c.x(), box.top() + 1), QPointF(c.x(), c.y() - dot / 2 - space));
    painter.drawLine(QPointF(c.x(), c.y() + dot / 2 + space), QPointF(c.x(), box.bottom() - 1));
  } else {
    painter.drawLine(QPointF(box.left() + 1, c.y()), QPointF(c.x() - dot / 2 - space, c.y()));
    painter.drawLine(QPointF(c.x() + dot / 2 + space, c.y()), QPointF(box.right() - 1, c.y()));
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(kLaneAccent);
  painter.drawEllipse(c, dot / 2, dot / 2);
  painter.restore();
}

void paintBoardDropShadow(QPainter& painter, const QRectF& box, double radius, double blur, double opacity) {
  if (opacity <= 0) {
    return;
  }
  painter.save();
  painter.setBrush(Qt::NoBrush);
  // Rings of falling alpha stand in for the blur.
  const int steps = 6;
  // Goes from the outermost ring inwards, so the stronger inner rings land on top. With blur 14
  // and opacity 1 the outer ring lies 8 outside the box at alpha 0.017, the inner one about 2.2
  // outside at 0.10. The pen, 3.3 wide, exceeds the ring distance of about 1.2, so the rings merge
  // into one soft band.
  for (int i = steps; i >= 1; --i) {
    const double spread = 1 + blur * i / steps / 2;
    painter.setPen(QPen(alpha(kLaneAccent, 0.10 * opacity * (1.0 - double(i - 1) / steps)), blur / steps + 1));
    painter.drawRoundedRect(box.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
  }
  painter.restore();
}

// Draws the lanes view's indicators and shadows above its cards and takes no pointer input.
class BoardDropOverlay : public QWidget {
 public:
  // A widget's own painting lies beneath its children, so marks that must show over the cards need
  // a child of their own, raised above them. It has no background, which lets the cards show
  // through.
  explicit BoardDropOverlay(BoardLanesView* lanes) : QWidget(lanes), lanes_(lanes) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    lanes_->paintOverlay(painter);
  }

 private:
  BoardLanesView* lanes_;
};

BoardLanesView::BoardLanesView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("boardLanes"));
  setAcceptDrops(true);
  overlay_ = new BoardDropOverlay(this);
  for (QVariantAnimation* animation : {&grow_, &fade_}) {
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
  }
  grow_.setDuration(120);
  fade_.setDuration(90);
  // grow_ changes geometry, so its steps need a full relayout; fade_ changes just the opacity of
  // the insert bar, so a repaint of the overlay is enough. overlay_ has to exist before this, as
  // the second connection and relayout both use it.
  connect(&grow_, &QVariantAnimation::valueChanged, this, [this] { relayout(); });
  connect(&fade_, &QVariantAnimation::valueChanged, overlay_, qOverload<>(&QWidget::update));
}

// The hover holds lane and card indexes, which mean nothing once the columns differ; with equal
// columns it survives, so a refresh during a drag keeps the gap open. The cards have to be
// children of this view, because relayout places them in its coordinates.
void BoardLanesView::setColumns(QList<QList<BoardWorkspaceCard*>> columns) {
  if (columns != columns_) {
    hover_ = {};
  }
  columns_ = std::move(columns);
}

void BoardLanesView::arrange(const QSize& body, int horizontalBarHeight) {
  body_ = body;
  barHeight_ = horizontalBarHeight;
  relayout();
}

// Computes the whole layout anew from columns_, body_ and hover_, with nothing carried over from
// the last pass. It also runs at the steps of grow_, so gap sizes are multiplied by grown, from 0
// to 1, and the cards slide apart.
void BoardLanesView::relayout() {
  layout_ = boardLaneLayout(body_.width(), body_.height(), int(columns_.size()));
  const double grown = grow_.currentValue().toDouble();
  lanes_.clear();
  slots_.clear();
  indicator_.reset();
  sideIndicator_ = false;
  int tallest = 0;
  for (int lane = 0; lane < layout_.laneCount; ++lane) {
    const int x = lane * (layout_.laneWidth + BoardLaneLayout::laneGap);
    int y = 0;
    QList<QRect> laneSlots;
    if (lane < columns_.size()) {
      const QList<BoardWorkspaceCard*>& cards = columns_[lane];
      const int n = int(cards.size());
      const bool overLane = hover_.kind == BoardDropHover::Kind::lane && hover_.lane == lane;
      // A missing insert index means the end of the lane. The -1 matches no card, so lanes without
      // the hover open no gap.
      const int insert = overLane ? std::clamp(hover_.insertIndex.value_or(n), 0, n) : -1;
      for (int k = 0; k < n; ++k) {
        BoardWorkspaceCard* card = cards[k];
        if (k > 0) {
          y += boardGap;
        }
        // Above the first card there is no gap to draw in, so up to 28 opens with the bar in its
        // middle: at full growth the bar runs from 10 to 18. Between two cards the boardGap is
        // there already, so the lower card moves down by just 10 more.
        if (insert == k) {
          if (k == 0) {
            const int slot = int(std::lround(28 * grown));
            indicator_ = QRectF(x + kIndicatorInset, y + slot / 2.0 - 4, layout_.laneWidth - 2 * kIndicatorInset, 8);
            y += slot;
          } else {
            indicator_ = QRectF(x + kIndicatorInset, y - 4, layout_.laneWidth - 2 * kIndicatorInset, 8);
            y += int(std::lround(10 * grown));
          }
        }
        const bool overCard = hover_.kind == BoardDropHover::Kind::boardCard && hover_.lane == lane && hover_.card == k;
        const int height0 = card->heightForWidth(layout_.laneWidth);
        // heightForWidth gives -1 for a widget whose height does not depend on its width; the size
        // hint steps in then.
        const int height = height0 > 0 ? height0 : card->sizeHint().height();
        // Kept before the card is moved for the hover, so that the slot stored below covers the
        // card's old place as well as its new one.
        const int top = y;
        QRect box(x, y, layout_.laneWidth, height);
        if (overCard) {
          const int vertical = int(std::lround(20 * grown));
          const int side = int(std::lround(18 * grown));
          switch (hover_.boardPlacement) {
            case BoardDropPlacement::before:
              // With top 100, height 80 and full growth the card moves to 120, the bar is centred
              // at 114, 6 above it, and the slot runs from 100 to 200.
              box.translate(0, vertical);
              indicator_ = QRectF(x + kIndicatorInset, box.top() - 6 - 4, layout_.laneWidth - 2 * kIndicatorInset, 8);
              break;
            case BoardDropPlacement::after:
              indicator_ = QRectF(x + kIndicatorInset, box.bottom() + 1 + 6 - 4, layout_.laneWidth - 2 * kIndicatorInset, 8);
              y += vertical;
              break;
            case BoardDropPlacement::left:
              // setLeft moves one edge only, so the card gets narrower by up to 18 and its right
              // edge stays in line; setRight below does the mirror image. The upright bar is
              // centred 6 outside the edge that moved.
              box.setLeft(x + side);
              indicator_ = QRectF(box.left() - 6 - 4, box.top() + 10, 8, box.height() - 20);
              sideIndicator_ = true;
              break;
            case BoardDropPlacement::right:
              box.setRight(x + layout_.laneWidth - 1 - side);
              indicator_ = QRectF(box.right() + 1 + 6 - 4, box.top() + 10, 8, box.height() - 20);
              sideIndicator_ = true;
              break;
          }
        }
        card->setGeometry(box);
        card->show();
        // QRect::bottom() is the last row inside, hence the + 1. A card with top 100 and height 80
        // ends at 180, and placement after adds 20, so y becomes 200 before the next boardGap.
        y = std::max(y, box.bottom() + 1) + (overCard && hover_.boardPlacement == BoardDropPlacement::after
                                                  ? int(std::lround(20 * grown))
                                                  : 0);
        laneSlots.append(QRect(x, top, layout_.laneWidth, y - top));
      }
      // The loop ends before index n, so an insert behind the last card is handled here. An empty
      // column opens no gap; paintEvent tints the lane instead.
      if (insert == n && n > 0) {
        y += int(std::lround(boardGap * grown));
        indicator_ = QRectF(x + kIndicatorInset, y - 3, layout_.laneWidth - 2 * kIndicatorInset, 8);
        y += int(std::lround(2 * grown));
      }
    }
    // Appended for lanes beyond the columns too, so slots_ and lanes_ share their indexes.
    slots_.append(laneSlots);
    tallest = std::max(tallest, y);
    lanes_.append(QRect(x, 0, layout_.laneWidth, std::max(layout_.laneHeight, y)));
  }
  const int width = std::max(layout_.availableWidth,
                             layout_.laneCount * (layout_.laneWidth + BoardLaneLayout::laneGap) - BoardLaneLayout::laneGap);
  // A horizontal bar takes its height from the lanes, so that it brings no vertical one along.
  const int barHeight = width > body_.width() ? barHeight_ : 0;
  // The tallest lane is known only after the loop, so the heights are set again here to make the
  // lanes equal. With laneHeight 600 and a bar of 12, tallest 400 gives 588 and tallest 900 gives
  // 900.
  for (QRect& lane : lanes_) {
    lane.setHeight(std::max(0, std::max(layout_.laneHeight - barHeight, tallest)));
  }
  resize(width, std::max({body_.height() - 4 - barHeight, tallest, 0}));
  overlay_->setGeometry(rect());
  // Cards added since the last pass stack above older siblings, so the overlay has to be raised
  // again.
  overlay_->raise();
  overlay_->update();
  update();
}

// The pointer chooses the lane and card; the top-left corner of the dragged image then decides the
// side of the card or the place in the lane. A pointer between two lanes finds no target.
BoardDropHover BoardLanesView::boardTargetAt(const QPoint& pointer, const QPoint& imageTopLeft) const {
  BoardDropHover hover;
  for (int lane = 0; lane < lanes_.size(); ++lane) {
    const QRect& box = lanes_[lane];
    if (pointer.x() < box.left() || pointer.x() > box.right() || pointer.y() < 0 || pointer.y() >= height()) {
      continue;
    }
    hover.lane = lane;
    if (lane >= columns_.size()) {
      hover.kind = BoardDropHover::Kind::emptyLane;
      return hover;
    }
    const QList<BoardWorkspaceCard*>& cards = columns_[lane];
    for (int k = 0; k < cards.size(); ++k) {
      // The slot is tested and not the card, because the hover itself shifts or narrows the card.
      // Testing the card could lose the target as its gap opens, and the hover would flicker. The
      // geometry serves when the columns have more cards than the last layout.
      const QRect slot = k < slots_[lane].size() ? slots_[lane][k] : cards[k]->geometry();
      if (slot.contains(pointer)) {
        const std::optional<BoardDropPlacement> placement =
            boardCardDropPlacement(QPointF(imageTopLeft - slot.topLeft()), QSizeF(slot.size()));
        hover.kind = BoardDropHover::Kind::boardCard;
        hover.card = k;
        // When the position gives no placement, the previous card placement is kept so that the
        // bar stays put; a drag that comes from elsewhere starts with before.
        hover.boardPlacement = placement.value_or(hover_.kind == BoardDropHover::Kind::boardCard
                                                      ? hover_.boardPlacement
                                                      : BoardDropPlacement::before);
        return hover;
      }
    }
    // Reached when the pointer is in the lane but on no slot, such as in a gap or below the cards.
    // A card without a usable position still gets an entry, so places in this list match the card
    // indexes.
    QList<std::optional<double>> midpoints;
    for (BoardWorkspaceCard* card : cards) {
      midpoints.append(card->isVisible() || card->height() > 0
                           ? std::optional<double>(card->geometry().top() + card->height() / 2.0)
                           : std::nullopt);
    }
    hover.kind = BoardDropHover::Kind::lane;
    hover.insertIndex = laneInsertIndex(imageTopLeft.y(), midpoints);
    return hover;
  }
  return hover;
}

// Tests the cards' real geometry, not the slots: relayout moves cards for board targets alone, so
// they stay still under a dragged task.
BoardDropHover BoardLanesView::taskTargetAt(const QPoint& pointer, const QPoint& imageTopLeft) const {
  BoardDropHover hover;
  for (int lane = 0; lane < columns_.size() && lane < lanes_.size(); ++lane) {
    const QList<BoardWorkspaceCard*>& cards = columns_[lane];
    for (int k = 0; k < cards.size(); ++k) {
      BoardWorkspaceCard* card = cards[k];
      if (!card->geometry().contains(pointer)) {
        continue;
      }
      hover.lane = lane;
      hover.card = k;
      BoardTaskListView* list = card->taskList();
      if (list->isVisibleTo(card)) {
        const QPoint inList = list->mapFrom(this, pointer);
        const int row = list->shownRowAt(inList);
        if (row >= 0) {
          const QRect rowRect = list->taskRect(row);
          // The image's top edge in the list's own coordinates, as taskRect uses them. With the
          // pointer at 150, a grab offset of 20 and a row top at 120, the distance passed on is
          // 10.
          const int cornerY = list->mapFrom(this, imageTopLeft).y();
          hover.kind = BoardDropHover::Kind::taskCard;
          hover.taskRow = row;
          hover.taskPlacement = taskCardDropPlacement(cornerY - rowRect.top(), rowRect.height())
                                    .value_or(TaskDropPlacement::before);
          return hover;
        }
      }
      if (card->taskDropRect().contains(card->mapFrom(this, pointer))) {
        hover.kind = BoardDropHover::Kind::taskArea;
        return hover;
      }
      // On the card but on neither a row nor the drop area. The local hover already names this
      // lane and card, so a fresh one is returned.
      return BoardDropHover();
    }
  }
  return hover;
}

// For a task target the bar is worked out at the time of the call from the list's current row;
// other bars come from the last relayout. A row top at 100 with placement before puts the bar from
// 90 to 98.
std::optional<QRectF> BoardLanesView::indicatorRect() const {
  if (hover_.kind == BoardDropHover::Kind::taskCard && hover_.lane < columns_.size() &&
      hover_.card < columns_[hover_.lane].size()) {
    BoardTaskListView* list = columns_[hover_.lane][hover_.card]->taskList();
    const QRect row = list->taskRect(hover_.taskRow);
    if (row.isNull()) {
      return std::nullopt;
    }
    const QRect box(list->mapTo(this, row.topLeft()), row.size());
    const double y = hover_.taskPlacement == TaskDropPlacement::before ? box.top() - 6 : box.bottom() + 1 + 6;
    return QRectF(box.left() + 10, y - 4, box.width() - 20, 8);
  }
  return indicator_;
}

// Shared by enter, move and drop; the result says whether there is a target. The pointer less the
// grab offset is the image's top-left corner. A payload without its id, or a spot without a
// target, clears the hover.
bool BoardLanesView::follow(QDropEvent* event) {
  const QPoint pointer = event->position().toPoint();
  BoardDropHover hover;
  if (const auto board = decodeBoardDrag(event->mimeData(), this)) {
    if (!board->item.workspaceId.isEmpty()) {
      hover = boardTargetAt(pointer, pointer - board->grabOffset);
    }
  } else if (const auto task = decodeTaskDrag(event->mimeData(), this)) {
    if (!task->item.boardId.isEmpty()) {
      hover = taskTargetAt(pointer, pointer - task->grabOffset);
    }
  }
  setHover(hover);
  return hover.kind != BoardDropHover::Kind::none;
}

void BoardLanesView::setHover(const BoardDropHover& hover) {
  // Moves come in for small pointer steps, so an unchanged target must not cost a relayout.
  if (hover == hover_) {
    return;
  }
  const BoardDropHover before = hover_;
  hover_ = hover;
  auto cardAt = [this](const BoardDropHover& h) -> BoardWorkspaceCard* {
    if (h.lane < 0 || h.lane >= columns_.size() || h.card < 0 || h.card >= columns_[h.lane].size()) {
      return nullptr;
    }
    return columns_[h.lane][h.card];
  };
  if (before.kind == BoardDropHover::Kind::taskArea) {
    if (BoardWorkspaceCard* card = cardAt(before)) card->setTaskDropHover(false);
  }
  if (hover.kind == BoardDropHover::Kind::taskArea) {
    if (BoardWorkspaceCard* card = cardAt(hover)) card->setTaskDropHover(true);
  }
  // A new target grows its gap from nothing; a new spot on the same target shows at once.
  const bool sameTarget = before.kind == hover.kind && before.lane == hover.lane && before.card == hover.card;
  // The target is kind, lane and card: going from before to after on one card, or from row to row
  // in one list, leaves the animations alone. The stop is needed because start() does nothing on a
  // running animation.
  if (!sameTarget || hover.kind == BoardDropHover::Kind::none) {
    grow_.stop();
    fade_.stop();
    if (hover.kind != BoardDropHover::Kind::none) {
      grow_.start();
      fade_.start();
    }
  }
  relayout();
}

void BoardLanesView::dragEnterEvent(QDragEnterEvent* event) {
  if (!decodeBoardDrag(event->mimeData(), this) && !decodeTaskDrag(event->mimeData(), this)) {
    event->ignore();
    return;
  }
  // The result is ignored on purpose: Qt sends move events only to a widget that accepted the
  // enter, so the view accepts even when the drag enters between two targets.
  follow(event);
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void BoardLanesView::dragMoveEvent(QDragMoveEvent* event) {
  if (follow(event)) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void BoardLanesView::dragLeaveEvent(QDragLeaveEvent*) { setHover({}); }

void BoardLanesView::dropEvent(QDropEvent* event) {
  if (!follow(event)) {
    setHover({});
    event->ignore();
    return;
  }
  // Target, payloads and card are copied out before setHover clears hover_ and closes the gap. The
  // action comes last, as it may lead to new columns, after which these indexes would no longer
  // fit.
  const BoardDropHover hover = hover_;
  const QPoint pointer = event->position().toPoint();
  std::optional<BoardDragPayload<DraggedBoardData>> board = decodeBoardDrag(event->mimeData(), this);
  std::optional<BoardDragPayload<DraggedTask>> task = decodeTaskDrag(event->mimeData(), this);
  BoardWorkspaceCard* card = hover.lane >= 0 && hover.lane < columns_.size() && hover.card >= 0 &&
                                     hover.card < columns_[hover.lane].size()
                                 ? columns_[hover.lane][hover.card]
                                 : nullptr;
  setHover({});
  event->setDropAction(Qt::MoveAction);
  event->accept();
  const int c = hover.lane;
  if (board && actions_.moveBoard) {
    switch (hover.kind) {
      case BoardDropHover::Kind::boardCard:
        // On card 2 of lane 1, before passes index 2 and after index 3; left passes lane 1 and
        // right lane 2, both with true and no index. Indexes count the cards as laid out, with the
        // dragged board's own card included if it is in that lane, and are not adjusted here.
        switch (hover.boardPlacement) {
          case BoardDropPlacement::before: actions_.moveBoard(board->item, c, false, hover.card); break;
          case BoardDropPlacement::after: actions_.moveBoard(board->item, c, false, hover.card + 1); break;
          case BoardDropPlacement::left: actions_.moveBoard(board->item, c, true, std::nullopt); break;
          case BoardDropPlacement::right: actions_.moveBoard(board->item, c + 1, true, std::nullopt); break;
        }
        break;
      case BoardDropHover::Kind::lane:
        actions_.moveBoard(board->item, c, false,
                           hover.insertIndex.value_or(boardTargetAt(pointer, pointer - board->grabOffset)
                                                          .insertIndex.value_or(0)));
        break;
      case BoardDropHover::Kind::emptyLane: actions_.moveBoard(board->item, c, true, std::nullopt); break;
      default: break;
    }
  } else if (task && card && actions_.moveTask) {
    // The position counts the rows shown in the list: after row 1 gives 2, and a drop on the free
    // area of a list that shows 3 gives 3, the end.
    if (hover.kind == BoardDropHover::Kind::taskCard) {
      actions_.moveTask(task->item, card, hover.taskRow + (hover.taskPlacement == TaskDropPlacement::after ? 1 : 0));
    } else if (hover.kind == BoardDropHover::Kind::taskArea) {
      actions_.moveTask(task->item, card, card->taskList()->shownCount());
    }
  }
}

void BoardLanesView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double grown = grow_.currentValue().toDouble();
  if (hover_.lane < 0 || hover_.lane >= lanes_.size()) {
    return;
  }
  // The half pixel centres the 1-wide outline on a pixel row, which keeps it sharp and inside the
  // lane.
  const QRectF box = QRectF(lanes_[hover_.lane]).adjusted(0.5, 0.5, -0.5, -0.5);
  if (hover_.kind == BoardDropHover::Kind::lane) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(alpha(QColor::fromRgba(AppColors::dropHighlight), 0.18 * grown));
    painter.drawRoundedRect(box, 14, 14);
  } else if (hover_.kind == BoardDropHover::Kind::emptyLane) {
    painter.setPen(QPen(alpha(kLaneAccent, 0.85 * grown), 1));
    painter.setBrush(alpha(QColor::fromRgba(AppColors::dropHighlight), 0.72 * grown));
    painter.drawRoundedRect(box, 14, 14);
    const QPointF centre = box.center();
    paintBoardDropShadow(painter, QRectF(centre - QPointF(20, 20), QSizeF(40, 40)), 20, 10, grown);
    painter.setPen(Qt::NoPen);
    painter.setBrush(alpha(Qt::white, 0.92 * grown));
    painter.drawEllipse(centre, 20, 20);
    painter.setPen(QPen(alpha(kLaneAccent, grown), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre - QPointF(7, 0), centre + QPointF(7, 0));
    painter.drawLine(centre - QPointF(0, 7), centre + QPointF(0, 7));
  }
}

void BoardLanesView::paintOverlay(QPainter& painter) const {
  // The insert bar follows the shorter fade_ of 90 ms, while the shadows grow with the gap over
  // 120 ms. The bar stands upright only for a board beside a card.
  const double faded = fade_.currentValue().toDouble();
  const double grown = grow_.currentValue().toDouble();
  if (hover_.kind == BoardDropHover::Kind::boardCard && hover_.lane < columns_.size() &&
      hover_.card < columns_[hover_.lane].size()) {
    const QRect card = columns_[hover_.lane][hover_.card]->geometry();
    paintBoardDropShadow(painter, QRectF(card), 10, 14, grown);
  }
  if (hover_.kind == BoardDropHover::Kind::taskCard && hover_.lane < columns_.size() &&
      hover_.card < columns_[hover_.lane].size()) {
    BoardTaskListView* list = columns_[hover_.lane][hover_.card]->taskList();
    const QRect row = list->taskRect(hover_.taskRow);
    paintBoardDropShadow(painter, QRectF(QRect(list->mapTo(this, row.topLeft()), row.size())), 8, 12, grown);
  }
  if (const std::optional<QRectF> box = indicatorRect()) {
    paintBoardInsertIndicator(painter, *box, sideIndicator_ && hover_.kind == BoardDropHover::Kind::boardCard, faded);
  }
}
