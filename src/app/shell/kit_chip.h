#pragma once

#include <QList>
#include <QPushButton>
#include <functional>

class QAbstractButton;

// A chip of the kit, checkable unless told otherwise. A click, Space, Enter and a screen
// reader's Press or Toggle all run click(), so a page acts on clicked() alone: one code path.
// Tab reaches it and the theme rings it while it has the focus.
class KitChip : public QPushButton {
  Q_OBJECT
 public:
  explicit KitChip(const QString& text, QWidget* parent = nullptr);
};

// Gives a button built elsewhere (a tool button chip, a segment) the chip's ways in: Tab focus
// with the ring, Enter clicks, the accessible Press and Toggle click.
void makeKitChip(QAbstractButton* button);

// Kit chips of which one is chosen (a segmented choice), each its own Tab stop: Qt's Tab passes
// over all but one button of a QButtonGroup, so none is used. A click, Space, Enter and a reader's
// Press or Toggle choose the chip and only it (the chosen one stays chosen), then run onChoose with
// its index. The page ticks the chosen one again whenever it draws.
void makeKitChoice(const QList<QAbstractButton*>& chips, const std::function<void(int)>& onChoose);

// Moves the keyboard to the widget as a click on it would: its window becomes active first,
// so typed keys reach it.
void takeKeyboardFocus(QWidget* widget);
