/*
 * Drives the rearranging of tasks, boards and spaces by drag, arrow key and accessible action, and
 * checks the outcome in the widgets, the controller's state and the stored files. Drop tests
 * encode an item as mime data and send the drag events straight to the surface, through deliver()
 * or by hand where the state between two events matters. Tests of the dragging side install a
 * runner with setBoardDragRunner, which is called in place of a real drag. The page follows a
 * change only as events are processed, so tests poll with the QTRY macros, and they wait for
 * waitForPersistIdle before they read what a change has written.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "app/shell/workspace_selection_tile.h"
#include "boards/ui/boards_page_fixture.h"
#include "features/boards/presentation/board_drag.h"
#include "features/boards/presentation/board_lanes_view.h"
#include "features/boards/presentation/board_quadrant_view.h"
#include "features/boards/presentation/board_spaces_pane.h"
#include "features/boards/presentation/boards_prompts.h"
#include "support/records.h"

namespace {

// A drag as the window hands it to a drop surface: an enter and a move at the point, then a
// drop or a leave. QDrag::exec would block, so the tests deliver the events themselves.
struct Delivery {
  // The flags follow the order of the events: a refused enter leaves all three false, and a
  // refused move leaves dropped false. It is also false when the caller asked for a leave in place
  // of the drop.
  bool entered = false;
  bool moved = false;
  bool dropped = false;
};

// Takes ownership of the data, as QDrag does, so callers can pass a fresh pointer and must not use
// it afterwards. A refused move ends in a leave even if a drop was asked for, which lets the
// surface clear its hover state.
Delivery deliver(QWidget* surface, QMimeData* data, const QPoint& at, bool drop = true) {
  // The events only point at the data, so it has to live until the last of them has been handled.
  std::unique_ptr<QMimeData> owned(data);
  Delivery result;
  QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, {});
  QApplication::sendEvent(surface, &enter);
  // Qt creates drop events in the ignored state, so an accepted one means that a handler took it.
  result.entered = enter.isAccepted();
  if (!result.entered) {
    return result;
  }
  QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, {});
  QApplication::sendEvent(surface, &move);
  result.moved = move.isAccepted();
  if (drop && result.moved) {
    QDropEvent dropEvent(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(surface, &dropEvent);
    result.dropped = dropEvent.isAccepted();
  } else {
    QDragLeaveEvent leave;
    QApplication::sendEvent(surface, &leave);
  }
  return result;
}

class BoardsArrangeTest : public BoardsPageTest {
 protected:
  void TearDown() override {
    // The runner is set through a free function and outlives the test. The lambdas installed here
    // capture local variables by reference, so one left in place would be called with dead
    // references by a later drag.
    setBoardDragRunner({});
    BoardsPageTest::TearDown();
  }
  BoardLanesView* lanes() const { return page->lanesView(); }
  const TaskBoard& board(const QString& id, const QString& spaceId = "workspace-default") const {
    for (const TaskBoard& b : space(spaceId).boards) {
      if (b.id == id) return b;
    }
    // A reference must be returned even for an unknown id, so this empty board is static. It has
    // no tasks, so task() needs a board and an index that exist.
    static const TaskBoard none;
    return none;
  }
  TaskItem task(const QString& boardId, int index) const { return board(boardId).tasks[index]; }
  // The caller owns the result: pass it to deliver() or keep it in a unique_ptr. The page names
  // the source window of the drag. The last field of the item stays empty for a drag from the
  // lanes; drags between quadrant sections put the index of the entry there.
  QMimeData* taskDrag(const QString& boardId, int index, QPoint grab = {}) const {
    return encodeTaskDrag({"workspace-default", boardId, task(boardId, index), std::nullopt}, page, grab);
  }
  QMimeData* boardDrag(const QString& boardId, QPoint grab = {}) const {
    return encodeBoardDrag({"workspace-default", board(boardId)}, page, grab);
  }
  // A point of a task card, in the lanes' coordinates, at that fraction of its height.
  QPoint onTask(const QString& boardId, int shown, double fraction) const {
    // The row is counted as shown on the card, whereas task() takes the index in the stored list.
    BoardTaskListView* list = card(boardId)->taskList();
    const QRect row = list->taskRect(shown);
    return list->mapTo(lanes(), QPoint(row.center().x(), row.top() + int(row.height() * fraction)));
  }
  // Reads the file as it is now, so wait for waitForPersistIdle first or the old columns may come
  // back. The argument is the folder of the space on disk, not its id.
  QList<QStringList> storedColumns(const QString& folder = "默认") const {
    QList<QStringList> columns;
    const Json meta = readJsonFile(file("boards/" + folder + "/meta.json"));
    for (const Json& column : meta["boardColumns"]) {
      QStringList ids;
      for (const Json& id : column) ids.append(QString::fromStdString(id.get<std::string>()));
      columns.append(ids);
    }
    return columns;
  }
  BoardSpacesPane* pane() const { return qobject_cast<BoardSpacesPane*>(shell->middlePaneFor(WorkspaceRoute::boards)); }
  void enterQuadrant() {
    QTest::mouseClick(page->viewModeButton(BoardsPageViewMode::quadrant), Qt::LeftButton);
    // The rectangles of sections and cards are used right after this, so the view has to be on
    // screen first.
    QTRY_TRUE(page->quadrantView()->isVisible());
  }
  QStringList pills() const {
    QStringList texts;
    // The order is important and urgent, important only, urgent only, neither; the expected lists
    // in the tests rely on it.
    for (QuadrantSectionCard* section : page->quadrantView()->sections()) texts.append(section->pill()->text());
    return texts;
  }
};

TEST_F(BoardsArrangeTest, TaskOnTheLowerHalfOfAnotherBoardsCardLandsAfterItMovesItsFolderAndIsSelected) {
  const QString moved = "task-ia";
  ASSERT_EQ(task("board-mvp", 1).id, moved);
  ASSERT_TRUE(QFileInfo::exists(file("boards/默认/MVP 发布/梳理入口信息架构/content.txt")));
  // The pointer holds the dragged card 10 below its top: the image's corner decides the half.
  const QPoint at = onTask("board-personal", 0, 0.9);
  const Delivery delivery = deliver(lanes(), taskDrag("board-mvp", 1, QPoint(5, 10)), at);
  EXPECT_TRUE(delivery.dropped);
  QTRY_EQ(taskIds(board("board-personal")), (QStringList{"task-review", moved}));
  EXPECT_EQ(taskIds(board("board-mvp")), QStringList{"task-proto"});
  EXPECT_EQ(BoardsUiState::of(shell->services()).selectedTaskId(), moved);
  // The move on disk follows the change of state, so the folder checks have to wait for it.
  await(controller.waitForPersistIdle());
  EXPECT_TRUE(QFileInfo::exists(file("boards/默认/每周复盘/梳理入口信息架构/content.txt")));
  // The folder must move and not be copied, or the task would be stored under both boards.
  EXPECT_FALSE(QFileInfo::exists(file("boards/默认/MVP 发布/梳理入口信息架构")));
  EXPECT_EQ(lanes()->dropHover().kind, BoardDropHover::Kind::none) << "the hover ends with the drop";
}

TEST_F(BoardsArrangeTest, TaskTargetsFollowTheImageCornerAndRefuseWhatTheyCannotTake) {
  // Upper half of a card: the indicator stands above it while the task hovers.
  Delivery hovering = deliver(lanes(), taskDrag("board-mvp", 0), onTask("board-desktop", 1, 0.3), false);
  EXPECT_TRUE(hovering.moved);
  // A pointer low on the card but an image corner above its middle still means "before".
  const QPoint low = onTask("board-desktop", 1, 0.95);
  // With a row of height h the pointer is at 0.95h and the grab offset is 0.9h, so the corner lies
  // at 0.05h, in the upper half. A test by the pointer alone would give "after".
  const QPoint grab(0, int(card("board-desktop")->taskList()->taskRect(1).height() * 0.9));
  const BoardDropHover hover = lanes()->taskTargetAt(low, low - grab);
  EXPECT_EQ(hover.kind, BoardDropHover::Kind::taskCard);
  EXPECT_EQ(hover.taskPlacement, TaskDropPlacement::before);
  // A task over a board's header finds no target: it is refused and nothing changes.
  const QPoint header = card("board-desktop")->nameLabel()->mapTo(lanes(), QPoint(4, 4));
  // Kept for comparison with the state after all the refused drags below.
  const auto before = controller.state().workspaces;
  EXPECT_FALSE(deliver(lanes(), taskDrag("board-mvp", 0), header).dropped);
  // The same drag from another window, or from elsewhere, is refused at the door.
  QWidget stranger;
  EXPECT_FALSE(deliver(lanes(),
                       encodeTaskDrag({"workspace-default", "board-mvp", task("board-mvp", 0), std::nullopt},
                                      &stranger, {}),
                       onTask("board-personal", 0, 0.9))
                   .entered);
  // The type and the outer fields look right, but the window is an unknown name and the item is
  // empty.
  auto* foreign = new QMimeData;
  foreign->setData("application/x-verdalis-task", R"({"window":"x","grabX":0,"grabY":0,"item":{}})");
  EXPECT_FALSE(deliver(lanes(), foreign, onTask("board-personal", 0, 0.9)).entered);
  // Runs whatever a refused drag might have queued, so that a late change would show in the
  // comparison.
  QApplication::processEvents();
  EXPECT_EQ(controller.state().workspaces, before);
}

TEST_F(BoardsArrangeTest, TaskDroppedOnABoardsDropAreaGoesToItsEnd) {
  BoardWorkspaceCard* target = card("board-personal");
  const QPoint area = target->mapTo(lanes(), QPoint(target->width() / 2, target->height() - 4));
  // The events are sent by hand because the hover is inspected between enter and drop. The test
  // keeps the data alive over both.
  std::unique_ptr<QMimeData> data(taskDrag("board-mvp", 0));
  QDragEnterEvent enter(area, Qt::MoveAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(lanes(), &enter);
  EXPECT_EQ(lanes()->dropHover().kind, BoardDropHover::Kind::taskArea);
  QTRY_EQ(target->taskDropArea()->accessibleName(), "放入此看板");
  // The drop rectangle is read again here, after the hover has changed the area.
  QDropEvent drop(QPointF(target->mapTo(lanes(), target->taskDropRect().center())), Qt::MoveAction, data.get(),
                  Qt::LeftButton, {});
  QApplication::sendEvent(lanes(), &drop);
  QTRY_EQ(taskIds(board("board-personal")), (QStringList{"task-review", "task-proto"}));
  // A board that shows no task offers its area with the hint.
  BoardsActions(controller).deleteTask("workspace-default", "board-mvp", "task-ia");
  QTRY_EQ(card("board-mvp")->taskDropArea()->accessibleName(), "把任务拖到这里，或先创建一个任务");
  EXPECT_GE(card("board-mvp")->taskDropArea()->height(), 42);
}

TEST_F(BoardsArrangeTest, BoardDroppedBeforeItselfKeepsTheColumnsAndStillPersists) {
  // Two boards share a column, so a wrong handling of the dragged board's own index would show as
  // a swapped order.
  TaskWorkspace shared = space();
  shared.boardColumns = {{"board-mvp", "board-desktop"}, {"board-personal"}};
  setSpaces({shared});
  QTRY_EQ(page->boardCards().size(), 3);
  BoardWorkspaceCard* own = card("board-desktop");
  // The point is 10 pixels below the card's top, in its upper half. The drag has no grab offset,
  // so pointer and image corner are the same point.
  const QPoint at = own->geometry().topLeft() + QPoint(own->width() / 2, 10);
  EXPECT_EQ(lanes()->boardTargetAt(at, at).boardPlacement, BoardDropPlacement::before);
  EXPECT_TRUE(deliver(lanes(), boardDrag("board-desktop"), at).dropped);
  // The columns do not change, so the board becoming active is what shows that the drop was
  // handled.
  QTRY_EQ(controller.state().activeBoardId, "board-desktop");
  await(controller.waitForPersistIdle());
  EXPECT_EQ(storedColumns(), (QList<QStringList>{{"board-mvp", "board-desktop"}, {"board-personal"}}));
  EXPECT_EQ(readJsonFile(file("settings/ui_state.json"))["activeBoardId"], "board-desktop");
}

// A board card's title area is its grip: named, reached by Tab, and it moves the board one
// place in its column or one column sideways by arrow key and by accessible action, as a drop
// there would; the keyboard stays on the moved board.
TEST_F(BoardsArrangeTest, TheBoardGripMovesTheBoardByKeyAndByAccessibleAction) {
  TaskWorkspace shared = space();
  shared.boardColumns = {{"board-mvp", "board-desktop"}, {"board-personal"}};
  setSpaces({shared});
  QTRY_EQ(page->boardCards().size(), 3);
  QWidget* grip = card("board-desktop")->grip();
  ASSERT_NE(grip, nullptr);
  EXPECT_EQ(grip->accessibleName(), QStringLiteral("拖动排序"));
  EXPECT_TRUE(grip->focusPolicy() & Qt::TabFocus);
  // An ASSERT in a lambda leaves just the lambda, not the test. The loop below then still compares
  // the columns of that step.
  const auto act = [&](const QString& boardId, const QString& action) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(card(boardId)->grip());
    ASSERT_TRUE(iface && iface->actionInterface());
    ASSERT_TRUE(iface->actionInterface()->actionNames().contains(action));
    iface->actionInterface()->doAction(action);
  };
  using Columns = QList<QStringList>;
  struct Step {
    const char* what;
    std::function<void()> run;
    Columns expected;
  };
  // Keyboard focus belongs to the active window; without this the focus checks below could not
  // find the grip.
  QApplication::setActiveWindow(&window);
  const auto key = [&](Qt::Key k) {
    return [this, k] {
      // The card is looked up when the step runs, since an earlier move may have replaced its
      // widget.
      QWidget* own = card("board-desktop")->grip();
      own->setFocus(Qt::TabFocusReason);
      QTest::keyClick(own, k);
    };
  };
  // Each step starts from the columns the one before it left, so their order matters. A sideways
  // move keeps the row: from the top of column one, Right puts the board at the top of column two.
  // Past the last column it opens a new one, and a column left empty disappears, so a board alone
  // in the last column has nowhere further right to go. The final step restores the first
  // arrangement.
  const Step steps[] = {
      {"Down on the last of its column", key(Qt::Key_Down), {{"board-mvp", "board-desktop"}, {"board-personal"}}},
      {"Up", key(Qt::Key_Up), {{"board-desktop", "board-mvp"}, {"board-personal"}}},
      {"Right", key(Qt::Key_Right), {{"board-mvp"}, {"board-desktop", "board-personal"}}},
      {"下移", [&] { act("board-desktop", "下移"); }, {{"board-mvp"}, {"board-personal", "board-desktop"}}},
      {"右移 past the last column",
       [&] { act("board-desktop", "右移"); },
       {{"board-mvp"}, {"board-personal"}, {"board-desktop"}}},
      {"右移 alone in the last column",
       [&] { act("board-desktop", "右移"); },
       {{"board-mvp"}, {"board-personal"}, {"board-desktop"}}},
      {"左移 alone in its column",
       [&] { act("board-desktop", "左移"); },
       {{"board-mvp"}, {"board-desktop", "board-personal"}}},
      {"上移 at the top", [&] { act("board-desktop", "上移"); }, {{"board-mvp"}, {"board-desktop", "board-personal"}}},
      {"Left", key(Qt::Key_Left), {{"board-desktop", "board-mvp"}, {"board-personal"}}},
      {"Down", key(Qt::Key_Down), {{"board-mvp", "board-desktop"}, {"board-personal"}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    QTRY_EQ(space().boardColumns, step.expected);
    // Picks out the steps run by key, whose names start with a capital. Read as Latin-1, the first
    // byte of the Chinese names is a small letter such as å, so the steps run by accessible action
    // skip the focus check.
    if (QString::fromLatin1(step.what).at(0).isUpper()) {
      EXPECT_EQ(QApplication::focusWidget(), card("board-desktop")->grip()) << "the keyboard stays on the board";
    }
  }
  await(controller.waitForPersistIdle());
  EXPECT_EQ(storedColumns(), (Columns{{"board-mvp", "board-desktop"}, {"board-personal"}}));
}

TEST_F(BoardsArrangeTest, BoardOnAnEmptyLaneBecomesTheLastColumnAndLanesShowWhereItGoes) {
  const QList<QRect> laneRects = lanes()->laneRects();
  // Three boards fill three lanes, and the test needs a fourth, empty one at index 3.
  ASSERT_GE(laneRects.size(), 4);
  // Held over an occupied lane below its card: the insert indicator shows after the card.
  const QRect mvp = card("board-mvp")->geometry();
  Delivery holding = deliver(lanes(), boardDrag("board-personal"), QPoint(mvp.center().x(), mvp.bottom() + 40), false);
  EXPECT_TRUE(holding.moved);
  const QPoint empty = laneRects[3].center();
  const BoardDropHover overEmpty = lanes()->boardTargetAt(empty, empty);
  EXPECT_EQ(overEmpty.kind, BoardDropHover::Kind::emptyLane);
  EXPECT_TRUE(deliver(lanes(), boardDrag("board-mvp"), empty).dropped);
  // The first column vanishes with its only board, so the others move up and the dropped board is
  // third, not fourth.
  QTRY_EQ(space().boardColumns, (QList<QStringList>{{"board-desktop"}, {"board-personal"}, {"board-mvp"}}));
  await(controller.waitForPersistIdle());
  EXPECT_EQ(storedColumns(), (QList<QStringList>{{"board-desktop"}, {"board-personal"}, {"board-mvp"}}));
}

TEST_F(BoardsArrangeTest, LaneHoverOpensTheInsertSlotAtTheIndexOfTheImageCorner) {
  TaskWorkspace shared = space();
  shared.boardColumns = {{"board-mvp", "board-desktop"}, {"board-personal"}};
  setSpaces({shared});
  QTRY_EQ(page->boardCards().size(), 3);
  const QRect lane = lanes()->laneRects()[0];
  const QRect last = card("board-desktop")->geometry();
  std::unique_ptr<QMimeData> data(boardDrag("board-personal"));
  // The point lies in the first lane, 30 pixels below its last card. The boards there have the
  // indexes 0 and 1, so the insert index is 2.
  const QPoint below(lane.center().x(), last.bottom() + 30);
  QDragEnterEvent enter(below, Qt::MoveAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(lanes(), &enter);
  EXPECT_EQ(lanes()->dropHover().kind, BoardDropHover::Kind::lane);
  EXPECT_EQ(lanes()->dropHover().insertIndex, 2);
  ASSERT_TRUE(lanes()->indicatorRect().has_value());
  // The slot opens over 120 ms: the indicator ends up below the last card.
  QTRY_TRUE(lanes()->indicatorRect()->top() > last.bottom());
  // The hover has to be cleared by a leave too, not just by a drop.
  QDragLeaveEvent leave;
  QApplication::sendEvent(lanes(), &leave);
  EXPECT_EQ(lanes()->dropHover().kind, BoardDropHover::Kind::none);
}

TEST_F(BoardsArrangeTest, DragSourcesCarryTheItemWithItsGrabOffsetAndImage) {
  QString seen;
  QSize image;
  QPoint hot;
  bool ghost = false;
  // The runner is called while the mouse move is being handled, so its results are ready as soon
  // as sendEvent returns. It takes over the data, and decoding against the source widget checks
  // that the drag names this window.
  setBoardDragRunner([&](QWidget* source, QMimeData* data, const QPixmap& pixmap, QPoint hotSpot) {
    std::unique_ptr<QMimeData> owned(data);
    if (const auto task = decodeTaskDrag(data, source)) seen = "task:" + task->item.task.id + "@" + task->item.boardId;
    if (const auto b = decodeBoardDrag(data, source)) seen = "board:" + b->item.board.id + "@" + b->item.workspaceId;
    // Dividing by the pixel ratio gives the size in logical pixels, so the expected widths hold on
    // scaled screens as well.
    image = pixmap.size() / pixmap.devicePixelRatio();
    hot = hotSpot;
    // Has to be read during the drag, since the effect is gone again once the runner returns.
    ghost = card("board-mvp")->graphicsEffect() != nullptr;
  });
  BoardTaskListView* list = card("board-mvp")->taskList();
  const QPoint press = list->taskRect(1).topLeft() + QPoint(20, 12);
  QTest::mousePress(list, Qt::LeftButton, {}, press);
  // Built by hand so that the left button counts as held during the move. The 30 pixels are more
  // than Qt's default start distance for a drag.
  QMouseEvent move(QEvent::MouseMove, press + QPoint(0, 30), list->mapToGlobal(press + QPoint(0, 30)), Qt::NoButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(list, &move);
  EXPECT_EQ(seen, "task:task-ia@board-mvp");
  EXPECT_EQ(image.width(), 264);
  EXPECT_EQ(hot, QPoint(20, 12));
  // Without the drag, press and release on a card would be a click and would select the task.
  QTest::mouseRelease(list, Qt::LeftButton, {}, press + QPoint(0, 30));
  EXPECT_FALSE(BoardsUiState::of(shell->services()).selectedTaskId().has_value()) << "a drag is no click";

  BoardWorkspaceCard* source = card("board-mvp");
  // The grab point is in the card's own coordinates, so it must come back unchanged as the hot
  // spot of the image.
  const QPoint grab = source->metaLabel()->mapTo(source, QPoint(2, 2));
  QTest::mousePress(source, Qt::LeftButton, {}, grab);
  QMouseEvent boardMove(QEvent::MouseMove, grab + QPoint(40, 0), source->mapToGlobal(grab + QPoint(40, 0)),
                        Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(source, &boardMove);
  EXPECT_EQ(seen, "board:board-mvp@workspace-default");
  EXPECT_EQ(image.width(), 312);
  EXPECT_EQ(hot, grab);
  EXPECT_TRUE(ghost) << "the card left in place is faint while it is dragged";
  EXPECT_EQ(source->graphicsEffect(), nullptr);
}

TEST_F(BoardsArrangeTest, QuadrantSectionsCountTheSeedAfterThePromotion) {
  enterQuadrant();
  // The sections together hold five open tasks, three of them in the important and urgent one.
  EXPECT_EQ(pills(), (QStringList{"3 项待办", "0 项待办", "2 项待办", "0 项待办"}));
  QuadrantSectionCard* urgent = page->quadrantView()->section("importantUrgent");
  EXPECT_EQ(urgent->titleLabel()->text(), "重要且紧急");
  EXPECT_EQ(urgent->addButton()->accessibleName(), "添加任务");
  // task-shell keeps its quadrant order 1 after those with 0; then due texts decide.
  QStringList order;
  for (const QuadrantTaskEntry& e : urgent->taskList()->entries()) order.append(e.task.id);
  EXPECT_EQ(order, (QStringList{"task-ia", "task-proto", "task-shell"}));
  EXPECT_EQ(page->quadrantView()->section("importantNotUrgent")->taskList()->dropAreaText(), "拖到这里放入当前象限");
}

TEST_F(BoardsArrangeTest, TaskDroppedIntoAnotherSectionTakesItsImportanceAndUrgency) {
  enterQuadrant();
  BoardsQuadrantView* view = page->quadrantView();
  QuadrantTaskListView* target = view->section("importantNotUrgent")->taskList();
  const QPoint at = target->mapTo(view, target->dropAreaRect().center());
  const QuadrantTaskEntry entry = view->section("importantUrgent")->taskList()->entries()[1];
  ASSERT_EQ(entry.task.id, "task-proto");
  // The 1 is the entry's index in the section it comes from.
  auto* data = encodeTaskDrag({entry.workspaceId, entry.boardId, entry.task, 1}, page, {});
  EXPECT_TRUE(deliver(view, data, at).dropped);
  QTRY_EQ(pills(), (QStringList{"2 项待办", "1 项待办", "2 项待办", "0 项待办"}));
  await(controller.waitForPersistIdle());
  const QString content = readFileText(file("boards/默认/MVP 发布/完成桌面端 HTML 原型/content.txt"));
  // The section's two values must be in the task's own file, since the quadrant is worked out from
  // them.
  EXPECT_TRUE(content.contains("importance: high\nurgency: low\n")) << content.toStdString();

  // Onto the lower half of the first card of the urgent section: after it, at index 1.
  QuadrantTaskListView* urgent = view->section("importantUrgent")->taskList();
  const QRect first = urgent->cardRect(0);
  const QPoint lower = urgent->mapTo(view, QPoint(first.center().x(), first.bottom() - 2));
  const QuadrantTaskEntry back = target->entries()[0];
  EXPECT_TRUE(deliver(view, encodeTaskDrag({back.workspaceId, back.boardId, back.task, 0}, page, {}), lower).dropped);
  QTRY_EQ(pills()[0], "3 项待办");
  QStringList order;
  for (const QuadrantTaskEntry& e : urgent->entries()) order.append(e.task.id);
  EXPECT_EQ(order.indexOf("task-proto"), 1);
  // A board is nothing the quadrant view takes.
  EXPECT_FALSE(deliver(view, encodeBoardDrag({"workspace-default", board("board-mvp")}, page, {}), lower).entered);
}

// Counts the paints each watched widget gets.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The first paint of a widget creates its entry at 0. A widget that was never painted has
    // none, and value() then gives 0 as well.
    if (event->type() == QEvent::Paint) ++counts[watched];
    // Returning false passes the event on, so the widgets still paint as usual.
    return false;
  }
  QHash<QObject*, int> counts;
};

TEST_F(BoardsArrangeTest, ADropRepaintsTheTwoSectionsItChangedOnly) {
  enterQuadrant();
  BoardsQuadrantView* view = page->quadrantView();
  // Paints left over from opening the view are run off before the counter is installed.
  QApplication::processEvents();
  PaintCounter paints;
  for (QuadrantSectionCard* section : view->sections()) section->taskList()->installEventFilter(&paints);
  QuadrantTaskListView* from = view->section("importantUrgent")->taskList();
  QuadrantTaskListView* to = view->section("importantNotUrgent")->taskList();
  const QList<QuadrantSectionCard*> sections = view->sections();
  QuadrantTaskListView* other = view->section("notImportantUrgent")->taskList();
  // A QList copy shares its storage with the original. The comparison of data pointers below
  // therefore shows whether the section got a new list, even one with equal contents.
  const QList<QuadrantTaskEntry> otherEntries = other->entries();
  const QuadrantTaskEntry entry = from->entries()[1];
  auto* data = encodeTaskDrag({entry.workspaceId, entry.boardId, entry.task, 1}, page, {});
  EXPECT_TRUE(deliver(view, data, to->mapTo(view, to->dropAreaRect().center())).dropped);
  QTRY_EQ(pills(), (QStringList{"2 项待办", "1 项待办", "2 项待办", "0 项待办"}));
  QTRY_TRUE(paints.counts.value(from) > 0 && paints.counts.value(to) > 0);
  // One more round, so that a late paint of an untouched section would still be counted.
  QApplication::processEvents();
  EXPECT_EQ(paints.counts.value(other), 0);
  EXPECT_EQ(paints.counts.value(view->section("notImportantNotUrgent")->taskList()), 0);
  // The same section widgets, and the untouched section was handed nothing new.
  EXPECT_EQ(view->sections(), sections);
  EXPECT_EQ(view->section("notImportantUrgent")->taskList(), other);
  EXPECT_EQ(other->entries().constData(), otherEntries.constData());
  EXPECT_EQ(to->entries().last().task.id, entry.task.id);
}

TEST_F(BoardsArrangeTest, QuadrantCardOpensInTheBoardViewAndOffersTheTaskMenu) {
  enterQuadrant();
  QuadrantTaskListView* list = page->quadrantView()->section("notImportantUrgent")->taskList();
  // The menu opens on the press, without waiting for a release.
  QTest::mousePress(list, Qt::LeftButton, {}, list->menuRect(0).center());
  ASSERT_TRUE(list->openMenu());
  EXPECT_EQ(actionTexts(list->openMenu()), (QStringList{"排入日程", "编辑", "删除"}))
      << "the schedule offers its action from the start";
  // An open popup would take the click meant for the card.
  list->openMenu()->close();
  // Read before the click, which leaves the quadrant view.
  const QString id = list->entries()[0].task.id;
  QTest::mouseClick(list, Qt::LeftButton, {}, list->cardRect(0).center());
  QTRY_EQ(BoardsUiState::of(shell->services()).viewMode(), BoardsPageViewMode::boards);
  EXPECT_EQ(BoardsUiState::of(shell->services()).selectedTaskId(), id);
  QTRY_TRUE(page->lanesView()->isVisible());
}

TEST_F(BoardsArrangeTest, AddingInASectionWithoutAnyBoardToastsAndOpensNoEditor) {
  // The space has neither boards nor columns, so there is nowhere to put a new task.
  TaskWorkspace bare{"workspace-default", "默认", "", {}, {}};
  setSpaces({bare});
  auto creating = boards_prompts::createTaskForQuadrant(shell->services(), page, bare, "importantNotUrgent");
  await(std::move(creating));
  QTRY_EQ(toast(), "请先在可见空间中创建一个看板。");
  EXPECT_TRUE(window.findChildren<TaskEditorDialog*>().isEmpty());
}

TEST_F(BoardsArrangeTest, SpacesPaneCreatesCountsRefusesTheLastDeleteAndReordersByTheGrip) {
  BoardSpacesPane* spaces = pane();
  ASSERT_NE(spaces, nullptr);
  EXPECT_EQ(spaces->countLabel()->text(), "1 个空间");
  EXPECT_EQ(spaces->rowFor("workspace-default")->tile()->subtitleLabel()->text(), "3 个看板");
  for (const char* region : {"boards-menu-top-region", "boards-menu-header-region", "boards-menu-create-workspace"}) {
    EXPECT_NE(spaces->findChild<QWidget*>(region), nullptr) << region;
  }

  // The last space: the confirmation shows, and confirming it is refused.
  WorkspaceSelectionTile* tile = spaces->rowFor("workspace-default")->tile();
  QTest::mouseClick(tile->menuButton(), Qt::LeftButton);
  QTRY_TRUE(tile->openMenu() && tile->openMenu()->isVisible());
  actionNamed(tile->openMenu(), "删除")->trigger();
  tile->openMenu()->close();
  QDialog* confirm = nullptr;
  // The search is repeated until the dialog is visible, and the assignment inside the condition
  // keeps the pointer for the steps below. Hidden dialogs are passed over, as they can remain
  // children of the window.
  QTRY_TRUE((confirm = [&]() -> QDialog* {
    for (QDialog* d : window.findChildren<QDialog*>()) {
      if (d->isVisible() && d->windowTitle() == "删除空间") return d;
    }
    return nullptr;
  }()));
  QTest::mouseClick(findButton(confirm, "删除"), Qt::LeftButton);
  QTRY_EQ(toast(), "至少需要保留一个空间。");
  // The refusal must come before anything is deleted on disk.
  EXPECT_TRUE(QFileInfo(file("boards/默认")).isDir());

  QTest::mouseClick(spaces->createButton(), Qt::LeftButton);
  QDialog* dialog = nullptr;
  QTRY_TRUE((dialog = waitForDialog<QDialog>(&window, "workspaceDialog")));
  EXPECT_EQ(dialog->windowTitle(), "新建空间");
  auto* name = dialog->findChild<QLineEdit*>("workspaceNameInput");
  QTest::keyClicks(name, "   ");
  QTest::mouseClick(findButton(dialog, "创建"), Qt::LeftButton);
  EXPECT_TRUE(dialog->isVisible()) << "a blank name keeps the dialog open";
  // The spaces typed before are still in the field and would become part of the name.
  name->clear();
  QTest::keyClicks(name, "Ops");
  QTest::mouseClick(findButton(dialog, "创建"), Qt::LeftButton);
  QTRY_EQ(spaces->countLabel()->text(), "2 个空间");
  ASSERT_EQ(spaces->list()->rows().size(), 2);
  EXPECT_TRUE(spaces->list()->rows()[1]->tile()->selected()) << "the new space becomes the current one";
  EXPECT_EQ(spaces->list()->rows()[1]->tile()->subtitleLabel()->text(), "0 个看板");

  // A grip drag of the first row to the end of the list.
  BoardSpaceListView* list = spaces->list();
  QList<QString> seen;
  // The runner delivers the drop itself, in the middle of the grip's mouse move, as a real drag
  // would do. deliver() frees the data it is handed. The end point is 6 pixels below the last row,
  // so the row goes behind it.
  setBoardDragRunner([&](QWidget*, QMimeData* data, const QPixmap&, QPoint) {
    const QPoint end(list->width() / 2, list->rows().back()->geometry().bottom() + 6);
    const Delivery d = deliver(list, data, end);
    seen.append(d.dropped ? "dropped" : "refused");
  });
  WorkspaceGripHandle* grip = list->rows()[0]->grip();
  QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(5, 5));
  // The pointer moves 35 pixels down with the left button held, far enough to start a drag.
  QMouseEvent move(QEvent::MouseMove, QPoint(5, 40), grip->mapToGlobal(QPoint(5, 40)), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(grip, &move);
  EXPECT_EQ(seen, QList<QString>{"dropped"});
  QTRY_EQ(space(controller.state().workspaces->at(1).id).name, "默认");
  await(controller.waitForPersistIdle());
  const Json order = readJsonFile(file("boards/meta.json"))["workspaceOrder"];
  ASSERT_EQ(order.size(), 2u);
  // The default space was first and has to be stored last, behind the new one.
  EXPECT_EQ(order[1], "workspace-default");
}

TEST_F(BoardsArrangeTest, BoardOnItsOwnSpaceRowIsRefusedAndOnAnotherEndsItsLastColumn) {
  BoardsActions(controller).createWorkspace("Ops", "");
  const QString ops = controller.state().workspaces->back().id;
  // Creating a space makes it current, so the default one is selected again to have its boards on
  // the page.
  BoardsActions(controller).selectWorkspace("workspace-default");
  QTRY_EQ(pane()->list()->rows().size(), 2);
  QTRY_EQ(page->boardCards().size(), 3);
  // Before layout a row may still lie at the top, and its centre would then fall on the first row.
  // The second row is used once its position is below 0.
  QTRY_TRUE(pane()->rowFor(ops)->isVisible() && pane()->rowFor(ops)->y() > 0);
  BoardSpaceListView* list = pane()->list();
  BoardSpaceRow* own = pane()->rowFor("workspace-default");
  BoardSpaceRow* other = pane()->rowFor(ops);

  // The list takes board drags as such, so the enter is accepted. The refusal comes with the move,
  // which depends on the row under the pointer.
  const Delivery refused = deliver(list, boardDrag("board-mvp"), own->geometry().center(), false);
  EXPECT_TRUE(refused.entered);
  EXPECT_FALSE(refused.moved);
  EXPECT_FALSE(own->boardHovered()) << "no frame on the space the board comes from";

  // Sent by hand to see the row's frame between enter and drop; the drop has to remove it.
  std::unique_ptr<QMimeData> data(boardDrag("board-mvp"));
  QDragEnterEvent enter(other->geometry().center(), Qt::MoveAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(list, &enter);
  EXPECT_TRUE(other->boardHovered());
  QDropEvent drop(QPointF(other->geometry().center()), Qt::MoveAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(list, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_FALSE(other->boardHovered());
  QTRY_EQ(space(ops).boards.size(), 1);
  // The target space was empty, so the moved board forms its first and last column.
  EXPECT_EQ(space(ops).boardColumns, (QList<QStringList>{{"board-mvp"}}));
  QTRY_EQ(page->boardCards().size(), 2);
  await(controller.waitForPersistIdle());
  // The board's folder now lies in the folder of the other space.
  EXPECT_TRUE(QFileInfo(file("boards/Ops/MVP 发布")).isDir());
}

}  // namespace
