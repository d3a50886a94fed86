#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QStringList>
#include <functional>

class QLabel;
class QToolButton;
class ShellServices;

// The pan-and-zoom view of one image: the image scaled to fit and centred, then scaled by the
// user's zoom (0.2 .. 8) and moved by dragging, at most 240 px past the content's edges.
class FileImagePreviewCanvas : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMinScale = 0.2;
  static constexpr double kMaxScale = 8.0;
  static constexpr int kBoundaryMargin = 240;

  explicit FileImagePreviewCanvas(QWidget* parent = nullptr);
  // False (and "无法预览图片。" shown) when the file cannot be decoded.
  bool setImagePath(const QString& path);
  bool hasImage() const { return !image_.isNull(); }
  double scale() const { return scale_; }
  // A pure scale by value clamped to the limits; panning is dropped.
  void setScale(double value);
  void resetTransform();

 Q_SIGNALS:
  void contextMenuAsked(const QPoint& globalPosition);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QRectF fittedRect() const;
  void clampOffset();

  QImage image_;
  double scale_ = 1.0;
  QPointF offset_;
  QPoint dragStart_;
  QPointF offsetAtDragStart_;
  bool dragging_ = false;
};

// The image preview dialog: a dark panel 22 px inside the window over a black barrier at 87 %
// opacity (a click on the barrier closes it); a 48 px bar with "上一张", the position,
// "下一张", "缩小", "重置缩放", "放大" and "关闭"; below it the current image in the
// pan-and-zoom view. A secondary click asks for the context menu of the image shown.
class FileImagePreviewDialog : public QDialog {
  Q_OBJECT
 public:
  using ContextMenuCallback = std::function<void(QWidget* context, const QString& path, const QPoint& globalPosition)>;

  FileImagePreviewDialog(QStringList paths, int index, ContextMenuCallback contextMenu, QWidget* parent);

  int index() const { return index_; }
  QString currentPath() const { return paths_.value(index_); }
  FileImagePreviewCanvas* canvas() const { return canvas_; }
  QString positionText() const;
  // The factor 1.25 or 0.8 applied to the current scale, clamped.
  void zoom(double factor);
  void showPage(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect panelRect() const;
  void fitToWindow();
  void refresh();

  QStringList paths_;
  int index_ = 0;
  ContextMenuCallback contextMenu_;
  QWidget* panel_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QLabel* position_ = nullptr;
  QLabel* failure_ = nullptr;
  FileImagePreviewCanvas* canvas_ = nullptr;
};

// Opens the preview over the context's window at the start index (clamped into the list); the
// context menu of the image shown is the result image menu. Answers the dialog (it deletes
// itself when closed).
FileImagePreviewDialog* showImagePreview(QWidget* context, ShellServices& services, const QStringList& paths,
                                         int startIndex);
