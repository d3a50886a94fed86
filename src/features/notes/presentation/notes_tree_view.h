#pragma once

#include <QListView>
#include <QPoint>
#include <QString>
#include <optional>

class ExplorerTreeModel;
class NotesPane;
class QMimeData;

// The tree's view: clicks, chevrons, menus, drags and drops go to the pane; the space below
// the last row is the filler.
class ExplorerTreeView : public QListView {
  Q_OBJECT
 public:
  static constexpr int rowHeight = 32;
  static inline const QString dragMimeType = QStringLiteral("application/x-verdalis-explorer-items");

  ExplorerTreeView(NotesPane& pane, ExplorerTreeModel* model, QWidget* parent = nullptr);
  // Whether a point of the viewport lies on a folder row's chevron.
  bool onChevron(const QModelIndex& index, const QPoint& point) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The folder a drag over that point would drop into, or none.
  std::optional<QString> dropFolderAt(const QPoint& point, const QMimeData* data) const;
  void startRowDrag(int row);

  NotesPane& pane_;
  ExplorerTreeModel* model_;
  QPoint pressPosition_;
  int pressedRow_ = -1;
  bool dragging_ = false;
};
