/*
 * Runs the notes side pane: one stack that shows the trash, the search results or the folder tree,
 * under a header whose title and buttons follow the mode. State changes, sort changes and query
 * changes all end in rebuild(), which reads the controller state, the shared UI state and the
 * query again and picks the page. Searching is asynchronous: rebuildOnce() starts a run, and
 * showSearchMatches() receives its rows and then replays the keys typed meanwhile. Opening a note
 * or folder flushes the note draft before the action reaches the controller. Prompts, moves and
 * imports run as coroutines through runNotesTask().
 */
#include "features/notes/presentation/notes_pane.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/menu_position.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "features/notes/domain/notes_page_rules.h"
#include "features/notes/notes_actions.h"
#include "features/notes/presentation/notes_file_operations.h"
#include "features/notes/presentation/notes_prompts.h"
#include "features/notes/presentation/notes_search_results.h"
#include "features/notes/presentation/notes_search_runner.h"
#include "features/notes/presentation/notes_trash_list.h"
#include "features/notes/presentation/notes_tree_delegate.h"
#include "features/notes/presentation/notes_tree_model.h"
#include "features/notes/presentation/notes_ui_state.h"

namespace {

// The label is more than display text: setSortMode() finds the action to check by comparing its
// text with this result, so the four labels must stay different from one another.
QString sortModeText(NotesTreeSortMode mode) {
  switch (mode) {
    case NotesTreeSortMode::nameAsc:
      return QStringLiteral("名称升序");
    case NotesTreeSortMode::nameDesc:
      return QStringLiteral("名称降序");
    case NotesTreeSortMode::createdAsc:
      return QStringLiteral("创建时间升序");
    case NotesTreeSortMode::createdDesc:
      return QStringLiteral("创建时间降序");
  }
  // Reached only by a value outside the four enumerators; the switch has no default.
  return QString();
}

}  // namespace

// Builds the widgets once; what they show is decided later by rebuildOnce(). The signals are
// connected at the end, when the tree, the search view and the trash list that rebuild() touches
// already exist.
NotesPane::NotesPane(ShellServices& services, QWidget* parent)
    : ShellPage(parent), services_(services), ui_(NotesUiState::of(services)) {
  setObjectName(QStringLiteral("notesPane"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(10, 0, 10, 10);
  outer->setSpacing(8);
  auto* topStrip = new QWidget(this);
  topStrip->setFixedHeight(6);
  outer->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("notes-menu-top-region"), topStrip));

  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(4, 0, 0, 0);
  headerRow->setSpacing(6);
  title_ = new QLabel(QStringLiteral("目录文件树"), header);
  title_->setObjectName(QStringLiteral("notesPaneTitle"));
  title_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  setTextStyle(title_, 15, QFont::DemiBold);
  pill_ = new QLabel(header);
  pill_->setTextFormat(Qt::PlainText);
  pill_->setObjectName(QStringLiteral("notesSelectionPill"));
  setStyleRole(pill_, QStringLiteral("selectionPill"));
  // Stays hidden until rebuildOnce() counts more than one selected item.
  pill_->hide();
  auto* actions = new QWidget(header);
  auto* actionsRow = new QHBoxLayout(actions);
  actionsRow->setContentsMargins(0, 0, 0, 0);
  actionsRow->setSpacing(0);
  trashButton_ = notesIconButton(QStringLiteral("delete"), QStringLiteral("垃圾桶"), actions);
  emptyTrashButton_ =
      notesIconButton(QStringLiteral("delete_sweep"), QStringLiteral("一键清空"), actions, AppColors::destructive);
  sortButton_ = notesIconButton(QStringLiteral("sort"), QStringLiteral("排序"), actions);
  refreshButton_ = notesIconButton(QStringLiteral("refresh"), QStringLiteral("刷新目录"), actions);
  // A press opens the menu directly, which is why this button has no clicked connection like the
  // other three.
  sortButton_->setPopupMode(QToolButton::InstantPopup);
  auto* sortMenu = new QMenu(sortButton_);
  sortMenu->setObjectName(QStringLiteral("notesSortMenu"));
  for (NotesTreeSortMode mode : {NotesTreeSortMode::nameAsc, NotesTreeSortMode::nameDesc,
                                 NotesTreeSortMode::createdAsc, NotesTreeSortMode::createdDesc}) {
    QAction* action = sortMenu->addAction(sortModeText(mode));
    action->setCheckable(true);
    action->setChecked(mode == ui_.sortMode());
    // triggered fires for a user's choice but not for setChecked(), so the check marks set in
    // setSortMode() do not call back into it.
    connect(action, &QAction::triggered, this, [this, mode] { setSortMode(mode); });
    sortActions_.push_back(action);
  }
  sortButton_->setMenu(sortMenu);
  for (QToolButton* button : {trashButton_, emptyTrashButton_, sortButton_, refreshButton_}) {
    actionsRow->addWidget(button);
  }
  connect(trashButton_, &QToolButton::clicked, this, [this] { toggleTrashMode(); });
  connect(refreshButton_, &QToolButton::clicked, this, [this] { runNotesTask(refreshNotesDirectory(services_)); });
  // trash_ is created further down; the lambda reads the member at click time, after the
  // constructor has filled it.
  connect(emptyTrashButton_, &QToolButton::clicked, this, [this] { runNotesTask(trash_->emptyTrash()); });
  headerRow->addWidget(title_);
  headerRow->addStretch(1);
  headerRow->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("notes-menu-actions"), actions));
  outer->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("notes-menu-header-region"), header));
  // The pill has a line of its own: beside the title and the buttons it does not fit a pane
  // of the default width.
  auto* pillRow = new QHBoxLayout;
  pillRow->setContentsMargins(4, 0, 0, 0);
  pillRow->addWidget(pill_);
  pillRow->addStretch(1);
  outer->addLayout(pillRow);

  auto* searchBox = new QWidget(this);
  // Empty until takeSearchField() moves the shell's shared search field in. The box that owns this
  // layout is also how the pane later tells whether the field is here.
  searchHolder_ = new QVBoxLayout(searchBox);
  searchHolder_->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("notes-menu-search"), searchBox));

  body_ = new QStackedWidget(this);
  model_ = new ExplorerTreeModel(this);
  tree_ = new ExplorerTreeView(*this, model_, body_);
  body_->addWidget(tree_);
  searchSlot_ = new QWidget(body_);
  searchSlot_->setObjectName(QStringLiteral("notesSearchResultsSlot"));
  auto* slotLayout = new QVBoxLayout(searchSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  searchView_ = new NotesSearchResultsView(searchSlot_);
  slotLayout->addWidget(searchView_);
  connect(searchView_, &NotesSearchResultsView::resultActivated, this,
          [this](int index) { activateSearchResult(index); });
  body_->addWidget(searchSlot_);
  searchRunner_ = new NotesSearchRunner(this);
  // The run's number is not used here; the matches are moved on because nothing else needs them.
  connect(searchRunner_, &NotesSearchRunner::finished, this,
          [this](quint64, NotesSearchMatches matches) { showSearchMatches(std::move(matches)); });

  trash_ = new NotesTrashList(services_, body_);
  body_->addWidget(trash_);
  outer->addWidget(body_, 1);

  connect(&services_, &ShellServices::searchQueryChanged, this, [this] { onSearchQueryChanged(); });
  // The UI state and the trash list can emit changed while a rebuild is running; rebuild() turns
  // such a nested call into one more pass.
  connect(&ui_, &NotesUiState::changed, this, [this] { rebuild(); });
  connect(trash_, &NotesTrashList::changed, this, [this] { rebuild(); });
}

void NotesPane::showEvent(QShowEvent* event) {
  takeSearchField();
  ShellPage::showEvent(event);
}

// Moves the shared search field into this pane, and returns at once when there is no field or it
// is already here. Called on show and on each sync, so the field comes back after another parent
// has held it. Texts are set on each move, while the key filter and the icon are added once per
// field, remembered by dynamic properties on the field itself; an unset property reads as false.
void NotesPane::takeSearchField() {
  QLineEdit* field = services_.searchField();
  if (!field || field->parentWidget() == searchHolder_->parentWidget()) {
    return;
  }
  searchHolder_->addWidget(field);
  field->setPlaceholderText(QStringLiteral("搜索目录/文件/正文"));
  field->setAccessibleName(QStringLiteral("搜索目录/文件/正文"));
  if (!field->property("notesSearchKeys").toBool()) {
    // The field is shared: the filter acts only while the field sits in this pane.
    field->installEventFilter(this);
    field->setProperty("notesSearchKeys", true);
  }
  if (!field->property("notesSearchIcon").toBool()) {
    field->addAction(glyphIcon(QStringLiteral("search"), QColor::fromRgba(AppColors::secondaryText), 18),
                     QLineEdit::LeadingPosition);
    field->setProperty("notesSearchIcon", true);
  }
  // Qt hides a widget when its parent changes, so the field has to be shown again after the move.
  field->show();
}

void NotesPane::sync(const WorkspaceState& state) {
  takeSearchField();
  // The index follows the notes in the background, so the first keystroke finds it ready.
  if (services_.searchQuery().isEmpty()) {
    // Only with an empty query: with text in the field, the rebuild below starts a search on the
    // new notes itself when they differ from those last searched.
    searchRunner_->prepare(state.folders, state.notes, ui_.sortMode());
  }
  rebuild();
}

// Guards against re-entry. A call made during a pass only sets rebuildAgain_, and the outer call
// then runs another pass; three nested calls in one pass still cost a single extra one. The loop
// ends after a pass that asked for nothing, so rebuildOnce() must not request a rebuild
// unconditionally.
void NotesPane::rebuild() {
  if (rebuilding_) {
    rebuildAgain_ = true;
    return;
  }
  rebuilding_ = true;
  do {
    // Cleared before the pass, not after it, or a request made during the pass would be lost.
    rebuildAgain_ = false;
    rebuildOnce();
  } while (rebuildAgain_);
  rebuilding_ = false;
}

// One pass over the whole pane. Trash mode wins over a query, and a query wins over the tree; each
// of the first two returns early, so the tree model is refreshed only when the tree is the page
// shown.
void NotesPane::rebuildOnce() {
  const WorkspaceState& state = services_.controller().state();
  const bool trash = ui_.trashMode();
  // Comes before the count and the tree rows, since both read selection_.
  selection_.seedFromActive(state);
  if (trash) {
    trash_->syncSelection();
  }
  title_->setText(trash ? QStringLiteral("垃圾桶") : QStringLiteral("目录文件树"));
  const int count = trash ? trash_->selection().selection.size() : selection_.size();
  // One selected item shows no pill; three show "已选 3 项".
  pill_->setVisible(count > 1);
  pill_->setText(QStringLiteral("已选 ") + QString::number(count) + QStringLiteral(" 项"));
  const QString tip = trash ? QStringLiteral("返回目录树") : QStringLiteral("垃圾桶");
  trashButton_->setToolTip(tip);
  trashButton_->setAccessibleName(tip);
  trashButton_->setIcon(glyphIcon(trash ? QStringLiteral("arrow_back") : QStringLiteral("delete"),
                                  QColor::fromRgba(AppColors::iconDark), 20));
  emptyTrashButton_->setVisible(trash);
  // Either kind of item is enough: one trashed folder and no trashed notes still enables the
  // button.
  emptyTrashButton_->setEnabled(!listItems(state.trashFolders).empty() || !listItems(state.trashNotes).empty());
  sortButton_->setVisible(!trash);
  if (trash) {
    trash_->rebuild();
    body_->setCurrentWidget(trash_);
    return;
  }
  if (!services_.searchQuery().isEmpty()) {
    // Compares the inputs of the last search with the current ones. Many rebuilds change none of
    // them, such as the one after an arrow key, and then only the selected row is updated. A new
    // input to the search must be added both here and to the saved values below, or its changes
    // would not start a run.
    const bool recompute = !searchAsked_ || searchedNotes_ != state.notes || searchedFolders_ != state.folders ||
                           searchedQuery_ != services_.searchQuery() || searchedMode_ != ui_.sortMode();
    if (recompute) {
      // The shown rows stay until the new ones are ready; a newer keystroke drops this run.
      searchedNotes_ = state.notes;
      searchedFolders_ = state.folders;
      searchedQuery_ = services_.searchQuery();
      searchedMode_ = ui_.sortMode();
      searchAsked_ = true;
      // The runner gets the normalized query, while searchedQuery_ keeps the text as typed, for
      // the comparison above and for the results view.
      searchRunner_->search(state.folders, state.notes, ui_.sortMode(), normalizedNotesSearch(searchedQuery_));
    } else {
      searchView_->setSelectedIndex(searchSelectedIndex_);
    }
    body_->setCurrentWidget(searchSlot_);
    return;
  }
  // The query was emptied after a search. Cancelling keeps a late result from being shown, waiting
  // keys are dropped with it, and resetting searchAsked_ makes the next query start a run even if
  // it equals the last one.
  if (searchAsked_) {
    searchRunner_->cancel();
    searchAsked_ = false;
    pendingSearchKeys_.clear();
  }
  const QStringList& ids = selection_.ids();
  model_->show(state, ui_.sortMode(), QSet<QString>(ids.begin(), ids.end()));
  body_->setCurrentWidget(tree_);
}

NotesTreeSortMode NotesPane::sortMode() const { return ui_.sortMode(); }

// Sets each check mark by hand, as the actions are in no exclusive group. Clicking the mode
// already in force makes Qt uncheck its action, and this loop checks it again.
void NotesPane::setSortMode(NotesTreeSortMode mode) {
  for (QAction* action : sortActions_) {
    action->setChecked(action->text() == sortModeText(mode));
  }
  // The pane and the folder overview follow the change.
  ui_.setSortMode(mode);
  rebuild();
}

// The draft is written before anything on screen changes. The query is cleared in both directions,
// so neither the trash nor the tree opens under old search text.
void NotesPane::toggleTrashMode() {
  ui_.flushNoteDraft();
  services_.searchField()->clear();
  // The page follows the mode through the shared UI state.
  ui_.setTrashMode(!ui_.trashMode());
}

bool NotesPane::searchPending() const { return searchRunner_->running(); }

// These are the rows on screen; while searchPending() is true they can still belong to an earlier
// query.
const NotesSearchMatches& NotesPane::searchMatches() const { return searchView_->model()->matches(); }

// Takes a finished run's rows. The order matters: the rows go into the view first, because both
// the scrolling and the replayed keys work on them.
void NotesPane::showSearchMatches(NotesSearchMatches matches) {
  searchView_->show(std::move(matches), searchedQuery_, searchSelectedIndex_);
  if (scrollWhenShown_) {
    scrollWhenShown_ = false;
    searchView_->ensureSelectionVisible();
  }
  // The keys typed while the run was on act on its rows, as if it had been instant.
  const QList<int> keys = std::exchange(pendingSearchKeys_, {});
  for (int key : keys) {
    // Checked before each key, since the previous one may have changed the ground. After Down,
    // Escape, Down, the last Down is dropped once Escape has emptied the query; keys after one
    // that starts a new run are dropped as well.
    if (searchPending() || ui_.trashMode() || services_.searchQuery().isEmpty()) {
      break;
    }
    applySearchKey(key);
  }
}

void NotesPane::onSearchQueryChanged() {
  // A new query starts at the first row. Set before rebuild(), which may pass the index to the
  // view.
  searchSelectedIndex_ = 0;
  rebuild();
  if (!services_.searchQuery().isEmpty() && !ui_.trashMode()) {
    // The rebuild above may just have started a run. The rows on screen are then the old ones, so
    // scrolling waits for showSearchMatches().
    if (searchPending()) {
      scrollWhenShown_ = true;
    } else {
      searchView_->ensureSelectionVisible();
    }
  }
}

void NotesPane::activateSearchResult(int index) {
  // The matches can be replaced between the moment an index was taken and its use, so an index
  // outside the current rows is ignored.
  if (index < 0 || index >= searchMatches().size()) {
    return;
  }
  const QString id = searchMatches().idAt(index);
  if (searchMatches().kindAt(index) == NotesSearchResultKind::folder) {
    activateFolder(id);
  } else {
    activateNote(id);
  }
}

// Watches key presses in the shared field. A null field fails the first comparison, so the parent
// check never dereferences it.
bool NotesPane::eventFilter(QObject* watched, QEvent* event) {
  QLineEdit* field = services_.searchField();
  if (watched == field && event->type() == QEvent::KeyPress && field->parentWidget() == searchHolder_->parentWidget()) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Repeats from a held key are not handled here and go on to the field.
    if (!key->isAutoRepeat() && handleSearchKey(key->key())) {
      return true;
    }
  }
  return ShellPage::eventFilter(watched, event);
}

// Returns whether the key was consumed; a false lets the line edit handle it. Outside trash mode
// and with a query, Up, Down, Return, Enter and Escape are taken, except when a finished search
// has no rows.
bool NotesPane::handleSearchKey(int key) {
  if (ui_.trashMode() || services_.searchQuery().isEmpty()) {
    return false;
  }
  if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Return && key != Qt::Key_Enter &&
      key != Qt::Key_Escape) {
    return false;
  }
  // Tested before the rows are looked at: those on screen may answer an older query, so the key
  // waits and is still reported as consumed.
  if (searchPending()) {
    pendingSearchKeys_.append(key);
    return true;
  }
  if (searchMatches().empty()) {
    return false;
  }
  applySearchKey(key);
  return true;
}

void NotesPane::applySearchKey(int key) {
  const int count = searchMatches().size();
  // Needed although handleSearchKey() checks too, because showSearchMatches() replays keys
  // straight into this method.
  if (count == 0) {
    return;
  }
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    searchSelectedIndex_ = movedSearchIndex(searchSelectedIndex_, key == Qt::Key_Down ? 1 : -1, count);
    // The search inputs are unchanged, so this takes the branch that only hands the new index to
    // the view.
    rebuild();
    searchView_->ensureSelectionVisible();
  } else if (key == Qt::Key_Escape) {
    services_.searchField()->clear();
  } else if (const std::optional<int> index = searchIndexToOpen(searchSelectedIndex_, count)) {
    // The list may have shrunk under an index kept from a longer one: the last row opens.
    activateSearchResult(*index);
  }
}

void NotesPane::activateNote(const QString& noteId) {
  // Written before the toggle, while the draft's note is still the one open.
  ui_.flushNoteDraft();
  NotesActions(services_.controller()).toggleNote(noteId);
}

void NotesPane::activateFolder(const QString& folderId) {
  ui_.flushNoteDraft();
  NotesActions(services_.controller()).setActiveFolder(folderId);
}

// Updates the selection and then opens the row, whatever modifier was held. Shift is tested first,
// so Shift with Ctrl selects a range.
void NotesPane::clickRow(int row, Qt::KeyboardModifiers modifiers) {
  if (row < 0 || row >= int(model_->rows().size())) {
    return;
  }
  // A copy, because opening the row can rebuild the model and replace the rows before the id is
  // used.
  const ExplorerRow clicked = model_->rows()[size_t(row)];
  const QString item = clicked.itemId();
  if (modifiers & Qt::ShiftModifier) {
    // The range runs over the rows in displayed order, from the selection's own anchor to the
    // clicked item.
    selection_.selectRange(visibleExplorerItemIds(model_->rows()), item);
  } else if (modifiers & Qt::ControlModifier) {
    selection_.toggle(item);
  } else {
    selection_.setSingle(item);
  }
  if (clicked.kind == ExplorerRowKind::note) {
    activateNote(clicked.id);
  } else {
    activateFolder(clicked.id);
  }
  // The changes to selection_ are not signalled to the pane, so the pill and the highlighted rows
  // are refreshed here.
  rebuild();
}

// Finds the row that keyboard steps start from: the anchor, else the last selected item, else the
// active one. Returns -1 when there is no such item or it has no row in the tree.
int NotesPane::keyboardRow() const {
  const std::vector<ExplorerRow>& rows = model_->rows();
  QString item = selection_.anchor().value_or(selection_.ids().isEmpty() ? QString() : selection_.ids().back());
  if (item.isEmpty()) {
    // A temporary selection, so asking for the row leaves selection_ untouched.
    ItemSelection active;
    active.seedFromActive(services_.controller().state());
    item = active.ids().isEmpty() ? QString() : active.ids().front();
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!item.isEmpty() && rows[i].itemId() == item) {
      return int(i);
    }
  }
  return -1;
}

// Moves the selection without opening anything, unlike clickRow(). Steps stop at the ends: with 10
// rows, a step of 1 from row 9 stays at 9. With no current row, the first row is taken whatever
// the step.
void NotesPane::moveKeyboardRow(int step) {
  const int count = int(model_->rows().size());
  if (count == 0) {
    return;
  }
  const int current = keyboardRow();
  const int row = current < 0 ? 0 : std::clamp(current + step, 0, count - 1);
  const ExplorerRow target = model_->rows()[size_t(row)];
  // The root row is not a selectable item, so reaching it empties the selection and the anchor.
  if (target.kind == ExplorerRowKind::root) {
    selection_.clear();
    selection_.setAnchor(std::nullopt);
  } else {
    selection_.setSingle(target.itemId());
  }
  rebuild();
  // Indexes are made after the rebuild, because it refills the model and older ones might no
  // longer be valid.
  tree_->setCurrentIndex(model_->index(row, 0));
  tree_->scrollTo(model_->index(row, 0));
}

// A negative row turns both lookups into null and nothing happens; so does a row that is neither a
// note nor a folder.
void NotesPane::renameRow(int row) {
  if (const NoteEntry* note = row >= 0 ? model_->noteAt(row) : nullptr) {
    runNotesTask(promptRenameNote(services_, this, *note));
  } else if (const NoteFolder* folder = row >= 0 ? model_->folderAt(row) : nullptr) {
    runNotesTask(promptRenameFolder(services_, this, *folder));
  }
}

void NotesPane::deleteRow(int row) {
  if (const NoteEntry* note = row >= 0 ? model_->noteAt(row) : nullptr) {
    runNotesTask(confirmDeleteNote(services_, this, *note));
  } else if (const NoteFolder* folder = row >= 0 ? model_->folderAt(row) : nullptr) {
    runNotesTask(confirmDeleteFolder(services_, this, *folder));
  }
}

void NotesPane::clearExplorerSelection() {
  if (selection_.clear()) {
    rebuild();
  }
}

// The row must be valid: it indexes the rows without a check. The root row gets the same menu as
// the empty background.
void NotesPane::showRowMenu(int row, const QPoint& globalPosition) {
  const ExplorerRow& clicked = model_->rows()[size_t(row)];
  if (clicked.kind == ExplorerRowKind::root) {
    showBackgroundMenu(globalPosition);
    return;
  }
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("notesRowMenu"));
  // The menu is made anew for each request and deletes itself on closing; otherwise closed menus
  // would pile up as children of the pane.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<NotesPane> self(this);
  if (const NoteEntry* found = model_->noteAt(row)) {
    // The actions capture a copy: the model may be refilled while the menu is open, which could
    // leave the pointer dangling.
    const NoteEntry note = *found;
    connect(menu->addAction(QStringLiteral("重命名")), &QAction::triggered, this,
            [this, note] { runNotesTask(promptRenameNote(services_, this, note)); });
    connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, this,
            [this, note] { runNotesTask(confirmDeleteNote(services_, this, note)); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("打开所在位置")), &QAction::triggered, this, [this, note] {
      // The path is put together when the action fires, so it uses the storage folder of that
      // moment. A note is revealed in its folder, while a folder below is opened itself.
      runNotesTask(services_.revealPathInSystem(services_.controller().state().storage.path + u'/' + note.id));
    });
  } else if (const NoteFolder* found = model_->folderAt(row)) {
    const NoteFolder folder = *found;
    connect(menu->addAction(QStringLiteral("新建笔记")), &QAction::triggered, this,
            [this, folder] { runNotesTask(promptCreateNote(services_, this, folder.id)); });
    connect(menu->addAction(QStringLiteral("新建目录")), &QAction::triggered, this,
            [this, folder] { runNotesTask(promptCreateFolder(services_, this, folder.id)); });
    connect(menu->addAction(QStringLiteral("粘贴文件")), &QAction::triggered, this,
            [this, folder] { runNotesTask(pasteClipboardIntoFolder(services_, this, folder.id)); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("打开所在位置")), &QAction::triggered, this, [this, folder] {
      runNotesTask(services_.openPathInSystem(services_.controller().state().storage.path + u'/' + folder.id));
    });
    connect(menu->addAction(QStringLiteral("重命名")), &QAction::triggered, this,
            [this, folder] { runNotesTask(promptRenameFolder(services_, this, folder)); });
    connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, this,
            [this, folder] { runNotesTask(confirmDeleteFolder(services_, this, folder)); });
  }
  popupMenuAtPointer(menu, this, globalPosition);
}

void NotesPane::showBackgroundMenu(const QPoint& globalPosition) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("notesBackgroundMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  connect(menu->addAction(QStringLiteral("新建笔记")), &QAction::triggered, this,
          [this] { runNotesTask(promptCreateNote(services_, this, kNotesRootId)); });
  // A top-level folder is asked for with no parent id, whereas notes and pasted files name the
  // root by kNotesRootId.
  connect(menu->addAction(QStringLiteral("新建目录")), &QAction::triggered, this,
          [this] { runNotesTask(promptCreateFolder(services_, this, std::nullopt)); });
  connect(menu->addAction(QStringLiteral("粘贴文件")), &QAction::triggered, this,
          [this] { runNotesTask(pasteClipboardIntoFolder(services_, this, kNotesRootId)); });
  popupMenuAtPointer(menu, this, globalPosition);
}

void NotesPane::contextMenuEvent(QContextMenuEvent* event) {
  // Strips between the header, the field and the body.
  showBackgroundMenu(event->globalPos());
  // Stops the event from going on to the parent widget, which could open a second menu.
  event->accept();
}

void NotesPane::toggleFolder(const QString& folderId) { NotesActions(services_.controller()).toggleFolder(folderId); }

const QString& NotesPane::activeFolderId() const { return services_.controller().state().activeFolderId; }

void NotesPane::dropItemsOnFolder(QStringList itemIds, QString folderId) {
  runNotesTask(moveSelectionToFolder(std::move(itemIds), std::move(folderId)));
}

void NotesPane::dropPathsOnFolder(QString folderId, QStringList paths) {
  runNotesTask(importDroppedItems(services_, this, std::move(folderId), std::move(paths)));
}

// Moves the items, then clears the selection whether or not the move succeeded. A failure is held
// until the pane has been refreshed and then passed on to whoever awaits the task.
QCoro::Task<void> NotesPane::moveSelectionToFolder(QStringList itemIds, QString targetFolderId) {
  QPointer<NotesPane> self(this);
  std::exception_ptr failure;
  try {
    auto moving = moveItemsToFolder(services_, std::move(itemIds), std::move(targetFolderId));
    co_await std::move(moving);
  } catch (...) {
    failure = std::current_exception();
  }
  // The pane may have been destroyed while the move was awaited, so members are reached only
  // through the guarded pointer from here on.
  if (self) {
    self->selection_.clear();
    self->rebuild();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
}

// The trash keeps a selection apart from selection_, which belongs to the tree; the pill counts
// whichever fits the mode.
const TrashSelection& NotesPane::trashSelection() const { return trash_->selection(); }

QWidget* NotesPane::trashList() const { return trash_->list(); }

QWidget* NotesPane::trashRow(const QString& itemId) const { return trash_->row(itemId); }
