/*
 * Writes board trees into temporary folders, reads them back and compares records, exact file
 * texts and folder names. Spaces, boards and tasks are nested folders under "boards", with ids and
 * order kept in meta.json and a task's values and description in content.txt. Several tests write
 * a first state, change the files by hand or the records in memory, and then write or read again
 * to see what is kept, moved or removed. Reading is not passive: it can create the tree, merge old
 * spaces and set copies of damaged files aside.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <sys/stat.h>

#include "app/state/workspace_seed.h"
#include "app/storage/storage_fs.h"
#include "base/json_value.h"
#include "features/boards/boards_actions.h"
#include "features/boards/infrastructure/boards_module_storage.h"
#include "model/boards/boards_records.h"
#include "model/boards/boards_seed.h"
#include "support/records.h"
#include "support/test_support.h"

namespace {

using Storage = BoardsModuleStorage;

// A file replaced by renaming a new one over it gets another inode, while a file left alone keeps
// its own. Comparing inodes thus shows a rewrite even when the text is the same. If stat fails,
// the expectation fails and the zeroed struct gives 0.
ino_t inodeOf(const QString& path) {
  struct stat info {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
  return info.st_ino;
}

QStringList taskTitles(const TaskBoard& b) {
  QStringList out;
  for (const TaskItem& t : b.tasks) out.append(t.title);
  return out;
}

QStringList spaceIds(const std::vector<TaskWorkspace>& spaces) {
  QStringList out;
  for (const TaskWorkspace& s : spaces) out.append(s.id);
  return out;
}

// The root starts empty, so the read falls back to the seed, writes it out and returns it. The
// texts are compared in full, which fixes key order, indentation and the missing line break at the
// end of the file.
TEST(BoardsModuleStorage, SeedTreeIsWrittenByteForByteAndReadsBack) {
  TempRoot root;
  const std::vector<TaskWorkspace> seed = buildSampleWorkspaces();
  const BoardsRead read = Storage::read(root.path(), seed);
  EXPECT_TRUE(read.keptAsidePaths.isEmpty());

  EXPECT_EQ(readFileText(root.file("boards/meta.json")),
            QStringLiteral("{\n  \"workspaceOrder\": [\n    \"workspace-default\"\n  ]\n}"));
  EXPECT_EQ(readFileText(root.file("boards/默认/meta.json")),
            QStringLiteral("{\n  \"id\": \"workspace-default\",\n  \"name\": \"默认\",\n  \"description\": "
                           "\"用于集中整理当前空间下的看板与任务。\",\n  \"boardColumns\": [\n    [\n      "
                           "\"board-mvp\"\n    ],\n    [\n      \"board-desktop\"\n    ],\n    [\n      "
                           "\"board-personal\"\n    ]\n  ]\n}"));
  EXPECT_EQ(folderEntries(root.file("boards/默认")),
            (QStringList{"MVP 发布", "meta.json", "桌面端界面", "每周复盘"}));
  EXPECT_EQ(readFileText(root.file("boards/默认/每周复盘/meta.json")),
            QStringLiteral("{\n  \"id\": \"board-personal\",\n  \"name\": \"每周复盘\",\n  \"focus\": "
                           "\"整理个人复盘和知识沉淀。\",\n  \"team\": \"个人\",\n  \"taskOrder\": [\n    "
                           "\"task-review\"\n  ]\n}"));
  EXPECT_EQ(readFileText(root.file("boards/默认/每周复盘/更新本周复盘笔记/content.txt")),
            QStringLiteral("title: 更新本周复盘笔记\nstatus: planned\npriority: medium\nimportance: low\n"
                           "urgency: low\nquadrantOrder: 0\ndue: 2026-03-21\ncolor: #6F95E8\n---\n"
                           "补充最近的需求分析和流程调整内容。"));
  EXPECT_EQ(readFileText(root.file("boards/默认/每周复盘/更新本周复盘笔记/meta.json")),
            QStringLiteral("{\n  \"id\": \"task-review\",\n  \"createdAt\": \"2026-03-21 09:20\"\n}"));

  // What the tree does not hold reads back empty; everything else as it was.
  ASSERT_EQ(read.workspaces.size(), 1u);
  // The expected record is the seed without assignee and tags, and with the completed flag off,
  // since content.txt carries the state only as a status.
  TaskWorkspace expected = seed.front();
  for (TaskBoard& b : expected.boards) {
    for (TaskItem& t : b.tasks) {
      t.assignee.clear();
      t.tags.clear();
      t.completed = false;
    }
  }
  // Comparing the JSON text covers all the fields that toJson writes in one check.
  EXPECT_EQ(dumpJson(read.workspaces.front().toJson()), dumpJson(expected.toJson()));
}

TEST(BoardsModuleStorage, NewTaskWithDialogDefaultsIsEightLines) {
  TempRoot root;
  std::vector<TaskWorkspace> spaces = buildSampleWorkspaces();
  Storage::write(root.path(), spaces);
  TaskItem fresh = makeTask("task-1774000000000000", QStringLiteral("新任务"));
  fresh.quadrantOrder = 1;
  fresh.createdAt = QStringLiteral("2026-03-20 17:46");
  QList<TaskBoard> boards = spaces[0].boards;
  // Appending detaches this list from the one in spaces, so the changed boards have to be put back
  // through copyWith.
  boards[2].tasks.append(fresh);
  spaces[0] = spaces[0].copyWith({.boards = boards});
  Storage::write(root.path(), spaces);
  EXPECT_EQ(readFileText(root.file("boards/默认/每周复盘/新任务/content.txt")),
            QStringLiteral("title: 新任务\nstatus: planned\npriority: medium\nimportance: low\nurgency: low\n"
                           "quadrantOrder: 1\ndue: \ncolor: #6F95E8"));
  // The hyphen matters: it counts the two task ids but not the key "taskOrder".
  EXPECT_EQ(readFileText(root.file("boards/默认/每周复盘/meta.json")).count("\"task-"), 2);
  EXPECT_TRUE(readFileText(root.file("boards/默认/每周复盘/meta.json"))
                  .contains("\"task-review\",\n    \"task-1774000000000000\""));
}

// The header lines come in a fixed order, and quadrantOrder is left out when the task has none, as
// here. A completed flag wins over the status planned, but a status of done also stands without
// the flag. The expected text is then parsed again to show that the description survives the round
// trip.
TEST(BoardsModuleStorage, ContentWriterTable) {
  struct Case {
    const char* name;
    TaskItem task;
    QString expected;
  };
  TaskItem plan = makeTask("t1", "Plan", "a\nb\n\n");
  plan.status = "doing";
  plan.priority = "high";
  plan.importance = "high";
  plan.colorHex = "#E78B7D";
  TaskItem completedPlanned = makeTask("t2", "X");
  completedPlanned.completed = true;
  TaskItem blankStatus = makeTask("t3", "X");
  blankStatus.status = "  ";
  TaskItem doneNotCompleted = makeTask("t4", "X");
  doneNotCompleted.completed = false;
  doneNotCompleted.status = "done";
  // The description looks like a header line; placed behind the separator it cannot be taken for
  // the due date.
  TaskItem headerLike = makeTask("t5", "X", "due: 2026-01-01\n  second");
  // In a header value CR and LF each become one blank, so "\r\n" leaves two: "one  two three". A
  // raw line break would cut the value short and start a new line in the header block.
  TaskItem lineBreaks = makeTask("t6", "one\r\ntwo\nthree");
  lineBreaks.due = "2026-01-01\n";
  const QString tail = "priority: medium\nimportance: low\nurgency: low\ndue: \ncolor: #6F95E8";
  const std::vector<Case> cases = {
      {"ten lines", plan,
       "title: Plan\nstatus: doing\npriority: high\nimportance: high\nurgency: low\ndue: \ncolor: #E78B7D\n---\na\nb"},
      {"completed is done", completedPlanned, "title: X\nstatus: done\n" + tail},
      {"blank status is planned", blankStatus, "title: X\nstatus: planned\n" + tail},
      {"status done kept", doneNotCompleted, "title: X\nstatus: done\n" + tail},
      {"description after separator", headerLike, "title: X\nstatus: planned\n" + tail + "\n---\ndue: 2026-01-01\n  second"},
      {"line breaks in headers", lineBreaks,
       "title: one  two three\nstatus: planned\npriority: medium\nimportance: low\nurgency: low\ndue: 2026-01-01 \n"
       "color: #6F95E8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Storage::buildTaskContent(c.task), c.expected) << c.name;
    const Storage::TaskContent back = Storage::parseTaskContent(c.expected);
    // Blanks at the end of a description are not stored, so they are removed from the expected
    // side as well: "a\nb\n\n" comes back as "a\nb". Leading blanks are left in place.
    EXPECT_EQ(back.description, c.task.description.trimmed().isEmpty() ? QString() : QString(c.task.description).remove(QRegularExpression("\\s+$")))
        << c.name;
  }
}

// Headers run until a separator line or the first line that is neither blank nor a header; the
// rest is description. In the second case "first line" has no colon and ends them, so "next: x"
// stays text although it looks like a header. Keys are trimmed and compared in lower case, and
// only the first separator counts, so a second "---" belongs to the description.
TEST(BoardsModuleStorage, ContentReaderTable) {
  struct Case {
    const char* name;
    QString text;
    QMap<QString, QString> headers;
    QString description;
  };
  const std::vector<Case> cases = {
      {"empty", "", {}, ""},
      {"crlf, blank lines, cased key, no separator", "title: T\r\n\r\n Priority : high\r\nfirst line\r\nnext: x\r\n",
       {{"title", "T"}, {"priority", "high"}},
       "first line\nnext: x"},
      {"bom and no blank after colon", QString(QChar(0xFEFF)) + "title:T", {{"title", "T"}}, ""},
      {"separator with blanks", "status: done\n  ---  \n---\nbody  \n\n", {{"status", "done"}}, "---\nbody"},
      {"later header wins", "due: 1\ndue: 2", {{"due", "2"}}, ""},
      {"colon first ends headers", ":odd\ntitle: x", {}, ":odd\ntitle: x"},
      {"leading blanks kept", "---\n  indented", {}, "  indented"},
  };
  for (const Case& c : cases) {
    const Storage::TaskContent parsed = Storage::parseTaskContent(c.text);
    EXPECT_EQ(parsed.headers, c.headers) << c.name;
    EXPECT_EQ(parsed.description, c.description) << c.name;
  }
}

// Two tasks titled A get the folders "A" and "A 2", and an empty title gets "untitled". When the
// first is renamed to B, the second moves from "A 2" into the freed "A". The notes files show that
// whole folders were renamed in an order that never mixed the two.
TEST(BoardsModuleStorage, FolderNamesFollowTitlesAndFreeNamesAreReused) {
  TempRoot root;
  const QString boardDir = root.file("boards/S/B");
  std::vector<TaskWorkspace> spaces = {
      makeSpace("w", "S", {makeBoard("b", "B", {makeTask("t1", "A"), makeTask("t2", "A"), makeTask("t3", "")})})};
  Storage::write(root.path(), spaces);
  EXPECT_EQ(folderEntries(boardDir), (QStringList{"A", "A 2", "meta.json", "untitled"}));
  writeFileText(boardDir + "/A 2/notes.md", "kept");
  writeFileText(boardDir + "/A/notes.md", "first");

  QList<TaskItem> tasks = spaces[0].boards[0].tasks;
  tasks[0] = tasks[0].copyWith({.title = QStringLiteral("B")});
  spaces[0] = spaces[0].copyWith({.boards = QList<TaskBoard>{makeBoard("b", "B", tasks)}});
  Storage::write(root.path(), spaces);
  EXPECT_EQ(folderEntries(boardDir), (QStringList{"A", "B", "meta.json", "untitled"}));
  EXPECT_EQ(readFileText(boardDir + "/B/notes.md"), "first");
  EXPECT_EQ(readFileText(boardDir + "/A/notes.md"), "kept");
  const BoardsRead read = Storage::read(root.path());
  // The task saved with an empty title comes back with its folder's name as the title.
  EXPECT_EQ(taskTitles(read.workspaces[0].boards[0]), (QStringList{"B", "A", "untitled"}));
}

// The completed task is already last in its board, so the order does not change and the board's
// meta.json must stay as well. Only the content of Two differs.
TEST(BoardsModuleStorage, UnchangedFilesAreNotRewritten) {
  TempRoot root;
  std::vector<TaskWorkspace> spaces = {
      makeSpace("w", "S", {makeBoard("b", "B", {makeTask("t1", "One"), makeTask("t2", "Two")})})};
  Storage::write(root.path(), spaces);
  const QString one = root.file("boards/S/B/One/content.txt");
  const QString two = root.file("boards/S/B/Two/content.txt");
  const ino_t oneBefore = inodeOf(one);
  const ino_t twoBefore = inodeOf(two);
  const ino_t boardMetaBefore = inodeOf(root.file("boards/S/B/meta.json"));
  const ino_t spaceMetaBefore = inodeOf(root.file("boards/S/meta.json"));
  QList<TaskItem> tasks = spaces[0].boards[0].tasks;
  tasks[1] = tasks[1].copyWith({.completed = true});
  // makeBoard builds the board anew, so the write cannot go by an unchanged board here and still
  // has to leave equal files alone.
  spaces[0] = spaces[0].copyWith({.boards = QList<TaskBoard>{makeBoard("b", "B", tasks)}});
  Storage::write(root.path(), spaces);
  EXPECT_EQ(inodeOf(one), oneBefore);
  EXPECT_NE(inodeOf(two), twoBefore);
  EXPECT_EQ(inodeOf(root.file("boards/S/B/meta.json")), boardMetaBefore);
  EXPECT_EQ(inodeOf(root.file("boards/S/meta.json")), spaceMetaBefore);
}

// Every file under a folder with its text, by path relative to it.
QMap<QString, QString> treeFiles(const QString& folder) {
  QMap<QString, QString> files;
  // Hidden files are included, so a leftover with a leading dot would also show up as a
  // difference.
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // Relative paths make the trees of two different roots comparable.
    files.insert(QDir(folder).relativeFilePath(path), readFileText(path));
  }
  return files;
}

// After a whole write, a tick that changes one task's values (and its board's order) writes that
// task and that board's order alone, found by the lists that stayed the same; the tree is then
// what a whole write of the same state makes. Anything else, or a folder gone by hand, is
// written as a whole again.
// Boards "Board 0".."Board 2" (b0..b2), each with tasks "Task b-0".."Task b-3" (tb-0..tb-3).
QList<TaskBoard> threeBoardsOfFourTasks() {
  QList<TaskBoard> boards;
  // The board number comes first in the task ids and titles, so t1-0 is the first task of board 1.
  for (int b = 0; b < 3; ++b) {
    QList<TaskItem> tasks;
    for (int t = 0; t < 4; ++t)
      tasks.append(makeTask(QStringLiteral("t%1-%2").arg(b).arg(t), QStringLiteral("Task %1-%2").arg(b).arg(t)));
    boards.append(makeBoard(QStringLiteral("b%1").arg(b), QStringLiteral("Board %1").arg(b), tasks));
  }
  return boards;
}

TEST(BoardsModuleStorage, ATickWritesTheChangedTaskAloneAndTheSameFiles) {
  TempRoot root;
  TempRoot whole;
  std::vector<TaskWorkspace> spaces = {makeSpace("w", "S", threeBoardsOfFourTasks())};
  Storage::write(root.path(), spaces);

  QStringList replaced;
  // Installed after the first write, so it sees only the renames of the writes that follow.
  // Returning 0 lets the step go on. The lambda refers to local variables, so it has to be cleared
  // before the test ends.
  detail::setFsFaultInjector([&](detail::FsStep step, const QString& path) {
    if (step == detail::FsStep::Rename) replaced.append(QDir(root.path()).relativeFilePath(path));
    return 0;
  });
  // The first task of board 1 is completed and goes last: its values and its board's order.
  QList<TaskItem> tasks = spaces[0].boards[1].tasks;
  TaskItem done = tasks.takeFirst().copyWith({.status = kTaskStatusDone, .completed = true});
  tasks.append(done);
  QList<TaskBoard> next = spaces[0].boards;
  // Only board 1 gets a new task list; boards 0 and 2 keep sharing theirs with the state written
  // before, which is what lets the write skip them.
  next[1] = next[1].copyWith({.tasks = tasks});
  spaces[0] = spaces[0].copyWith({.boards = next});
  Storage::write(root.path(), spaces);
  // Sorted because the test fixes which files are replaced, not the order in which that happens.
  replaced.sort();
  EXPECT_EQ(replaced, (QStringList{"boards/S/Board 1/Task 1-0/content.txt", "boards/S/Board 1/meta.json"}));
  // The second root has seen no earlier write, so its files are what a whole write makes of this
  // state.
  Storage::write(whole.path(), spaces);
  EXPECT_EQ(treeFiles(root.file("boards")), treeFiles(whole.file("boards")));

  // A task folder removed by hand is made again by the next write that changes a task there.
  QDir(root.file("boards/S/Board 2/Task 2-3")).removeRecursively();
  QList<TaskItem> more = spaces[0].boards[2].tasks;
  // Changes the very task whose folder was removed, so the short way of writing just its content
  // would have no folder to write to.
  more[3] = more[3].copyWith({.description = QStringLiteral("changed")});
  next = spaces[0].boards;
  next[2] = next[2].copyWith({.tasks = more});
  spaces[0] = spaces[0].copyWith({.boards = next});
  Storage::write(root.path(), spaces);
  // Takes the injector out before the comparison write, whose renames are of no interest.
  detail::setFsFaultInjector({});
  Storage::write(whole.path(), spaces);
  EXPECT_EQ(treeFiles(root.file("boards")), treeFiles(whole.file("boards")));
}

// The earlier test builds the changed lists by hand; here the completion action makes them. The
// action must not copy lists it does not change, or the write would lose its way of finding the
// changed board.
TEST(BoardsModuleStorage, ATickByTheActionKeepsTheOtherBoardsSharedAndWritesItsTwoFiles) {
  TempRoot root;
  TempRoot whole;
  const SharedList<TaskWorkspace> before = makeSharedList(std::vector{makeSpace("w", "S", threeBoardsOfFourTasks())});
  Storage::write(root.path(), listItems(before));

  QStringList replaced;
  detail::setFsFaultInjector([&](detail::FsStep step, const QString& path) {
    if (step == detail::FsStep::Rename) replaced.append(QDir(root.path()).relativeFilePath(path));
    return 0;
  });
  const SharedList<TaskWorkspace> after = BoardsActions::applyTaskCompletionToWorkspaces(before, true, "t1-0");
  // Only the board holding the task has a new list; the write finds it by that.
  const TaskWorkspace& was = listItems(before)[0];
  const TaskWorkspace& now = listItems(after)[0];
  // Equal data pointers mean that the list is shared, not merely equal. The old state is still
  // held by before, so its addresses cannot have been used again for new lists.
  EXPECT_EQ(now.boards[0].tasks.constData(), was.boards[0].tasks.constData());
  EXPECT_EQ(now.boards[2].tasks.constData(), was.boards[2].tasks.constData());
  EXPECT_NE(now.boards[1].tasks.constData(), was.boards[1].tasks.constData());
  Storage::write(root.path(), listItems(after));
  detail::setFsFaultInjector({});
  replaced.sort();
  EXPECT_EQ(replaced, (QStringList{"boards/S/Board 1/Task 1-0/content.txt", "boards/S/Board 1/meta.json"}));
  Storage::write(whole.path(), listItems(after));
  EXPECT_EQ(treeFiles(root.file("boards")), treeFiles(whole.file("boards")));
}

// Folders made by hand have no stored ids, so their path from the root serves as the id. Names in
// an order list that match nothing are ignored, and items not listed come after the listed ones:
// "b task" comes before "a task", and "Z space" before ".hidden".
TEST(BoardsModuleStorage, HandMadeTreeGetsIdsFromPathsAndOrdersByName) {
  TempRoot root;
  writeFileText(root.file("boards/Z space/Board/b task/content.txt"), "title: Second\n");
  writeFileText(root.file("boards/Z space/Board/a task/content.txt"), "");
  QDir().mkpath(root.file("boards/.hidden/Empty"));
  writeFileText(root.file("boards/Z space/Board/meta.json"),
                "{\"taskOrder\": [\"nope\", \"boards/Z space/Board/b task\"]}");
  writeFileText(root.file("boards/meta.json"), "{\"workspaceOrder\": [\"gone\", \"boards/Z space\"]}");
  writeFileText(root.file("boards/stray.txt"), "left alone");

  // The fallback is passed but not used, because the tree already has spaces.
  const BoardsRead read = Storage::read(root.path(), buildSampleWorkspaces());
  EXPECT_EQ(spaceIds(read.workspaces), (QStringList{"boards/Z space", "boards/.hidden"}));
  const TaskBoard& b = read.workspaces[0].boards[0];
  EXPECT_EQ(b.id, "boards/Z space/Board");
  EXPECT_EQ(b.name, "Board");
  ASSERT_EQ(b.tasks.size(), 2);
  EXPECT_EQ(b.tasks[0].title, "Second");
  EXPECT_EQ(b.tasks[1].id, "boards/Z space/Board/a task");
  // An empty content.txt gives a task with its folder name as the title and default values for the
  // rest.
  EXPECT_EQ(b.tasks[1].title, "a task");
  EXPECT_EQ(b.tasks[1].status, "planned");
  EXPECT_EQ(b.tasks[1].priority, "medium");
  EXPECT_EQ(read.workspaces[1].name, ".hidden");

  // Writing puts the ids taken from the paths into meta.json, so the next read finds them stored.
  // The stray file beside the spaces is not part of the tree and stays.
  Storage::write(root.path(), read.workspaces);
  EXPECT_TRUE(readFileText(root.file("boards/Z space/Board/a task/meta.json"))
                  .contains("\"id\": \"boards/Z space/Board/a task\""));
  EXPECT_EQ(readFileText(root.file("boards/stray.txt")), "left alone");
  EXPECT_EQ(spaceIds(Storage::read(root.path()).workspaces), spaceIds(read.workspaces));
}

// With no fallback the result is an empty list, and an empty order file is still written. A loose
// file under boards does not count as a space, so both rounds end the same.
TEST(BoardsModuleStorage, EmptyTreeWithoutFallback) {
  for (bool withFile : {false, true}) {
    TempRoot root;
    if (withFile) writeFileText(root.file("boards/readme.txt"), "x");
    const BoardsRead read = Storage::read(root.path());
    EXPECT_TRUE(read.workspaces.empty());
    EXPECT_EQ(readFileText(root.file("boards/meta.json")), QStringLiteral("{\n  \"workspaceOrder\": []\n}"));
  }
}

// The personal and product spaces become one default space at the place of the first of them,
// index 1 between p and q. Product boards come before the personal one, although the personal
// space stood first in the list.
TEST(BoardsModuleStorage, LegacySpacesMergeIntoTheDefaultSpace) {
  TempRoot root;
  std::vector<TaskWorkspace> spaces = {
      makeSpace("p", "P", {makeBoard("bp", "BP")}),
      makeSpace("workspace-personal", "个人", {makeBoard("b-personal", "Personal", {makeTask("t1", "Mine")})}),
      makeSpace("q", "Q", {}),
      makeSpace("workspace-product", "产品",
                {makeBoard("b-product1", "Product1"), makeBoard("b-product2", "Product2")}),
  };
  Storage::write(root.path(), spaces);
  writeFileText(root.file("boards/meta.json"),
                "{\"workspaceOrder\": [\"p\", \"workspace-personal\", \"q\", \"workspace-product\"]}");
  const BoardsRead read = Storage::read(root.path());
  ASSERT_EQ(spaceIds(read.workspaces), (QStringList{"p", "workspace-default", "q"}));
  const TaskWorkspace& merged = read.workspaces[1];
  EXPECT_EQ(merged.name, "默认");
  QStringList boardIds;
  for (const TaskBoard& b : merged.boards) boardIds.append(b.id);
  EXPECT_EQ(boardIds, (QStringList{"b-product1", "b-product2", "b-personal"}));
  // The read has also changed the disk: the two old folders are gone and their boards are under
  // the merged space.
  EXPECT_EQ(folderEntries(root.file("boards")), (QStringList{"P", "Q", "meta.json", "默认"}));
  EXPECT_EQ(readFileText(root.file("boards/默认/Personal/Mine/content.txt")).left(9), "title: Mi");
}

// The extra file is unknown to the records, and it still goes with the folder of the deleted
// space.
TEST(BoardsModuleStorage, DeletedSpaceGoesWithEverythingInside) {
  TempRoot root;
  std::vector<TaskWorkspace> spaces = {makeSpace("a", "A", {makeBoard("b", "B", {makeTask("t", "T")})}),
                                       makeSpace("c", "C", {})};
  Storage::write(root.path(), spaces);
  writeFileText(root.file("boards/A/B/T/extra.bin"), "x");
  Storage::write(root.path(), {spaces[1]});
  EXPECT_EQ(folderEntries(root.file("boards")), (QStringList{"C", "meta.json"}));
}

// Links are placed at space level and at task level, with one of them leading back into its own
// board. Reading must not go through them, and writing must not take them for folders of deleted
// items, or files outside the tree could be changed or removed.
TEST(BoardsModuleStorage, FolderLinksAreSkippedLoggedAndLeftAlone) {
  TempRoot root;
  TempRoot outside;
  writeFileText(outside.file("space/meta.json"), "{\"id\": \"linked\", \"name\": \"Linked\"}");
  writeFileText(outside.file("space/Board/keep.txt"), "outside");
  writeFileText(outside.file("task/content.txt"), "title: Linked task");
  writeFileText(outside.file("task/meta.json"), "{\"id\": \"linked-task\"}");
  std::vector<TaskWorkspace> spaces = {makeSpace("w", "S", {makeBoard("b", "B", {makeTask("t", "T")})})};
  Storage::write(root.path(), spaces);
  ASSERT_TRUE(QFile::link(outside.file("space"), root.file("boards/Linked")));
  ASSERT_TRUE(QFile::link(outside.file("task"), root.file("boards/S/B/Linked task")));
  // A link inside a board back to the board itself would read the board as its own task.
  ASSERT_TRUE(QFile::link(root.file("boards/S/B"), root.file("boards/S/B/loop")));

  const BoardsRead read = Storage::read(root.path());
  ASSERT_EQ(spaceIds(read.workspaces), (QStringList{"w"}));
  EXPECT_EQ(taskTitles(read.workspaces[0].boards[0]), (QStringList{"T"}));
  // The three links are reported as left unread, so they are not dropped silently.
  EXPECT_EQ(read.leftUnread.size(), 3) << read.leftUnread.join("; ").toStdString();
  EXPECT_TRUE(read.leftUnread.filter("linked folder").size() == 3);

  std::vector<TaskWorkspace> next = read.workspaces;
  QList<TaskItem> tasks = next[0].boards[0].tasks;
  // A rename makes the next write work in the very board folder that holds two of the links.
  tasks[0] = tasks[0].copyWith({.title = QStringLiteral("Renamed")});
  next[0] = next[0].copyWith({.boards = QList<TaskBoard>{makeBoard("b", "B", tasks)}});
  Storage::write(root.path(), next);
  for (const char* link : {"boards/Linked", "boards/S/B/Linked task", "boards/S/B/loop"}) {
    EXPECT_TRUE(QFileInfo(root.file(link)).isSymLink()) << link;
  }
  EXPECT_EQ(readFileText(outside.file("space/Board/keep.txt")), "outside");
  EXPECT_EQ(readFileText(outside.file("task/content.txt")), "title: Linked task");
  EXPECT_TRUE(readFileText(root.file("boards/S/B/Renamed/content.txt")).startsWith("title: Renamed\n"));
}

// The attachment and the notes are files the records know nothing of. Finding them in the new
// places shows that the folders were moved, not removed and made again from the records.
TEST(BoardsModuleStorage, MovedTaskAndBoardKeepTheirFolders) {
  TempRoot root;
  std::vector<TaskWorkspace> spaces = {
      makeSpace("w1", "S1", {makeBoard("b1", "B1", {makeTask("t", "T")}), makeBoard("b2", "B2")}),
      makeSpace("w2", "S2", {}),
  };
  Storage::write(root.path(), spaces);
  writeFileText(root.file("boards/S1/B1/T/attachment.txt"), "mine");
  writeFileText(root.file("boards/S1/B1/board-notes.txt"), "board file");

  // The task to B2, then board B1 (now empty) to the other space.
  std::vector<TaskWorkspace> moved = {
      makeSpace("w1", "S1", {makeBoard("b2", "B2", {makeTask("t", "T")})}),
      makeSpace("w2", "S2", {makeBoard("b1", "B1")}),
  };
  // Both moves happen in one write: the task has to leave B1 for B2, and B1 itself goes to S2 with
  // its own notes.
  Storage::write(root.path(), moved);
  EXPECT_EQ(readFileText(root.file("boards/S1/B2/T/attachment.txt")), "mine");
  EXPECT_EQ(readFileText(root.file("boards/S2/B1/board-notes.txt")), "board file");
  EXPECT_FALSE(QFileInfo::exists(root.file("boards/S1/B1")));

  // A space that is dropped while one of its boards moves elsewhere keeps that board's files.
  writeFileText(root.file("boards/S1/B2/T/attachment.txt"), "still mine");
  // Space w1 is no longer in the list while its board b2 now belongs to w2. The board's folder has
  // to be moved out before S1 is deleted, or the attachment would go with it.
  Storage::write(root.path(),
                 {makeSpace("w2", "S2", {makeBoard("b1", "B1"), makeBoard("b2", "B2", {makeTask("t", "T")})})});
  EXPECT_EQ(readFileText(root.file("boards/S2/B2/T/attachment.txt")), "still mine");
  EXPECT_EQ(folderEntries(root.file("boards")), (QStringList{"S2", "meta.json"}));
}

// A repeated id counts at its first place: t2, t1, t2 gives Two, One. The order of the boards
// comes from the columns, so c is before b.
TEST(BoardsModuleStorage, RepeatedIdsAreListedOnce) {
  TempRoot root;
  Storage::write(
      root.path(),
      {makeSpace("w", "S",
                 {makeBoard("b", "B", {makeTask("t1", "One"), makeTask("t2", "Two")}), makeBoard("c", "C")})});
  writeFileText(root.file("boards/meta.json"), "{\"workspaceOrder\": [\"w\", \"w\"]}");
  writeFileText(root.file("boards/S/B/meta.json"), "{\"id\": \"b\", \"taskOrder\": [\"t2\", \"t1\", \"t2\"]}");
  writeFileText(root.file("boards/S/meta.json"),
                "{\"id\": \"w\", \"boardColumns\": [[\"c\", \"b\"], [\"b\"], [\"c\"]]}");
  const BoardsRead read = Storage::read(root.path());
  ASSERT_EQ(read.workspaces.size(), 1u);
  const TaskWorkspace& w = read.workspaces[0];
  ASSERT_EQ(w.boards.size(), 2);
  EXPECT_EQ(w.boards[0].id, "c");
  EXPECT_EQ(taskTitles(w.boards[1]), (QStringList{"Two", "One"}));
  // The columns themselves come back as they were stored, repeats included; only the boards are
  // listed once.
  EXPECT_EQ(w.boardColumns, (QList<QStringList>{{"c", "b"}, {"b"}, {"c"}}));
}

// Three kinds of damage: broken JSON, valid JSON with a value of the wrong type, and bytes that
// are not UTF-8. Each file is copied aside, and the load goes on with whatever can still be used.
TEST(BoardsModuleStorage, DamagedFilesAreKeptAsideAndTheLoadGoesOn) {
  TempRoot root;
  Storage::write(root.path(),
                 {makeSpace("w", "S", {makeBoard("b", "B", {makeTask("t1", "One"), makeTask("t2", "Two")})})});
  writeFileText(root.file("boards/S/B/One/meta.json"), "{\"id\": \"t1\", oops");
  writeFileText(root.file("boards/S/B/meta.json"), "{\"id\": \"b\", \"name\": 42, \"taskOrder\": [\"t2\"]}");
  {
    // Written through QFile because a QString cannot carry these raw bytes. The inner scope closes
    // the file, so its content is on disk before the read.
    QFile file(root.file("boards/S/B/Two/content.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("title: Two\n---\nbad \xff\xfe bytes");
  }
  const BoardsRead read = Storage::read(root.path());
  EXPECT_EQ(read.keptAsidePaths.size(), 3);
  EXPECT_EQ(folderEntries(root.file("boards/S/B/One")).filter(".corrupt-").size(), 1);
  EXPECT_EQ(folderEntries(root.file("boards/S/B")).filter(".corrupt-").size(), 1);
  EXPECT_EQ(folderEntries(root.file("boards/S/B/Two")).filter(".corrupt-").size(), 1);
  ASSERT_EQ(read.workspaces.size(), 1u);
  const TaskBoard& b = read.workspaces[0].boards[0];
  EXPECT_EQ(b.id, "b");
  EXPECT_EQ(b.name, "B");  // the wrong-typed name counts as absent
  // The board's order survived the wrong name, so t2 still leads. One has lost its stored id, so
  // it is not named in the order and follows with its path as the id.
  EXPECT_EQ(taskTitles(b), (QStringList{"Two", "One"}));
  // Only the text before the invalid bytes is checked, not what they are turned into.
  EXPECT_TRUE(b.tasks[0].description.startsWith("bad "));
  EXPECT_EQ(b.tasks[1].id, "boards/S/B/One");

  // A second start keeps one copy per damaged file, not one more.
  EXPECT_EQ(Storage::read(root.path()).keptAsidePaths.size(), 3);
  EXPECT_EQ(folderEntries(root.file("boards/S/B/One")).filter(".corrupt-").size(), 1);
}

// The boards of a tree are read side by side: what each keeps aside still comes in tree order,
// and every board keeps its own tasks in its own order.
TEST(BoardsModuleStorage, ManyBoardsReadSideBySideKeepTheTreesOrder) {
  TempRoot root;
  std::vector<TaskWorkspace> spaces;
  QStringList damaged;  // in tree order
  for (int s = 0; s < 2; ++s) {
    QList<TaskBoard> boards;
    for (int b = 0; b < 8; ++b) {
      const QString board = QStringLiteral("b%1-%2").arg(s).arg(b);
      boards.append(makeBoard(board, board, {makeTask(board + "-t1", "One"), makeTask(board + "-t2", "Two")}));
      // Picks boards 1, 4 and 7 of each space, six files in all. The loops run in tree order, so
      // the list is already in the order expected from the read.
      if (b % 3 == 1) {
        damaged.append(QStringLiteral("boards/S%1/%2/Two/meta.json").arg(s).arg(board));
      }
    }
    spaces.push_back(makeSpace(QStringLiteral("w%1").arg(s), QStringLiteral("S%1").arg(s), boards));
  }
  Storage::write(root.path(), spaces);
  for (const QString& file : damaged) {
    writeFileText(root.file(file), "{\"id\": oops");
  }
  const BoardsRead read = Storage::read(root.path());
  ASSERT_EQ(read.keptAsidePaths.size(), damaged.size());
  for (qsizetype at = 0; at < damaged.size(); ++at) {
    // The name of a kept copy is the path of the file followed by ".corrupt-" and a varying end,
    // so only the start is compared.
    EXPECT_TRUE(read.keptAsidePaths[at].startsWith(root.file(damaged[at]) + ".corrupt-"))
        << read.keptAsidePaths[at].toStdString();
  }
  ASSERT_EQ(read.workspaces.size(), 2u);
  for (const TaskWorkspace& space : read.workspaces) {
    ASSERT_EQ(space.boards.size(), 8);
    for (const TaskBoard& board : space.boards) {
      EXPECT_EQ(taskTitles(board), (QStringList{"One", "Two"})) << board.id.toStdString();
      // Only the first task is checked by id, since the second lost its stored id in the damaged
      // boards. Its title still comes from content.txt, which was not touched.
      EXPECT_EQ(board.tasks[0].id, board.id + "-t1");
    }
  }
}

}  // namespace
