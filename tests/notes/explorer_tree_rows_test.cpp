#include <gtest/gtest.h>

#include "app/state/workspace_state.h"
#include "features/notes/domain/explorer_tree_rows.h"

namespace {

NoteFolder folder(const QString& id, std::optional<QString> parent, const QString& created = QString()) {
  NoteFolder f;
  f.id = id;
  f.name = id.section(u'/', -1);
  f.parentId = std::move(parent);
  f.createdAt = created;
  return f;
}

NoteEntry note(const QString& id, const QString& folderId, const QString& created = QString()) {
  NoteEntry n;
  n.id = id;
  n.folderId = folderId;
  n.fileName = id.section(u'/', -1);
  n.title = n.fileName.section(u'.', 0, 0);
  n.createdAt = created;
  return n;
}

// notes/a (open) holding notes/a/b (open) with b1, a1 in a; notes/c closed with c1; r1 at the top.
WorkspaceState tree() {
  WorkspaceState state;
  state.folders = makeSharedList(std::vector<NoteFolder>{
      folder("notes/c", std::nullopt), folder("notes/a", std::nullopt), folder("notes/a/b", QString("notes/a"))});
  state.notes = makeSharedList(std::vector<NoteEntry>{note("notes/r1.note", kNotesRootId),
                                                      note("notes/a/a1.note", "notes/a"),
                                                      note("notes/a/b/b1.note", "notes/a/b"),
                                                      note("notes/c/c1.note", "notes/c")});
  state.openFolders = makeSharedList(std::vector<QString>{"notes/a", "notes/a/b"});
  return state;
}

QStringList visible(const WorkspaceState& state) {
  return visibleExplorerItemIds(buildExplorerRows(state, NotesTreeSortMode::nameAsc));
}

}  // namespace

TEST(ExplorerTreeRows, DepthFirstFoldersBeforeNotesOpenFoldersOnly) {
  const std::vector<ExplorerRow> rows = buildExplorerRows(tree(), NotesTreeSortMode::nameAsc);
  QStringList shown;
  std::vector<int> depths;
  for (const ExplorerRow& row : rows) {
    shown << row.itemId();
    depths.push_back(row.depth);
  }
  EXPECT_EQ(shown, (QStringList{"folder:__notes_root__", "folder:notes/a", "folder:notes/a/b", "note:notes/a/b/b1.note",
                                "note:notes/a/a1.note", "folder:notes/c", "note:notes/r1.note"}));
  EXPECT_EQ(depths, (std::vector<int>{0, 1, 2, 3, 2, 1, 1}));
  EXPECT_TRUE(rows[1].childStem);   // open with children
  EXPECT_FALSE(rows[5].childStem);  // closed with children
  EXPECT_EQ(visible(tree()).front(), "folder:notes/a");
}

TEST(ExplorerTreeRows, OpenEmptyFolderHasNoStem) {
  WorkspaceState state;
  state.folders = makeSharedList(std::vector<NoteFolder>{folder("notes/e", std::nullopt)});
  state.openFolders = makeSharedList(std::vector<QString>{"notes/e"});
  const auto rows = buildExplorerRows(state, NotesTreeSortMode::nameAsc);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[1].open);
  EXPECT_FALSE(rows[1].childStem);
}

TEST(ExplorerTreeRows, SortModes) {
  WorkspaceState state;
  state.notes = makeSharedList(std::vector<NoteEntry>{note("notes/b.note", kNotesRootId, "2024-01-01 10:00"),
                                                      note("notes/A.note", kNotesRootId, "2024-01-01 10:00"),
                                                      note("notes/c.note", kNotesRootId, "2023-05-05 09:00")});
  const struct {
    NotesTreeSortMode mode;
    QStringList order;
  } cases[] = {
      {NotesTreeSortMode::nameAsc, {"note:notes/A.note", "note:notes/b.note", "note:notes/c.note"}},
      {NotesTreeSortMode::nameDesc, {"note:notes/c.note", "note:notes/b.note", "note:notes/A.note"}},
      {NotesTreeSortMode::createdAsc, {"note:notes/c.note", "note:notes/A.note", "note:notes/b.note"}},
      // Same minute: still by name ascending.
      {NotesTreeSortMode::createdDesc, {"note:notes/A.note", "note:notes/b.note", "note:notes/c.note"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visibleExplorerItemIds(buildExplorerRows(state, c.mode)), c.order) << int(c.mode);
  }
}

TEST(ExplorerTreeRows, GuideLines) {
  EXPECT_TRUE(treeGuideLines(0, 8, true, 32).empty());
  // A file row at depth 2: two full-height lines and a connector from 19 to 50.
  const auto file = treeGuideLines(2, 26, false, 32);
  ASSERT_EQ(file.size(), 3u);
  EXPECT_EQ(file[0], QLineF(7, 0, 7, 32));
  EXPECT_EQ(file[1], QLineF(19, 0, 19, 32));
  EXPECT_EQ(file[2], QLineF(19, 16, 50, 16));
  // An open folder at depth 1 with a stem from the middle down.
  const auto folderLines = treeGuideLines(1, 8, true, 32);
  ASSERT_EQ(folderLines.size(), 3u);
  EXPECT_EQ(folderLines[1], QLineF(7, 16, 20, 16));
  EXPECT_EQ(folderLines[2], QLineF(19, 16, 19, 32));
}

TEST(ExplorerTreeRows, TitleLabelAndIndents) {
  EXPECT_EQ(noteTitleLabel("  "), "未命名笔记");
  EXPECT_EQ(noteTitleLabel(" 周报 "), "周报");
  ExplorerRow row{ExplorerRowKind::note, "x", 2, false, false, 0};
  EXPECT_EQ(row.contentIndent(), 42);
  EXPECT_EQ(row.elbowEnd(), 26);
  row.kind = ExplorerRowKind::folder;
  EXPECT_EQ(row.contentIndent(), 24);
  EXPECT_EQ(row.elbowEnd(), 8);
}

TEST(ExplorerSelection, ClicksWithModifiers) {
  const QStringList order = visible(tree());
  const QString a = "folder:notes/a", b1 = "note:notes/a/b/b1.note", a1 = "note:notes/a/a1.note",
                c = "folder:notes/c", r1 = "note:notes/r1.note";
  struct Step {
    char kind;  // s single, c ctrl, r shift (range)
    QString item;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    QStringList expected;
    std::optional<QString> anchor;
  } cases[] = {
      {"range over the depth-first order", {{'s', a}, {'r', a1}}, {a, "folder:notes/a/b", b1, a1}, a},
      {"range upwards keeps the anchor", {{'s', c}, {'r', b1}}, {b1, a1, c}, c},
      {"range without anchor or selection", {{'r', c}}, {c}, c},
      {"range from a closed folder's note selects one", {{'s', "note:notes/c/c1.note"}, {'r', r1}}, {r1}, r1},
      {"range from the root selects one", {{'s', "folder:__notes_root__"}, {'r', r1}}, {r1}, r1},
      {"ctrl adds and anchors", {{'s', a}, {'c', r1}}, {a, r1}, r1},
      {"ctrl on the anchor passes it to the last", {{'s', a}, {'c', c}, {'c', r1}, {'c', r1}}, {a, c}, c},
      {"ctrl on the only one empties", {{'s', a}, {'c', a}}, {}, std::nullopt},
      {"ctrl then range from the new anchor", {{'s', a}, {'c', c}, {'r', r1}}, {c, r1}, c},
  };
  for (const auto& test : cases) {
    ItemSelection selection;
    for (const Step& step : test.steps) {
      if (step.kind == 's') {
        selection.setSingle(step.item);
      } else if (step.kind == 'c') {
        selection.toggle(step.item);
      } else {
        selection.selectRange(order, step.item);
      }
    }
    EXPECT_EQ(selection.ids(), test.expected) << test.name;
    EXPECT_EQ(selection.anchor(), test.anchor) << test.name;
  }
}

TEST(ExplorerSelection, SeedsFromActiveNoteOrFolderNeverTheRoot) {
  WorkspaceState state = tree();
  ItemSelection selection;
  state.activeFolderId = kNotesRootId;
  selection.seedFromActive(state);
  EXPECT_TRUE(selection.isEmpty());
  state.activeFolderId = "notes/c";
  selection.seedFromActive(state);
  EXPECT_EQ(selection.ids(), QStringList{"folder:notes/c"});
  selection.clear();
  state.activeNoteId = "notes/r1.note";
  selection.seedFromActive(state);
  EXPECT_EQ(selection.ids(), QStringList{"note:notes/r1.note"});
  selection.seedFromActive(WorkspaceState());  // a non-empty selection stays
  EXPECT_EQ(selection.ids(), QStringList{"note:notes/r1.note"});
}

TEST(ExplorerDrag, NormalisedSelection) {
  const WorkspaceState state = tree();
  const struct {
    const char* name;
    QStringList selected;
    QString dragged;
    QStringList expected;
  } cases[] = {
      {"unselected row drags alone", {"note:notes/r1.note", "folder:notes/c"}, "note:notes/a/a1.note",
       {"note:notes/a/a1.note"}},
      {"notes in different folders", {"note:notes/r1.note", "note:notes/a/a1.note", "note:notes/c/c1.note"},
       "note:notes/r1.note", {"note:notes/r1.note", "note:notes/a/a1.note", "note:notes/c/c1.note"}},
      {"folder carries its note", {"folder:notes/a", "note:notes/a/b/b1.note"}, "folder:notes/a", {"folder:notes/a"}},
      {"dragging the carried note moves the folder", {"folder:notes/a", "note:notes/a/b/b1.note"},
       "note:notes/a/b/b1.note", {"folder:notes/a"}},
      {"folder carries its subfolder", {"folder:notes/a/b", "folder:notes/a"}, "folder:notes/a/b", {"folder:notes/a"}},
      {"vanished notes and other forms are left out", {"note:gone.note", "x:y", "note:notes/r1.note"},
       "note:notes/r1.note", {"note:notes/r1.note"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalizedDraggedSelection(state, c.selected, c.dragged), c.expected) << c.name;
  }
}

TEST(ExplorerDrag, DropRules) {
  const WorkspaceState state = tree();
  const struct {
    const char* name;
    QStringList items;
    QString target;  // empty: the root row
    bool allowed;
  } cases[] = {
      {"folder onto itself", {"folder:notes/a"}, "notes/a", false},
      {"folder into its subtree", {"folder:notes/a"}, "notes/a/b", false},
      {"notes already there", {"note:notes/a/a1.note"}, "notes/a", false},
      {"one there and one from elsewhere", {"note:notes/a/a1.note", "note:notes/r1.note"}, "notes/a", true},
      {"root item in the set", {"folder:__notes_root__", "note:notes/r1.note"}, "notes/c", false},
      {"vanished item refuses a folder drop", {"note:notes/r1.note", "note:gone"}, "notes/c", false},
      {"folder into a sibling", {"folder:notes/c"}, "notes/a", true},
      {"top-level folder onto the root", {"folder:notes/c"}, "", false},
      {"deeper folder onto the root", {"folder:notes/a/b"}, "", true},
      {"top-level note onto the root", {"note:notes/r1.note"}, "", false},
      {"movable before vanished on the root", {"note:notes/c/c1.note", "note:gone"}, "", true},
      {"vanished before movable on the root", {"note:gone", "note:notes/c/c1.note"}, "", false},
  };
  for (const auto& c : cases) {
    const bool allowed = c.target.isEmpty() ? canDropSelectionOnRoot(state, c.items)
                                            : canDropSelectionOnFolder(state, c.items, c.target);
    EXPECT_EQ(allowed, c.allowed) << c.name;
  }
}

namespace {

WorkspaceState trashState() {
  WorkspaceState state;
  NoteFolder old = folder("trash/old", std::nullopt);
  old.trashedAt = "2024-01-01 09:00";
  NoteFolder inner = folder("trash/old/inner", QString("trash/old"));
  inner.trashedAt = "2024-03-01 09:00";
  state.trashFolders = makeSharedList(std::vector<NoteFolder>{old, inner});
  NoteEntry b = note("trash/b.note", kNotesRootId);
  b.trashedAt = "2024-02-02 10:00";
  NoteEntry a = note("trash/A.note", kNotesRootId);
  a.trashedAt = "2024-02-02 10:00";
  NoteEntry newest = note("trash/n.txt", kNotesRootId);
  newest.trashedAt = "2024-05-05 10:00";
  NoteEntry nested = note("trash/old/x.note", "trash/old");
  nested.trashedAt = "2024-06-06 10:00";
  state.trashNotes = makeSharedList(std::vector<NoteEntry>{b, a, newest, nested});
  return state;
}

}  // namespace

TEST(TrashList, OrderNewestFirstTiesByName) {
  EXPECT_EQ(visibleTrashItemIds(trashState()),
            (QStringList{"folder:trash/old", "note:trash/n.txt", "note:trash/A.note", "note:trash/b.note"}));
}

TEST(TrashList, SelectionAndSync) {
  const WorkspaceState state = trashState();
  const QStringList order = visibleTrashItemIds(state);
  TrashSelection trash;
  trash.sync(state);  // empty: the first listed row
  EXPECT_EQ(trash.selection.ids(), QStringList{order[0]});
  EXPECT_EQ(trash.focus, order[0]);

  trash.setSingle(order[2]);
  trash.selectRange(order, order[0]);  // third row then the first
  EXPECT_EQ(trash.selection.ids(), order.mid(0, 3));
  EXPECT_EQ(trash.selection.anchor(), order[2]);
  EXPECT_EQ(trash.focus, order[0]);

  trash.toggle(order, order[0]);  // the focus moves to the first still selected
  EXPECT_EQ(trash.focus, order[1]);
  trash.setSingle(order[1]);
  trash.toggle(order, order[1]);  // the only one: nothing focused
  EXPECT_TRUE(trash.selection.isEmpty());
  EXPECT_FALSE(trash.focus);
  trash.sync(state);
  EXPECT_EQ(trash.focus, order[0]);

  // A restored (gone) focused row: the focus passes to the first selected row left.
  trash.setSingle(order[1]);
  trash.toggle(order, order[3]);
  trash.focus = "note:trash/gone.note";
  trash.sync(state);
  EXPECT_EQ(trash.focus, order[1]);
  EXPECT_EQ(trash.focusedNoteId(), "trash/n.txt");

  // A focused item inside a trashed folder stays focused while it exists.
  trash.focus = "note:trash/old/x.note";
  trash.sync(state);
  EXPECT_EQ(trash.focus, "note:trash/old/x.note");
  EXPECT_TRUE(trashItemExists(state, "folder:trash/old/inner"));
  EXPECT_FALSE(trashItemExists(state, "trash/old"));
}
