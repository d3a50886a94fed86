#pragma once

#include <QGraphicsObject>
#include <QPointF>
#include <functional>

#include "features/stickies/presentation/sticky_parts_view.h"
#include "model/stickies/stickies_records.h"

// The board itself, 3600 x 2400 units: the grid every 40 units and, on an empty board, the
// hint in its centre (which lets every pointer event through to the board).
class StickyBoardItem : public QGraphicsObject {
  Q_OBJECT
 public:
  explicit StickyBoardItem(QGraphicsItem* parent = nullptr);
  void setEmptyHintShown(bool shown);
  bool emptyHintShown() const { return hintShown_; }
  static QString emptyHintText() { return QStringLiteral("点击上方“新建”开始记录便签"); }
  QRectF emptyHintRect() const;

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  bool hintShown_ = false;
};

// The pan-and-zoom view of the board. Scene coordinates are the view's own points; the board
// item carries the viewport's transform, so a pan or zoom is exact to the fraction of a point.
// It reports what the pointer does; the page decides what the viewport becomes.
class StickyBoardView : public StickyPartsView {
  Q_OBJECT
 public:
  explicit StickyBoardView(QWidget* parent = nullptr);

  StickyBoardItem* board() const { return board_; }
  // The board's transform as a viewport (largest axis scale, translation).
  StickyViewport currentViewport() const;
  // Replaces the board's transform unless it already shows that viewport (within 0.0001).
  // True when it changed.
  bool applyViewport(const StickyViewport& viewport);
  QPointF boardPointAt(QPointF viewPoint) const;
  QPointF viewPointOf(QPointF boardPoint) const;

  // A wheel turn or a drag of the empty board, in view points; gestureEnded after the drag.
  std::function<void(QPointF delta, bool dragging)> onPan;
  std::function<void()> onPanEnded;
  // A zoom gesture (Control with the wheel, a pinch) by step around a view point.
  std::function<void(QPointF viewPoint, double step)> onZoom;
  // A double click on an empty spot of the board (not on a card), in board units.
  std::function<void(QPointF boardPoint)> onDoubleClick;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  bool onEmptyBoard(QPoint viewPoint) const;

  QGraphicsScene* scene_;
  StickyBoardItem* board_;
  bool panning_ = false;
  QPointF panLast_;
};
