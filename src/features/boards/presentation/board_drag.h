#pragma once

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

#include "model/boards/task_board.h"

class QMimeData;
class QWidget;

// What a dragged board carries: the space whose board view shows it, and the board.
struct DraggedBoardData {
  QString workspaceId;
  TaskBoard board;
};

// What a dragged task carries. Only the quadrant view sets the source index: the task's
// position in its section.
struct DraggedTask {
  QString workspaceId;
  QString boardId;
  TaskItem task;
  std::optional<int> sourceIndex;
};

// A space row of the spaces pane being reordered.
struct DraggedWorkspaceRow {
  QString workspaceId;
  int index = 0;
};

// A decoded drag item with the grab offset: where the pointer held the card, from its top-left
// corner. Targets place by the image's top-left corner, that is the pointer less this offset.
template <typename T>
struct BoardDragPayload {
  T item;
  QPoint grabOffset;
};

// The drag items travel on private MIME types with the window they started in. They decode
// only in that same window: a drag from another window or another program is refused.
QMimeData* encodeBoardDrag(const DraggedBoardData& item, const QWidget* window, const QPoint& grabOffset);
QMimeData* encodeTaskDrag(const DraggedTask& item, const QWidget* window, const QPoint& grabOffset);
QMimeData* encodeWorkspaceRowDrag(const DraggedWorkspaceRow& item, const QWidget* window, const QPoint& grabOffset);
std::optional<BoardDragPayload<DraggedBoardData>> decodeBoardDrag(const QMimeData* data, const QWidget* window);
std::optional<BoardDragPayload<DraggedTask>> decodeTaskDrag(const QMimeData* data, const QWidget* window);
std::optional<BoardDragPayload<DraggedWorkspaceRow>> decodeWorkspaceRowDrag(const QMimeData* data,
                                                                            const QWidget* window);

// The image under the pointer: the widget grabbed, scaled to the width when one is given, at
// that opacity.
QPixmap boardDragPixmap(QWidget* widget, int width, double opacity);

// Runs a drag from the source with the data (taken over) and image, the hot spot at the grab
// offset, and returns when it ends. A drag blocks in its own event loop; tests put in their
// own runner and deliver the drop events themselves.
using BoardDragRunner = std::function<void(QWidget* source, QMimeData* data, const QPixmap& image, QPoint hotSpot)>;
void runBoardDrag(QWidget* source, QMimeData* data, const QPixmap& image, const QPoint& hotSpot);
void setBoardDragRunner(BoardDragRunner runner);
