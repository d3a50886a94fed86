#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "app/shell/pressable_row.h"
#include "app/shell/workspace_menu_action.h"

class QLabel;
#include <QMenu>
class QToolButton;

// The grip at the start of a space row: the only place a row is dragged from. From the keyboard
// (Up/Down while it has the focus) and for screen readers ("上移"/"下移") it moves its row by one;
// a grip of an item laid out in columns also moves it sideways (Left/Right, "左移"/"右移").
class WorkspaceGripHandle : public QWidget {
  Q_OBJECT
 public:
  explicit WorkspaceGripHandle(QWidget* parent = nullptr);
  void setSelected(bool selected);
  void setMovesSideways(bool sideways) { sideways_ = sideways; }
  bool movesSideways() const { return sideways_; }
  QSize sizeHint() const override { return QSize(26, 26); }

 Q_SIGNALS:
  // The pointer moved with the button held: where it pressed, in the handle's coordinates.
  void dragStarted(const QPoint& pressPoint);
  // Move the row one place up (-1) or down (+1).
  void moveRequested(int delta);
  // Move the item one column left (-1) or right (+1).
  void sidewaysMoveRequested(int delta);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool selected_ = false;
  bool sideways_ = false;
  bool pressed_ = false;
  QPoint pressPoint_;
};

// Where a row at index of count rows moved by delta (-1 up, +1 down) is inserted, counted
// before its removal (what the reorder actions take); -1 when it cannot move that way.
int gripMoveTarget(int index, int delta, int count);

// One space in a list of spaces: the grip, the name over a subtitle and the space menu (named
// "工作区操作" unless the module names it otherwise). A click anywhere else, Enter, Space and
// the accessible Press select the space (tapped).
class WorkspaceSelectionTile : public PressableRow {
  Q_OBJECT
 public:
  WorkspaceSelectionTile(QWidget* dragHandle, QWidget* parent = nullptr,
                         const QString& menuName = QStringLiteral("工作区操作"));

  void setInputs(const QString& title, const QString& subtitle, bool selected);
  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }
  QToolButton* menuButton() const { return menuButton_; }
  bool selected() const { return selected_; }
  // The menu while it is open.
  QMenu* openMenu() const { return menu_.data(); }

 Q_SIGNALS:
  void tapped();
  void menuActionChosen(WorkspaceMenuAction action);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showMenu();

  QLabel* title_;
  QLabel* subtitle_;
  QToolButton* menuButton_;
  QPointer<QMenu> menu_;
  QString menuName_;
  bool selected_ = false;
  QVariantAnimation look_;  // 0 plain, 1 selected
};
