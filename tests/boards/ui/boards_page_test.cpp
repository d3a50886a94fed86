/*
 * Drives the boards page with mouse, key and accessibility events and checks the outcome in the
 * widgets, in the controller's state and in the files under the data root. The tests start from
 * the fixture's three seeded boards, and some then swap in their own spaces. Many effects arrive
 * through coroutines and queued events, so they are polled with the QTRY macros, and files are
 * read after the controller reports that persisting is idle. Painted task cards have no widget of
 * their own; they are reached through the list's rectangles or through accessible child
 * interfaces.
 */
#include "boards/ui/boards_page_fixture.h"
#include "features/boards/presentation/board_quadrant_view.h"
#include "model/boards/boards_seed.h"
#include "support/screen_reader_on.h"

namespace {

TEST_F(BoardsPageTest, SeedShowsItsBoardsInLanes) {
  EXPECT_EQ(page->titleLabel()->accessibleName(), "默认");
  // Asserted, because the lookups by id below dereference their card.
  ASSERT_EQ(page->boardCards().size(), 3);
  EXPECT_EQ(card("board-mvp")->metaLabel()->text(), "2 个任务 / 核心小组");
  EXPECT_EQ(card("board-mvp")->focusLabel()->text(), "验证本地桌面端的核心交互模型。");
  EXPECT_EQ(card("board-mvp")->taskList()->shownCount(), 2);
  EXPECT_TRUE(page->createTaskButton()->isEnabled());
  EXPECT_TRUE(page->viewModeButton(BoardsPageViewMode::boards)->isChecked());
  EXPECT_FALSE(page->emptyCard()->isVisible());
  const BoardLaneLayout& lanes = page->lanesView()->laneLayout();
  EXPECT_GE(lanes.laneCount, 4) << "an empty lane follows the three columns";
  // A card fills the width of its lane, so the two numbers must be equal and not merely close.
  EXPECT_EQ(card("board-personal")->width(), lanes.laneWidth);
  // The title-bar regions report under their names.
  EXPECT_NE(page->findChild<QWidget*>("boards-toolbar-actions"), nullptr);
  EXPECT_NE(page->findChild<QWidget*>("boards-toolbar-region"), nullptr);
}

TEST_F(BoardsPageTest, NewTaskFromABoardCardWritesItsFiles) {
  // Starting from a card's own button, not the page's, is what preselects that card's board in the
  // editor checked below.
  QTest::mouseClick(card("board-personal")->createTaskButton(), Qt::LeftButton);
  auto* dialog = waitForDialog<TaskEditorDialog>(&window, "taskEditorDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "新建任务");
  EXPECT_EQ(dialog->boardList()->currentText(), "每周复盘");
  EXPECT_EQ(dialog->colorInput()->text(), "#6F95E8");
  QTest::keyClicks(dialog->titleInput(), "Write spec");
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  // Index 2 is the board behind this card. It is seeded with one task, so a second one proves the
  // new task was added.
  QTRY_EQ(space().boards[2].tasks.size(), 2);
  // The state changes before the files do; reading them without this wait could find the old
  // content or no file.
  await(controller.waitForPersistIdle());
  // The whole text is compared, so the order of the lines counts too. An unset due date still
  // writes its key with nothing after the space, and the last line ends without a newline.
  EXPECT_EQ(readFileText(file("boards/默认/每周复盘/Write spec/content.txt")),
            QStringLiteral("title: Write spec\nstatus: planned\npriority: medium\nimportance: low\nurgency: low\n"
                           "quadrantOrder: 1\ndue: \ncolor: #6F95E8"));
  // The id is generated, so it is taken from the state. Index 1 also shows that the new task goes
  // after the seeded one.
  const QString newId = space().boards[2].tasks[1].id;
  // The order file must list both ids in the order of the state, here the seeded task and then the
  // new one.
  EXPECT_EQ(readJsonFile(file("boards/默认/每周复盘/meta.json"))["taskOrder"],
            (Json{"task-review", newId.toStdString()}));
  QTRY_EQ(card("board-personal")->taskList()->shownTaskIds(), (QStringList{"task-review", newId}));
}

// Covers the editor's refusals and colour rule with two dialogs: one that is cancelled and one
// that is submitted. The outcome reaches the test through two locals, the result and a flag that
// the dialog has finished.
TEST_F(BoardsPageTest, EditorRefusesWithItsThreeErrorsAndFollowsThePriorityColour) {
  TaskWorkspace empty;
  empty.id = "w-empty";
  empty.name = "空";
  std::optional<TaskEditorResult> result;
  bool done = false;
  // Resets both outcome variables before opening a dialog, so a value left by the first run can't
  // pass for the second. Returns null if no editor becomes visible.
  auto run = [&](QList<TaskBoard> boards, std::vector<TaskWorkspace> candidates, TaskEditorPresets presets) {
    done = false;
    result.reset();
    // The lambda captures nothing and takes its data as parameters, since a coroutine copies
    // parameters into its frame while captures would vanish with the temporary lambda. The two
    // pointers refer to locals of the test, so a dialog has to finish before the test returns.
    startDetached([](QWidget* ctx, QList<TaskBoard> b, std::vector<TaskWorkspace> c, TaskEditorPresets p,
                     std::optional<TaskEditorResult>* out, bool* finished) -> QCoro::Task<void> {
      auto task = showTaskEditorDialog(ctx, b, "b1", "", "创建", "新建任务", c, p);
      *out = co_await std::move(task);
      *finished = true;
    }(page, boards, candidates, presets, &result, &done));
    return waitForDialog<TaskEditorDialog>(&window, "taskEditorDialog");
  };

  // Choosing a space without boards: blank title first, then the missing board, under the title.
  TaskWorkspace full;
  full.id = "w-full";
  full.name = "满";
  full.boards = {TaskBoard{"b1", "一", {}, {}, {}}};
  TaskEditorPresets presets;
  // Text that is no date, with spaces around it. It gives the clear button something to clear in
  // the first dialog and brings up the due error in the second.
  presets.initialDue = " 2026-02-31x ";
  TaskEditorDialog* dialog = run({}, {full, empty}, presets);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->boardList()->currentText(), "一");
  // Setting the index in code does not emit activated, which Qt keeps for a choice by the user, so
  // the signal is emitted by hand to run the editor's handler.
  dialog->workspaceList()->setCurrentIndex(1);
  Q_EMIT dialog->workspaceList()->activated(1);
  EXPECT_FALSE(dialog->boardList()->isEnabled());
  EXPECT_TRUE(dialog->noBoardsNote()->isVisible());
  // The board offered before must not stay selected after the switch, or the task would land in a
  // board of the other space.
  EXPECT_EQ(dialog->selectedBoardId(), "");
  // Two things are wrong now, the blank title and the missing board; the title's error has to be
  // the one shown.
  QTest::keyClick(dialog->titleInput(), Qt::Key_Return);
  EXPECT_EQ(dialog->titleError()->text(), "请输入任务标题。");
  QTest::keyClicks(dialog->titleInput(), "T");
  EXPECT_FALSE(dialog->titleError()->isVisible()) << "typing a title removes the error";
  // With a title of T only the board is missing, and the same label under the title now carries
  // that message.
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  EXPECT_EQ(dialog->titleError()->text(), "请先选择所属看板。");
  EXPECT_TRUE(dialog->clearDueButton()->isVisible());
  dialog->reject();
  // The flag tells a cancelled dialog from one still open, as the result is empty in both cases.
  QTRY_TRUE(done);
  EXPECT_FALSE(result);

  // No candidates: the implicit space with the caller's boards; a due text that does not parse.
  dialog = run({TaskBoard{"b1", "一", {}, {}, {}}}, {}, presets);
  ASSERT_NE(dialog, nullptr);
  // With an empty candidate list the editor still offers one entry, which comes back below as the
  // implicit workspace id.
  EXPECT_EQ(dialog->workspaceList()->currentText(), "当前空间");
  // The spaces around the word check trimming: the result must hold Plan without them.
  QTest::keyClicks(dialog->titleInput(), "  Plan  ");
  // The title and the board are fine this time, so the submit gets as far as the due text and is
  // refused there.
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  EXPECT_EQ(dialog->dueError()->text(), "请输入 YYYY-MM-DD 格式的截止时间。");
  QTest::mouseClick(dialog->clearDueButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog->dueError()->isVisible());

  // The colour follows the priority until a swatch is clicked.
  QComboBox* priority = dialog->priorityList();
  // Looked up by its stored value, not by its label or position, so reordering the list doesn't
  // break the test. The signal is again emitted by hand.
  priority->setCurrentIndex(priority->findData("high"));
  Q_EMIT priority->activated(priority->currentIndex());
  EXPECT_EQ(dialog->colorInput()->text(), "#E78B7D");
  // Swatches are told apart by accessible name, which is their colour code. The pointer stays null
  // if that colour is gone, and the assertion below stops the test there.
  QPushButton* teal = nullptr;
  for (QPushButton* swatch : dialog->swatches()) {
    if (swatch->accessibleName() == "#10AC84") teal = swatch;
  }
  ASSERT_NE(teal, nullptr);
  QTest::mouseClick(teal, Qt::LeftButton);
  // High priority changed the colour a moment ago, but after the swatch click a change to low must
  // leave the chosen one in place.
  priority->setCurrentIndex(priority->findData("low"));
  Q_EMIT priority->activated(priority->currentIndex());
  EXPECT_EQ(dialog->colorInput()->text(), "#10AC84");
  EXPECT_EQ(dialog->previewLabel()->text(), "预览：低优先 / 普通 / 不紧急");
  // Enter submits from a text field; the swatch click took the focus.
  dialog->titleInput()->setFocus();
  QTest::keyClick(dialog->titleInput(), Qt::Key_Return);
  // The coroutine stores the result before it sets the flag, so once the flag is seen the result
  // can be read.
  QTRY_TRUE(done);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->workspaceId, "__implicit_workspace__");
  EXPECT_EQ(result->boardId, "b1");
  EXPECT_EQ(result->title, "Plan");
  // The clear button emptied the due text, and an empty due is accepted as no deadline.
  EXPECT_EQ(result->due, "");
  EXPECT_EQ(result->priority, "low");
  EXPECT_EQ(result->colorHex, "#10AC84");
}

TEST_F(BoardsPageTest, TickingATaskStrikesItAndWritesDoneAndRebuildsOnlyItsCard) {
  BoardWorkspaceCard* desktop = card("board-desktop");
  // The id and the file path are taken before the click, because ticking moves the task and index
  // 0 would then name another one.
  const QString first = desktop->taskList()->shownTaskIds().front();
  const QString file = "boards/默认/桌面端界面/" + space().boards[1].tasks[0].title + "/content.txt";
  // Row 0 of the list is clicked at the centre of its painted checkbox.
  clickTask(desktop, 0, &BoardTaskListView::checkboxRect);
  QTRY_TRUE(isTaskCompleted(space().boards[1].tasks.back()));
  EXPECT_EQ(space().boards[1].tasks.back().id, first) << "a completed task sorts last";
  // A change to one board must not rebuild the other two cards. The card pointer taken above is
  // used again below, so that widget has to survive the update.
  EXPECT_EQ(page->lastRebuiltCards(), 1);
  await(controller.waitForPersistIdle());
  // The local path variable hides the fixture's method of the same name, hence the explicit this.
  EXPECT_TRUE(readFileText(this->file(file)).contains("status: done\n"));
  // Hidden completed tasks leave the open ones; a click on the crossed eye brings them back.
  QTest::mouseClick(page->completedButton(), Qt::LeftButton);
  EXPECT_EQ(page->completedButton()->text(), "隐藏已完成");
  // Checked on the card just ticked: the completed id leaves the shown ids, though the task itself
  // stays in the state.
  EXPECT_FALSE(desktop->taskList()->shownTaskIds().contains(first));
  QTest::mouseClick(page->completedButton(), Qt::LeftButton);
  EXPECT_TRUE(desktop->taskList()->shownTaskIds().contains(first));
}

TEST_F(BoardsPageTest, ClearCompletedAppearsOnceSomethingIsDoneAndToastsTheCount) {
  BoardWorkspaceCard* personal = card("board-personal");
  QMenu* menu = openBoardMenu(personal);
  ASSERT_NE(menu, nullptr);
  // Nothing is completed on this board yet, so the middle entry must be absent and not just
  // disabled.
  EXPECT_EQ(actionTexts(menu), (QStringList{"重命名", "删除"}));
  // Closed before the next one is opened, since the helper returns a visible board menu and could
  // otherwise pick this one.
  menu->close();
  clickTask(personal, 0, &BoardTaskListView::checkboxRect);
  // The board has a single task, so it stays at index 0 even though completed tasks sort last.
  QTRY_TRUE(isTaskCompleted(space().boards[2].tasks[0]));
  menu = openBoardMenu(personal);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(actionTexts(menu), (QStringList{"重命名", "清空已完成", "删除"}));
  // This entry is a button placed inside the menu, so it is clicked as a widget instead of being
  // triggered as an action.
  QTest::mouseClick(menu->findChild<QPushButton*>("clearCompletedEntry"), Qt::LeftButton);
  auto* confirm = waitForDialog<QDialog>(&window, "boardConfirmationDialog");
  ASSERT_NE(confirm, nullptr);
  // The message names the board and the count, here 1, and warns on a second line that linked
  // schedule deadlines go too.
  EXPECT_EQ(confirm->findChild<QLabel*>("confirmationMessage")->text(),
            "确定清空“每周复盘”中的 1 个已完成任务吗？\n关联的日程截止项也会一并移除。");
  QTest::mouseClick(findButton(confirm, "清空"), Qt::LeftButton);
  QTRY_EQ(toast(), "已清空 1 个已完成任务。");
  // The one task was the completed one, so clearing leaves the board empty.
  EXPECT_TRUE(space().boards[2].tasks.isEmpty());
}

TEST_F(BoardsPageTest, TaskMenuEditsAndDeletes) {
  BoardWorkspaceCard* mvp = card("board-mvp");
  // A copy, not a reference, because the edit below replaces the state it comes from.
  const TaskItem task = space().boards[0].tasks[0];
  QMenu* menu = openTaskMenu(mvp, 0);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(actionTexts(menu), (QStringList{"排入日程", "编辑", "删除"})) << "the schedule offers it from the start";
  actionNamed(menu, "编辑")->trigger();
  auto* dialog = waitForDialog<TaskEditorDialog>(&window, "taskEditorDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "编辑任务");
  EXPECT_EQ(dialog->titleInput()->text(), task.title);
  // With the whole title selected, the insert replaces it instead of adding to it.
  dialog->titleInput()->selectAll();
  dialog->titleInput()->insert("改名");
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  // Looks through the whole board, so the test does not depend on where the edited task is sorted.
  QTRY_TRUE(std::any_of(space().boards[0].tasks.begin(), space().boards[0].tasks.end(),
                          [](const TaskItem& t) { return t.title == "改名"; }));

  // The schedule action is swapped for one that notes board and task id, which shows what the menu
  // passes on without running the real scheduling.
  QList<QString> scheduled;
  BoardsUiState::of(shell->services())
      .setScheduleTaskAction([&](QWidget*, TaskWorkspace, QString boardId, TaskItem t) -> QCoro::Task<void> {
        scheduled.append(boardId + "/" + t.id);
        co_return;
      });
  menu = openTaskMenu(mvp, 0);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(actionTexts(menu), (QStringList{"排入日程", "编辑", "删除"}));
  // Taken from the list as it is shown now, since this is the row the open menu belongs to.
  const QString shownId = mvp->taskList()->shownTaskIds()[0];
  actionNamed(menu, "排入日程")->trigger();
  // One entry in the list also shows that a single trigger runs the action once.
  QTRY_EQ(scheduled, (QList<QString>{"board-mvp/" + shownId}));

  menu = openTaskMenu(mvp, 0);
  actionNamed(menu, "删除")->trigger();
  auto* confirm = waitForDialog<QDialog>(&window, "boardConfirmationDialog");
  ASSERT_NE(confirm, nullptr);
  QTest::mouseClick(findButton(confirm, "删除"), Qt::LeftButton);
  // The board was seeded with two tasks; confirming removes one from the state, and the card
  // follows.
  QTRY_EQ(space().boards[0].tasks.size(), 1);
  EXPECT_EQ(mvp->taskList()->shownCount(), 1);
}

TEST_F(BoardsPageTest, BoardNameDialogCreatesAndRenames) {
  QTest::mouseClick(page->createBoardButton(), Qt::LeftButton);
  auto* dialog = waitForDialog<QDialog>(&window, "boardNameDialog");
  ASSERT_NE(dialog, nullptr);
  auto* input = dialog->findChild<QLineEdit*>();
  // Three spaces count as blank: Return must leave the dialog open for another try.
  QTest::keyClicks(input, "   ");
  QTest::keyClick(input, Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible()) << "a blank name is refused quietly";
  // Added behind the three spaces already typed, so the field holds four leading spaces and one
  // trailing. The stored name must have none of them.
  input->insert(" 新看板 ");
  QTest::keyClick(input, Qt::Key_Return);
  // Three seeded boards plus the new one, which goes to the end at index 3.
  QTRY_EQ(space().boards.size(), 4);
  EXPECT_EQ(space().boards[3].name, "新看板");
  // The card may appear later than the state change, so it is polled on its own.
  QTRY_TRUE(card(space().boards[3].id) != nullptr);

  QMenu* menu = openBoardMenu(card("board-mvp"));
  actionNamed(menu, "重命名")->trigger();
  dialog = waitForDialog<QDialog>(&window, "boardNameDialog");
  ASSERT_NE(dialog, nullptr);
  input = dialog->findChild<QLineEdit*>();
  // The dialog opens with the old name fully selected, which is why the insert below replaces it.
  EXPECT_EQ(input->selectedText(), "MVP 发布");
  input->insert("发布");
  QTest::mouseClick(findButton(dialog, "保存"), Qt::LeftButton);
  QTRY_EQ(space().boards[0].name, "发布");
}

// Both view chips are Tab stops; Enter on the focused one switches the view, and pressing the
// chosen one again keeps it chosen.
TEST_F(BoardsPageTest, TabReachesBothViewChips) {
  QAbstractButton* boards = page->viewModeButton(BoardsPageViewMode::boards);
  QAbstractButton* quadrant = page->viewModeButton(BoardsPageViewMode::quadrant);
  // A widget reports focus only while its window is the active one.
  QApplication::setActiveWindow(&window);
  boards->setFocus(Qt::TabFocusReason);
  QTRY_TRUE(boards->hasFocus());
  QTest::keyClick(boards, Qt::Key_Tab);
  QTRY_TRUE(quadrant->hasFocus());
  QTest::keyClick(quadrant, Qt::Key_Return);
  QTRY_EQ(BoardsUiState::of(shell->services()).viewMode(), BoardsPageViewMode::quadrant);
  // Space on the chosen chip could untick a plain checkable button. No change is expected, so
  // there is nothing to poll for; the events are processed once and the mode is read again.
  QTest::keyClick(quadrant, Qt::Key_Space);
  QApplication::processEvents();
  EXPECT_EQ(BoardsUiState::of(shell->services()).viewMode(), BoardsPageViewMode::quadrant);
  EXPECT_TRUE(quadrant->isChecked());
  EXPECT_FALSE(boards->isChecked());
  // Going back must land on the other chip too, although it is no longer the chosen one.
  QTest::keyClick(quadrant, Qt::Key_Backtab);
  QTRY_TRUE(boards->hasFocus());
}

TEST_F(BoardsPageTest, QuadrantPromotionToastsOnce) {
  QTest::mouseClick(page->viewModeButton(BoardsPageViewMode::quadrant), Qt::LeftButton);
  // Entering the quadrant view raises the urgency of tasks close to their deadline and reports how
  // many, three with the seed.
  QTRY_EQ(toast(), "有 3 条任务因临近截止，已自动调整为“紧急”。");
  EXPECT_EQ(BoardsUiState::of(shell->services()).viewMode(), BoardsPageViewMode::quadrant);
  // Hidden by hand, so that any toast seen after this point must be a new one.
  shell->services().hidePlanMessageToast();
  // Tries both ways to repeat the message: pressing the chosen chip again, and leaving the view
  // and coming back.
  QTest::mouseClick(page->viewModeButton(BoardsPageViewMode::quadrant), Qt::LeftButton);
  QTest::mouseClick(page->viewModeButton(BoardsPageViewMode::boards), Qt::LeftButton);
  QTest::mouseClick(page->viewModeButton(BoardsPageViewMode::quadrant), Qt::LeftButton);
  // Lets queued work run first, otherwise the empty toast could just mean that a second one had
  // not come up yet.
  QApplication::processEvents();
  EXPECT_EQ(toast(), "");
}

TEST_F(BoardsPageTest, HoverBubbleWaitsThenShowsAndNeverTakesAClick) {
  BoardTaskListView* list = card("board-mvp")->taskList();
  const QRect first = list->taskRect(0);
  QTest::mouseMove(list, first.center());
  // The move only starts the delay: a preview is pending while no bubble exists yet.
  EXPECT_TRUE(list->hoverPreview().pending());
  EXPECT_EQ(list->hoverPreview().bubble(), nullptr) << "nothing before the delay";
  QTRY_TRUE(list->hoverPreview().bubble() && list->hoverPreview().bubble()->isVisible());
  QWidget* bubble = list->hoverPreview().bubble();
  EXPECT_TRUE(bubble->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_LE(bubble->width(), 280);
  EXPECT_TRUE(list->hoverPreview().text().startsWith(list->titleLines(0).front()));
  // The bubble is placed in window coordinates, 9 pixels below the card's last pixel row. For a
  // card at y 100 with height 50 the last row is 149, so the bubble starts at 158.
  EXPECT_EQ(bubble->pos(), list->mapTo(&window, first.bottomLeft() + QPoint(0, 9)));
  // Leaving before the delay shows nothing.
  QTest::mouseMove(list, list->taskRect(1).center());
  // Moving on to the next card takes the first card's bubble away at once.
  EXPECT_EQ(list->hoverPreview().bubble(), nullptr);
  // The leave event is sent directly to the list; it must cancel the preview that the second card
  // has just started.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(list, &leave);
  EXPECT_FALSE(list->hoverPreview().pending());
  // A click where the bubble lies reaches the page beneath.
  QTest::mouseMove(list, first.center());
  QTRY_TRUE(list->hoverPreview().bubble());
  // childAt passes over widgets that are transparent for mouse events, so it finds what a click
  // would hit. The bubble's geometry can be used as it is, being in the window's coordinates.
  QWidget* under = window.childAt(list->hoverPreview().bubble()->geometry().center());
  EXPECT_NE(under, list->hoverPreview().bubble());
}

TEST_F(BoardsPageTest, OpenLinkedTaskOfAnotherSpaceShowsThatSpaceFirstRouteThenSelection) {
  // Extends the seed with a second space and leaves the default one active, so opening the link
  // has to switch spaces.
  std::vector<TaskWorkspace> spaces = buildSampleWorkspaces();
  TaskWorkspace second;
  second.id = "w2";
  second.name = "第二";
  TaskItem linked;
  linked.id = "t-linked";
  linked.title = "链接任务";
  linked.status = "planned";
  linked.priority = "medium";
  // The task sits in the second board; a page that simply chose the first board of the space would
  // fail the check on the active board.
  second.boards = {TaskBoard{"bx", "其他", {}, {}, {}}, TaskBoard{"by", "目标", {}, {}, {linked}}};
  // The columns are derived from the boards, starting from an empty layout.
  second.boardColumns = normalizeTaskBoardColumns({}, second.boards);
  spaces.push_back(second);
  setSpaces(spaces);
  // Starts from another route, so the call has to bring the boards page back as well.
  controller.setRoute(WorkspaceRoute::notes);
  BoardsUiState::of(shell->services()).scheduleOpenLinkedTask("w2", "by", "t-linked");
  // Route, space and board are checked without polling: they must be set by the time the call
  // returns. The page catches up later and is polled.
  EXPECT_EQ(controller.state().route, WorkspaceRoute::boards);
  EXPECT_EQ(controller.state().activeWorkspaceId, "w2");
  EXPECT_EQ(controller.state().activeBoardId, "by");
  QTRY_EQ(page->titleLabel()->accessibleName(), "第二");
  EXPECT_EQ(BoardsUiState::of(shell->services()).selectedTaskId(), QString("t-linked"));
  QTRY_TRUE(card("by") != nullptr);
  EXPECT_EQ(card("by")->taskList()->shownTaskIds(), QStringList{"t-linked"});
}

TEST_F(BoardsPageTest, NoSpaceAtAllShowsTheEmptyPageAndRefusesTasks) {
  // The active id is empty too, as there is no space left for it to name.
  setSpaces({}, "");
  QTRY_TRUE(page->emptyCard()->isVisible());
  EXPECT_FALSE(page->createTaskButton()->isEnabled());
  // A board can still be created from here, unlike a task, which needs a board to belong to.
  EXPECT_TRUE(page->createBoardButton()->isEnabled());
  // The quick create tile is a second way to a new task. It stays runnable, with a subtitle giving
  // the reason, and its action answers with a toast.
  for (const QuickCreateTileView& tile : quickCreateTiles(controller.state())) {
    if (tile.tile == QuickCreateTile::task) {
      EXPECT_EQ(tile.subtitle, "当前空间还没有看板");
      startDetached(tile.action(shell->services(), page));
    }
  }
  QTRY_EQ(toast(), "请先在当前空间中创建一个看板。");
}

}  // namespace

namespace {

// Screen readers and UI tests find each painted task card by its title, with its place, its
// tick and the actions of a click.
TEST_F(BoardsPageTest, PaintedTaskCardsAreAccessibleByTitle) {
  BoardWorkspaceCard* mvp = card("board-mvp");
  // The card widget itself is named after its board, so a reader hears which board the tasks
  // belong to.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(mvp)->text(QAccessible::Name), "MVP 发布");
  BoardTaskListView* list = mvp->taskList();
  QAccessibleInterface* tasks = QAccessible::queryAccessibleInterface(list);
  ASSERT_NE(tasks, nullptr);
  ASSERT_EQ(tasks->childCount(), 2);
  QAccessibleInterface* ia = nullptr;
  // Found by title, as a screen reader would, and not by a fixed position.
  for (int i = 0; i < tasks->childCount(); ++i) {
    if (tasks->child(i)->text(QAccessible::Name) == "梳理入口信息架构") ia = tasks->child(i);
  }
  ASSERT_NE(ia, nullptr);
  EXPECT_EQ(ia->role(), QAccessible::ListItem);
  // Accessible rectangles are in screen coordinates while the list's are its own, so the origin is
  // mapped and the size kept. This task is row 1.
  EXPECT_EQ(ia->rect(), QRect(list->mapToGlobal(list->taskRect(1).topLeft()), list->taskRect(1).size()));
  // Hit testing has to agree with the rectangle: the point at its centre leads back to the same
  // interface.
  EXPECT_EQ(tasks->childAt(ia->rect().center().x(), ia->rect().center().y()), ia);
  EXPECT_EQ(ia->parent(), tasks);
  EXPECT_FALSE(ia->state().checked);
  // Press stands for a click on the card and selects it; toggle stands for a click on its
  // checkbox. The two must stay separate, so the tick is tested after the selection.
  ia->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_EQ(BoardsUiState::of(shell->services()).selectedTaskId(), "task-ia");
  EXPECT_TRUE(ia->state().selected);
  ia->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  // The interface fetched before the change is asked again, so it has to report the task's present
  // state and not a stored one.
  QTRY_TRUE(ia->state().checked);
  await(controller.waitForPersistIdle());
  EXPECT_TRUE(readFileText(file("boards/默认/MVP 发布/梳理入口信息架构/content.txt")).contains("status: done\n"));
  // Every control of the page carries a name.
  for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
    // Asks whether the button would show along with the page, which leaves out those inside a
    // hidden part such as the view not chosen.
    if (button->isVisibleTo(page)) {
      EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
    }
  }
}

}  // namespace

namespace {

// The editor opens within the window and the screen, its buttons in view; what does not fit
// scrolls inside it.
TEST_F(BoardsPageTest, TaskEditorOpensWithinTheWindowAndScreen) {
  // The fixture's own height first, then a low window in which the editor has less room.
  for (const int height : {900, 520}) {
    window.resize(1400, height);
    // The resize may take effect later; the editor must open against the new height.
    QTRY_EQ(window.height(), height);
    QTest::mouseClick(card("board-personal")->createTaskButton(), Qt::LeftButton);
    auto* dialog = waitForDialog<TaskEditorDialog>(&window, "taskEditorDialog");
    ASSERT_NE(dialog, nullptr);
    const int screen = window.screen()->availableGeometry().height();
    // The smaller of the two heights is the limit: a window of 520 on a screen with 1040 available
    // allows 520.
    EXPECT_LE(dialog->height(), std::min(height, screen)) << height;
    // The lower limit catches an editor that fits only because it has collapsed.
    EXPECT_GE(dialog->height(), 300) << height;
    // The button is nested inside the dialog, so its corner is mapped to the dialog's coordinates
    // before the two rectangles are compared.
    const QRect confirm(dialog->confirmButton()->mapTo(dialog, QPoint()), dialog->confirmButton()->size());
    EXPECT_TRUE(dialog->rect().contains(confirm)) << height;
    auto* scroll = dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // All of the fields, or a scroll bar that reaches them.
    QTRY_TRUE(scroll->viewport()->height() >= scroll->widget()->minimumSizeHint().height() ||
                scroll->verticalScrollBar()->maximum() > 0);
    dialog->reject();
    // Waits until the rejected editor is gone from the object tree, so the next pass can only find
    // its own.
    QTRY_TRUE(window.findChildren<TaskEditorDialog*>().isEmpty());
  }
}

}  // namespace

namespace {

// A screen reader ticks the view chips through their accessible action alone; that switches
// the view as a click does.
TEST_F(BoardsPageTest, ViewChipsSwitchThroughTheirAccessibleAction) {
  // Fires the toggle action with no mouse or key event involved. The lambda returns nothing, as
  // the ASSERT macros require.
  auto tick = [](QAbstractButton* chip) {
    QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(chip)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
  };
  QAbstractButton* quadrant = page->viewModeButton(BoardsPageViewMode::quadrant);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(quadrant)->text(QAccessible::Name), "四象限");
  tick(quadrant);
  QTRY_EQ(BoardsUiState::of(shell->services()).viewMode(), BoardsPageViewMode::quadrant);
  // The two views take turns: one showing means the other is hidden, checked in both directions
  // here.
  QTRY_TRUE(page->quadrantView()->isVisible());
  EXPECT_FALSE(page->laneScroll()->isVisible());
  // The urgency message must come up on this path as well, not just after a mouse click.
  QTRY_EQ(toast(), "有 3 条任务因临近截止，已自动调整为“紧急”。");
  tick(page->viewModeButton(BoardsPageViewMode::boards));
  QTRY_EQ(BoardsUiState::of(shell->services()).viewMode(), BoardsPageViewMode::boards);
  QTRY_TRUE(page->laneScroll()->isVisible());
  EXPECT_FALSE(page->quadrantView()->isVisible());
  // Switching back must also move the tick, so that a reader announces the chosen view correctly.
  EXPECT_TRUE(page->viewModeButton(BoardsPageViewMode::boards)->isChecked());
  EXPECT_FALSE(quadrant->isChecked());
}

}  // namespace

namespace {

// Looks at direct children only and returns the first with that exact name, or null. The parent
// must not be null.
QAccessibleInterface* accessibleChildNamed(QAccessibleInterface* parent, const QString& name) {
  for (int i = 0; i < parent->childCount(); ++i) {
    if (parent->child(i)->text(QAccessible::Name) == name) return parent->child(i);
  }
  return nullptr;
}

// A painted card shows its pill and its menu button to screen readers; the button opens the
// card's menu through its action alone. Cards of a view that is not shown report hidden.
TEST_F(BoardsPageTest, PaintedCardsExposeTheirPillAndMenuButton) {
  BoardTaskListView* list = card("board-mvp")->taskList();
  QAccessibleInterface* ia = accessibleChildNamed(QAccessible::queryAccessibleInterface(list), "梳理入口信息架构");
  ASSERT_NE(ia, nullptr);
  EXPECT_FALSE(ia->state().invisible);
  // A lane card has exactly two parts, the pill at 0 and the menu button at 1; the lookups below
  // use these positions.
  ASSERT_EQ(ia->childCount(), 2);
  QAccessibleInterface* pill = ia->child(0);
  EXPECT_EQ(pill->text(QAccessible::Name), "高优先");
  EXPECT_EQ(pill->role(), QAccessible::StaticText);
  EXPECT_EQ(pill->parent(), ia);
  EXPECT_EQ(ia->indexOfChild(pill), 0);
  // Mapped from the list's coordinates to the screen, as for the card itself, and it must lie
  // inside the card's rectangle.
  EXPECT_EQ(pill->rect(), QRect(list->mapToGlobal(list->pillRect(1).topLeft()), list->pillRect(1).size()));
  EXPECT_TRUE(ia->rect().contains(pill->rect()));
  QAccessibleInterface* menuButton = ia->child(1);
  EXPECT_EQ(menuButton->text(QAccessible::Name), "任务操作");
  EXPECT_EQ(menuButton->role(), QAccessible::PushButton);
  // At the button's centre the card must answer with its child and not with itself.
  EXPECT_EQ(ia->childAt(menuButton->rect().center().x(), menuButton->rect().center().y()), menuButton);
  // The button offers press and nothing else, so a reader can't mistake it for something to tick.
  ASSERT_EQ(menuButton->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
  menuButton->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_TRUE(list->openMenu() && list->openMenu()->isVisible());
  EXPECT_EQ(list->openMenu()->accessibleName(), "任务操作");
  EXPECT_TRUE(actionTexts(list->openMenu()).contains("编辑"));
  EXPECT_TRUE(actionTexts(list->openMenu()).contains("删除"));
  // The menu acts on the task it was opened from.
  actionNamed(list->openMenu(), "编辑")->trigger();
  auto* editor = waitForDialog<TaskEditorDialog>(&window, "taskEditorDialog");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->titleInput()->text(), "梳理入口信息架构");
  // Dismissed without saving, which leaves the title as it is for the rest of the test.
  editor->reject();

  // A completed task's pill says so.
  ia->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  // The pill is fetched again on each try, and its text turns from the priority to the completed
  // label.
  QTRY_EQ(ia->child(0)->text(QAccessible::Name), "已完成");

  // Once the quadrant view replaces the lanes, the lanes' cards and their parts report hidden.
  QAccessibleInterface* quadrantChip =
      QAccessible::queryAccessibleInterface(page->viewModeButton(BoardsPageViewMode::quadrant));
  quadrantChip->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  QTRY_TRUE(page->quadrantView()->isVisible());
  // The card is still described by the same interface, but its list is no longer on screen, so the
  // card and its parts report themselves invisible.
  QTRY_TRUE(ia->state().invisible);
  EXPECT_TRUE(ia->child(0)->state().invisible);
}

// With the accessibility bridge switched on, as a screen reader switches it on, the painted
// cards of both views are still found by name, and pressed and opened through their actions.
TEST_F(BoardsPageTest, WithTheBridgeOnPaintedCardsAreFoundByNameAndPressed) {
  // Stays in scope to the end of the test, so everything below runs with it alive.
  ScreenReaderOn bridge;
  EXPECT_TRUE(bridge.heard());
  QAccessibleInterface* chip =
      QAccessible::queryAccessibleInterface(page->viewModeButton(BoardsPageViewMode::quadrant));
  chip->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  QTRY_TRUE(page->quadrantView()->isVisible());
  QuadrantTaskListView* section = page->quadrantView()->section("notImportantUrgent")->taskList();
  // The focus and menu checks need at least one card, so an empty section stops the test here.
  ASSERT_GT(section->entryCount(), 0);
  const QString title = section->entries().front().task.title;
  // Arriving by Tab puts the focus on a card, which the list must report as its focused child. It
  // is the first entry.
  section->setFocus(Qt::TabFocusReason);
  QAccessibleInterface* sectionList = QAccessible::queryAccessibleInterface(section);
  QTRY_TRUE(sectionList->focusChild() != nullptr);
  EXPECT_EQ(sectionList->focusChild()->text(QAccessible::Name), title);
  QAccessibleInterface* quadrantCard = accessibleChildNamed(sectionList, title);
  ASSERT_NE(quadrantCard, nullptr);
  EXPECT_EQ(sectionList->indexOfChild(quadrantCard), 0);
  // A quadrant card carries no pill, so its menu button is child 0, not 1 as on a lane card.
  quadrantCard->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_TRUE(section->openMenu() && section->openMenu()->isVisible());
  section->openMenu()->close();
  // Pressing the card opens it in the board view, where its lane card is found by name too.
  const QString id = section->entries().front().task.id;
  quadrantCard->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_EQ(BoardsUiState::of(shell->services()).selectedTaskId(), id);
  QTRY_TRUE(page->lanesView()->isVisible());
  BoardTaskListView* lane = card("board-mvp")->taskList();
  QAccessibleInterface* laneCard = accessibleChildNamed(QAccessible::queryAccessibleInterface(lane), "梳理入口信息架构");
  ASSERT_NE(laneCard, nullptr);
  EXPECT_FALSE(laneCard->state().invisible);
  // The seeded task is pressed in the lanes too, so the selection must now be this id, reported
  // both by the page's state and by the card.
  laneCard->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_EQ(BoardsUiState::of(shell->services()).selectedTaskId(), "task-ia");
  EXPECT_TRUE(laneCard->state().selected);
}

// The quadrant's cards open their menu through the accessible button, and an idle empty
// section says where to drop.
TEST_F(BoardsPageTest, QuadrantCardsExposeTheirMenuAndEmptySectionsTheirHint) {
  QAccessibleInterface* chip =
      QAccessible::queryAccessibleInterface(page->viewModeButton(BoardsPageViewMode::quadrant));
  chip->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  QTRY_TRUE(page->quadrantView()->isVisible());
  QuadrantTaskListView* filled = nullptr;
  QuadrantTaskListView* empty = nullptr;
  // Sorts the sections into those with cards and those without; the conditional chooses which
  // pointer to set, and later sections overwrite earlier ones. A section with two cards sets the
  // first pointer, one with none the second.
  for (QuadrantSectionCard* section : page->quadrantView()->sections()) {
    QuadrantTaskListView* list = section->taskList();
    (list->entryCount() > 0 ? filled : empty) = list;
  }
  ASSERT_NE(filled, nullptr);
  ASSERT_NE(empty, nullptr);

  QAccessibleInterface* tasks = QAccessible::queryAccessibleInterface(filled);
  ASSERT_EQ(tasks->childCount(), filled->entryCount()) << "a filled section paints no hint while idle";
  QAccessibleInterface* first = tasks->child(0);
  EXPECT_EQ(first->text(QAccessible::Name), filled->entries().front().task.title);
  // The menu button is the single part here; the lane view's cards have a pill before it.
  ASSERT_EQ(first->childCount(), 1);
  QAccessibleInterface* menuButton = first->child(0);
  EXPECT_EQ(menuButton->text(QAccessible::Name), "任务操作");
  menuButton->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_TRUE(filled->openMenu() && filled->openMenu()->isVisible());
  EXPECT_EQ(filled->openMenu()->accessibleName(), "任务操作");
  EXPECT_TRUE(actionTexts(filled->openMenu()).contains("删除"));
  filled->openMenu()->close();

  QAccessibleInterface* hintList = QAccessible::queryAccessibleInterface(empty);
  // The hint takes the place of the cards, so an empty section still has one child to announce.
  ASSERT_EQ(hintList->childCount(), 1);
  QAccessibleInterface* hint = hintList->child(0);
  EXPECT_EQ(hint->text(QAccessible::Name), "拖到这里放入当前象限");
  EXPECT_EQ(hint->role(), QAccessible::StaticText);
  EXPECT_EQ(hint->parent(), hintList);
  EXPECT_EQ(hintList->indexOfChild(hint), 0);
  EXPECT_FALSE(hint->state().invisible);
  // The hint can be found by position as well, the way a reader explores under the pointer.
  EXPECT_EQ(hintList->childAt(hint->rect().center().x(), hint->rect().center().y()), hint);
  EXPECT_EQ(hintList->text(QAccessible::Description), "拖到这里放入当前象限");
  // While a drag hovers, the hint follows what is painted.
  empty->setDropAreaHover(true);
  EXPECT_EQ(hint->text(QAccessible::Name), "松开即可移入此象限");
  empty->setDropAreaHover(false);
  EXPECT_EQ(hint->text(QAccessible::Name), "拖到这里放入当前象限");
}

}  // namespace

namespace {

// The keyboard reaches every painted card: Tab and the arrows move through them, Enter opens
// the card as a click does, Space ticks it, the menu key opens its menu.
TEST_F(BoardsPageTest, KeyboardMovesThroughPaintedCardsAndActsAsAClick) {
  BoardTaskListView* list = card("board-mvp")->taskList();
  EXPECT_EQ(list->focusPolicy(), Qt::StrongFocus);
  // The reason matters: arriving by Tab starts at the first card, row 0.
  list->setFocus(Qt::TabFocusReason);
  QTRY_TRUE(list->hasFocus());
  EXPECT_EQ(list->focusedRow(), 0);
  QAccessibleInterface* tasks = QAccessible::queryAccessibleInterface(list);
  EXPECT_TRUE(tasks->child(0)->state().focused);
  // Both ways of asking must agree, the card's own focused state and the list's focused child.
  EXPECT_EQ(tasks->focusChild(), tasks->child(0));
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->focusedRow(), 1);
  EXPECT_FALSE(tasks->child(0)->state().focused);
  EXPECT_TRUE(tasks->child(1)->state().focused);
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(list->focusedRow(), 0);
  // The board has two cards, so Tab from row 0 moves to row 1 and the list keeps the focus.
  QTest::keyClick(list, Qt::Key_Tab);
  EXPECT_EQ(list->focusedRow(), 1);
  EXPECT_TRUE(list->hasFocus()) << "Tab goes through the cards first";

  // Row 1 is focused, so Enter has to select that task and not the first one.
  QTest::keyClick(list, Qt::Key_Return);
  QTRY_EQ(BoardsUiState::of(shell->services()).selectedTaskId(), "task-ia");
  QTest::keyClick(list, Qt::Key_Space);
  // The file is written after the tick, so the test waits for persisting before it looks for the
  // done status.
  await(controller.waitForPersistIdle());
  QTRY_TRUE(readFileText(file("boards/默认/MVP 发布/梳理入口信息架构/content.txt")).contains("status: done\n"));
  QTest::keyClick(list, Qt::Key_Menu);
  QTRY_TRUE(list->openMenu() && list->openMenu()->isVisible());
  list->openMenu()->close();
  // Focus returns after the menu without a Tab reason, so the list should keep its row. A Tab
  // reason would go back to row 0, and the next Tab would then move to row 1 instead of leaving.
  list->setFocus(Qt::OtherFocusReason);
  QTRY_TRUE(list->hasFocus());

  // Past the last card Tab leaves the list; Shift+Tab comes back to the last card.
  QTest::keyClick(list, Qt::Key_Tab);
  QTRY_TRUE(!list->hasFocus());
  // Whichever widget comes next in the Tab order is taken as it is; Shift+Tab is sent from there.
  QWidget* next = QApplication::focusWidget();
  ASSERT_NE(next, nullptr);
  QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
  QTRY_TRUE(list->hasFocus());
  // Coming back enters from the end: with two cards shown, that is row 1.
  EXPECT_EQ(list->focusedRow(), list->shownCount() - 1);
}

// A quadrant list without cards is not a stop for Tab; Enter on a card opens it as a click does.
TEST_F(BoardsPageTest, QuadrantCardsTakeFocusOnlyWithCardsAndOpenOnEnter) {
  QAccessibleInterface* chip =
      QAccessible::queryAccessibleInterface(page->viewModeButton(BoardsPageViewMode::quadrant));
  chip->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  QTRY_TRUE(page->quadrantView()->isVisible());
  QuadrantTaskListView* filled = nullptr;
  for (QuadrantSectionCard* section : page->quadrantView()->sections()) {
    QuadrantTaskListView* list = section->taskList();
    // Without cards there is nothing to focus, so the list drops out of the Tab order. The rule is
    // checked for every section, filled or not.
    EXPECT_EQ(list->focusPolicy(), list->entryCount() > 0 ? Qt::StrongFocus : Qt::NoFocus);
    if (list->entryCount() > 0 && !filled) filled = list;
  }
  ASSERT_NE(filled, nullptr);
  // Arriving backwards must start at the last card, mirroring the lane list. With three entries
  // that is index 2.
  filled->setFocus(Qt::BacktabFocusReason);
  QTRY_TRUE(filled->hasFocus());
  EXPECT_EQ(filled->focusedCard(), filled->entryCount() - 1);
  // Copied first, because Enter switches to the boards view.
  const QString opened = filled->entries().back().task.id;
  // This is the Enter key of the number pad, a different key code from Return in Qt; both must
  // open a card.
  QTest::keyClick(filled, Qt::Key_Enter);
  QTRY_EQ(BoardsUiState::of(shell->services()).viewMode(), BoardsPageViewMode::boards);
  QTRY_EQ(BoardsUiState::of(shell->services()).selectedTaskId(), opened);
}

}  // namespace
