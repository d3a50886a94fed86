#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

// The board's toolbar: "新建", "清空", "缩小", "放大", "100%", "居中" and the count of notes. It is
// also part of the window's title bar: a double click on a blank part zooms the window.
class StickyToolbar : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> create;
    std::function<void()> clear;
    std::function<void()> zoomOut;
    std::function<void()> zoomIn;
    std::function<void()> reset;
    std::function<void()> center;
  };
  StickyToolbar(Actions actions, QWidget* parent = nullptr);

  // The count and whether "清空" is offered (only with notes).
  void setNoteCount(int count);

  QPushButton* createButton() const { return create_; }
  QPushButton* clearButton() const { return clear_; }
  QToolButton* zoomOutButton() const { return zoomOut_; }
  QToolButton* zoomInButton() const { return zoomIn_; }
  QPushButton* resetButton() const { return reset_; }
  QPushButton* centerButton() const { return center_; }
  QLabel* countLabel() const { return count_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Actions actions_;
  QPushButton* create_;
  QPushButton* clear_;
  QToolButton* zoomOut_;
  QToolButton* zoomIn_;
  QPushButton* reset_;
  QPushButton* center_;
  QLabel* count_;
};
