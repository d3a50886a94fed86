#pragma once

#include <QFrame>
#include <QMouseEvent>
#include <functional>

// A list row that reports a click released anywhere on it.
class ClickableRow : public QFrame {
 public:
  ClickableRow(std::function<void()> onClick, QWidget* parent) : QFrame(parent), onClick_(std::move(onClick)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      onClick_();
    }
    QFrame::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> onClick_;
};
