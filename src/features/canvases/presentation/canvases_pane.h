#pragma once

#include <QListWidget>
#include <QPointer>

#include "app/shell/shell_page.h"
#include "model/canvases/canvases_records.h"

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class ShellServices;

// The canvas list: rows are dragged by their grip only; a drop reports the move.
class CanvasListWidget : public QListWidget {
  Q_OBJECT
 public:
  explicit CanvasListWidget(QWidget* parent = nullptr);
  // Starts dragging the row (what its grip does).
  void startRowDrag(int row);

 Q_SIGNALS:
  // newIndex counts the slots before the move, as the list reports a drop.
  void rowMoveRequested(int newIndex, int oldIndex);

 protected:
  void dropEvent(QDropEvent* event) override;

 private:
  int draggedRow_ = -1;
};

// The canvases route's middle pane: the canvas space picker with its menu and the current
// space's canvases, reordered by their grips, each with its menu.
class CanvasesPane : public ShellPage {
  Q_OBJECT
 public:
  explicit CanvasesPane(ShellServices& services, QWidget* parent = nullptr);
  void sync(const WorkspaceState& state) override;

  QToolButton* spacePicker() const { return picker_; }
  QPushButton* createCanvasButton() const { return createButton_; }
  CanvasListWidget* canvasList() const { return list_; }
  // The space menu as it would open now (built anew each time).
  QMenu* buildSpaceMenu();
  // Runs a space menu value ("workspace:<id>", "canvas-workspace:create", ...).
  void chooseSpaceMenuValue(const QString& value);
  // Runs a canvas row's menu entry: "重命名", "复制" or "删除".
  void chooseCanvasAction(const QString& canvasId, const QString& action);

 private:
  void rebuildList(const WorkspaceState& state);
  // Same canvases in the same order: the rows take their new texts and highlight; false
  // when the list must be built anew.
  bool updateRowsInPlace(const WorkspaceState& state);

  ShellServices& services_;
  QLabel* count_ = nullptr;
  QToolButton* picker_ = nullptr;
  QPushButton* createButton_ = nullptr;
  QStackedWidget* area_ = nullptr;
  QPushButton* emptyCreateButton_ = nullptr;
  CanvasListWidget* list_ = nullptr;
  DrawnList<CanvasWorkspace> drawn_;
  QString drawnSpaceId_;
  QString drawnCanvasId_;
};
