/*
 * Checks the pure rules that turn stored boards and tasks into what the boards page shows:
 * columns, lane sizes, task positions, card texts and colours. Most tests walk a table of inputs
 * with hand-worked results, and stream the input into the failure message where rows would be hard
 * to tell apart. Values are built in memory, so no test needs a data folder or another test to run
 * first.
 */
#include "features/boards/domain/boards_page_rules.h"
#include "model/boards/task_rules.h"

namespace {

TaskBoard namedBoard(const QString& id) { return TaskBoard{id, id, {}, {}, {}}; }

// The three states of the flag matter: true and false decide by themselves, while nullopt leaves
// the decision to the status, so nullopt with "done" counts as completed.
TaskItem task(const QString& id, std::optional<bool> completed = false, const QString& status = "planned") {
  return TaskItem{.id = id, .title = id, .status = status, .priority = "medium", .completed = completed};
}

QStringList ids(const QList<TaskBoard>& column) {
  QStringList out;
  for (const TaskBoard& b : column) out.append(b.id);
  return out;
}

TEST(BoardsPageRules, ColumnsSkipUnknownIdsKeepRepeatsAndAppendUnnamedBoards) {
  struct Case {
    const char* name;
    QList<QStringList> stored;
    QList<QStringList> expected;
  };
  // In the first row "x" matches no board and is dropped, the column left empty vanishes, b2 stays
  // in both columns that name it, and b1, named nowhere, gets a column of its own at the end.
  const Case cases[] = {
      {"unknown id, empty column, repeat", {{"b2", "x"}, {}, {"b2"}}, {{"b2"}, {"b2"}, {"b1"}}},
      {"no stored columns", {}, {{"b1"}, {"b2"}}},
      {"both in one column", {{"b2", "b1"}}, {{"b2", "b1"}}},
  };
  TaskWorkspace space;
  space.boards = {namedBoard("b1"), namedBoard("b2")};
  for (const Case& c : cases) {
    space.boardColumns = c.stored;
    QList<QStringList> got;
    for (const QList<TaskBoard>& column : resolveBoardColumns(space)) got.append(ids(column));
    EXPECT_EQ(got, c.expected) << c.name;
  }
  // These resolve to three columns, so at least four lanes must come out.
  space.boardColumns = {{"b2", "x"}, {}, {"b2"}};
  EXPECT_GE(boardLaneLayout(1000, 600, int(resolveBoardColumns(space).size())).laneCount, 4) << "an empty lane follows";
}

TEST(BoardsPageRules, LaneLayoutSharesTheWidthAndNeverGoesBelow288) {
  struct Case {
    int width;
    int columns;
    int lanes;
    int laneWidth;
  };
  // Each row expects one lane more than its columns, even with no columns at all. Width is shared
  // only while a lane stays at 288 or more.
  const Case cases[] = {
      {1000, 2, 3, 324},  // A = 992, F = 3
      {1000, 5, 6, 288},  // more lanes than fit: the row scrolls
      {250, 2, 3, 288},   // narrower than one lane
      {250, 0, 1, 288},
      {0, 1, 2, 288},
  };
  for (const Case& c : cases) {
    const BoardLaneLayout layout = boardLaneLayout(c.width, 700, c.columns);
    EXPECT_EQ(layout.laneCount, c.lanes) << c.width << "/" << c.columns;
    EXPECT_EQ(layout.laneWidth, c.laneWidth) << c.width << "/" << c.columns;
    EXPECT_EQ(layout.laneHeight, 696);
  }
  // The height gives up 4 (700 becomes 696) and stops at zero: a height of 2 must not yield -2.
  EXPECT_EQ(boardLaneLayout(1000, 2, 1).laneHeight, 0);
}

TEST(BoardsPageRules, ResolveActualTaskIndexMapsShownPositionsToTheFullList) {
  TaskBoard board = namedBoard("b");
  // C2 has no flag and is hidden through its status, so the open tasks sit at stored positions 0,
  // 1 and 3.
  board.tasks = {task("O1"), task("O2"), task("C1", true), task("O3"), task("C2", std::nullopt, "done")};
  EXPECT_EQ(shownTaskPositions(board, false), (QList<int>{0, 1, 3}));
  struct Case {
    bool showCompleted;
    int shown;
    int expected;
  };
  // With completed tasks hidden, shown position 2 is O3, stored at 3. Position 3, one past the
  // last shown task, gives 4: right after O3 and before the hidden C2. A negative position becomes
  // 0. With everything shown, positions map to themselves, up to 5, the end of the list.
  const Case cases[] = {{false, 0, 0}, {false, 1, 1}, {false, 2, 3}, {false, 3, 4}, {false, -1, 0},
                        {true, 0, 0},  {true, 1, 1},  {true, 3, 3},  {true, 5, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(resolveActualTaskIndex(board, c.showCompleted, c.shown), c.expected) << c.showCompleted << " " << c.shown;
  }
  TaskBoard onlyDone = namedBoard("d");
  onlyDone.tasks = {task("C1", true), task("C2", true)};
  EXPECT_EQ(resolveActualTaskIndex(onlyDone, false, 0), 0);
  EXPECT_EQ(resolveActualTaskIndex(namedBoard("e"), false, 0), 0);
  TaskBoard openThenDone = namedBoard("f");
  openThenDone.tasks = {task("A", false, "done"), task("C", true)};
  EXPECT_EQ(completedTaskCount(openThenDone), 1) << "the flag wins over the status";
}

TEST(BoardsPageRules, HeaderAndCardTexts) {
  TaskBoard board = namedBoard("b");
  board.tasks = {task("a"), task("b")};
  struct Case {
    const char* team;
    const char* focus;
    const char* meta;
    std::optional<QString> visibleFocus;
  };
  // Placeholder teams and focuses are matched after trimming, and the team whatever its case; a
  // dropped team takes its separator with it.
  const Case cases[] = {
      {"核心小组", " 验证 ", "2 个任务 / 核心小组", QString("验证")},
      {" LOCAL ", "Local board", "2 个任务", std::nullopt},
      {"", "本地看板", "2 个任务", std::nullopt},
      {" 队 ", "   ", "2 个任务 / 队", std::nullopt},
  };
  for (const Case& c : cases) {
    board.team = QString::fromUtf8(c.team);
    board.focus = QString::fromUtf8(c.focus);
    EXPECT_EQ(boardMetaLine(board), QString::fromUtf8(c.meta));
    EXPECT_EQ(visibleBoardFocus(board), c.visibleFocus);
  }
  TaskWorkspace space;
  for (const char* placeholder : {"", "  Local task workspace ", "本地任务工作区"}) {
    space.description = QString::fromUtf8(placeholder);
    EXPECT_EQ(visibleWorkspaceDescription(space), std::nullopt) << placeholder;
  }
  space.description = " 团队 ";
  EXPECT_EQ(visibleWorkspaceDescription(space), QString("团队"));

  TaskItem t = task("t");
  // Only a whole tag equal to "local" is hidden, so "localize" stays. A tag that is kept keeps its
  // spaces too.
  t.tags = {" local ", "LOCAL", "localize", "  ", "设计 "};
  EXPECT_EQ(boardVisibleTaskTags(t), (QStringList{"localize", "设计 "}));
}

TEST(BoardsPageRules, HoverTextJoinsTheNonEmptyParts) {
  struct Case {
    const char* title;
    const char* description;
    std::optional<QString> createdAt;
    const char* expected;
  };
  // Parts are trimmed before joining, and an empty creation time must not leave its label behind.
  const Case cases[] = {
      {" 写规范 ", "", std::nullopt, "写规范"},
      {"写规范", "Local task placeholder", QString(" 2026-03-01 09:00 "), "写规范\n\n创建时间：2026-03-01 09:00"},
      {"写规范", " 细节 ", QString("2026-03-01"), "写规范\n\n细节\n\n创建时间：2026-03-01"},
      {"  ", "", QString(""), ""},
  };
  for (const Case& c : cases) {
    TaskItem t = task("t");
    t.title = QString::fromUtf8(c.title);
    t.description = QString::fromUtf8(c.description);
    t.createdAt = c.createdAt;
    EXPECT_EQ(boardTaskTooltipMessage(t, boardTaskDescriptionText(t)), QString::fromUtf8(c.expected)) << c.title;
  }
}

TEST(BoardsPageRules, EditorColourFollowsThePriorityUntilTheUserChoseOne) {
  struct Case {
    const char* input;
    const char* from;
    const char* to;
    const char* expected;
  };
  // A colour counts as untouched when it equals the old priority's default, ignoring case and
  // outer spaces. Anything else, even the unparsable "zz", comes back as it was.
  const Case cases[] = {
      {"#6F95E8", "medium", "high", "#E78B7D"},
      {" #6f95e8 ", "medium", "low", "#68BFA1"},
      {"#10AC84", "medium", "high", "#10AC84"},
      {"zz", "high", "low", "zz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colorAfterPriorityChange(c.input, c.from, c.to), QString::fromUtf8(c.expected)) << c.input;
  }
  EXPECT_EQ(taskEditorColorPresets("high").front(), "#E78B7D");
  EXPECT_EQ(taskEditorColorPresets("odd").size(), 8);
  // Of eight digits the first two are dropped; an empty colour falls back to the priority's own.
  EXPECT_EQ(boardTaskColorHex("ff10ac84", "low"), "#10AC84");
  EXPECT_EQ(boardTaskColorHex("", "low"), "#68BFA1");
  const TaskItem done = task("d", std::nullopt, "done");
  EXPECT_EQ(boardTaskStatusLabel(done).label, "已完成");
  EXPECT_EQ(boardTaskStatusLabel(task("x", false, "done")).label, "中优先");
}

}  // namespace
