/*
 * Shows the board spaces as a column of rows and turns gestures on them into workspace actions.
 * The pane's sync() matches the rows to the workspace state by id, reusing the row of a space that
 * stayed, and passes them to the list. The list is the drop surface: follow() decodes the payload,
 * updates the hover frame or the insert position, and dropEvent() reports the result through
 * onMoveBoard or onReorder, which the pane forwards to BoardsActions. A row drag starts in the
 * pane's dragRow() and comes back to the list as a drop.
 */
#include "features/boards/presentation/board_spaces_pane.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/page_buttons.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/shell/workspace_selection_tile.h"
#include "app/state/workspace_controller.h"
#include "features/boards/boards_actions.h"
#include "features/boards/domain/board_arrange_rules.h"
#include "features/boards/domain/boards_page_rules.h"
#include "features/boards/presentation/board_drag.h"
#include "features/boards/presentation/board_lanes_view.h"
#include "features/boards/presentation/boards_prompts.h"

namespace {
const QColor kAccent = QColor::fromRgba(AppColors::seed);
}

// --- row -------------------------------------------------------------------------------------

BoardSpaceRow::BoardSpaceRow(const QString& workspaceId, QWidget* parent) : QFrame(parent), workspaceId_(workspaceId) {
  setObjectName(QStringLiteral("boardSpaceRow"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  grip_ = new WorkspaceGripHandle;
  tile_ = new WorkspaceSelectionTile(grip_, this);
  layout->addWidget(tile_);
  frame_.setDuration(120);
  frame_.setStartValue(0.0);
  frame_.setEndValue(1.0);
  frame_.setEasingCurve(QEasingCurve::OutCubic);
  // QWidget::update has several overloads, so the one without arguments is picked; each animation
  // step then repaints the row.
  connect(&frame_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void BoardSpaceRow::setBoardHover(bool hovered) {
  // follow() calls this for the rows on each drag move, so without this return the fade would
  // restart with each pointer step.
  if (hovered == hovered_) {
    return;
  }
  hovered_ = hovered;
  // An animation started from the stopped state begins at the end that fits its direction: 0.0
  // going forward, 1.0 going backward.
  frame_.stop();
  frame_.setDirection(hovered ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
  frame_.start();
  update();
}

void BoardSpaceRow::paintEvent(QPaintEvent*) {
  // The animated value counts only while the fade runs. At rest the flag decides, so a row that
  // was never hovered paints nothing.
  const double t = frame_.state() == QAbstractAnimation::Running ? frame_.currentValue().toDouble() : (hovered_ ? 1.0 : 0.0);
  if (t <= 0) {
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = QColor::fromRgba(AppColors::selectedTileFill);
  fill.setAlphaF(float(t));
  QColor border = kAccent;
  border.setAlphaF(float(t));
  painter.setPen(QPen(border, 1.5));
  painter.setBrush(fill);
  // The inset of 0.75 is half the 1.5 pen width, which keeps the whole stroke inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
}

// --- list ------------------------------------------------------------------------------------

BoardSpaceListView::BoardSpaceListView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("boardSpaceList"));
  setAcceptDrops(true);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(8);
  column_->addStretch(1);
}

// Rows missing from the new list are hidden at once but deleted later, so a row whose own signal
// led here stays valid until control is back in the event loop. The new order replaces the old one
// completely.
void BoardSpaceListView::setRows(QList<BoardSpaceRow*> rows) {
  for (BoardSpaceRow* row : std::as_const(rows_)) {
    if (!rows.contains(row)) {
      row->hide();
      row->deleteLater();
    }
  }
  while (column_->count() > 0) {
    // takeAt() hands over the layout item, not the row, so deleting it leaves the row widget
    // alive. The trailing stretch goes too and is added again below.
    delete column_->takeAt(0);
  }
  rows_ = std::move(rows);
  for (BoardSpaceRow* row : std::as_const(rows_)) {
    column_->addWidget(row);
  }
  column_->addStretch(1);
}

// A point in the gap between two rows, or below the last one, gives null.
BoardSpaceRow* BoardSpaceListView::rowAt(const QPoint& point) const {
  for (BoardSpaceRow* row : rows_) {
    if (row->geometry().contains(point)) {
      return row;
    }
  }
  return nullptr;
}

// Shared by enter, move and drop: updates the feedback for the payload and returns whether a drop
// at this point would be taken. A board needs a row of another space under the pointer, while a
// dragged row is taken at any point of the list.
bool BoardSpaceListView::follow(QDropEvent* event) {
  const QPoint pointer = event->position().toPoint();
  if (const auto board = decodeBoardDrag(event->mimeData(), this)) {
    BoardSpaceRow* target = nullptr;
    // A board without a source space id has no valid target, and the row of its own space is no
    // target either.
    if (BoardSpaceRow* row = rowAt(pointer); row && !board->item.workspaceId.isEmpty() &&
                                               row->workspaceId() != board->item.workspaceId) {
      target = row;
    }
    // Setting the flag on the other rows as well takes the frame off the row the pointer has just
    // left.
    for (BoardSpaceRow* row : rows_) {
      row->setBoardHover(row == target);
    }
    return target != nullptr;
  }
  if (decodeWorkspaceRowDrag(event->mimeData(), this)) {
    QList<std::pair<double, double>> boxes;
    for (BoardSpaceRow* row : rows_) {
      // Top and height are in the list's coordinates, like the pointer, and follow the order of
      // rows_, so the index fits rows_ too.
      boxes.append({double(row->y()), double(row->height())});
    }
    const int index = listInsertIndex(pointer.y(), boxes);
    if (reorderIndex_ != index) {
      reorderIndex_ = index;
      update();
    }
    return true;
  }
  return false;
}

void BoardSpaceListView::clearHover() {
  for (BoardSpaceRow* row : rows_) {
    row->setBoardHover(false);
  }
  reorderIndex_.reset();
  update();
}

void BoardSpaceListView::dragEnterEvent(QDragEnterEvent* event) {
  // Entry is judged by the payload alone and follow()'s result is ignored. Qt sends move events
  // only after an accepted enter, so a board that enters over its own space must be accepted here
  // to reach another row later.
  if (!decodeBoardDrag(event->mimeData(), this) && !decodeWorkspaceRowDrag(event->mimeData(), this)) {
    event->ignore();
    return;
  }
  follow(event);
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void BoardSpaceListView::dragMoveEvent(QDragMoveEvent* event) {
  if (follow(event)) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void BoardSpaceListView::dragLeaveEvent(QDragLeaveEvent*) { clearHover(); }

void BoardSpaceListView::dropEvent(QDropEvent* event) {
  // Evaluated once more at the drop point, so the target and the index below belong to the final
  // position.
  const bool over = follow(event);
  BoardSpaceRow* target = nullptr;
  for (BoardSpaceRow* row : rows_) {
    if (row->boardHovered()) target = row;
  }
  // The index and the target id are copied out before clearHover(), which resets both the hover
  // flags and reorderIndex_.
  const std::optional<int> index = reorderIndex_;
  const QString targetId = target ? target->workspaceId() : QString();
  clearHover();
  if (!over) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
  if (const auto board = decodeBoardDrag(event->mimeData(), this)) {
    if (!targetId.isEmpty() && onMoveBoard) {
      onMoveBoard(board->item.board.id, board->item.workspaceId, targetId);
    }
  } else if (const auto row = decodeWorkspaceRowDrag(event->mimeData(), this)) {
    if (index && onReorder) {
      // The first argument is the insert position, the second the index the row had when dragRow()
      // packed it.
      onReorder(*index, row->item.index);
    }
  }
}

void BoardSpaceListView::paintEvent(QPaintEvent*) {
  if (!reorderIndex_) {
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int index = *reorderIndex_;
  double y = 0;
  if (rows_.isEmpty()) {
    y = 0;
  } else if (index < rows_.size()) {
    // Centres the mark in the 8 px gap above the row: for a row at y 60 the centre is 56 and the
    // band runs from 52 to 60.
    y = rows_[index]->y() - 4.0;
  } else {
    // An index equal to the row count means the end, so the mark goes below the last row.
    y = rows_.back()->geometry().bottom() + 4.0;
  }
  paintBoardInsertIndicator(painter, QRectF(8, y - 4, width() - 16, 8), false, 1.0);
}

// --- pane ------------------------------------------------------------------------------------

BoardSpacesPane::BoardSpacesPane(ShellServices& services, QWidget* parent) : ShellPage(parent), services_(services) {
  setObjectName(QStringLiteral("boardSpacesPane"));
  auto* column = new QVBoxLayout(this);
  // The right margin is one pixel wider than the left because paintEvent() draws the divider in
  // the last column.
  column->setContentsMargins(8, 0, 9, 10);
  column->setSpacing(0);
  auto* strip = new QWidget(this);
  strip->setFixedHeight(8);
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("boards-menu-top-region"), strip));

  auto* header = new QWidget(this);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(0, 0, 0, 0);
  headerColumn->setSpacing(6);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(6);
  auto* title = new QLabel(QStringLiteral("看板空间"), header);
  title->setObjectName(QStringLiteral("boardSpacesTitle"));
  setTextStyle(title, 16, QFont::Bold);
  titleRow->addWidget(title, 1);
  create_ = new QPushButton(QStringLiteral("新建空间"), header);
  create_->setObjectName(QStringLiteral("boardSpacesCreate"));
  create_->setAccessibleName(QStringLiteral("新建空间"));
  create_->setIcon(glyphIcon(QStringLiteral("add"), kAccent, 16));
  create_->setAutoDefault(false);
  create_->setCursor(Qt::PointingHandCursor);
  create_->setMinimumHeight(34);
  setPageButtonLook(create_, PageButtonLook::outlined, 4, 8);
  titleRow->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("boards-menu-create-workspace"), create_));
  headerColumn->addLayout(titleRow);
  count_ = new QLabel(header);
  count_->setObjectName(QStringLiteral("boardSpacesCount"));
  setTextStyle(count_, 11, QFont::DemiBold);
  setStyleRole(count_, QStringLiteral("secondary"));
  headerColumn->addWidget(count_);
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("boards-menu-header-region"), header));
  column->addSpacing(8);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleRole(scroll_, QStringLiteral("clearScroll"));
  scroll_->viewport()->setAutoFillBackground(false);
  list_ = new BoardSpaceListView;
  // The scroll area takes ownership of the list, which was created without a parent.
  scroll_->setWidget(list_);
  column->addWidget(scroll_, 1);

  connect(create_, &QPushButton::clicked, this,
          [this] { startDetached(boards_prompts::createWorkspace(services_, this)); });
  list_->onReorder = [this](int newIndex, int oldIndex) {
    BoardsActions(services_.controller()).reorderWorkspaces(newIndex, oldIndex);
  };
  list_->onMoveBoard = [this](const QString& boardId, const QString& from, const QString& to) {
    BoardsActions(services_.controller()).moveBoardToWorkspace(boardId, from, to);
  };
}

BoardSpaceRow* BoardSpacesPane::rowFor(const QString& workspaceId) const {
  for (BoardSpaceRow* row : list_->rows()) {
    if (row->workspaceId() == workspaceId) return row;
  }
  return nullptr;
}

void BoardSpacesPane::sync(const WorkspaceState& state) {
  const TaskWorkspace* current = currentBoardWorkspace(state);
  const QString activeId = current ? current->id : QString();
  // Nothing is rebuilt while both the workspace list and the active id match what was drawn.
  // drawn_ is tested first because it holds no list before the first sync.
  if (drawn_ && drawn_ == state.workspaces && drawnActiveId_ == activeId) {
    return;
  }
  drawn_ = state.workspaces;
  drawnActiveId_ = activeId;
  count_->setText(workspaceCountText(int(state.workspaces->size())));
  QHash<QString, BoardSpaceRow*> existing;
  for (BoardSpaceRow* row : list_->rows()) {
    existing.insert(row->workspaceId(), row);
  }
  QList<BoardSpaceRow*> rows;
  for (const TaskWorkspace& space : *state.workspaces) {
    // take() removes the match, so if an id occurred twice the second space would get a new row
    // instead of sharing one widget.
    BoardSpaceRow* row = existing.take(space.id);
    if (!row) {
      row = new BoardSpaceRow(space.id, list_);
      // The handlers keep a copy of the id, since the reference to the space is good only within
      // this loop.
      const QString id = space.id;
      connect(row->tile(), &WorkspaceSelectionTile::tapped, this,
              [this, id] { BoardsActions(services_.controller()).selectWorkspace(id); });
      connect(row->tile(), &WorkspaceSelectionTile::menuActionChosen, this,
              [this, id](WorkspaceMenuAction action) { handleMenuAction(id, action); });
      connect(row->grip(), &WorkspaceGripHandle::dragStarted, this, [this, row](const QPoint& press) {
        // The press point arrives in the grip's coordinates, while dragRow() needs it relative to
        // the row.
        dragRow(row, row->grip()->mapTo(row, press));
      });
    }
    // Reused rows get their inputs again too, because the name, board count or selection may have
    // changed.
    const bool selected = space.id == activeId;
    row->tile()->setInputs(space.name, workspaceBoardCountText(int(space.boards.size())), selected);
    row->grip()->setSelected(selected);
    rows.append(row);
  }
  list_->setRows(rows);
}

void BoardSpacesPane::handleMenuAction(const QString& workspaceId, WorkspaceMenuAction action) {
  // Looked up by id when the action is chosen; if the space is gone by then, nothing opens.
  const TaskWorkspace* space = findBoardWorkspace(services_.controller().state(), workspaceId);
  if (!space) {
    return;
  }
  if (action == WorkspaceMenuAction::remove) {
    startDetached(boards_prompts::confirmDeleteWorkspace(services_, this, *space));
  } else {
    // Any action other than remove ends up here.
    startDetached(boards_prompts::renameWorkspace(services_, this, *space));
  }
}

void BoardSpacesPane::dragRow(BoardSpaceRow* row, const QPoint& grabOffset) {
  const int index = int(list_->rows().indexOf(row));
  // A row that is no longer in the list has no old index to report, so no drag starts.
  if (index < 0) {
    return;
  }
  // The dragged copy is the row itself, without its lifted look.
  const QPixmap pixmap = boardDragPixmap(row->tile(), 0, 1.0);
  runBoardDrag(row, encodeWorkspaceRowDrag({row->workspaceId(), index}, this, grabOffset), pixmap, grabOffset);
}

void BoardSpacesPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient fill(0, 0, 0, height());
  fill.setColorAt(0, QColor::fromRgba(AppColors::paneTop));
  fill.setColorAt(1, QColor::fromRgba(AppColors::paneBottom));
  painter.fillRect(rect(), fill);
  painter.fillRect(QRect(width() - 1, 0, 1, height()), QColor::fromRgba(AppColors::softDivider));
}
