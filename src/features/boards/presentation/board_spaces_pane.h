#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <optional>

#include "app/shell/shell_page.h"
#include "app/shell/workspace_menu_action.h"
#include "base/shared_list.h"
#include "model/boards/task_workspace.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ShellServices;
class WorkspaceGripHandle;
class WorkspaceSelectionTile;

// One space of the pane: its tile inside the frame a board dragged from another space shows.
class BoardSpaceRow : public QFrame {
  Q_OBJECT
 public:
  BoardSpaceRow(const QString& workspaceId, QWidget* parent = nullptr);
  const QString& workspaceId() const { return workspaceId_; }
  WorkspaceSelectionTile* tile() const { return tile_; }
  WorkspaceGripHandle* grip() const { return grip_; }
  void setBoardHover(bool hovered);
  bool boardHovered() const { return hovered_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString workspaceId_;
  WorkspaceGripHandle* grip_;
  WorkspaceSelectionTile* tile_;
  bool hovered_ = false;
  QVariantAnimation frame_;
};

// The rows of the spaces, and the drop surface for a row being reordered and for a board
// dropped on another space.
class BoardSpaceListView : public QWidget {
  Q_OBJECT
 public:
  explicit BoardSpaceListView(QWidget* parent = nullptr);
  QList<BoardSpaceRow*> rows() const { return rows_; }
  void setRows(QList<BoardSpaceRow*> rows);
  // The row's new index while a row is dragged over the list, counted before its removal.
  std::optional<int> reorderIndex() const { return reorderIndex_; }

  std::function<void(int newIndex, int oldIndex)> onReorder;
  std::function<void(const QString& boardId, const QString& fromWorkspaceId, const QString& toWorkspaceId)>
      onMoveBoard;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool follow(QDropEvent* event);
  void clearHover();
  BoardSpaceRow* rowAt(const QPoint& point) const;

  QVBoxLayout* column_;
  QList<BoardSpaceRow*> rows_;
  std::optional<int> reorderIndex_;
};

// The boards route's middle pane: "看板空间" with the count and "新建空间", then the spaces.
class BoardSpacesPane : public ShellPage {
  Q_OBJECT
 public:
  explicit BoardSpacesPane(ShellServices& services, QWidget* parent = nullptr);
  void sync(const WorkspaceState& state) override;

  QLabel* countLabel() const { return count_; }
  QPushButton* createButton() const { return create_; }
  BoardSpaceListView* list() const { return list_; }
  BoardSpaceRow* rowFor(const QString& workspaceId) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void handleMenuAction(const QString& workspaceId, WorkspaceMenuAction action);
  void dragRow(BoardSpaceRow* row, const QPoint& grabOffset);

  ShellServices& services_;
  QLabel* count_ = nullptr;
  QPushButton* create_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  BoardSpaceListView* list_ = nullptr;
  SharedList<TaskWorkspace> drawn_;
  QString drawnActiveId_;
};
