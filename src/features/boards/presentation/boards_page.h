#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <optional>

#include "app/shell/shell_page.h"
#include "features/boards/domain/boards_page_rules.h"
#include "features/boards/presentation/boards_ui_state.h"

class BoardWorkspaceCard;
class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class ShellServices;

// The lanes of the board view: one per resolved column with its cards, then empty lanes up
// to the width. It places the cards itself from the lane layout.
class BoardLanesView : public QWidget {
  Q_OBJECT
 public:
  explicit BoardLanesView(QWidget* parent = nullptr);
  void setColumns(QList<QList<BoardWorkspaceCard*>> columns);
  // Lays the lanes out for a body of that size and takes the size they need.
  void arrange(const QSize& body, int horizontalBarHeight = 0);
  const BoardLaneLayout& laneLayout() const { return layout_; }
  QList<QRect> laneRects() const { return lanes_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<QList<BoardWorkspaceCard*>> columns_;
  BoardLaneLayout layout_;
  QList<QRect> lanes_;
  QSize body_;
};

// The boards route's page: the current space's header and toolbar above its boards in lanes
// of cards. It changes no data itself: every control opens a dialog or calls an operation.
class BoardsPage : public ShellPage {
  Q_OBJECT
 public:
  explicit BoardsPage(ShellServices& services, QWidget* parent = nullptr);

  void sync(const WorkspaceState& state) override;

  QLabel* titleLabel() const { return title_; }
  QLabel* descriptionLabel() const { return description_; }
  QAbstractButton* viewModeButton(BoardsPageViewMode mode) const;
  QPushButton* completedButton() const { return completedButton_; }
  QPushButton* scopeButton() const { return scopeButton_; }
  QPushButton* createBoardButton() const { return createBoardButton_; }
  QPushButton* createTaskButton() const { return createTaskButton_; }
  QWidget* emptyCard() const { return emptyCard_; }
  QScrollArea* laneScroll() const { return laneScroll_; }
  BoardLanesView* lanesView() const { return lanes_; }
  // The cards in lane order, top to bottom.
  QList<BoardWorkspaceCard*> boardCards() const;
  BoardWorkspaceCard* cardFor(const QString& boardId) const;
  // How many cards were given new inputs by the last sync (tests check that a change rebuilds
  // only the cards it touches).
  int lastRebuiltCards() const { return lastRebuilt_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void resync();
  void syncHeader(const TaskWorkspace* space);
  void syncCards(const TaskWorkspace& space, const WorkspaceState& state);
  void wireCard(BoardWorkspaceCard* card);
  void arrangeLanes();

  ShellServices& services_;
  BoardsUiState& ui_;
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  QToolButton* boardsModeButton_ = nullptr;
  QToolButton* quadrantModeButton_ = nullptr;
  QPushButton* completedButton_ = nullptr;
  QPushButton* scopeButton_ = nullptr;
  QPushButton* createBoardButton_ = nullptr;
  QPushButton* createTaskButton_ = nullptr;
  QScrollArea* toolbarScroll_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QWidget* emptyCard_ = nullptr;
  QWidget* emptyBody_ = nullptr;
  QWidget* quadrantBody_ = nullptr;
  QScrollArea* laneScroll_ = nullptr;
  BoardLanesView* lanes_ = nullptr;

  // Cards by board id and occurrence ("b#0"): a board listed twice has two cards.
  QHash<QString, BoardWorkspaceCard*> cards_;
  QList<QList<BoardWorkspaceCard*>> columns_;
  QString drawnWorkspaceId_;
  QString fullTitle_;
  int lastRebuilt_ = 0;
};
