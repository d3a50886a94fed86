/*
 * Builds the boards page: a header with view switches and create buttons above a stack that shows
 * an empty card, the board lanes or the quadrant view. sync() takes the workspace state, refreshes
 * the header and fills the body that fits; changes in BoardsUiState reach it through resync().
 * Cards and quadrant sections report user actions through function objects wired here, which call
 * BoardsActions or start a prompt. Cards are kept between syncs and matched by key, so a card
 * still in use keeps its widget. Static objects at the top register the route and the quick create
 * tiles.
 */
#include "features/boards/presentation/boards_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/kit_chip.h"
#include "app/shell/page_buttons.h"
#include "app/shell/plain_tool_tip.h"
#include "app/shell/quick_create_registry.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/shell/workspace_selection_tile.h"
#include "app/state/workspace_controller.h"
#include "features/boards/boards_actions.h"
#include "features/boards/presentation/board_cards.h"
#include "features/boards/presentation/board_drag.h"
#include "features/boards/presentation/board_quadrant_view.h"
#include "features/boards/presentation/board_spaces_pane.h"
#include "features/boards/presentation/boards_prompts.h"
#include "model/boards/task_rules.h"

namespace {

// Registration happens while static objects are initialised. The two factories, for the page and
// for the pane beside it, run later, once the shell can pass its services.
const ShellRouteRegistration boardsRoute(WorkspaceRoute::boards,
                                         {[](ShellServices& services) -> ShellPage* {
                                            return new BoardsPage(services);
                                          },
                                          [](ShellServices& services) -> ShellPage* {
                                            return new BoardSpacesPane(services);
                                          }});

// The view state exists from the shell's start: other routes reach it before the page.
const bool boardsStateHook = (registerShellStartHook([](ShellServices& services) { BoardsUiState::of(services); }),
                              true);

// Returns a copy, not the pointer into the controller's state, so the caller's value stays intact
// when the state changes while a prompt is open.
std::optional<TaskWorkspace> currentSpaceOf(ShellServices& services) {
  const TaskWorkspace* space = currentBoardWorkspace(services.controller().state());
  return space ? std::optional<TaskWorkspace>(*space) : std::nullopt;
}

QString taskTileSubtitle(const WorkspaceState& state) {
  const TaskWorkspace* space = currentBoardWorkspace(state);
  // Without a board there is nowhere to put a task, so the subtitle says so instead of naming the
  // space.
  if (!space || space->boards.isEmpty()) {
    return QStringLiteral("当前空间还没有看板");
  }
  return space->name;
}

QString boardTileSubtitle(const WorkspaceState& state) {
  const TaskWorkspace* space = currentBoardWorkspace(state);
  return space ? space->name : QString();
}

const QuickCreateRegistration taskTile(QuickCreateTile::task,
                                       {taskTileSubtitle,
                                        [](ShellServices& services, QWidget* page) -> QCoro::Task<void> {
                                          // Without a current space this passes an empty
                                          // TaskWorkspace on to the prompt, whereas the toolbar's
                                          // task button does nothing in that case.
                                          const std::optional<TaskWorkspace> space = currentSpaceOf(services);
                                          auto creating = boards_prompts::createTask(services, page,
                                                                                     space.value_or(TaskWorkspace()));
                                          co_await std::move(creating);
                                        }});

const QuickCreateRegistration boardTile(QuickCreateTile::board,
                                        {boardTileSubtitle,
                                         [](ShellServices& services, QWidget* page) -> QCoro::Task<void> {
                                           const std::optional<TaskWorkspace> space = currentSpaceOf(services);
                                           auto creating = boards_prompts::createBoard(
                                               services, page, space ? space->id : QString());
                                           co_await std::move(creating);
                                         }});

enum class ToolbarLook { outlined, filled, tonal };

// Creates a toolbar button whose accessible name equals its text. syncHeader() changes the text of
// two of these buttons later and has to update the accessible name with it.
QPushButton* toolbarButton(const QString& text, const QString& icon, ToolbarLook look, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setAccessibleName(text);
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  switch (look) {
    case ToolbarLook::outlined:
      setPageButtonLook(button, PageButtonLook::outlined, 6, 12);
      break;
    case ToolbarLook::filled:
      button->setProperty("hover", QStringLiteral("light"));
      setButtonPadding(button, 7, 14);
      setStyleRole(button, QStringLiteral("accent"));
      break;
    case ToolbarLook::tonal:
      setPageButtonLook(button, PageButtonLook::tonal, 7, 14);
      break;
  }
  // The filled look carries a white glyph on the accent colour; the other two use the seed colour.
  button->setIcon(glyphIcon(icon, look == ToolbarLook::filled ? QColor(Qt::white) : QColor::fromRgba(AppColors::seed), 18));
  return button;
}

}  // namespace

// --- page ------------------------------------------------------------------------------------

BoardsPage::BoardsPage(ShellServices& services, QWidget* parent)
    : ShellPage(parent), services_(services), ui_(BoardsUiState::of(services)) {
  setObjectName(QStringLiteral("boardsPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(20, 12, 20, 12);
  outer->setSpacing(0);

  // Header: the space's name and description, then the toolbar.
  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(6, 6, 6, 6);
  headerRow->setSpacing(0);
  title_ = new QLabel(header);
  // Escaped rich text: the name, then its description in a smaller face.
  title_->setTextFormat(Qt::RichText);
  title_->setObjectName(QStringLiteral("boardsSpaceName"));
  setTextStyle(title_, 22, QFont::Bold);
  title_->setMinimumWidth(40);
  // The width hint of the label is ignored, so the layout alone decides its width and syncHeader()
  // cuts the text to fit. Otherwise each new text would ask for a different width and set off
  // another layout.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  description_ = new QLabel(header);
  description_->setTextFormat(Qt::PlainText);
  description_->setObjectName(QStringLiteral("boardsSpaceDescription"));
  setStyleRole(description_, QStringLiteral("spaceDescription"));
  // Stays hidden and outside the layout. It holds the full plain description, while the visible
  // one is part of title_.
  description_->hide();
  auto* titleBox = new QWidget(header);
  auto* titleRow = new QHBoxLayout(titleBox);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(8);
  titleRow->addWidget(title_, 1);
  headerRow->addWidget(titleBox, 1);
  headerRow->addSpacing(12);
  // The filter reports when the title's own width changes, since the text has to be cut again
  // then.
  title_->installEventFilter(this);

  auto* toolbar = new QWidget;
  auto* tools = new QHBoxLayout(toolbar);
  tools->setContentsMargins(0, 0, 0, 0);
  tools->setSpacing(8);
  auto* modes = new QWidget(toolbar);
  modes->setObjectName(QStringLiteral("boardsViewModeSwitch"));
  auto* modeRow = new QHBoxLayout(modes);
  modeRow->setContentsMargins(1, 1, 1, 1);
  modeRow->setSpacing(0);
  // Buttons join the row in the order of the calls, and makeKitChoice() below gets them in the
  // same order, so index 0 means boards and 1 means quadrant.
  auto modeButton = [&](const QString& text, const QString& icon) {
    auto* button = new QToolButton(modes);
    button->setText(text);
    button->setAccessibleName(text);
    button->setIcon(glyphIcon(icon, QColor::fromRgba(AppColors::seed), 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    modeRow->addWidget(button);
    return button;
  };
  boardsModeButton_ = modeButton(QStringLiteral("看板"), QStringLiteral("view_kanban"));
  quadrantModeButton_ = modeButton(QStringLiteral("四象限"), QStringLiteral("grid_view"));
  makeKitChoice({boardsModeButton_, quadrantModeButton_}, [this](int index) {
    const BoardsPageViewMode mode = index == 0 ? BoardsPageViewMode::boards : BoardsPageViewMode::quadrant;
    // Choosing the mode that is already active starts nothing.
    if (ui_.viewMode() != mode) startDetached(boards_prompts::changeViewMode(services_, this, mode));
  });
  tools->addWidget(modes);
  modes->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  completedButton_ = toolbarButton(QStringLiteral("显示已完成"), QStringLiteral("visibility"), ToolbarLook::outlined, toolbar);
  scopeButton_ =
      toolbarButton(QStringLiteral("当前空间"), QStringLiteral("layers_clear"), ToolbarLook::outlined, toolbar);
  createBoardButton_ =
      toolbarButton(QStringLiteral("新建看板"), QStringLiteral("view_kanban"), ToolbarLook::filled, toolbar);
  createTaskButton_ = toolbarButton(QStringLiteral("新建任务"), QStringLiteral("add_task"), ToolbarLook::tonal, toolbar);
  for (QPushButton* button : {completedButton_, scopeButton_, createBoardButton_, createTaskButton_}) {
    tools->addWidget(button);
  }
  const int buttonHeight = completedButton_->sizeHint().height();
  modes->setFixedHeight(buttonHeight);
  for (QToolButton* button : {boardsModeButton_, quadrantModeButton_}) {
    // The row has a margin of 1 above and below, so the buttons are 2 lower than the switch: for a
    // height of 34 they get 32.
    button->setFixedHeight(buttonHeight - 2);
  }
  // This and the scope button only flip a flag in the UI state. The page redraws through the
  // changed signal connected at the end of the constructor.
  connect(completedButton_, &QPushButton::clicked, this,
          [this] { ui_.setShowCompletedTasks(!ui_.showCompletedTasks()); });
  connect(scopeButton_, &QPushButton::clicked, this, [this] { ui_.setShowAllWorkspaces(!ui_.showAllWorkspaces()); });
  connect(createBoardButton_, &QPushButton::clicked, this, [this] {
    const std::optional<TaskWorkspace> space = currentSpaceOf(services_);
    startDetached(boards_prompts::createBoard(services_, this, space ? space->id : QString()));
  });
  connect(createTaskButton_, &QPushButton::clicked, this, [this] {
    // Unlike the board prompt above, this one needs a space to work on, so without one the click
    // has no effect.
    if (const std::optional<TaskWorkspace> space = currentSpaceOf(services_)) {
      startDetached(boards_prompts::createTask(services_, this, *space));
    }
  });
  // The toolbar scrolls sideways when space is short and keeps its create buttons in view.
  toolbarScroll_ = new QScrollArea(header);
  toolbarScroll_->setObjectName(QStringLiteral("boardsToolbarScroll"));
  toolbarScroll_->setFrameShape(QFrame::NoFrame);
  toolbarScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  toolbarScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  toolbarScroll_->setWidgetResizable(true);
  setStyleRole(toolbarScroll_, QStringLiteral("transparentScroll"));
  toolbarScroll_->setWidget(toolbar);
  toolbarScroll_->setMinimumHeight(toolbar->sizeHint().height());
  // The toolbar never grows past its natural width, which leaves the remaining room to the title;
  // when the window is narrow it may shrink and scroll.
  toolbarScroll_->setMaximumWidth(toolbar->sizeHint().width());
  toolbarScroll_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The create buttons come last in the row, so moving to the maximum shows them. The range
  // changes whenever the available width does, and the maximum is 0 when the toolbar fits.
  connect(toolbarScroll_->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
          [this](int, int max) { toolbarScroll_->horizontalScrollBar()->setValue(max); });
  headerRow->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("boards-toolbar-actions"), toolbarScroll_), 0);
  outer->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("boards-toolbar-region"), header));

  outer->addSpacing(6);
  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  setStyleRole(divider, QStringLiteral("dividerSoft"));
  outer->addWidget(divider);
  outer->addSpacing(6);

  body_ = new QStackedWidget(this);
  outer->addWidget(body_, 1);

  // No board yet: one card in the middle of the body.
  emptyBody_ = new QWidget(body_);
  auto* emptyOuter = new QVBoxLayout(emptyBody_);
  emptyCard_ = new QFrame(emptyBody_);
  emptyCard_->setObjectName(QStringLiteral("boardsEmptyCard"));
  emptyCard_->setMaximumWidth(360);
  auto* emptyColumn = new QVBoxLayout(emptyCard_);
  emptyColumn->setContentsMargins(20, 20, 20, 20);
  emptyColumn->setSpacing(0);
  auto* icon = new QLabel(emptyCard_);
  icon->setPixmap(glyphIcon(QStringLiteral("dashboard"), QColor::fromRgba(AppColors::secondaryText), 34).pixmap(34, 34));
  icon->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(icon);
  emptyColumn->addSpacing(12);
  auto* emptyTitle = new QLabel(QStringLiteral("这个工作区还没有任何看板。"), emptyCard_);
  emptyTitle->setObjectName(QStringLiteral("boardsEmptyTitle"));
  emptyTitle->setAlignment(Qt::AlignCenter);
  emptyTitle->setWordWrap(true);
  setTextStyle(emptyTitle, 16, QFont::Bold);
  emptyColumn->addWidget(emptyTitle);
  emptyColumn->addSpacing(6);
  auto* emptyText = new QLabel(QStringLiteral("先创建一个看板，再在其中添加并整理任务。"), emptyCard_);
  emptyText->setAlignment(Qt::AlignCenter);
  emptyText->setWordWrap(true);
  setStyleRole(emptyText, QStringLiteral("secondary"));
  emptyColumn->addWidget(emptyText);
  emptyColumn->addSpacing(14);
  auto* emptyCreate = toolbarButton(QStringLiteral("新建看板"), QStringLiteral("add"), ToolbarLook::filled, emptyCard_);
  emptyCreate->setObjectName(QStringLiteral("boardsEmptyCreateBoard"));
  emptyColumn->addWidget(emptyCreate, 0, Qt::AlignCenter);
  // Forwards to the toolbar button, so both ways of creating a board run the same handler.
  connect(emptyCreate, &QPushButton::clicked, createBoardButton_, &QPushButton::click);
  emptyOuter->addStretch(1);
  emptyOuter->addWidget(emptyCard_, 0, Qt::AlignHCenter);
  emptyOuter->addStretch(1);
  body_->addWidget(emptyBody_);

  laneScroll_ = new QScrollArea(body_);
  laneScroll_->setObjectName(QStringLiteral("boardLaneScroll"));
  laneScroll_->setFrameShape(QFrame::NoFrame);
  // The scroll area must not size the lanes itself; arrange() is given the available space and
  // lays them out.
  laneScroll_->setWidgetResizable(false);
  setStyleRole(laneScroll_, QStringLiteral("clearScroll"));
  laneScroll_->viewport()->setAutoFillBackground(false);
  lanes_ = new BoardLanesView;
  laneScroll_->setWidget(lanes_);
  // The scroll area itself is watched, not its viewport, because arrangeLanes() works with the
  // size that does not depend on scroll bars.
  laneScroll_->installEventFilter(this);
  body_->addWidget(laneScroll_);

  quadrantBody_ = new QScrollArea(body_);
  quadrantBody_->setObjectName(QStringLiteral("boardsQuadrantBody"));
  quadrantBody_->setFrameShape(QFrame::NoFrame);
  quadrantBody_->setWidgetResizable(false);
  quadrantBody_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleRole(quadrantBody_, QStringLiteral("clearScroll"));
  quadrantBody_->viewport()->setAutoFillBackground(false);
  quadrant_ = new BoardsQuadrantView;
  quadrantBody_->setWidget(quadrant_);
  // Here the viewport is watched, because its width also changes when the vertical scroll bar
  // appears or goes, with the outer size unchanged.
  quadrantBody_->viewport()->installEventFilter(this);
  body_->addWidget(quadrantBody_);

  lanes_->setDropActions(
      {[this](const DraggedBoardData& item, int column, bool asNewColumn, std::optional<int> boardIndex) {
         // The space is looked up at the moment of the drop, since another one may have become
         // current after the wiring.
         const TaskWorkspace* space = currentBoardWorkspace(services_.controller().state());
         if (!space) {
           return;
         }
         BoardsActions(services_.controller()).moveBoard(space->id, item.board.id, column, asNewColumn, boardIndex);
       },
       [this](const DraggedTask& item, BoardWorkspaceCard* card, int shown) {
         // A copy, so that the board id stays valid during the move even if the state change gives
         // the card new inputs.
         const TaskBoard board = card->board();
         // The drop position counts the cards on show, which can leave out completed tasks, so it
         // is turned into an index in the board's own task list first.
         const int index = resolveActualTaskIndex(board, ui_.showCompletedTasks(), shown);
         BoardsActions(services_.controller()).moveTask(item.workspaceId, item.boardId, board.id, item.task.id, index);
         ui_.setSelectedTaskId(item.task.id);
       }});
  wireQuadrant();

  connect(&ui_, &BoardsUiState::changed, this, &BoardsPage::resync);
}

QAbstractButton* BoardsPage::viewModeButton(BoardsPageViewMode mode) const {
  return mode == BoardsPageViewMode::boards ? static_cast<QAbstractButton*>(boardsModeButton_) : quadrantModeButton_;
}

void BoardsPage::resync() { sync(services_.controller().state()); }

// Brings the page in line with the state. The test for an empty space comes before the view mode,
// so a current space without boards shows the empty card in quadrant mode too.
void BoardsPage::sync(const WorkspaceState& state) {
  const TaskWorkspace* space = currentBoardWorkspace(state);
  syncHeader(space);
  // Counts the cards whose inputs changed in this pass; it stays 0 when the quadrant or the empty
  // card of an existing space is shown.
  lastRebuilt_ = 0;
  if (!space || space->boards.isEmpty()) {
    body_->setCurrentWidget(emptyBody_);
    if (!space) {
      // With no space left, a pass over an empty workspace matches none of the old cards, so they
      // are removed.
      syncCards(TaskWorkspace(), state);
    }
    return;
  }
  if (ui_.viewMode() == BoardsPageViewMode::quadrant) {
    body_->setCurrentWidget(quadrantBody_);
    syncQuadrant(*space, state);
    return;
  }
  // The lanes must be the current widget before syncCards() runs, because arrangeLanes() at its
  // end returns early otherwise.
  body_->setCurrentWidget(laneScroll_);
  syncCards(*space, state);
}

// Refreshes the title line and the toolbar. It also runs on resize, because the text is cut for
// the current width. A null space gives an empty title and disables the task button.
void BoardsPage::syncHeader(const TaskWorkspace* space) {
  fullTitle_ = space ? space->name : QString();
  const std::optional<QString> description = space ? visibleWorkspaceDescription(*space) : std::nullopt;
  description_->setText(description.value_or(QString()));
  // Name and description form one line, cut with an ellipsis when too long.
  QString html = fullTitle_.toHtmlEscaped();
  // The tooltip holds the uncut name and description, as the visible line may show just part of
  // them.
  title_->setToolTip(plainToolTip(description ? fullTitle_ + QStringLiteral("  ") + *description : fullTitle_));
  const QFontMetrics big(title_->font());
  QFont small = title_->font();
  small.setPixelSize(13);
  small.setWeight(QFont::Normal);
  const QFontMetrics smallMetrics(small);
  int room = std::max(40, title_->width());
  // Cutting happens on the plain text and escaping after it. The other way round, an entity such
  // as &amp; would be measured as five characters or cut in the middle.
  const QString name = big.elidedText(fullTitle_, Qt::ElideRight, room);
  // What is left after the name and a gap of 8 goes to the description: a title 300 wide with a
  // name of 120 leaves 172.
  room -= big.horizontalAdvance(name) + 8;
  QString rich = name.toHtmlEscaped();
  // The description is left out altogether when there is hardly room for more than its ellipsis.
  if (description && room > smallMetrics.horizontalAdvance(QStringLiteral("…")) + 4) {
    rich += QStringLiteral("&nbsp;&nbsp;<span style=\"font-size:13px; font-weight:400; color:%1;\">%2</span>")
                .arg(cssColor(AppColors::spaceDescription))
                .arg(smallMetrics.elidedText(*description, Qt::ElideRight, room).toHtmlEscaped());
  }
  title_->setText(rich);
  title_->setAccessibleName(fullTitle_);

  const BoardsPageViewMode mode = ui_.viewMode();
  boardsModeButton_->setChecked(mode == BoardsPageViewMode::boards);
  quadrantModeButton_->setChecked(mode == BoardsPageViewMode::quadrant);
  const bool showCompleted = ui_.showCompletedTasks();
  // The label and icon show the present state, not what a click will do: the text for showing
  // completed tasks appears while they are visible.
  completedButton_->setText(showCompleted ? QStringLiteral("显示已完成") : QStringLiteral("隐藏已完成"));
  completedButton_->setAccessibleName(completedButton_->text());
  completedButton_->setIcon(glyphIcon(showCompleted ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                      QColor::fromRgba(AppColors::seed), 18));
  const bool all = ui_.showAllWorkspaces();
  scopeButton_->setText(all ? QStringLiteral("全部空间") : QStringLiteral("当前空间"));
  scopeButton_->setAccessibleName(scopeButton_->text());
  scopeButton_->setIcon(glyphIcon(all ? QStringLiteral("layers") : QStringLiteral("layers_clear"),
                                  QColor::fromRgba(AppColors::seed), 18));
  // A task needs a board to live on, so the button is off without a space and also for a space
  // without boards.
  createTaskButton_->setEnabled(space && !space->boards.isEmpty());
}

// Reconciles the cards with the boards of the space. Matching cards move from cards_ to kept and
// get new inputs, missing ones are created and wired, and what remains in cards_ is removed. The
// lanes then get the new columns.
void BoardsPage::syncCards(const TaskWorkspace& space, const WorkspaceState& state) {
  const QList<QList<TaskBoard>> columns = resolveBoardColumns(space);
  QHash<QString, BoardWorkspaceCard*> kept;
  QHash<QString, int> seen;
  QList<QList<BoardWorkspaceCard*>> laid;
  // Cards are reused only within one space; after a switch new ones are built, even if a board id
  // were to match.
  const bool sameSpace = drawnWorkspaceId_ == space.id;
  drawnWorkspaceId_ = space.id;
  for (const QList<TaskBoard>& column : columns) {
    QList<BoardWorkspaceCard*> lane;
    for (const TaskBoard& board : column) {
      // The counter keeps keys unique when an id occurs more than once: a board b7 listed twice
      // gives b7#0 and b7#1. cardFor() relies on #0 being the first.
      const QString key = board.id + u'#' + QString::number(seen[board.id]++);
      // take() removes the card from cards_, so after the loop that map holds just the cards no
      // longer needed.
      BoardWorkspaceCard* card = sameSpace ? cards_.take(key) : nullptr;
      if (!card) {
        card = new BoardWorkspaceCard(lanes_);
        wireCard(card);
      }
      if (card->setInputs(board, boardMetaLine(board), visibleBoardFocus(board), board.id == state.activeBoardId,
                          ui_.showCompletedTasks(), ui_.selectedTaskId())) {
        ++lastRebuilt_;
      }
      kept.insert(key, card);
      lane.append(card);
    }
    laid.append(lane);
  }
  for (BoardWorkspaceCard* gone : std::as_const(cards_)) {
    gone->hide();
    // Deletion is deferred because a card's own action may have caused this sync and still be
    // running.
    gone->deleteLater();
  }
  cards_ = kept;
  columns_ = laid;
  lanes_->setColumns(laid);
  arrangeLanes();
}

// Called once for each new card. The handlers are stored in the card they capture, and they read
// its board at the time of the call, so a reused card needs no new wiring when its inputs change.
void BoardsPage::wireCard(BoardWorkspaceCard* card) {
  BoardCardActions& actions = card->actions();
  // Every action reads the card's board and the current space when it runs.
  auto spaceId = [this] {
    // Gives an empty id when no space is current.
    const TaskWorkspace* space = currentBoardWorkspace(services_.controller().state());
    return space ? space->id : QString();
  };
  auto spaceOf = [this](const QString& id) -> std::optional<TaskWorkspace> {
    const TaskWorkspace* space = findBoardWorkspace(services_.controller().state(), id);
    return space ? std::optional<TaskWorkspace>(*space) : std::nullopt;
  };
  actions.select = [this, card] { BoardsActions(services_.controller()).selectBoard(card->board().id); };
  actions.createTask = [this, card, spaceId] {
    startDetached(boards_prompts::createTaskForBoard(services_, this, spaceId(), card->board().id));
  };
  actions.rename = [this, card, spaceId] {
    startDetached(boards_prompts::renameBoard(services_, this, spaceId(), card->board()));
  };
  actions.clearCompleted = [this, card, spaceId] {
    startDetached(boards_prompts::confirmClearCompletedTasks(services_, this, spaceId(), card->board()));
  };
  actions.remove = [this, card, spaceId] {
    startDetached(boards_prompts::confirmDeleteBoard(services_, this, spaceId(), card->board()));
  };
  actions.selectTask = [this](const TaskItem& task) { ui_.setSelectedTaskId(task.id); };
  actions.editTask = [this, card, spaceId, spaceOf](const TaskItem& task) {
    if (const std::optional<TaskWorkspace> space = spaceOf(spaceId())) {
      startDetached(boards_prompts::editTask(services_, this, *space, card->board().id, task));
    }
  };
  actions.deleteTask = [this, card, spaceId](const TaskItem& task) {
    startDetached(boards_prompts::confirmDeleteTask(services_, this, spaceId(), card->board().id, task));
  };
  actions.setCompleted = [this, card, spaceId](const TaskItem& task, bool completed) {
    BoardsActions(services_.controller()).toggleTaskCompleted(spaceId(), card->board().id, task.id, completed);
  };
  auto schedule = [this, card, spaceId, spaceOf](const TaskItem& task) {
    const BoardsUiState::ScheduleTaskAction& action = ui_.scheduleTaskAction();
    // The action is read again on use, since it can be withdrawn after the card was given its
    // handler.
    if (!action) {
      return;
    }
    if (const std::optional<TaskWorkspace> space = spaceOf(spaceId())) {
      startDetached(action(this, *space, card->board().id, task));
    }
  };
  auto refreshSchedule = [this, card, schedule] {
    // An empty function marks scheduling as unavailable, so the card's handler comes and goes with
    // the action in the UI state.
    card->actions().scheduleTask = ui_.scheduleTaskAction() ? std::function<void(const TaskItem&)>(schedule) : nullptr;
  };
  refreshSchedule();
  // The card is the context object, so the connection ends with it and the lambda never runs on a
  // deleted card.
  connect(&ui_, &BoardsUiState::changed, card, refreshSchedule);
  actions.dragBoard = [this, card](const QPoint& grabOffset) { dragBoard(card, grabOffset); };
  actions.moveBoard = [this, card, spaceId](int rowDelta, int columnDelta) {
    moveBoardBy(card, spaceId(), rowDelta, columnDelta);
  };
  actions.dragTask = [this, card](const TaskItem& task, int, const QPoint& grabOffset) {
    dragTask(card, task, grabOffset);
  };
}

// Moves a board by steps from its grip. A row step takes precedence and stays within the column;
// otherwise the board goes to the neighbouring column, or to a new one past the outer edge.
void BoardsPage::moveBoardBy(BoardWorkspaceCard* card, const QString& spaceId, int rowDelta, int columnDelta) {
  int column = -1;
  int index = -1;
  // The loop ends once a column is found, which leaves index at the card's position in that
  // column.
  for (int c = 0; c < columns_.size() && column < 0; ++c) {
    index = int(columns_[c].indexOf(card));
    if (index >= 0) column = c;
  }
  if (column < 0 || spaceId.isEmpty()) return;
  // Read before the move, because the sync that follows can rearrange the cards and take the focus
  // away.
  const bool hadFocus = card->grip()->hasFocus();
  BoardsActions boards(services_.controller());
  const QString boardId = card->board().id;
  if (rowDelta != 0) {
    const int to = gripMoveTarget(index, rowDelta, int(columns_[column].size()));
    // A negative target means there is no place to move to in that direction.
    if (to < 0) return;
    boards.moveBoard(spaceId, boardId, column, false, to);
  } else {
    const int target = column + columnDelta;
    if (target >= 0 && target < columns_.size()) {
      // Keeps the row where possible: from row 3 into a column of five boards it stays 3, into a
      // column with one board it becomes 1, the end.
      boards.moveBoard(spaceId, boardId, target, false, std::min(index, int(columns_[target].size())));
    } else if (columns_[column].size() > 1) {
      // Past the outer column: a column of its own there.
      boards.moveBoard(spaceId, boardId, target < 0 ? 0 : int(columns_.size()), true);
    } else {
      // A board that is alone in the outer column already has a column of its own, so moving
      // further out would change nothing.
      return;
    }
  }
  // The card may have been replaced by the move. The lookup compares pointers without touching the
  // card, so the focus is set just when it is still in use.
  if (hadFocus && cards_.values().contains(card)) card->grip()->setFocus(Qt::OtherFocusReason);
}

void BoardsPage::syncQuadrant(const TaskWorkspace& space, const WorkspaceState& state) {
  std::vector<TaskWorkspace> scope;
  if (ui_.showAllWorkspaces()) {
    // With the wider scope the quadrants collect tasks from several spaces, which is why their
    // entries carry a workspace id of their own.
    scope.assign(state.workspaces->begin(), state.workspaces->end());
  } else {
    scope.push_back(space);
  }
  quadrant_->setInputs(scope, ui_.showCompletedTasks());
  // Arranged after the inputs are set, with the current viewport width, since the scroll area does
  // not resize the view itself.
  quadrant_->arrange(quadrantBody_->viewport()->width());
}

// Fills the actions of the quadrant view. Unlike the card handlers, these use the workspace and
// board ids of the entry, because the task may belong to a space other than the current one.
void BoardsPage::wireQuadrant() {
  QuadrantViewActions& actions = quadrant_->actions();
  auto spaceOf = [this](const QString& id) -> std::optional<TaskWorkspace> {
    const TaskWorkspace* space = findBoardWorkspace(services_.controller().state(), id);
    return space ? std::optional<TaskWorkspace>(*space) : std::nullopt;
  };
  actions.createTask = [this](const QString& quadrantId) {
    const std::optional<TaskWorkspace> space = currentSpaceOf(services_);
    startDetached(boards_prompts::createTaskForQuadrant(services_, this, space.value_or(TaskWorkspace()), quadrantId));
  };
  actions.open = [this](const QuadrantTaskEntry& entry) {
    ui_.showTaskInBoardView(entry.task.id);
    // The space of the task is made current before its board is selected.
    BoardsActions(services_.controller()).selectWorkspace(entry.workspaceId);
    BoardsActions(services_.controller()).selectBoard(entry.boardId);
  };
  actions.edit = [this, spaceOf](const QuadrantTaskEntry& entry) {
    if (const std::optional<TaskWorkspace> space = spaceOf(entry.workspaceId)) {
      startDetached(boards_prompts::editTask(services_, this, *space, entry.boardId, entry.task));
    }
  };
  actions.remove = [this](const QuadrantTaskEntry& entry) {
    startDetached(boards_prompts::confirmDeleteTask(services_, this, entry.workspaceId, entry.boardId, entry.task));
  };
  actions.setCompleted = [this](const QuadrantTaskEntry& entry, bool completed) {
    BoardsActions(services_.controller())
        .toggleTaskCompleted(entry.workspaceId, entry.boardId, entry.task.id, completed);
  };
  actions.move = [this](const DraggedTask& item, const QString& quadrantId, int index) {
    BoardsActions(services_.controller())
        .moveTaskInQuadrant(item.workspaceId, item.boardId, item.task.id, quadrantId, index, item.sourceIndex);
  };
  actions.drag = [this](const QuadrantTaskEntry& entry, int position, const QPoint& grabOffset) {
    QuadrantSectionCard* section = quadrant_->section(taskQuadrantId(entry.task));
    // The section is found through the task itself; without a match there is no list to start the
    // drag from.
    if (!section) {
      return;
    }
    // A temporary list with the single entry serves as the model for the drag image. It uses the
    // compact and narrow flags of the real sections, so the image is laid out like the card.
    QuadrantTaskListView image;
    image.setAttribute(Qt::WA_DontShowOnScreen);
    image.setEntries({entry}, quadrant_->sectionLayout().compact, quadrant_->sectionLayout().narrow);
    image.resize(220, image.heightForWidth(220));
    // The first resize gives the list its full height, including the drop area below the card.
    // This one cuts it down to the card, so the drop area stays out of the image.
    image.resize(220, image.cardRect(0).height());
    const QPixmap pixmap = boardDragPixmap(&image, 0, 0.96);
    // The list may be destroyed while the drag runs, so it is checked again before the ghost is
    // cleared.
    QPointer<QuadrantTaskListView> list = section->taskList();
    list->setGhostTaskId(entry.task.id);
    // The position in the section travels with the task and comes back as the source index when it
    // is dropped in a quadrant.
    runBoardDrag(list, encodeTaskDrag({entry.workspaceId, entry.boardId, entry.task, position}, this, grabOffset),
                 pixmap, grabOffset);
    if (list) {
      list->setGhostTaskId(std::nullopt);
    }
  };
  auto refreshSchedule = [this, spaceOf] {
    if (!ui_.scheduleTaskAction()) {
      quadrant_->actions().schedule = nullptr;
      return;
    }
    quadrant_->actions().schedule = [this, spaceOf](const QuadrantTaskEntry& entry) {
      // Both the action and the space are looked up at the click; if either is gone, nothing
      // happens.
      const BoardsUiState::ScheduleTaskAction& action = ui_.scheduleTaskAction();
      const std::optional<TaskWorkspace> space = spaceOf(entry.workspaceId);
      if (action && space) {
        startDetached(action(this, *space, entry.boardId, entry.task));
      }
    };
  };
  refreshSchedule();
  connect(&ui_, &BoardsUiState::changed, this, refreshSchedule);
}

void BoardsPage::dragBoard(BoardWorkspaceCard* card, const QPoint& grabOffset) {
  const TaskWorkspace* space = currentBoardWorkspace(services_.controller().state());
  if (!space) {
    return;
  }
  // The image is taken before setGhost(), so it shows the card in its normal look.
  const QPixmap pixmap = boardDragPixmap(card, 312, 0.96);
  // The space id in the payload lets the spaces pane tell a drop on another space from one on the
  // board's own.
  QMimeData* data = encodeBoardDrag({space->id, card->board()}, this, grabOffset);
  // The drag can end with the card deleted, for example when the board moved to another space and
  // a sync dropped it.
  QPointer<BoardWorkspaceCard> source = card;
  card->setGhost(true);
  runBoardDrag(card, data, pixmap, grabOffset);
  if (source) {
    source->setGhost(false);
  }
}

void BoardsPage::dragTask(BoardWorkspaceCard* card, const TaskItem& task, const QPoint& grabOffset) {
  const TaskWorkspace* space = currentBoardWorkspace(services_.controller().state());
  if (!space) {
    return;
  }
  // The dragged image is the card in its selected look.
  BoardTaskListView image;
  image.setAttribute(Qt::WA_DontShowOnScreen);
  // Passing the task's own id as the selected one gives the image the selected look.
  image.setTasks({task}, true, task.id);
  image.resize(264, image.heightForWidth(264));
  const QPixmap pixmap = boardDragPixmap(&image, 0, 1.0);
  // No source position is sent here, in contrast to a drag that starts in a quadrant section.
  QMimeData* data = encodeTaskDrag({space->id, card->board().id, task, std::nullopt}, this, grabOffset);
  QPointer<BoardTaskListView> list = card->taskList();
  list->setGhostTaskId(task.id);
  runBoardDrag(list, data, pixmap, grabOffset);
  if (list) {
    list->setGhostTaskId(std::nullopt);
  }
}

// Does nothing while another body is on show. The Show event caught in eventFilter() makes up for
// it when the lanes appear.
void BoardsPage::arrangeLanes() {
  if (body_->currentWidget() != laneScroll_) {
    return;
  }
  // The maximum viewport size leaves scroll bars out of account, so showing the bar cannot change
  // the input and cause another layout. The height of the bar is passed separately.
  lanes_->arrange(laneScroll_->maximumViewportSize(), laneScroll_->horizontalScrollBar()->sizeHint().height());
}

void BoardsPage::resizeEvent(QResizeEvent* event) {
  ShellPage::resizeEvent(event);
  // The title may not have its new width yet at this point; its own resize event triggers another
  // pass.
  syncHeader(currentBoardWorkspace(services_.controller().state()));
}

bool BoardsPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == laneScroll_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    arrangeLanes();
  }
  // The pointer is tested because filters are installed in the constructor before this body
  // exists.
  if (quadrantBody_ && watched == quadrantBody_->viewport() && event->type() == QEvent::Resize) {
    quadrant_->arrange(quadrantBody_->viewport()->width());
  }
  if (watched == title_ && event->type() == QEvent::Resize) {
    // Queued, because syncHeader() sets the title's text and should not do so inside the title's
    // own resize handling. With the page as context, the call is dropped if the page is destroyed
    // first.
    QMetaObject::invokeMethod(this, [this] { syncHeader(currentBoardWorkspace(services_.controller().state())); },
                              Qt::QueuedConnection);
  }
  // The events are only observed, so the watched widgets still handle them.
  return ShellPage::eventFilter(watched, event);
}

// Goes through columns_ to give the cards in layout order, column by column; the hash cards_ has
// no order.
QList<BoardWorkspaceCard*> BoardsPage::boardCards() const {
  QList<BoardWorkspaceCard*> cards;
  for (const QList<BoardWorkspaceCard*>& lane : columns_) {
    cards += lane;
  }
  return cards;
}

// Returns the first card of the board, or null if it has none.
BoardWorkspaceCard* BoardsPage::cardFor(const QString& boardId) const { return cards_.value(boardId + QStringLiteral("#0")); }
