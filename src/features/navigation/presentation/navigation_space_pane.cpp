/*
 * Draws the navigator's list of spaces from the workspace state and turns clicks, menu choices and
 * grip moves into prompts and controller actions. State comes in through sync, which calls rebuild
 * when the spaces, categories or active space differ from what was last drawn; rebuild then
 * replaces all the rows. Nothing here changes the order of the rows directly: a reorder goes to
 * the controller, and the rows follow at a later sync. tiles_ and grips_ run parallel to the list
 * of spaces, so one index names the same space in all three. A mouse drag starts with dragStarted
 * and ends in eventFilter, with dragFrom_ holding the row in between.
 */
#include "features/navigation/presentation/navigation_space_pane.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/page_buttons.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/shell/workspace_selection_tile.h"
#include "app/state/workspace_controller.h"
#include "features/navigation/domain/navigation_export.h"
#include "features/navigation/domain/navigation_page_rules.h"
#include "features/navigation/navigation_actions.h"
#include "features/navigation/presentation/navigation_prompts.h"

NavigationSpacePane::NavigationSpacePane(ShellServices& services, QWidget* parent)
    : ShellPage(parent), services_(services) {
  setObjectName(QStringLiteral("navigationSpacePane"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 0, 12, 12);
  column->setSpacing(4);
  auto* topStrip = new QWidget(this);
  topStrip->setFixedHeight(8);
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("navigator-menu-top-region"), topStrip));

  auto* header = new QWidget(this);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(0, 0, 0, 6);
  headerColumn->setSpacing(2);
  auto* titleRow = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("导航空间"), header);
  setTextStyle(title, 17, QFont::Bold);
  export_ = new QToolButton(header);
  export_->setObjectName(QStringLiteral("navExportButton"));
  export_->setText(QStringLiteral("⇪"));
  export_->setToolTip(QStringLiteral("导出为网页"));
  export_->setAccessibleName(QStringLiteral("导出为网页"));
  export_->setFixedSize(34, 34);
  export_->setAutoRaise(true);
  auto* create = new QPushButton(QStringLiteral("＋ 新建空间"), header);
  create->setAccessibleName(QStringLiteral("新建空间"));
  setPageButtonLook(create, PageButtonLook::outlined, 4, 10);
  titleRow->addWidget(title);
  titleRow->addStretch(1);
  titleRow->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("navigator-menu-export"), export_));
  titleRow->addSpacing(6);
  titleRow->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("navigator-menu-create-space"), create));
  headerColumn->addLayout(titleRow);
  count_ = new QLabel(header);
  count_->setObjectName(QStringLiteral("navSpaceCount"));
  setStyleRole(count_, QStringLiteral("countCaption"));
  headerColumn->addWidget(count_);
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("navigator-menu-header-region"), header));

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rowsHost_ = new QWidget;
  rows_ = new QVBoxLayout(rowsHost_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(8);
  // This stretch stays the last item of the layout and keeps a short list at the top. rebuild
  // inserts each row ahead of it.
  rows_->addStretch(1);
  scroll->setWidget(rowsHost_);
  setStyleRole(scroll, QStringLiteral("clearScroll"));
  scroll->viewport()->setAutoFillBackground(false);
  // QScrollArea::setWidget switches the widget's background fill on, so this has to come after it
  // for the pane's own background to show through.
  rowsHost_->setAutoFillBackground(false);
  column->addWidget(scroll, 1);

  connect(export_, &QToolButton::clicked, this,
          [this] { startDetached(NavigationPrompts::showNavigatorExport(services_, this)); });
  connect(create, &QPushButton::clicked, this,
          [this] { startDetached(NavigationPrompts::promptCreateNavSpace(services_, this)); });
}

void NavigationSpacePane::sync(const WorkspaceState& state) {
  // Both lists are taken before the test below. Written inside one || expression, a change in the
  // spaces would skip the second call and leave the categories to look changed at the next sync.
  const bool spacesChanged = drawnSpaces_.take(state.navSpaces);
  const bool categoriesChanged = drawnCategories_.take(state.navCategories);
  // With no tiles the rows are drawn again at each sync, so a first state without spaces still
  // sets the count text and disables the export button.
  if (!spacesChanged && !categoriesChanged && drawnActive_ == state.activeNavSpaceId && !tiles_.empty()) return;
  drawnActive_ = state.activeNavSpaceId;
  rebuild(state);
}

void NavigationSpacePane::rebuild(const WorkspaceState& state) {
  for (WorkspaceSelectionTile* tile : tiles_) {
    rows_->removeWidget(tile);
    // Deleted later rather than at once, because a rebuild can be set off from a signal of the
    // very tile or grip that is going away.
    tile->deleteLater();
  }
  tiles_.clear();
  grips_.clear();
  const std::vector<NavSpace>& spaces = listItems(state.navSpaces);
  count_->setText(QString::number(spaces.size()) + QStringLiteral(" 个空间"));
  export_->setEnabled(!spaces.empty());
  // May be null, in which case no row is marked as selected.
  const NavSpace* current = currentNavSpace(state);
  for (std::size_t i = 0; i < spaces.size(); ++i) {
    const NavSpace& space = spaces[i];
    int links = 0;
    // Links are summed over the categories found for the space, while the group count below is the
    // number of ids the space lists. Two categories with 3 and 4 links read "2 个分组 / 7 个链接".
    for (const NavCategory& category : categoriesForNavSpace(state, space)) links += int(category.items.size());
    auto* grip = new WorkspaceGripHandle;
    grip->setAccessibleName(QStringLiteral("拖动排序"));
    auto* tile = new WorkspaceSelectionTile(grip, rowsHost_, QStringLiteral("导航空间操作"));
    const bool selected = current != nullptr && current->id == space.id;
    tile->setInputs(space.name,
                    QString::number(space.categoryIds.size()) + QStringLiteral(" 个分组 / ") + QString::number(links) +
                        QStringLiteral(" 个链接"),
                    selected);
    grip->setSelected(selected);
    // A description goes behind the name as small grey text, which needs rich text. Name and
    // description are user text, so both are escaped or a "<" in them would be read as markup. The
    // name stays outside arg(), and both values go in with one call, so a "%1" typed by the user
    // is left as it is.
    if (!space.description.trimmed().isEmpty()) {
      tile->titleLabel()->setTextFormat(Qt::RichText);
      tile->titleLabel()->setText(
          navExportEscapeHtml(space.name) +
          QStringLiteral("&nbsp;&nbsp;<span style=\"color:%1; font-size:11px; font-weight:400;\">%2</span>")
              .arg(cssColor(AppColors::hintText), navExportEscapeHtml(space.description.trimmed())));
    }
    // The handlers below outlive this call and the state passed to it, so they hold copies of the
    // id and the space instead of references.
    const QString id = space.id;
    const NavSpace copy = space;
    connect(tile, &WorkspaceSelectionTile::tapped, this,
            [this, id] { NavigationActions(services_.controller()).selectNavSpace(id); });
    connect(tile, &WorkspaceSelectionTile::menuActionChosen, this, [this, copy, tile](WorkspaceMenuAction action) {
      // Every action other than rename ends in the delete prompt.
      if (action == WorkspaceMenuAction::rename) {
        startDetached(NavigationPrompts::promptRenameNavSpace(services_, tile, copy));
      } else {
        startDetached(NavigationPrompts::promptDeleteNavSpace(services_, tile, copy));
      }
    });
    // The captured index stays right because a changed order draws new rows with new handlers.
    const int index = static_cast<int>(i);
    connect(grip, &WorkspaceGripHandle::dragStarted, this, [this, index] { dragFrom_ = index; });
    connect(grip, &WorkspaceGripHandle::moveRequested, this, [this, index, grip](int delta) {
      const int to = gripMoveTarget(index, delta, int(tiles_.size()));
      // A negative target means the row cannot move that way, as with the first row moved up.
      if (to < 0) return;
      // The keyboard stays on the moved row's grip once the rows are drawn again.
      if (grip->hasFocus()) focusGripAfterRebuild_ = index + delta;
      startDetached(NavigationActions(services_.controller()).reorderNavSpaces(index, to));
    });
    grip->installEventFilter(this);
    rows_->insertWidget(index, tile);
    // Shown now, not at the layout's later turn: whoever reads the pane after this sync (a screen
    // reader, a test) finds the rows.
    tile->show();
    tiles_.push_back(tile);
    grips_.push_back(grip);
  }
  // Checked against the new rows, since the list may have become shorter than the remembered
  // position.
  if (focusGripAfterRebuild_ >= 0 && focusGripAfterRebuild_ < int(grips_.size())) {
    grips_[std::size_t(focusGripAfterRebuild_)]->setFocus(Qt::OtherFocusReason);
  }
  // Cleared even when no grip took the focus, so that a later, unrelated rebuild does not pull the
  // keyboard here.
  focusGripAfterRebuild_ = -1;
}

// Counts the rows whose middle lies above y, which gives a gap from 0 to the number of rows. With
// middles at 20, 80 and 140, a y of 100 gives 2, the gap between the second and third row.
int NavigationSpacePane::dropIndexAt(int y) const {
  int index = 0;
  for (WorkspaceSelectionTile* tile : tiles_) {
    if (y > tile->geometry().center().y()) ++index;
  }
  return index;
}

bool NavigationSpacePane::eventFilter(QObject* watched, QEvent* event) {
  // The grip keeps the mouse from its press to its release, so the drag is followed there.
  if (dragFrom_ >= 0 && event->type() == QEvent::MouseButtonRelease) {
    // The filter sits on each grip, and a release counts as a drop only when it comes from one of
    // the current rows.
    const auto it = std::find(grips_.begin(), grips_.end(), watched);
    if (it != grips_.end()) {
      auto* release = static_cast<QMouseEvent*>(event);
      const int from = dragFrom_;
      dragFrom_ = -1;
      // The release position is relative to the grip. Going through global coordinates into
      // rowsHost_ gives the same space as the tiles' geometry, scrolling included.
      const int to = dropIndexAt(rowsHost_->mapFromGlobal(release->globalPosition().toPoint()).y());
      // Gaps are counted with the dragged row still in place, so the one before it and the one
      // after it both leave the order as it is. For row 1 these are gaps 1 and 2, while gap 3 puts
      // it behind row 2.
      if (to != from && to != from + 1) {
        startDetached(NavigationActions(services_.controller()).reorderNavSpaces(from, to));
      }
    }
  }
  // The release is passed on even after a drop, so the grip still gets it.
  return ShellPage::eventFilter(watched, event);
}
