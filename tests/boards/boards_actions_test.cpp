/*
 * Runs board, task and space actions against a real workspace controller and checks the state they
 * leave and, in several tests, the files saved from it. A test builds its start state with the
 * small record makers and setSpaces, which waits until that state is saved; an action from
 * boards() then replaces the state held by the controller. The new state can be checked at once,
 * but files may only be read after waitForPersistIdle has been awaited. References from spaceOf
 * point into the current state, so they are fetched again once another action has replaced it.
 */
#include <QSignalSpy>

#include "app/state/workspace_controller.h"
#include "app/state/workspace_seed.h"
#include "features/boards/boards_actions.h"
#include "model/boards/boards_seed.h"
#include "model/schedule/schedule_event.h"
#include "support/data_root_fixture.h"
#include "support/records.h"

namespace {

using Actions = BoardsActions;

// The id doubles as the title, so a task's folder on disk carries its id. An order left out stays
// unset, which is not the same as 0, the first place in a quadrant.
TaskItem item(const QString& id, std::optional<qint64> order = std::nullopt, const QString& importance = "low",
              const QString& urgency = "low") {
  TaskItem t = makeTask(id, id);
  t.importance = importance;
  t.urgency = urgency;
  t.quadrantOrder = order;
  return t;
}

// The id is also the name, so board "b" of space "w" is saved under boards/w/b.
TaskBoard board(const QString& id, QList<TaskItem> tasks = {}) { return TaskBoard{id, id, {}, {}, tasks}; }

// Columns left out are derived from the boards. A list that is passed in is stored as it stands,
// even an empty one, which is how a test gets a space that has boards but no columns.
TaskWorkspace space(const QString& id, QList<TaskBoard> boards, std::optional<QList<QStringList>> columns = {}) {
  TaskWorkspace w;
  w.id = id;
  w.name = id;
  w.boards = boards;
  w.boardColumns = columns ? *columns : normalizeTaskBoardColumns({}, boards);
  return w;
}

// The done flag is left at its default, so a true value found later comes from the action under
// test.
ScheduleEvent linkedEvent(const QString& id, const QString& taskId, const QString& date = "2026-04-01") {
  return ScheduleEvent{.id = id, .linkedTaskId = taskId, .date = date, .time = "10:00", .title = id, .type = "待办"};
}

QStringList spaceIds(const WorkspaceState& state) {
  QStringList out;
  for (const TaskWorkspace& w : listItems(state.workspaces)) out.append(w.id);
  return out;
}

// Returns a reference into the state's own list, so it must not be used after the state has let go
// of that list. A missing id is a non-fatal failure, and the static empty space gives the caller
// something valid to read until the test ends.
const TaskWorkspace& spaceOf(const WorkspaceState& state, const QString& id) {
  for (const TaskWorkspace& w : listItems(state.workspaces)) {
    if (w.id == id) return w;
  }
  static const TaskWorkspace none;
  ADD_FAILURE() << "no space " << id.toStdString();
  return none;
}

// Gathers the numbers across all boards of the space, because a quadrant's numbering runs over
// board borders. A task without an order shows as -1, which cannot be mistaken for a real place
// such as 0.
QHash<QString, qint64> orders(const TaskWorkspace& w) {
  QHash<QString, qint64> out;
  for (const TaskBoard& b : w.boards) {
    for (const TaskItem& t : b.tasks) out.insert(t.id, t.quadrantOrder.value_or(-1));
  }
  return out;
}

// Holds one controller per test. As a member it is built after the DataRootTest base and destroyed
// before it, so the base is there for as long as the controller lives.
class BoardsActionsTest : public DataRootTest {
 protected:
  // Loads first and then saves, waiting for both, so a test starts with no load or write of its
  // own still running.
  BoardsActionsTest() {
    await(controller_.load());
    await(controller_.persist());
  }
  // Waits for pending writes before the members and the base are torn down; otherwise a save could
  // still be running while they go away.
  ~BoardsActionsTest() override { await(controller_.waitForPersistIdle()); }

  // Puts the given spaces, selection and events in place of the current ones and returns only when
  // they are on disk. Tests that compare file stamps or folders rely on that wait, since a late
  // write of the start state would look like the action's own. With active and board left out, the
  // selection is empty, so a selected id seen later was set by the action.
  void setSpaces(std::vector<TaskWorkspace> spaces, const QString& active = {}, const QString& board = {},
                 std::vector<ScheduleEvent> events = {}) {
    controller_.replaceState(controller_.state().copyWith({.activeWorkspaceId = active,
                                                           .activeBoardId = board,
                                                           .workspaces = makeSharedList(std::move(spaces)),
                                                           .events = makeSharedList(std::move(events))}));
    controller_.notifyAndPersist();
    await(controller_.waitForPersistIdle());
  }
  const WorkspaceState& state() const { return controller_.state(); }
  // Makes a new action object on each call; what lasts between calls lives in controller_, so
  // several calls in a row build on each other.
  Actions boards() { return BoardsActions(controller_); }

  WorkspaceController controller_;
};

// The return values differ in sense: createBoard, deleteBoard, selectWorkspace and
// reorderWorkspaces give something true when they refuse, deleteWorkspace gives false, and the
// counting actions give 0.
TEST_F(BoardsActionsTest, RefusalsKeepTheVeryStateAndWriteNothing) {
  setSpaces({space("w1", {board("b1", {item("t1")}), board("b2")}), space("w2", {board("b3")})}, "w1", "b1");
  struct Case {
    const char* name;
    std::function<void(Actions)> run;
  };
  // The ids are chosen so that just one thing is wrong in a case: b2 exists but belongs to w1, b3
  // belongs to w2, and new index 3 lies beyond the end of two spaces.
  const std::vector<Case> cases = {
      {"blank space name", [](Actions a) { a.createWorkspace("  ", "x"); }},
      {"blank rename of space", [](Actions a) { a.renameWorkspace("w1", " ", "x"); }},
      {"blank board name", [](Actions a) { a.renameBoard("w1", "b1", "\t"); }},
      {"clear without completed", [](Actions a) { EXPECT_EQ(a.clearCompletedTasks("w1", "b1"), 0); }},
      {"update of a missing task", [](Actions a) { a.updateTask("w1", "b1", "nope", "", "", {"T"}); }},
      {"update to a missing space", [](Actions a) { a.updateTask("w1", "b1", "t1", "nope", "", {"T"}); }},
      {"update to a board of another space", [](Actions a) { a.updateTask("w1", "b1", "t1", "w2", "b2", {"T"}); }},
      {"move task to a board not in the space", [](Actions a) { a.moveTask("w1", "b1", "b3", "t1", 0); }},
      {"board to the same space", [](Actions a) { a.moveBoardToWorkspace("b1", "w1", "w1"); }},
      {"board not in the source", [](Actions a) { a.moveBoardToWorkspace("b3", "w1", "w2"); }},
      {"board to an unknown space", [](Actions a) { a.moveBoardToWorkspace("b1", "w1", "nope"); }},
      {"create board in unknown space", [](Actions a) { EXPECT_TRUE(a.createBoard("nope", "B")); }},
      {"delete board in unknown space", [](Actions a) { EXPECT_TRUE(a.deleteBoard("nope", "b1")); }},
      {"select unknown space", [](Actions a) { EXPECT_TRUE(a.selectWorkspace("nope")); }},
      {"reorder out of range", [](Actions a) { EXPECT_TRUE(a.reorderWorkspaces(3, 0)); }},
      {"promote with nothing due", [](Actions a) { EXPECT_EQ(a.promoteUpcomingTaskUrgency(), 0); }},
  };
  // Stamps are taken once before all cases and compared after the last, so a write by any one of
  // them would show.
  const FileStamp tree = fileStamp(file("boards/w1/b1/t1/content.txt"));
  const FileStamp settings = fileStamp(file("settings/ui_state.json"));
  for (const Case& c : cases) {
    // A copy of the state, kept to compare with field by field after the action.
    const WorkspaceState before = state();
    QSignalSpy changed(&controller_, &WorkspaceController::changed);
    c.run(boards());
    EXPECT_EQ(changed.count(), 0) << c.name;
    // Checked without waiting: a refused action must not even have queued a save.
    EXPECT_TRUE(controller_.isPersistIdle()) << c.name;
    for (WorkspaceStateField field : WorkspaceState::fields()) {
      EXPECT_TRUE(WorkspaceState::sameField(field, before, state())) << c.name;
    }
  }
  EXPECT_EQ(fileStamp(file("boards/w1/b1/t1/content.txt")), tree);
  EXPECT_EQ(fileStamp(file("settings/ui_state.json")), settings);

  // The last remaining space cannot be deleted. With w2 gone from the start state, w1 is the only
  // one left and stays.
  setSpaces({space("w1", {})}, "w1");
  EXPECT_FALSE(boards().deleteWorkspace("w1"));
  EXPECT_EQ(spaceIds(state()), QStringList{"w1"});
}

// Event e1 links to "  t1 " with blanks around the id, so the match between event and task has to
// ignore them. Of the three events, e1 and e3 follow t1 while e2 belongs to t2 and must stay
// untouched.
TEST_F(BoardsActionsTest, CompletionFollowsLinkedEventsAndDeletionRemovesThem) {
  setSpaces({space("w", {board("b", {item("t1"), item("t2")})})}, "w", "b",
            {linkedEvent("e1", "  t1 "), linkedEvent("e2", "t2", "2026-03-01"), linkedEvent("e3", "t1", "2026-05-01")});
  boards().toggleTaskCompleted("w", "b", "t1", true);
  await(controller_.waitForPersistIdle());
  const TaskBoard& b = spaceOf(state(), "w").boards[0];
  // Completing t1 moves it behind the open task t2.
  EXPECT_EQ(taskIds(b), (QStringList{"t2", "t1"}));
  EXPECT_EQ(b.tasks[1].status, "done");
  const Json onDisk = readJsonFile(file("schedule/events.json"));
  ASSERT_EQ(onDisk.size(), 3u);
  for (const Json& e : onDisk) {
    // A substring search, because the saved link may still have the blanks it was given.
    const bool linked = e["linkedTaskId"].get<std::string>().find("t1") != std::string::npos;
    EXPECT_EQ(e["done"].get<bool>(), linked) << e["id"];
    if (linked) {
      EXPECT_FALSE(e["updatedAt"].get<std::string>().empty());
    }
  }
  EXPECT_TRUE(readFileText(file("boards/w/b/t1/content.txt")).contains("status: done\n"));

  // Opening the task again does not move it back: t1 is still at index 1 in the checks that
  // follow.
  boards().toggleTaskCompleted("w", "b", "t1", false);
  EXPECT_EQ(spaceOf(state(), "w").boards[0].tasks[1].status, "planned");
  EXPECT_EQ(spaceOf(state(), "w").boards[0].tasks[1].completed, false);

  // Deleting t1 takes e1 and e3 with it, and the task's folder goes in the same save.
  boards().deleteTask("w", "b", "t1");
  await(controller_.waitForPersistIdle());
  QStringList left;
  for (const Json& e : readJsonFile(file("schedule/events.json"))) left.append(QString::fromStdString(e["id"]));
  EXPECT_EQ(left, QStringList{"e2"});
  EXPECT_FALSE(QFileInfo::exists(file("boards/w/b/t1")));

  // A board with two completed tasks: both go, with their events.
  setSpaces({space("w", {board("b", {item("a"), item("c1"), item("c2")})})}, "w", "b",
            {linkedEvent("e1", "c1"), linkedEvent("e2", "c2"), linkedEvent("e3", "a")});
  boards().toggleTaskCompleted("w", "b", "c1", true);
  boards().toggleTaskCompleted("w", "b", "c2", true);
  EXPECT_EQ(boards().clearCompletedTasks("w", "b"), 2);
  EXPECT_EQ(taskIds(spaceOf(state(), "w").boards[0]), QStringList{"a"});
  ASSERT_EQ(listItems(state().events).size(), 1u);
  EXPECT_EQ(listItems(state().events)[0].id, "e3");
}

// The target is an insertion place counted before the task is taken out. For A to 3 in A B C D,
// removing A shifts the rest by one, so A lands at index 2: B C A D. Targets outside the list are
// clamped, 99 to the end and -5 to the front.
TEST_F(BoardsActionsTest, MoveTaskWithinABoard) {
  struct Case {
    QString task;
    int target;
    QStringList expected;
  };
  const std::vector<Case> cases = {{"A", 3, {"B", "C", "A", "D"}},
                                   {"D", 0, {"D", "A", "B", "C"}},
                                   {"A", 99, {"B", "C", "D", "A"}},
                                   {"A", -5, {"A", "B", "C", "D"}}};
  for (const Case& c : cases) {
    setSpaces({space("w", {board("b", {item("A"), item("B"), item("C"), item("D")}), board("o")})});
    boards().moveTask("w", "b", "b", c.task, c.target);
    EXPECT_EQ(taskIds(spaceOf(state(), "w").boards[0]), c.expected) << c.task.toStdString() << c.target;
    // The start state had no selected board, so the move itself selected "b".
    EXPECT_EQ(state().activeBoardId, "b");
  }
  // Uses the state left by the last case to move a task into another, empty board.
  boards().moveTask("w", "b", "o", "A", 0);
  EXPECT_EQ(taskIds(spaceOf(state(), "w").boards[1]), QStringList{"A"});
}

// Column and index count in the layout before the board is taken out, and a column left empty
// disappears. Moving B to index 2 of {B, C} removes B first, so the place becomes 1 and gives {C,
// B}. With no columns stored, the boards start as {A} {B} {C}, and C put at the front of column 0
// gives {C, A} {B}.
TEST_F(BoardsActionsTest, MoveBoardAmongColumns) {
  struct Case {
    const char* name;
    QString board;
    int column;
    bool asNew;
    // No value means the end of the column.
    std::optional<int> index;
    QList<QStringList> start;
    QList<QStringList> expected;
  };
  const QList<QStringList> base = {{"A"}, {"B", "C"}};
  const std::vector<Case> cases = {
      {"to column end", "A", 1, false, std::nullopt, base, {{"B", "C", "A"}}},
      {"within its column", "B", 1, false, 2, base, {{"A"}, {"C", "B"}}},
      {"as a new column", "C", 0, true, std::nullopt, base, {{"C"}, {"A"}, {"B"}}},
      {"no columns yet", "C", 0, false, 0, {}, {{"C", "A"}, {"B"}}},
  };
  for (const Case& c : cases) {
    // Passing c.start fills the optional even when the list is empty, so the last case really
    // starts without columns.
    setSpaces({space("w", {board("A"), board("B"), board("C")}, c.start)});
    BoardsActions(controller_).moveBoard("w", c.board, c.column, c.asNew, c.index);
    EXPECT_EQ(spaceOf(state(), "w").boardColumns, c.expected) << c.name;
    EXPECT_EQ(state().activeBoardId, c.board) << c.name;
  }
}

// A moved board joins the end of the target's last column: {x} {y} becomes {x} {y, m}. A target
// without columns gets a first one holding just the board.
TEST_F(BoardsActionsTest, MoveBoardToAnotherSpace) {
  struct Case {
    QList<QStringList> targetColumns;
    QList<QStringList> expected;
  };
  for (const Case& c : std::vector<Case>{{{{"x"}, {"y"}}, {{"x"}, {"y", "m"}}}, {{}, {{"m"}}}}) {
    QList<TaskBoard> targetBoards;
    // Builds one board per column, so the target's boards and its columns name the same ids.
    for (const QStringList& column : c.targetColumns) targetBoards.append(board(column[0]));
    setSpaces({space("from", {board("m", {item("t", 4)}), board("n")}), space("to", targetBoards, c.targetColumns)},
              "from", "m");
    boards().moveBoardToWorkspace("m", "from", "to");
    EXPECT_EQ(spaceOf(state(), "to").boardColumns, c.expected);
    // The task keeps its quadrant number 4 although it is now alone in the new space.
    EXPECT_EQ(spaceOf(state(), "to").boards.last().tasks[0].quadrantOrder, 4);
    EXPECT_EQ(spaceOf(state(), "from").boardColumns, QList<QStringList>{{"n"}});
    // The selection does not follow the board; it stays in the source space and passes to the
    // remaining board n.
    EXPECT_EQ(state().activeWorkspaceId, "from");
    EXPECT_EQ(state().activeBoardId, "n");
  }
  await(controller_.waitForPersistIdle());
  EXPECT_TRUE(QFileInfo::exists(file("boards/to/m/t/content.txt")));
  EXPECT_FALSE(QFileInfo::exists(file("boards/from/m")));
}

// The first argument of reorderWorkspaces is the new place and the second the old one, with the
// new place counted before removal. Moving W0 from 0 to 3 therefore inserts it at 2, giving W1 W2
// W0 W3, while moving W2 from 2 to 0 needs no shift.
TEST_F(BoardsActionsTest, SpacesCreateReorderDeleteAndSelect) {
  struct Case {
    int newIndex;
    int oldIndex;
    QStringList expected;
  };
  for (const Case& c : std::vector<Case>{{3, 0, {"W1", "W2", "W0", "W3"}}, {0, 2, {"W2", "W0", "W1", "W3"}}}) {
    setSpaces({space("W0", {}), space("W1", {}), space("W2", {}), space("W3", {})});
    EXPECT_FALSE(boards().reorderWorkspaces(c.newIndex, c.oldIndex));
    EXPECT_EQ(spaceIds(state()), c.expected);
  }

  setSpaces({space("a", {board("a1")}), space("b", {board("b1"), board("b2")}), space("c", {})}, "b", "b2");
  boards().createWorkspace("  New  ", " text ");
  const TaskWorkspace& created = listItems(state().workspaces).back();
  EXPECT_TRUE(created.id.startsWith("workspace-"));
  EXPECT_EQ(created.name, "New");
  EXPECT_EQ(created.description, "text");
  EXPECT_EQ(state().activeWorkspaceId, created.id);
  // The new space is selected but has no boards, so the board selection is left as it was.
  EXPECT_EQ(state().activeBoardId, "b2");

  EXPECT_FALSE(BoardsActions(controller_).selectWorkspace("c"));
  EXPECT_EQ(state().activeBoardId, "b2");  // a space without boards keeps the board
  // Keeps the shared list itself, so the comparison below can tell the same list from an equal
  // copy.
  const auto boardsList = state().workspaces;
  EXPECT_FALSE(BoardsActions(controller_).selectWorkspace("b"));
  // Selecting a space picks its first board, b1, not b2 which was selected there before.
  EXPECT_EQ(state().activeBoardId, "b1");
  EXPECT_EQ(state().workspaces, boardsList);  // the same list: the tree is not written
  // selectBoard takes the id unchecked; no space holds a board called "anything".
  BoardsActions(controller_).selectBoard("anything");
  EXPECT_EQ(state().activeBoardId, "anything");

  // Here true means success. The deleted space was the selected one, so the selection falls back
  // to space a and its first board.
  EXPECT_TRUE(boards().deleteWorkspace("b"));
  EXPECT_EQ(state().activeWorkspaceId, "a");
  EXPECT_EQ(state().activeBoardId, "a1");

  ASSERT_FALSE(boards().createBoard("c", "Lane"));
  const TaskWorkspace& c = spaceOf(state(), "c");
  EXPECT_EQ(state().activeBoardId, c.boards.last().id);
  // A new board gets a column of its own and is selected.
  EXPECT_EQ(c.boardColumns, QList<QStringList>{{c.boards.last().id}});
  // Deleting the selected and only board leaves an empty selection and no empty column behind.
  EXPECT_FALSE(boards().deleteBoard("c", c.boards.last().id));
  EXPECT_EQ(state().activeBoardId, "");
  EXPECT_TRUE(spaceOf(state(), "c").boardColumns.isEmpty());
}

// The new task is given priority "High", which is not accepted in that spelling and becomes
// medium, so it sorts between H and L. Its due date loses its blanks, and because it is only one
// day after the set clock, the urgency is raised from low to high.
TEST_F(BoardsActionsTest, CreateTaskNormalisesAndSortsAndWritesEightLines) {
  TaskItem low = item("L");
  low.priority = "low";
  TaskItem high = item("H");
  high.priority = "high";
  setSpaces({space("w", {board("b", {low, high})})});
  setClock(QDateTime(QDate(2026, 3, 21), QTime(10, 58)));
  const QString tomorrow = "2026-03-22";
  boards().createTask("w", "b", {"New", "", "  " + tomorrow + " ", "High", "low", "low", ""});
  const QList<TaskItem>& tasks = spaceOf(state(), "w").boards[0].tasks;
  ASSERT_EQ(tasks.size(), 3);
  EXPECT_EQ(tasks[0].id, "H");
  EXPECT_EQ(tasks[2].id, "L");
  const TaskItem& created = tasks[1];
  EXPECT_EQ(created.priority, "medium");
  EXPECT_EQ(created.urgency, "high");
  EXPECT_EQ(created.due, tomorrow);
  // Raised urgency puts the task in another quadrant than H and L, where it is the first, hence 0.
  EXPECT_EQ(created.quadrantOrder, 0);
  EXPECT_EQ(created.createdAt, inferTaskCreatedAtFromId(created.id));

  // The seed's weekly review board gets a task with the dialog's defaults.
  setSpaces(buildSampleWorkspaces(), "workspace-default", "board-personal");
  boards().createTask("workspace-default", "board-personal", {"新任务", "", "", "medium", "low", "low", ""});
  await(controller_.waitForPersistIdle());
  // The seeded review task already has number 0 in this quadrant, so the new one gets 1. An empty
  // description leaves out the separator as well, and the text ends without a line break.
  EXPECT_EQ(readFileText(file("boards/默认/每周复盘/新任务/content.txt")),
            QStringLiteral("title: 新任务\nstatus: planned\npriority: medium\nimportance: low\nurgency: low\n"
                           "quadrantOrder: 1\ndue: \ncolor: #6F95E8"));
  const QString newId = spaceOf(state(), "workspace-default").boards[2].tasks[1].id;
  EXPECT_EQ(readJsonFile(file("boards/默认/每周复盘/meta.json"))["taskOrder"],
            (Json{"task-review", newId.toStdString()}));
}

// A to D share one quadrant with numbers 0 to 3, spread over two boards, and U and V are in
// another. The index is a place before removal only when the source index is given: A from 0 to 3
// lands at 2, but without a source the 3 is used as it is and A ends last. A drop into another
// quadrant closes the gap left behind, and 99 is clamped to the end.
TEST_F(BoardsActionsTest, QuadrantDropsRenumber) {
  struct Case {
    const char* name;
    QString task;
    QString target;
    int index;
    std::optional<int> source;
    QHash<QString, qint64> expected;
  };
  const std::vector<Case> cases = {
      {"A down", "A", "notImportantNotUrgent", 3, 0, {{"A", 2}, {"B", 0}, {"C", 1}, {"D", 3}, {"U", 0}, {"V", 1}}},
      {"D up", "D", "notImportantNotUrgent", 0, 3, {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 0}, {"U", 0}, {"V", 1}}},
      {"A without source", "A", "notImportantNotUrgent", 3, std::nullopt,
       {{"A", 3}, {"B", 0}, {"C", 1}, {"D", 2}, {"U", 0}, {"V", 1}}},
      {"into another quadrant", "B", "importantUrgent", 1, 1,
       {{"A", 0}, {"B", 1}, {"C", 1}, {"D", 2}, {"U", 0}, {"V", 2}}},
      {"beyond the end", "B", "importantUrgent", 99, 1, {{"A", 0}, {"B", 2}, {"C", 1}, {"D", 2}, {"U", 0}, {"V", 1}}},
  };
  for (const Case& c : cases) {
    setSpaces({space("w", {board("b1", {item("A", 0), item("C", 2)}),
                           board("b2", {item("B", 1), item("D", 3), item("U", 0, "high", "high"),
                                        item("V", 1, "high", "high")})})});
    const QString boardId = c.task == "A" || c.task == "C" ? "b1" : "b2";
    boards().moveTaskInQuadrant("w", boardId, c.task, c.target, c.index, c.source);
    const TaskWorkspace& w = spaceOf(state(), "w");
    EXPECT_EQ(orders(w), c.expected) << c.name;
    EXPECT_EQ(taskIds(w.boards[0]), (QStringList{"A", "C"})) << c.name;  // boards keep their order
    EXPECT_EQ(state().activeBoardId, boardId);
  }
  // Looks at B after the last case: the drop into importantUrgent has set both of its values to
  // high.
  const TaskWorkspace& w = spaceOf(state(), "w");
  EXPECT_EQ(w.boards[1].tasks[0].importance, "high");
  EXPECT_EQ(w.boards[1].tasks[0].urgency, "high");
}

TEST_F(BoardsActionsTest, UpdateTaskRenumbersAndMoves) {
  const auto reset = [&] {
    setSpaces({space("w", {board("b", {item("A", 0), item("B", 1), item("C", 2), item("D", 3)})}),
               space("x", {board("xb")})});
  };
  reset();
  // Empty target ids mean the task stays where it is. Its quadrant does not change, so it keeps
  // number 1, yet it goes behind the other tasks of equal priority in the board.
  boards().updateTask("w", "b", "B", "", "", {"B2", "", "", "medium", "low", "low", ""});
  EXPECT_EQ(orders(spaceOf(state(), "w"))["B"], 1);
  EXPECT_EQ(taskIds(spaceOf(state(), "w").boards[0]), (QStringList{"A", "C", "D", "B"}));
  EXPECT_EQ(spaceOf(state(), "w").boards[0].tasks[3].title, "B2");

  reset();
  // High importance moves B to an empty quadrant as number 0, and C and D close up from 2 and 3 to
  // 1 and 2.
  boards().updateTask("w", "b", "B", "", "", {"B", "", "", "medium", "high", "low", ""});
  EXPECT_EQ(orders(spaceOf(state(), "w")), (QHash<QString, qint64>{{"A", 0}, {"B", 0}, {"C", 1}, {"D", 2}}));

  reset();
  // A copy, not a reference, since the update below replaces the state it comes from.
  TaskItem kept = spaceOf(state(), "w").boards[0].tasks[0];
  // Moving to another space takes the selection along and closes up the numbers left behind.
  // Status and creation time are not part of the edited values and must survive the move.
  boards().updateTask("w", "b", "A", "x", "xb", {"A", "", "", "medium", "low", "low", ""});
  EXPECT_EQ(state().activeWorkspaceId, "x");
  EXPECT_EQ(state().activeBoardId, "xb");
  const TaskItem& movedTask = spaceOf(state(), "x").boards[0].tasks[0];
  EXPECT_EQ(movedTask.status, kept.status);
  EXPECT_EQ(movedTask.createdAt, kept.createdAt);
  EXPECT_EQ(orders(spaceOf(state(), "w")), (QHash<QString, qint64>{{"B", 0}, {"C", 1}, {"D", 2}}));
}

// The result counts the tasks that were raised. A second call finds them all at high already and
// returns 0, so repeating the action changes nothing more.
TEST_F(BoardsActionsTest, SeedPromotionRaisesThreeTasksAndKeepsTheirOrder) {
  setSpaces(buildSampleWorkspaces());
  const QHash<QString, qint64> before = orders(spaceOf(state(), "workspace-default"));
  EXPECT_EQ(boards().promoteUpcomingTaskUrgency(), 3);
  const TaskWorkspace& w = spaceOf(state(), "workspace-default");
  EXPECT_EQ(orders(w), before);
  for (const TaskBoard& b : w.boards) {
    for (const TaskItem& t : b.tasks) EXPECT_EQ(t.urgency, "high") << t.id.toStdString();
  }
  EXPECT_EQ(boards().promoteUpcomingTaskUrgency(), 0);
}

TEST_F(BoardsActionsTest, PersistAfterToggleWritesOnlyTheTaskAndItsBoard) {
  setSpaces(buildSampleWorkspaces(), "workspace-default", "board-personal");
  QStringList files;
  // Lists the folders of the whole seeded tree; names that a folder does not have are dropped by
  // the existence check below.
  for (const char* dir : {"boards", "boards/默认", "boards/默认/MVP 发布", "boards/默认/桌面端界面",
                             "boards/默认/每周复盘", "boards/默认/MVP 发布/梳理入口信息架构",
                             "boards/默认/桌面端界面/收紧桌面端布局密度", "boards/默认/桌面端界面/打磨标题栏与工具栏",
                             "boards/默认/每周复盘/更新本周复盘笔记"}) {
    for (const char* name : {"meta.json", "content.txt"}) {
      const QString relative = QString::fromUtf8(dir) + "/" + name;
      if (QFileInfo::exists(file(relative))) files.append(relative);
    }
  }
  QHash<QString, FileStamp> before;
  for (const QString& f : files) before.insert(f, fileStamp(file(f)));
  boards().toggleTaskCompleted("workspace-default", "board-desktop", "task-shell", true);
  await(controller_.waitForPersistIdle());
  // The completed task sorts last, so its board's order changes too.
  const QSet<QString> changed = {"boards/默认/桌面端界面/meta.json", "boards/默认/桌面端界面/收紧桌面端布局密度/content.txt"};
  for (const QString& f : files) {
    // Checks both directions at once: a file in the changed set must have a new stamp, and any
    // other file must have kept its old one.
    EXPECT_EQ(before.value(f) == fileStamp(file(f)), !changed.contains(f)) << f.toStdString();
  }
}

}  // namespace
