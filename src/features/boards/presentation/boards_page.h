#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <optional>

#include "app/shell/shell_page.h"
#include "features/boards/domain/boards_page_rules.h"
#include "features/boards/presentation/board_lanes_view.h"
#include "features/boards/presentation/boards_ui_state.h"

class BoardWorkspaceCard;
class BoardsQuadrantView;
class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class ShellServices;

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
  BoardsQuadrantView* quadrantView() const { return quadrant_; }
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
  void dragBoard(BoardWorkspaceCard* card, const QPoint& grabOffset);
  // Moves the card's board one place in its column or one column sideways, as a drop there.
  void moveBoardBy(BoardWorkspaceCard* card, const QString& spaceId, int rowDelta, int columnDelta);
  void dragTask(BoardWorkspaceCard* card, const TaskItem& task, const QPoint& grabOffset);
  void syncQuadrant(const TaskWorkspace& space, const WorkspaceState& state);
  void wireQuadrant();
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
  QScrollArea* quadrantBody_ = nullptr;
  BoardsQuadrantView* quadrant_ = nullptr;
  QScrollArea* laneScroll_ = nullptr;
  BoardLanesView* lanes_ = nullptr;

  // Cards by board id and occurrence ("b#0"): a board listed twice has two cards.
  QHash<QString, BoardWorkspaceCard*> cards_;
  QList<QList<BoardWorkspaceCard*>> columns_;
  QString drawnWorkspaceId_;
  QString fullTitle_;
  int lastRebuilt_ = 0;
};
