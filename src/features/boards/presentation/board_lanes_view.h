#pragma once

#include <QList>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/boards/domain/board_arrange_rules.h"
#include "features/boards/domain/boards_page_rules.h"
#include "features/boards/presentation/board_drag.h"

class BoardWorkspaceCard;

// What a drop on the board view asks of the page: one board or task operation each.
struct BoardLaneDropActions {
  // The column and, unless a new column is made there, the index in that column.
  std::function<void(const DraggedBoardData&, int column, bool asNewColumn, std::optional<int> boardIndex)> moveBoard;
  // The card's board and the shown position the task goes to.
  std::function<void(const DraggedTask&, BoardWorkspaceCard* card, int shownPosition)> moveTask;
};

// The drop target an item is over, innermost first: a task card or a board's task area for a
// task; a board card, else its lane, else an empty lane for a board.
struct BoardDropHover {
  enum class Kind { none, boardCard, lane, emptyLane, taskCard, taskArea };
  Kind kind = Kind::none;
  int lane = -1;
  int card = -1;  // position in the lane
  BoardDropPlacement boardPlacement = BoardDropPlacement::before;
  TaskDropPlacement taskPlacement = TaskDropPlacement::before;
  int taskRow = -1;  // shown position on the card
  std::optional<int> insertIndex;
  bool operator==(const BoardDropHover&) const = default;
};

// The lanes of the board view: one per resolved column with its cards, then empty lanes up
// to the width. It places the cards itself from the lane layout, and it is the drop surface of
// the whole view: it finds the target under the pointer and draws the hover feedback.
class BoardLanesView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int boardGap = 8;

  explicit BoardLanesView(QWidget* parent = nullptr);
  void setColumns(QList<QList<BoardWorkspaceCard*>> columns);
  // Lays the lanes out for a body of that size and takes the size they need.
  void arrange(const QSize& body, int horizontalBarHeight = 0);
  const BoardLaneLayout& laneLayout() const { return layout_; }
  QList<QRect> laneRects() const { return lanes_; }
  void setDropActions(BoardLaneDropActions actions) { actions_ = std::move(actions); }

  const BoardDropHover& dropHover() const { return hover_; }
  // The target for a pointer and image corner, both in this view's coordinates.
  BoardDropHover boardTargetAt(const QPoint& pointer, const QPoint& imageTopLeft) const;
  BoardDropHover taskTargetAt(const QPoint& pointer, const QPoint& imageTopLeft) const;
  // Where the insert indicator and the side indicators are drawn now (tests look).
  std::optional<QRectF> indicatorRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend class BoardDropOverlay;
  // True when the event is over a target.
  bool follow(QDropEvent* event);
  void setHover(const BoardDropHover& hover);
  void relayout();
  void paintOverlay(QPainter& painter) const;

  QList<QList<BoardWorkspaceCard*>> columns_;
  QList<QList<QRect>> slots_;  // per lane, the place each card takes, gaps included
  BoardLaneLayout layout_;
  QList<QRect> lanes_;
  QSize body_;
  int barHeight_ = 0;
  BoardLaneDropActions actions_;
  BoardDropHover hover_;
  std::optional<QRectF> indicator_;
  bool sideIndicator_ = false;
  QWidget* overlay_ = nullptr;
  QVariantAnimation grow_;  // gaps and fills
  QVariantAnimation fade_;  // indicators
};

// The accent line broken by a dot, lying or standing, at the opacity given.
void paintBoardInsertIndicator(QPainter& painter, const QRectF& box, bool upright, double opacity);
// A soft accent glow around a card.
void paintBoardDropShadow(QPainter& painter, const QRectF& box, double radius, double blur, double opacity);
