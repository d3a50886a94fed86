/*
 * Pins down the rules for arranging cards, tasks and quadrant entries on the boards, from pointer
 * position to insert index, sort order and displayed text. Most checks are tables of inputs and
 * expected results, with values placed on a limit and just beside it, so that a changed comparison
 * sign shows up. The quadrant tests build small workspaces in memory and reduce the resulting
 * entries to short strings, which makes order and membership comparable in one step. The tests
 * share no mutable state and can run in any order.
 */
#include "features/boards/domain/board_arrange_rules.h"

#include <functional>

#include "model/boards/task_rules.h"

namespace {

// Turns a placement into text so that a failed comparison prints a word; "?" stands for a value
// outside the enumeration.
const char* name(BoardDropPlacement p) {
  switch (p) {
    case BoardDropPlacement::before: return "before";
    case BoardDropPlacement::after: return "after";
    case BoardDropPlacement::left: return "left";
    case BoardDropPlacement::right: return "right";
  }
  return "?";
}

// The zones are tried in turn: the top and bottom bands, then the left and right sides, then the
// nearer half. The band is 0.32 of the height but at most 36, and the sides take 0.22 of the
// width. A point exactly on a limit belongs to the band or side, not to the middle.
TEST(BoardArrangeRules, BoardCardPlacementByBandThenSidesThenHalf) {
  struct Case {
    QPointF at;
    QSizeF size;
    const char* expected;
  };
  // A 300 x 200 card: band = min(64, 36) = 36; sides at 66 and 234.
  // A 300 x 50 card: band = 16.
  const Case cases[] = {
      {{150, 36}, {300, 200}, "before"},   // on the band's edge
      {{150, 36.5}, {300, 200}, "before"}, // just below it, middle column, upper half
      {{150, 164}, {300, 200}, "after"},   // h - band
      {{150, 163.5}, {300, 200}, "after"}, // lower half
      {{66, 100}, {300, 200}, "left"},     // 0.22 w exactly
      {{66.5, 90}, {300, 200}, "before"},
      {{234, 100}, {300, 200}, "right"},   // 0.78 w exactly
      {{233.5, 110}, {300, 200}, "after"},
      {{0, 0}, {300, 200}, "before"},      // the band wins over the side
      {{299, 199}, {300, 200}, "after"},
      {{10, 16}, {300, 50}, "before"},     // band = 0.32 h = 16
      {{10, 17}, {300, 50}, "left"},
      {{290, 34}, {300, 50}, "after"},
      {{-40, -20}, {300, 200}, "before"},  // the image corner left of and above the card
  };
  for (const Case& c : cases) {
    const auto got = boardCardDropPlacement(c.at, c.size);
    // Has to be an assertion that ends the test, because the next line dereferences the optional.
    ASSERT_TRUE(got.has_value());
    EXPECT_STREQ(name(*got), c.expected) << c.at.x() << "," << c.at.y() << " in " << c.size.width() << "x"
                                         << c.size.height();
  }
  EXPECT_FALSE(boardCardDropPlacement({5, 5}, {0, 0}).has_value()) << "not laid out yet";
}

// Covers three conversions of a vertical position: to before or after a single task card, to an
// index in a lane, and to an index in a list of rows.
TEST(BoardArrangeRules, TaskPlacementLaneAndListIndexes) {
  // The middle of a card 40 high is 20 and still counts as before; a point above the card does
  // too, and a card without height gives no answer.
  EXPECT_EQ(taskCardDropPlacement(20, 40), TaskDropPlacement::before);
  EXPECT_EQ(taskCardDropPlacement(20.5, 40), TaskDropPlacement::after);
  EXPECT_EQ(taskCardDropPlacement(-30, 40), TaskDropPlacement::before);
  EXPECT_FALSE(taskCardDropPlacement(3, 0).has_value());

  struct Case {
    double y;
    QList<std::optional<double>> midpoints;
    int expected;
  };
  // The expected index is that of the first midpoint strictly greater than y, or the count when
  // there is none. For y = 50 the midpoint 50 is not greater, so 150 at index 1 is taken; for y =
  // 100 the empty position 1 is passed over and 250 at index 2 is taken.
  const Case lanes[] = {
      {10, {50, 150, 250}, 0},
      {50, {50, 150, 250}, 1},  // on a midpoint: not below it
      {149, {50, 150, 250}, 1},
      {400, {50, 150, 250}, 3},  // below all: the count
      {100, {50, std::nullopt, 250}, 2},  // an unlaid position is skipped
      {0, {}, 0},
  };
  for (const Case& c : lanes) EXPECT_EQ(laneInsertIndex(c.y, c.midpoints), c.expected) << c.y;

  // Rows of 50 with 8 between them, counted before the moved row is taken out.
  const QList<std::pair<double, double>> rows{{0, 50}, {58, 50}, {116, 50}};
  // The pairs are top and height, so the row middles are 25, 83 and 141. A y of 10 is above the
  // first, 90 lies between the second and third, and 160 is below them all.
  EXPECT_EQ(listInsertIndex(10, rows), 0);
  EXPECT_EQ(listInsertIndex(90, rows), 2) << "row 0 moved down past row 1 reports old index + 2";
  EXPECT_EQ(listInsertIndex(160, rows), 3) << "the end passes the count";
}

// Checks the width limits of the quadrant sections, the index a drop gives and the fixed texts.
TEST(BoardArrangeRules, QuadrantLayoutDropIndexesAndTexts) {
  struct Case {
    double width;
    bool compact;
    bool narrow;
  };
  // The section is (width - 12) / 4.
  const Case cases[] = {{1012, false, false}, {1011, true, false}, {852, true, false}, {851, true, true}, {0, true, true}};
  // 1012 gives sections of exactly 250, which is not yet compact, while 1011 gives 249.75, which
  // is. In the same way 852 gives 210, not yet narrow, and 851 gives 209.75.
  for (const Case& c : cases) {
    const QuadrantSectionLayout got = quadrantSectionLayout(c.width);
    EXPECT_EQ(got.compact, c.compact) << c.width;
    EXPECT_EQ(got.narrow, c.narrow) << c.width;
  }
  EXPECT_EQ(quadrantSectionLayout(1012).sectionWidth, 250);
  EXPECT_EQ(quadrantSectionLayout(852).sectionWidth, 210);
  // (4 - 12) / 4 would be -2; the width is held at 0.
  EXPECT_EQ(quadrantSectionLayout(4).sectionWidth, 0);

  // A drop on entry 2 gives its own index for before and the next one for after. Without a target
  // entry the placement plays no part and the index is the section's count.
  EXPECT_EQ(quadrantDropIndex(2, TaskDropPlacement::before, 5), 2);
  EXPECT_EQ(quadrantDropIndex(2, TaskDropPlacement::after, 5), 3);
  EXPECT_EQ(quadrantDropIndex(std::nullopt, TaskDropPlacement::before, 5), 5) << "the end area";
  EXPECT_EQ(quadrantDropIndex(std::nullopt, TaskDropPlacement::before, 0), 0) << "the empty section";

  EXPECT_EQ(quadrantPillText(3), "3 项待办");
  EXPECT_EQ(workspaceCountText(1), "1 个空间");
  EXPECT_EQ(workspaceBoardCountText(0), "0 个看板");
  QStringList titles;
  // Joins title, colour, importance and urgency into one text per section, so a single comparison
  // covers the four fields and the section order.
  for (const QuadrantSection& s : quadrantSections()) titles.append(s.title + s.colorHex + s.importance + s.urgency);
  EXPECT_EQ(titles, QStringList({"重要且紧急#C16455highhigh", "重要不紧急#2D68C4highlow", "不重要但紧急#C48A2Dlowhigh",
                                 "不重要不紧急#1D7F88lowlow"}));
}

// Builds an entry in which priority, importance and urgency are the same for all callers, so two
// entries differ just in what the test passes. Status and completed are set together to keep the
// task consistent.
QuadrantTaskEntry entry(const QString& id, std::optional<qint64> order, const QString& due, const QString& title,
                        const QString& space = "S", const QString& board = "B", bool done = false) {
  TaskItem t;
  t.id = id;
  t.title = title;
  t.status = done ? kTaskStatusDone : kTaskStatusPlanned;
  t.completed = done;
  t.priority = "high";
  t.importance = "high";
  t.urgency = "high";
  t.quadrantOrder = order;
  t.due = due;
  return {"ws-" + space, space, "b-" + board, board, t};
}

// The first entry of a pair must sort first because of the key named. Where keys of lower rank
// differ as well, they favour the second entry, so a comparison that takes the keys in the wrong
// order fails.
TEST(BoardArrangeRules, QuadrantOrderUsesSevenKeysInTurn) {
  struct Case {
    const char* key;
    QuadrantTaskEntry first;
    QuadrantTaskEntry second;
  };
  // In the title row "Zeta" precedes "alpha" because Z is 0x5A and a is 0x61; a comparison that
  // ignores case would turn them round.
  const Case cases[] = {
      {"open before completed", entry("a", 9, "", "z", "Z", "Z"), entry("b", 0, "", "a", "A", "A", true)},
      {"smaller order", entry("a", 1, "2030-01-01", "z"), entry("b", 2, "", "a")},
      {"order before none", entry("a", 5, "2030-01-01", "z"), entry("b", std::nullopt, "", "a")},
      {"equal orders fall to due", entry("a", 3, "", "z"), entry("b", 3, "2026-01-01", "a")},
      {"no due before a due", entry("a", std::nullopt, "", "z"), entry("b", std::nullopt, "2026-01-01", "a")},
      {"due text", entry("a", std::nullopt, "2026-01-01", "z"), entry("b", std::nullopt, "2026-01-02", "a")},
      {"title by code unit", entry("a", std::nullopt, "", "Zeta"), entry("b", std::nullopt, "", "alpha")},
      {"space name", entry("a", std::nullopt, "", "t", "A", "Z"), entry("b", std::nullopt, "", "t", "B", "A")},
      {"board name", entry("a", std::nullopt, "", "t", "A", "A"), entry("b", std::nullopt, "", "t", "A", "B")},
  };
  for (const Case& c : cases) {
    EXPECT_LT(compareQuadrantTaskEntries(c.first, c.second), 0) << c.key;
    // The swapped call must give the opposite sign, as a sort needs a consistent order.
    EXPECT_GT(compareQuadrantTaskEntries(c.second, c.first), 0) << c.key;
  }
  // The ids a and b differ but are no sort key, so the entries compare as equal.
  EXPECT_EQ(compareQuadrantTaskEntries(entry("a", 1, "", "t"), entry("b", 1, "", "t")), 0);
}

TEST(BoardArrangeRules, QuadrantEntriesWalkTheSpacesAndHideCompleted) {
  // The title equals the id, so the order by title can be read directly from the ids in the
  // expected lists.
  auto task = [](const QString& id, const QString& importance, const QString& urgency, bool done) {
    TaskItem t;
    t.id = id;
    t.title = id;
    t.status = done ? kTaskStatusDone : kTaskStatusPlanned;
    t.completed = done;
    t.priority = "medium";
    t.importance = importance;
    t.urgency = urgency;
    return t;
  };
  TaskWorkspace one{"ws-1", "一", "", {TaskBoard{"b1", "板", "", "", {task("t2", "high", "high", false),
                                                                       task("t1", "high", "high", true),
                                                                       task("t3", "low", "low", false)}}},
                    {}};
  TaskWorkspace two{"ws-2", "二", "", {TaskBoard{"b2", "板", "", "", {task("t0", "high", "high", false)}}}, {}};
  auto ids = [](const QList<QuadrantTaskEntry>& entries) {
    QStringList out;
    for (const QuadrantTaskEntry& e : entries) out.append(e.workspaceName + ":" + e.task.id);
    return out;
  };
  // The sort runs across spaces: t0 comes first by title although its space is passed second. t1
  // comes last because it is completed, although its title precedes t2.
  EXPECT_EQ(ids(quadrantEntriesForWorkspaces({one, two}, "importantUrgent", true)),
            QStringList({"二:t0", "一:t2", "一:t1"}));
  // With the last argument false the completed t1 is left out and the others keep their order.
  EXPECT_EQ(ids(quadrantEntriesForWorkspaces({one, two}, "importantUrgent", false)), QStringList({"二:t0", "一:t2"}));
  EXPECT_EQ(ids(quadrantEntriesForWorkspaces({one}, "notImportantNotUrgent", true)), QStringList({"一:t3"}));
}

// Compares the reported section flags with an expected set for one edit at a time, then checks
// them against a full build of the entries. The flags stand in section order: important and
// urgent, important only, urgent only, neither.
TEST(BoardArrangeRules, QuadrantSectionsChangedFollowTheTaskListsThatChanged) {
  auto task = [](const QString& id, const QString& importance, const QString& urgency) {
    TaskItem t;
    t.id = id;
    t.title = id;
    t.status = kTaskStatusPlanned;
    t.completed = false;
    t.priority = "medium";
    t.importance = importance;
    t.urgency = urgency;
    return t;
  };
  // t1 falls in section 0, t3 in section 1 and t2 in section 3; section 2 starts empty. The flags
  // expected below follow from this.
  const std::vector<TaskWorkspace> base{
      TaskWorkspace{"ws-1", "一", "",
                    {TaskBoard{"b1", "板一", "", "", {task("t1", "high", "high"), task("t2", "low", "low")}},
                     TaskBoard{"b2", "板二", "", "", {task("t3", "high", "low")}}},
                    {}}};
  using Edit = std::function<void(std::vector<TaskWorkspace>&)>;
  // Gives the edits a reference to a board's task list in the first space, so they change the copy
  // handed to them in place.
  auto tasksOf = [](std::vector<TaskWorkspace>& spaces, int board) -> QList<TaskItem>& {
    return spaces[0].boards[board].tasks;
  };
  // A flag may be set although the entries stay the same: swapping t1 and t2 reports sections 0
  // and 3, each of which still holds its one task. Renaming a board or adding an empty space
  // reports all four.
  const struct {
    const char* name;
    Edit edit;
    QuadrantSectionFlags expected;
  } cases[] = {
      {"nothing", [](auto&) {}, {false, false, false, false}},
      {"a task moves to another section", [&](auto& s) { tasksOf(s, 0)[0].urgency = "low"; },
       {true, true, false, false}},
      {"a task is renamed", [&](auto& s) { tasksOf(s, 0)[1].title = "新"; }, {false, false, false, true}},
      {"a task is added", [&](auto& s) { tasksOf(s, 1).append(task("t4", "low", "high")); },
       {false, false, true, false}},
      {"a task is removed", [&](auto& s) { tasksOf(s, 1).removeFirst(); }, {false, true, false, false}},
      {"tasks change places", [&](auto& s) { std::swap(tasksOf(s, 0)[0], tasksOf(s, 0)[1]); },
       {true, false, false, true}},
      {"a board is renamed", [](auto& s) { s[0].boards[1].name = "改名"; }, {true, true, true, true}},
      {"a space is added", [](auto& s) { s.push_back(TaskWorkspace{"ws-2", "二", "", {}, {}}); },
       {true, true, true, true}},
  };
  // Board name and title are part of the text, so a rename that was not reported would show as a
  // difference.
  auto ids = [](const QList<QuadrantTaskEntry>& entries) {
    QStringList out;
    for (const QuadrantTaskEntry& e : entries) out.append(e.boardName + ":" + e.task.id + ":" + e.task.title);
    return out;
  };
  const auto before = quadrantEntriesBySection(base, true);
  for (const auto& c : cases) {
    // The edit works on a copy, so base stays the old side of the comparison for every case.
    std::vector<TaskWorkspace> after = base;
    c.edit(after);
    const QuadrantSectionFlags changed = quadrantSectionsChanged(base, after);
    EXPECT_EQ(changed, c.expected) << c.name;
    // A section not reported keeps exactly the entries a full build gives.
    const auto rebuilt = quadrantEntriesBySection(after, true);
    for (size_t i = 0; i < changed.size(); ++i) {
      // Reported sections are not compared, since a flag alone does not promise different entries.
      if (!changed[i]) {
        EXPECT_EQ(ids(rebuilt[i]), ids(before[i])) << c.name << " section " << i;
      }
    }
  }
  // Only the wanted sections are built.
  const auto some = quadrantEntriesBySection(base, true, {false, true, false, true});
  // Section 0 holds t1 in base, so an empty list here shows that the filter was applied.
  EXPECT_TRUE(some[0].isEmpty());
  EXPECT_EQ(ids(some[1]), QStringList{"板二:t3:t3"});
  EXPECT_EQ(ids(some[3]), QStringList{"板一:t2:t2"});
}

// Checks which parts the hover text contains, their order and the blank line between them, first
// with every part present and then with most of them taken away.
TEST(BoardArrangeRules, QuadrantHoverTextNamesItsParts) {
  // The spaces around title and due date, and around the detail text below, must be gone in the
  // expected message.
  QuadrantTaskEntry e = entry("a", std::nullopt, " 2026-03-25 ", " 写周报 ", "默认", "每周复盘");
  e.task.priority = "low";
  e.task.createdAt = "2026-03-20 09:00";
  EXPECT_EQ(quadrantTaskTooltipMessage(e, QString(" 细节 ")),
            "写周报\n\n细节\n\n优先级：低优先\n\n创建时间：2026-03-20 09:00\n\n截止时间：2026-03-25\n\n所属空间：默认\n\n所属看板：每周复盘");
  // An unknown priority reads as medium. The missing creation time, empty due date and empty space
  // name drop their whole part, label included, and the placeholder detail is left out as well.
  e.task.priority = "other";
  e.task.createdAt.reset();
  e.task.due.clear();
  e.workspaceName.clear();
  EXPECT_EQ(quadrantTaskTooltipMessage(e, QString("Local task placeholder")), "写周报\n\n优先级：中优先\n\n所属看板：每周复盘");
}

}  // namespace
