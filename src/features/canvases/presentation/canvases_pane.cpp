/*
 * Draws the canvas spaces and the current space's canvases from the workspace state, and turns
 * clicks, menu choices and drops into actions on it. sync() is the way in for state: it refreshes
 * the header texts, then redraws the list when the spaces, the current space or the current canvas
 * changed, keeping the existing rows where it can. Gestures go the other way, through
 * CanvasesActions or the dialogs of canvases_prompts, and do not reorder or relabel rows
 * themselves. The page order inside area_ is shared by the constructor, updateRowsInPlace() and
 * rebuildList().
 */
#include "features/canvases/presentation/canvases_pane.h"

#include <QDrag>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/shell/workspace_menu_action.h"
#include "app/shell/workspace_selection_tile.h"
#include "app/state/workspace_controller.h"
#include "features/canvases/canvases_actions.h"
#include "features/canvases/presentation/canvases_prompts.h"

namespace {

QPushButton* filledButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(glyphIcon(QStringLiteral("add"), Qt::white, 16), text, parent);
  button->setAccessibleName(text);
  button->setCursor(Qt::PointingHandCursor);
  button->setProperty("dimmable", true);
  setButtonPadding(button, 5, 12);
  setStyleRole(button, QStringLiteral("accent"));
  return button;
}

// With 12 elements and a time T this gives "12 elements / T"; without a time the count stands
// alone.
QString rowSubtitle(const CanvasFile& canvas) {
  const QString count = QString::number(canvas.elementCount) + QStringLiteral(" elements");
  return canvas.updatedAt.isEmpty() ? count : count + QStringLiteral(" / ") + canvas.updatedAt;
}

}  // namespace

CanvasListWidget::CanvasListWidget(QWidget* parent) : QListWidget(parent) {
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setFrameShape(QFrame::NoFrame);
  setSpacing(4);
  setAccessibleName(QStringLiteral("画布列表"));
}

// startDrag() runs the whole drag before it returns, so draggedRow_ is set exactly while
// dropEvent() may need it and is back to -1 afterwards.
void CanvasListWidget::startRowDrag(int row) {
  if (row < 0 || row >= count()) {
    return;
  }
  draggedRow_ = row;
  setCurrentRow(row);
  startDrag(Qt::MoveAction);
  draggedRow_ = -1;
}

// Works out the slot the row was dropped into and reports it. The base class's handler is not
// called, so the list itself moves nothing.
void CanvasListWidget::dropEvent(QDropEvent* event) {
  // The current row stands in when the drag was not begun by startRowDrag().
  const int from = draggedRow_ >= 0 ? draggedRow_ : currentRow();
  QModelIndex target = indexAt(event->position().toPoint());
  // Slots are the gaps between rows: the upper half of row 2 means slot 2, its lower half slot 3,
  // and the space that belongs to no row means the end.
  int to = target.isValid() ? target.row() : count();
  if (target.isValid()) {
    const QRect box = visualRect(target);
    if (event->position().toPoint().y() > box.center().y()) {
      ++to;
    }
  }
  // The view removes the dragged rows from its model when a drag ends as a move. Reporting
  // IgnoreAction keeps the row in place until the new order arrives through the state.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  // The slots just before and just after the dragged row both leave it where it is. Row 0 dropped
  // on the lower half of row 2 reports (3, 0); dropped on the upper half of row 1 it gives slot 1,
  // which is from + 1, and nothing is reported.
  if (from >= 0 && to != from && to != from + 1) {
    Q_EMIT rowMoveRequested(to, from);
  }
}

// Builds the widgets once. The space count, the picker's text and the rows are filled in by
// sync(); until then area_ shows its first page.
CanvasesPane::CanvasesPane(ShellServices& services, QWidget* parent) : ShellPage(parent), services_(services) {
  setObjectName(QStringLiteral("canvasesPane"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 0, 12, 12);
  column->setSpacing(8);

  auto* strip = new QWidget(this);
  strip->setFixedHeight(8);
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("canvases-dropdown-menu-top-region"), strip));

  auto* headerRow = new QWidget(this);
  auto* header = new QHBoxLayout(headerRow);
  header->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(QStringLiteral("画布空间"), this);
  setTextStyle(title, 15, QFont::DemiBold);
  count_ = new QLabel(this);
  setStyleRole(count_, QStringLiteral("secondary"));
  header->addWidget(title);
  header->addStretch(1);
  header->addWidget(count_);
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("canvases-dropdown-menu-header-region"), headerRow));

  picker_ = new QToolButton(this);
  picker_->setObjectName(QStringLiteral("canvasSpacePicker"));
  picker_->setToolTip(QStringLiteral("画布空间"));
  picker_->setAccessibleName(QStringLiteral("画布空间"));
  picker_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  picker_->setIcon(glyphIcon(QStringLiteral("expand_more"), QColor::fromRgba(AppColors::iconDark), 18));
  // Mirrors the button so that the arrow icon sits to the right of the text.
  picker_->setLayoutDirection(Qt::RightToLeft);
  picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setStyleRole(picker_, QStringLiteral("picker"));
  connect(picker_, &QToolButton::clicked, this, [this] {
    // exec() returns null when the menu is dismissed, which ends up as an empty value. The value
    // is copied out first because the menu owns the chosen action.
    QMenu* menu = buildSpaceMenu();
    QAction* chosen = menu->exec(picker_->mapToGlobal(QPoint(0, picker_->height())));
    const QString value = chosen != nullptr ? chosen->data().toString() : QString();
    menu->deleteLater();
    if (!value.isEmpty()) {
      chooseSpaceMenuValue(value);
    }
  });
  column->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("canvases-dropdown-workspace-picker"), picker_));

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  setStyleRole(divider, QStringLiteral("divider"));
  column->addWidget(divider);

  auto* listHeaderRow = new QWidget(this);
  auto* listHeader = new QHBoxLayout(listHeaderRow);
  listHeader->setContentsMargins(0, 0, 0, 0);
  auto* listTitle = new QLabel(QStringLiteral("画布列表"), this);
  setTextStyle(listTitle, 14, QFont::DemiBold);
  createButton_ = filledButton(QStringLiteral("新建画布"), this);
  createButton_->setObjectName(QStringLiteral("canvasCreateButton"));
  connect(createButton_, &QPushButton::clicked, this, [this] {
    // The space is looked up at the click, not when the button is built, so the new canvas goes
    // into the space that is current then.
    const CanvasWorkspace* space = canvases_prompts::currentCanvasWorkspace(services_.controller().state());
    if (space != nullptr) {
      startDetached(canvases_prompts::createCanvas(services_, this, space->id));
    }
  });
  listHeader->addWidget(listTitle);
  listHeader->addStretch(1);
  listHeader->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("canvases-dropdown-create-canvas"), createButton_));
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("canvases-dropdown-list-header-region"), listHeaderRow));

  // The order of the addWidget() calls fixes the page numbers used elsewhere: 0 for no space, 1
  // for a space without canvases, 2 for the list.
  area_ = new QStackedWidget(this);
  auto* noSpace = new QLabel(QStringLiteral("先创建或选择画布空间"), area_);
  noSpace->setAlignment(Qt::AlignCenter);
  area_->addWidget(noSpace);
  auto* emptySpace = new QWidget(area_);
  auto* emptyColumn = new QVBoxLayout(emptySpace);
  emptyColumn->addStretch(1);
  auto* emptyIcon = new QLabel(emptySpace);
  emptyIcon->setPixmap(glyphIcon(QStringLiteral("draw"), QColor::fromRgba(AppColors::iconGrey), 36).pixmap(36, 36));
  emptyIcon->setAlignment(Qt::AlignCenter);
  auto* emptyText = new QLabel(QStringLiteral("当前空间还没有画布"), emptySpace);
  setTextStyle(emptyText, 14, QFont::DemiBold);
  emptyText->setAlignment(Qt::AlignCenter);
  emptyCreateButton_ = filledButton(QStringLiteral("新建画布"), emptySpace);
  emptyCreateButton_->setObjectName(QStringLiteral("canvasEmptyCreateButton"));
  // Passes the click on to the header's button, so both share one handler, and a disabled header
  // button blocks this one too.
  connect(emptyCreateButton_, &QPushButton::clicked, createButton_, &QPushButton::click);
  emptyColumn->addWidget(emptyIcon);
  emptyColumn->addWidget(emptyText);
  emptyColumn->addWidget(emptyCreateButton_, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  emptySpace->setMaximumWidth(220);
  area_->addWidget(emptySpace);
  list_ = new CanvasListWidget(area_);
  list_->setObjectName(QStringLiteral("canvasList"));
  // newIndex is passed on as a slot counted before the move, without correcting it for the row
  // that leaves its old place.
  connect(list_, &CanvasListWidget::rowMoveRequested, this, [this](int newIndex, int oldIndex) {
    const CanvasWorkspace* space = canvases_prompts::currentCanvasWorkspace(services_.controller().state());
    if (space != nullptr) {
      startDetached(CanvasesActions(services_.controller()).reorderCanvases(newIndex, oldIndex, space->id));
    }
  });
  area_->addWidget(list_);
  column->addWidget(area_, 1);
}

// The menu is a child of the pane and would live as long as it does, so whoever calls this should
// delete the menu after use.
QMenu* CanvasesPane::buildSpaceMenu() {
  const WorkspaceState& state = services_.controller().state();
  const CanvasWorkspace* current = canvases_prompts::currentCanvasWorkspace(state);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("canvasSpaceMenu"));
  const std::vector<CanvasWorkspace>& spaces = listItems(state.canvasWorkspaces);
  for (const CanvasWorkspace& space : spaces) {
    QAction* action = menu->addAction(space.name + u'\n' + QString::number(space.canvases.size()) +
                                      QStringLiteral(" 个画布"));
    action->setCheckable(true);
    action->setChecked(current != nullptr && current->id == space.id);
    // The prefix tells a space from a command in chooseSpaceMenuValue(): the space with id "a1"
    // carries "workspace:a1".
    action->setData(QStringLiteral("workspace:") + space.id);
  }
  if (!spaces.empty()) {
    menu->addSeparator();
  }
  const std::pair<QString, QString> entries[] = {
      {QStringLiteral("新建空间"), QStringLiteral("canvas-workspace:create")},
      {QStringLiteral("编辑当前空间"), QStringLiteral("canvas-workspace:rename")},
      {QStringLiteral("打开所在目录"), QStringLiteral("canvas-workspace:open-directory")},
      {QStringLiteral("删除当前空间"), QStringLiteral("canvas-workspace:delete")},
  };
  for (const auto& [label, value] : entries) {
    QAction* action = menu->addAction(label);
    action->setData(value);
    // Creating works without any space; the other commands act on the current one and are greyed
    // out when there is none.
    action->setEnabled(value == QLatin1String("canvas-workspace:create") || current != nullptr);
  }
  return menu;
}

void CanvasesPane::chooseSpaceMenuValue(const QString& value) {
  const WorkspaceState& state = services_.controller().state();
  if (value.startsWith(QLatin1String("workspace:"))) {
    // "workspace:" is 10 characters long, so "workspace:a1" leaves "a1". The commands start with
    // "canvas-workspace:" and therefore do not match this prefix.
    CanvasesActions(services_.controller()).selectCanvasWorkspace(value.mid(10));
    return;
  }
  if (value == QLatin1String("canvas-workspace:create")) {
    startDetached(canvases_prompts::createCanvasWorkspace(services_, this));
    return;
  }
  const CanvasWorkspace* current = canvases_prompts::currentCanvasWorkspace(state);
  if (current == nullptr) {
    return;
  }
  // current points into the controller's state, which may change while a dialog is open; the copy
  // does not depend on it.
  const CanvasWorkspace space = *current;
  if (value == QLatin1String("canvas-workspace:rename")) {
    startDetached(canvases_prompts::renameCanvasWorkspace(services_, this, space));
  } else if (value == QLatin1String("canvas-workspace:delete")) {
    startDetached(canvases_prompts::confirmDeleteCanvasWorkspace(services_, this, space));
  } else if (value == QLatin1String("canvas-workspace:open-directory")) {
    startDetached(canvases_prompts::openCanvasWorkspaceFolder(services_, space));
  }
}

// The entries are told apart by their visible text, so a label changed in the row menu of
// rebuildList() must be changed here as well. An id that is not in the current space, or an
// unknown label, does nothing.
void CanvasesPane::chooseCanvasAction(const QString& canvasId, const QString& action) {
  const CanvasWorkspace* space = canvases_prompts::currentCanvasWorkspace(services_.controller().state());
  if (space == nullptr) {
    return;
  }
  for (const CanvasFile& canvas : space->canvases) {
    if (canvas.id != canvasId) {
      continue;
    }
    if (action == QStringLiteral("重命名")) {
      startDetached(canvases_prompts::renameCanvas(services_, this, canvas));
    } else if (action == QStringLiteral("复制")) {
      startDetached(CanvasesActions(services_.controller()).duplicateCanvas(canvas.id));
    } else if (action == QStringLiteral("删除")) {
      startDetached(canvases_prompts::deleteCanvas(services_, this, canvas));
    }
    return;
  }
}

void CanvasesPane::sync(const WorkspaceState& state) {
  const std::vector<CanvasWorkspace>& spaces = listItems(state.canvasWorkspaces);
  count_->setText(QString::number(spaces.size()) + QStringLiteral(" 个空间"));
  const CanvasWorkspace* current = canvases_prompts::currentCanvasWorkspace(state);
  picker_->setText(current != nullptr ? current->name : QStringLiteral("选择画布空间"));
  createButton_->setEnabled(current != nullptr);
  const CanvasFile* canvas = canvases_prompts::currentCanvas(state);
  const QString spaceId = current != nullptr ? current->id : QString();
  const QString canvasId = canvas != nullptr ? canvas->id : QString();
  // drawn_.take() stands first so that it runs on every sync; behind one of the id comparisons it
  // would be skipped whenever that id had changed. The ids compared are those of the space and
  // canvas resolved with their fallback to the first, not the raw active ids.
  if (drawn_.take(state.canvasWorkspaces) || spaceId != drawnSpaceId_ || canvasId != drawnCanvasId_) {
    drawnSpaceId_ = spaceId;
    drawnCanvasId_ = canvasId;
    if (!updateRowsInPlace(state)) {
      rebuildList(state);
    }
  }
}

bool CanvasesPane::updateRowsInPlace(const WorkspaceState& state) {
  const CanvasWorkspace* space = canvases_prompts::currentCanvasWorkspace(state);
  // The page must be checked too: rebuildList() leaves the old rows in list_ when it turns to page
  // 0 or 1. Returning to the same space could then match those hidden rows, and the list would
  // stay out of sight.
  if (space == nullptr || area_->currentIndex() != 2 || list_->count() != int(space->canvases.size())) {
    return false;
  }
  // All ids are compared before any row is touched, so a mismatch leaves no half-updated list
  // behind for rebuildList().
  for (int row = 0; row < list_->count(); ++row) {
    if (list_->item(row)->data(Qt::UserRole).toString() != space->canvases[std::size_t(row)].id) {
      return false;
    }
  }
  // The same rows stay, so a highlight fades over instead of jumping.
  const CanvasFile* current = canvases_prompts::currentCanvas(state);
  for (int row = 0; row < list_->count(); ++row) {
    const CanvasFile& canvas = space->canvases[std::size_t(row)];
    if (auto* tile = qobject_cast<WorkspaceSelectionTile*>(list_->itemWidget(list_->item(row)))) {
      tile->setInputs(canvas.name, rowSubtitle(canvas), current != nullptr && current->id == canvas.id);
    }
  }
  return true;
}

void CanvasesPane::rebuildList(const WorkspaceState& state) {
  const CanvasWorkspace* space = canvases_prompts::currentCanvasWorkspace(state);
  if (space == nullptr) {
    area_->setCurrentIndex(0);
    return;
  }
  if (space->canvases.empty()) {
    area_->setCurrentIndex(1);
    return;
  }
  // Reached only with at least one canvas. The two early returns above switch the page without
  // clearing list_.
  area_->setCurrentIndex(2);
  list_->clear();
  const CanvasFile* current = canvases_prompts::currentCanvas(state);
  for (int row = 0; row < int(space->canvases.size()); ++row) {
    const CanvasFile& canvas = space->canvases[std::size_t(row)];
    auto* item = new QListWidgetItem(list_);
    // updateRowsInPlace() compares this id to decide whether the row can stay.
    item->setData(Qt::UserRole, canvas.id);
    auto* grip = new WorkspaceGripHandle();
    auto* tile = new WorkspaceSelectionTile(grip);
    tile->setObjectName(QStringLiteral("canvasRow:") + canvas.id);
    tile->setInputs(canvas.name, rowSubtitle(canvas), current != nullptr && current->id == canvas.id);
    tile->menuButton()->setToolTip(QStringLiteral("Canvas actions"));
    tile->menuButton()->setAccessibleName(QStringLiteral("Canvas actions"));
    // canvas refers into the state, while the handlers below live as long as the row, so they
    // capture their own copy of the id.
    const QString id = canvas.id;
    connect(tile, &WorkspaceSelectionTile::tapped, this,
            [this, id] { CanvasesActions(services_.controller()).selectCanvas(id); });
    // The row's own menu: rename, duplicate, delete (the tile's shared entries are replaced).
    tile->menuButton()->disconnect();
    connect(tile->menuButton(), &QToolButton::clicked, this, [this, id, tile] {
      QMenu menu(tile);
      for (const QString& label : {QStringLiteral("重命名"), QStringLiteral("复制"), QStringLiteral("删除")}) {
        menu.addAction(label);
      }
      QAction* chosen = menu.exec(tile->menuButton()->mapToGlobal(QPoint(0, tile->menuButton()->height())));
      if (chosen != nullptr) {
        chooseCanvasAction(id, chosen->text());
      }
    });
    // The captured row number stays right because rows are kept only while the same ids stand in
    // the same order; otherwise the tiles are built anew with new numbers.
    connect(grip, &WorkspaceGripHandle::dragStarted, this, [this, row] { list_->startRowDrag(row); });
    // The item has no text of its own to give it a height, so it takes the size of the tile laid
    // over it.
    item->setSizeHint(tile->sizeHint());
    list_->setItemWidget(item, tile);
  }
}
