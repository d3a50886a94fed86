#pragma once

#include <QDialog>
#include <QImage>
#include <QWidget>
#include <functional>

class QGraphicsView;
class QToolButton;

// One of the four square handles at the corners of the selected inline image. A drag
// reports the horizontal pointer movement of each step.
class NoteImageResizeHandle : public QWidget {
  Q_OBJECT
 public:
  static constexpr int size = 14;

  // direction: −1 for the left handles, +1 for the right ones.
  NoteImageResizeHandle(int direction, bool top, QWidget* parent);
  int direction() const { return direction_; }
  bool top() const { return top_; }

  std::function<void()> onStart;
  std::function<void(qreal dx)> onMove;
  std::function<void()> onEnd;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int direction_;
  bool top_;
  bool dragging_ = false;
  qreal lastX_ = 0;
};

// The picture over the whole window (24 px margin, black at 92 %), fitted and centred, zoomed
// with the wheel between 0.5× and 6× and panned by dragging; a missing picture shows its
// source in white. Opens modal and returns at once.
class NoteImageZoomDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr qreal minimumScale = 0.5;
  static constexpr qreal maximumScale = 6.0;

  NoteImageZoomDialog(QWidget* window, const QImage& image, const QString& source);
  // The zoom relative to the fitted picture.
  qreal zoom() const { return zoom_; }
  void zoomBy(qreal factor);
  QToolButton* closeButton() const { return close_; }
  QGraphicsView* view() const { return view_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit();

  QGraphicsView* view_ = nullptr;
  QToolButton* close_ = nullptr;
  bool hasImage_ = false;
  qreal zoom_ = 1;
};
