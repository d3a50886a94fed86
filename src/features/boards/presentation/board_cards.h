#pragma once

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/shell/painted_item_accessible.h"
#include "model/boards/task_board.h"

class QLabel;
class QFontMetrics;
class QMenu;
class QToolButton;

// A small dark bubble with a card's hover text, shown a short delay after the pointer came to
// rest on the card, 8 below it. It lives on the window as an overlay that takes no pointer
// input, so clicks and drags reach whatever lies beneath.
class PassiveHoverPreview : public QObject {
  Q_OBJECT
 public:
  static constexpr int defaultDelayMs = 120;
  static constexpr int maxWidth = 280;

  explicit PassiveHoverPreview(QWidget* owner, int delayMs = defaultDelayMs);
  ~PassiveHoverPreview() override;

  // The pointer came onto the anchor's area (in the owner's coordinates) with this text.
  void enter(const QRect& anchor, const QString& text);
  // The pointer left: the pending delay stops and the bubble goes.
  void leave();
  // The hovered card was rebuilt: a shown bubble takes the new text (and place) in place.
  void update(const QRect& anchor, const QString& text);

  QWidget* bubble() const { return bubble_; }
  bool pending() const { return timer_.isActive(); }
  QString text() const { return text_; }

 private:
  void show();
  void place();

  QWidget* owner_;
  QTimer timer_;
  QRect anchor_;
  QString text_;
  QPointer<QWidget> bubble_;
  QLabel* label_ = nullptr;
};

// What a board card hands its task list: one call per user action.
struct BoardCardActions {
  std::function<void()> select;
  std::function<void()> createTask;
  std::function<void()> rename;
  std::function<void()> clearCompleted;
  std::function<void()> remove;
  std::function<void(const TaskItem&)> selectTask;
  std::function<void(const TaskItem&)> editTask;
  std::function<void(const TaskItem&)> scheduleTask;  // empty while the schedule offers nothing
  std::function<void(const TaskItem&)> deleteTask;
  std::function<void(const TaskItem&, bool)> setCompleted;
  // A drag began: where the pointer held the board card, or the task card, from its top-left.
  std::function<void(const QPoint& grabOffset)> dragBoard;
  std::function<void(const TaskItem&, int shown, const QPoint& grabOffset)> dragTask;
  // The grip asked to move the board by one: a place down (+1) or up (-1) in its column, or a
  // column right (+1) or left (-1).
  std::function<void(int rowDelta, int columnDelta)> moveBoard;
};

// The tasks of one board, painted: a board of thousands of tasks holds no widget per task.
// Each task is a card (checkbox, title on at most two lines, status pill, menu, tags).
class BoardTaskListView : public QWidget, public PaintedItemList {
  Q_OBJECT
 public:
  static constexpr int taskGap = 8;

  explicit BoardTaskListView(QWidget* parent = nullptr);

  void setTasks(const QList<TaskItem>& tasks, bool showCompleted, const std::optional<QString>& selectedTaskId);
  void setActions(BoardCardActions* actions) { actions_ = actions; }

  int shownCount() const {
    ensureLaidOut();
    return int(rows_.size());
  }
  QStringList shownTaskIds() const;
  QRect taskRect(int shown) const;
  QRect checkboxRect(int shown) const;
  QRect menuRect(int shown) const;
  // The status pill ("高优先", …) as drawn left of the menu button.
  QRect pillRect(int shown) const;
  // The title as drawn: one or two lines, the second cut with an ellipsis.
  QStringList titleLines(int shown) const;
  QStringList tagLabels(int shown) const;
  QString hoverText(int shown) const;
  int hoveredRow() const { return hovered_; }
  // The shown position under a point, or -1.
  int shownRowAt(const QPoint& point) const { return rowAt(point); }
  // The task left in place while it is dragged, drawn faint.
  void setGhostTaskId(const std::optional<QString>& taskId);
  PassiveHoverPreview& hoverPreview() { return hover_; }
  // The menu last opened from a task ("任务操作"), while it is open.
  QMenu* openMenu() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(120, 0); }

  int accessibleItemCount() const override { return shownCount(); }
  PaintedAccessibleItem accessibleItem(int index) const override;
  void pressAccessibleItem(int index) override;
  void toggleAccessibleItem(int index) override;
  QList<PaintedAccessiblePart> accessibleParts(int index) const override;
  void pressAccessiblePart(int index, int part) override;
  int accessibleFocusedItem() const override { return keys_.current(); }
  int accessibleItemAt(const QPoint& local) const override;
  // The card the keyboard is on, or -1.
  int focusedRow() const { return keys_.current(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Row {
    QString taskId;
    TaskItem task;  // as laid out
    int taskIndex = 0;
    int y = 0;
    int height = 0;
    QStringList titleLines;
    QList<QRect> tagRects;  // relative to the row's top left
    QStringList tags;
    bool completed = false;
  };
  void relayout(int width);
  void layoutRow(Row& row, int width, const QFontMetrics& title, const QFontMetrics& pill,
                 const QFontMetrics& tag) const;
  void ensureLaidOut() const;
  int rowAt(const QPoint& point) const;
  void openTaskMenu(int shown, const QPoint& globalPosition);
  void paintRow(QPainter& painter, const Row& row) const;

  QList<TaskItem> tasks_;
  bool showCompleted_ = true;
  std::optional<QString> selected_;
  std::vector<Row> rows_;
  int laidOutWidth_ = -1;
  bool dirty_ = false;
  int totalHeight_ = 0;
  int hovered_ = -1;
  int pressedRow_ = -1;
  QPoint pressPoint_;
  mutable QHash<QString, int> pillWidths_;
  mutable QHash<QString, int> tagWidths_;  // tags repeat across a board's tasks
  std::optional<QString> ghost_;
  BoardCardActions* actions_ = nullptr;
  PassiveHoverPreview hover_;
  QPointer<QMenu> menu_;
  PaintedItemFocus keys_{this, this};
};

// One board in its lane: name, meta line and focus, the "新建任务" plus, the board menu and
// the board's tasks. A click that no control takes selects the board.
class BoardWorkspaceCard : public QFrame {
  Q_OBJECT
 public:
  explicit BoardWorkspaceCard(QWidget* parent = nullptr);

  // Redraws only what differs from the last inputs: a board whose task list is the same
  // object keeps its laid-out tasks. True when the tasks were laid out again.
  bool setInputs(const TaskBoard& board, const QString& metaLine, const std::optional<QString>& focus, bool active,
                 bool showCompleted, const std::optional<QString>& selectedTaskId);
  BoardCardActions& actions() { return actions_; }

  const TaskBoard& board() const { return board_; }
  BoardTaskListView* taskList() const { return tasks_; }
  QLabel* nameLabel() const { return name_; }
  QLabel* metaLabel() const { return meta_; }
  QLabel* focusLabel() const { return focus_; }
  QLabel* hiddenNote() const { return hiddenNote_; }
  QToolButton* createTaskButton() const { return createButton_; }
  QToolButton* menuButton() const { return menuButton_; }
  // The title area: the drag handle, and the grip that moves the board from the keyboard.
  QWidget* grip() const { return grip_; }
  QWidget* taskDropArea() const { return dropArea_; }
  // Where a dragged task lands at the end of the board: the drop area and the card below it.
  QRect taskDropRect() const;
  void setTaskDropHover(bool hovered);
  // The card left in place while it is dragged, drawn faint.
  void setGhost(bool ghost);
  // Builds the board menu as it is offered now ("重命名", "清空已完成" when something is
  // completed, "删除").
  QMenu* buildBoardMenu();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void restyle(bool active);
  void refreshDropArea();

  TaskBoard board_;
  bool drawn_ = false;
  bool active_ = false;
  bool showCompleted_ = true;
  std::optional<QString> selected_;
  BoardCardActions actions_;
  QWidget* grip_ = nullptr;
  QLabel* name_;
  QLabel* meta_;
  QLabel* focus_;
  QLabel* hiddenNote_;
  QToolButton* createButton_;
  QToolButton* menuButton_;
  BoardTaskListView* tasks_;
  QWidget* dropArea_;
  bool dropHover_ = false;
  bool showsNoTask_ = true;
  bool pressed_ = false;
  QPoint pressPoint_;
};
