#pragma once

#include <QAccessible>

// A screen reader switched on for the scope, as one switches the accessibility bridge on: Qt's
// activation observers hear of it. Off again when it goes.
class ScreenReaderOn : public QAccessible::ActivationObserver {
 public:
  ScreenReaderOn() {
    QAccessible::installActivationObserver(this);
    QAccessible::setActive(true);
  }
  ~ScreenReaderOn() override {
    QAccessible::setActive(false);
    QAccessible::removeActivationObserver(this);
  }
  ScreenReaderOn(const ScreenReaderOn&) = delete;
  ScreenReaderOn& operator=(const ScreenReaderOn&) = delete;

  void accessibilityActiveChanged(bool active) override { heard_ = heard_ || active; }
  // Whether the switch reached the observers.
  bool heard() const { return heard_; }

 private:
  bool heard_ = false;
};
