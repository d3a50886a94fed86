#pragma once

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QVariantAnimation>
#include <functional>
#include <optional>
#include <vector>

#include "features/boards/domain/board_arrange_rules.h"
#include "features/boards/presentation/board_cards.h"
#include "features/boards/presentation/board_drag.h"

class QLabel;
#include <QMenu>
class QToolButton;

// What the quadrant view hands the page: one call per user action.
struct QuadrantViewActions {
  std::function<void(const QString& quadrantId)> createTask;
  std::function<void(const QuadrantTaskEntry&)> open;
  std::function<void(const QuadrantTaskEntry&)> edit;
  std::function<void(const QuadrantTaskEntry&)> schedule;  // empty while the schedule offers nothing
  std::function<void(const QuadrantTaskEntry&)> remove;
  std::function<void(const QuadrantTaskEntry&, bool)> setCompleted;
  std::function<void(const DraggedTask&, const QString& quadrantId, int targetIndex)> move;
  // A drag began on the card of the entry at that position in its section.
  std::function<void(const QuadrantTaskEntry&, int position, const QPoint& grabOffset)> drag;
};

// The tasks of one section, painted one card each, then the drop area: "放到末尾" below the
// cards, or the empty section's hint.
class QuadrantTaskListView : public QWidget, public PaintedItemList {
  Q_OBJECT
 public:
  static constexpr int cardGap = 4;

  explicit QuadrantTaskListView(QWidget* parent = nullptr);

  void setEntries(QList<QuadrantTaskEntry> entries, bool compact, bool narrow);
  void setActions(QuadrantViewActions* actions) { actions_ = actions; }
  const QList<QuadrantTaskEntry>& entries() const { return entries_; }

  int entryCount() const { return int(entries_.size()); }
  QRect cardRect(int position) const;
  QRect checkboxRect(int position) const;
  QRect menuRect(int position) const;
  QRect dropAreaRect() const;
  QStringList titleLines(int position) const;
  QString dropAreaText() const;
  QString hoverText(int position) const;
  int cardAt(const QPoint& point) const;
  PassiveHoverPreview& hoverPreview() { return hover_; }
  QMenu* openMenu() const { return menu_.data(); }

  // Drop feedback: a card and the side of it, or the drop area; none clears it.
  void setDropHover(int position, TaskDropPlacement placement);
  void setDropAreaHover(bool hovered);
  void clearDropHover();
  bool dropAreaHovered() const { return areaHover_; }
  void setGhostTaskId(const std::optional<QString>& taskId);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return QSize(220, heightForWidth(width() > 0 ? width() : 220)); }

  int accessibleItemCount() const override { return entryCount(); }
  PaintedAccessibleItem accessibleItem(int index) const override;
  void pressAccessibleItem(int index) override;
  void toggleAccessibleItem(int index) override;
  QList<PaintedAccessiblePart> accessibleParts(int index) const override;
  void pressAccessiblePart(int index, int part) override;
  PaintedAccessiblePart accessibleTrailer() const override;
  int accessibleFocusedItem() const override { return keys_.current(); }
  int accessibleItemAt(const QPoint& local) const override;
  // The card the keyboard is on, or -1.
  int focusedCard() const { return keys_.current(); }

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
  struct Card {
    int y = 0;
    int height = 0;
    QStringList lines;
  };
  void relayout(int width) const;
  void openCardMenu(int position, const QPoint& globalPosition);
  QFont titleFont() const;
  int padding() const { return compact_ ? 6 : 8; }

  QList<QuadrantTaskEntry> entries_;
  bool compact_ = false;
  bool narrow_ = false;
  mutable std::vector<Card> cards_;
  mutable int laidOutWidth_ = -1;
  mutable int totalHeight_ = 0;
  mutable QHash<QString, QStringList> lineCache_;  // by title
  mutable int cacheWidth_ = -1;
  QuadrantViewActions* actions_ = nullptr;
  PassiveHoverPreview hover_;
  QPointer<QMenu> menu_;
  int hovered_ = -1;
  int pressed_ = -1;
  QPoint pressPoint_;
  int dropCard_ = -1;
  TaskDropPlacement dropPlacement_ = TaskDropPlacement::before;
  bool areaHover_ = false;
  std::optional<QString> ghost_;
  QVariantAnimation grow_;
  PaintedItemFocus keys_{this, this};
};

// One section: the coloured edge, title, add button and pill, then its tasks.
class QuadrantSectionCard : public QFrame {
  Q_OBJECT
 public:
  QuadrantSectionCard(const QuadrantSection& section, QWidget* parent = nullptr);
  void setEntries(QList<QuadrantTaskEntry> entries, bool compact, bool narrow);
  void setActions(QuadrantViewActions* actions);

  const QuadrantSection& section() const { return section_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* pill() const { return pill_; }
  QToolButton* addButton() const { return add_; }
  QuadrantTaskListView* taskList() const { return list_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QuadrantSection section_;
  QuadrantViewActions* actions_ = nullptr;
  QLabel* title_;
  QToolButton* add_;
  QLabel* pill_;
  QuadrantTaskListView* list_;
  bool compact_ = false;
};

// The four sections side by side. It is the drop surface of the view: the card or drop area
// under the pointer takes a dragged task.
class BoardsQuadrantView : public QWidget {
  Q_OBJECT
 public:
  explicit BoardsQuadrantView(QWidget* parent = nullptr);

  void setInputs(const std::vector<TaskWorkspace>& spaces, bool showCompleted);
  void arrange(int width);
  QuadrantViewActions& actions() { return actions_; }
  QList<QuadrantSectionCard*> sections() const { return sections_; }
  QuadrantSectionCard* section(const QString& quadrantId) const;
  const QuadrantSectionLayout& sectionLayout() const { return layout_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct Target {
    QuadrantSectionCard* section = nullptr;
    int card = -1;  // -1: the drop area
    TaskDropPlacement placement = TaskDropPlacement::before;
  };
  std::optional<Target> targetAt(const QPoint& pointer, const QPoint& imageTopLeft) const;
  std::optional<Target> follow(QDropEvent* event);
  void clearHover();

  QList<QuadrantSectionCard*> sections_;
  QuadrantViewActions actions_;
  QuadrantSectionLayout layout_;
  std::vector<TaskWorkspace> spaces_;
  bool showCompleted_ = true;
  bool drawn_ = false;
  QString builtDay_;  // the day the sections were last built on
};
