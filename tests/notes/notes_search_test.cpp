/*
 * Checks notes search and text file previews against small trees and strings whose expected
 * answers are written out by hand. Builders at the top turn folders and notes into a
 * WorkspaceState, and expectRows then compares the ids and levels of the returned rows in order.
 * Most search tests go through notesSearchResults, while the index test builds a NotesSearchIndex,
 * searches it and compares it with such a fresh search. A NotesSearchTextCache passed from one
 * call to the next carries the derived texts, so its counters show what was parsed again. The
 * preview tests at the end call plain functions and share no state with the search.
 */
#include <gtest/gtest.h>

#include "app/state/workspace_state.h"
#include "features/notes/domain/notes_search.h"
#include "features/notes/domain/text_file_preview.h"
#include "model/notes/note_file_format.h"
#include "support/records.h"

namespace {

// The name is set apart from the id, so a test can give a folder a name that its path does not
// hold, such as "notes/a" named "Alpha plans". Searches match the name and the label built from
// names, not the id.
NoteFolder namedFolder(const QString& id, const QString& name, std::optional<QString> parent = std::nullopt) {
  NoteFolder f = makeFolder(id, std::move(parent));
  f.name = name;
  return f;
}

// A note file holding the text as one paragraph.
QString paragraphNote(const QString& text) { return serializeNoteDocument(legacyNoteDocument(text)); }

// Builds the id from the folder and the file name: top-level files get the prefix "notes" in place
// of kNotesRootId, so "Plan B.note" becomes "notes/Plan B.note", the form the expected rows use.
NoteEntry noteIn(const QString& folderId, const QString& fileName, const QString& text = QString(),
                 NoteEntryKind kind = NoteEntryKind::nativeNote) {
  NoteEntry n = makeNote((folderId == kNotesRootId ? QStringLiteral("notes") : folderId) + u'/' + fileName, folderId);
  n.kind = kind;
  // A native note stores a serialized document, so its text is wrapped first. Empty text stays an
  // empty string even for a native note, which gives the tests a note without a document. Other
  // kinds hold the text as it is.
  n.content = kind == NoteEntryKind::nativeNote && !text.isEmpty() ? paragraphNote(text) : text;
  return n;
}

// Each call puts the items in new shared lists. A test that edits its own vector afterwards has to
// call makeSharedList again before the state shows the change.
WorkspaceState stateOf(std::vector<NoteFolder> folders, std::vector<NoteEntry> notes) {
  WorkspaceState state;
  state.folders = makeSharedList(std::move(folders));
  state.notes = makeSharedList(std::move(notes));
  return state;
}

// The part of a result that expected lists spell out. Labels, snippets and kinds are checked one
// by one in the tests that care about them.
struct Row {
  QString id;
  int level;
};

std::vector<Row> rows(const std::vector<NotesSearchResult>& results) {
  std::vector<Row> out;
  for (const NotesSearchResult& r : results) {
    out.push_back({r.id, r.level});
  }
  return out;
}

// Order counts: row i must match expected row i in both id and level. Lower levels are better
// matches and come first.
void expectRows(const std::vector<NotesSearchResult>& results, const std::vector<Row>& expected) {
  const std::vector<Row> actual = rows(results);
  // Stops before the loop could index past the shorter list. ASSERT_EQ returns from this helper
  // alone, so the calling test goes on after a mismatch.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].id, expected[i].id) << "row " << i;
    EXPECT_EQ(actual[i].level, expected[i].level) << "row " << i;
  }
}

// 项目 / Planning / 2024 plans, a note inside Planning, and two top-level notes.
WorkspaceState planTree() {
  return stateOf(
      {namedFolder("notes/项目", "项目"), namedFolder("notes/项目/Planning", "Planning", QStringLiteral("notes/项目")),
       namedFolder("notes/项目/Planning/2024 plans", "2024 plans", QStringLiteral("notes/项目/Planning")),
       namedFolder("notes/归档", "归档")},
      {noteIn("notes/项目/Planning", "会议.note", "周一上午"),
       noteIn(kNotesRootId, "Plan B.note", "plan in the title and the name"),
       noteIn(kNotesRootId, "杂记.note", "the plan is only in the text")});
}

TEST(NotesSearchTest, QueryIsTrimmedAndLowerCasedAndBlanksSearchNothing) {
  EXPECT_EQ(normalizedNotesSearch(QStringLiteral("  PlAn \t")), QStringLiteral("plan"));
  const WorkspaceState state = planTree();
  // A null string, spaces, and a tab with a line break all trim to nothing. An empty string is
  // contained in every string, so blanks need a rule of their own or they would match the whole
  // tree.
  for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t\n")}) {
    const NotesSearchResults results = notesSearchResults(state, blank, NotesTreeSortMode::nameAsc);
    EXPECT_TRUE(results.empty()) << blank.toStdString();
  }
}

TEST(NotesSearchTest, LevelsAndOrderOfThePlanExample) {
  const NotesSearchResults results = notesSearchResults(planTree(), QStringLiteral("plan"), NotesTreeSortMode::nameAsc);
  // Folders: Planning by its name's start, 2024 plans by containing it.
  expectRows(results.folders, {{"notes/项目/Planning", 0}, {"notes/项目/Planning/2024 plans", 1}});
  // The label joins the folder names from the top down to the folder itself.
  EXPECT_EQ(results.folders[0].pathLabel, QStringLiteral("项目 / Planning"));
  // Folder rows carry no snippet, since there is no text to cut one from.
  EXPECT_EQ(results.folders[0].snippet, std::nullopt);
  // Files: the name's start wins over the title; the note inside Planning matches through its
  // folder's path label; the last only through its text.
  expectRows(results.notes, {{"notes/Plan B.note", 0}, {"notes/项目/Planning/会议.note", 3}, {"notes/杂记.note", 4}});
  EXPECT_EQ(results.notes[1].pathLabel, QStringLiteral("项目 / Planning"));
  // The text has 28 characters and the hit starts at 4. The window of 24 before and 48 after the
  // hit covers all of it, so no dots are added at either end.
  EXPECT_EQ(results.notes[2].snippet, QStringLiteral("the plan is only in the text"));
  // The combined list holds every folder before every file.
  const std::vector<NotesSearchResult> combined = results.combined();
  // Two folders and three files, so index 1 is the last folder and index 2 the first file.
  ASSERT_EQ(combined.size(), 5u);
  EXPECT_EQ(combined[1].kind, NotesSearchResultKind::folder);
  EXPECT_EQ(combined[2].kind, NotesSearchResultKind::note);
  // The kind stands in front of the id, which keeps the key of a folder apart from that of a note
  // with the same id.
  EXPECT_EQ(notesSearchResultKeyId(combined[0]), QStringLiteral("folder:notes/项目/Planning"));
  EXPECT_EQ(notesSearchResultKeyId(combined[2]), QStringLiteral("note:notes/Plan B.note"));
}

TEST(NotesSearchTest, TheRootLabelMatchesTopLevelFilesButNotTopLevelFolders) {
  // A top-level folder's label is its own name, so the root label does not stand in it. A
  // top-level file lies directly in the root and has the root label as its folder label. The note
  // inside Planning has "项目 / Planning" and stays out.
  const NotesSearchResults results = notesSearchResults(planTree(), QStringLiteral("笔记"), NotesTreeSortMode::nameAsc);
  EXPECT_TRUE(results.folders.empty());
  expectRows(results.notes, {{"notes/Plan B.note", 3}, {"notes/杂记.note", 3}});
  EXPECT_EQ(results.notes[0].pathLabel, QStringLiteral("笔记根目录"));
}

TEST(NotesSearchTest, LevelsOfFilesAndFoldersByWhereTheQueryStands) {
  WorkspaceState state =
      stateOf({namedFolder("notes/ab", "ab"), namedFolder("notes/xab", "xab"),
               namedFolder("notes/ab/c", "c", QStringLiteral("notes/ab"))},
              {noteIn(kNotesRootId, "ab.txt", "x", NoteEntryKind::textFile),
               noteIn(kNotesRootId, "xab.md", "", NoteEntryKind::textFile),
               noteIn(kNotesRootId, "pic.png", "", NoteEntryKind::binaryFile), noteIn("notes/xab", "z.note", "")});
  // A title that holds the query while the file name does not: a renamed title.
  std::vector<NoteEntry> notes = listItems(state.notes);
  // Index 2 is pic.png. The title is set by hand so that it differs from the file name, which
  // makes level 2 reachable without a hit in the name.
  notes[2].title = QStringLiteral("AB photo");
  state.notes = makeSharedList(std::move(notes));
  const NotesSearchResults results = notesSearchResults(state, QStringLiteral("AB"), NotesTreeSortMode::nameAsc);
  // Folder c lacks the query in its name, but its label "ab / c" starts with it, which gives level
  // 2. A label that held the query further along would give 3.
  expectRows(results.folders, {{"notes/ab", 0}, {"notes/xab", 1}, {"notes/ab/c", 2}});
  // The level outranks the name: xab.md comes before pic.png although p sorts before x. z.note
  // matches through the label of its folder, xab.
  expectRows(results.notes, {{"notes/ab.txt", 0}, {"notes/xab.md", 1}, {"notes/pic.png", 2}, {"notes/xab/z.note", 3}});
  // A binary file has no text and so no snippet.
  EXPECT_EQ(results.notes[2].snippet, std::nullopt);
}

TEST(NotesSearchTest, EqualLevelsSortByNameIgnoringCaseThenByTheTree) {
  const WorkspaceState state =
      stateOf({}, {noteIn(kNotesRootId, "b.note", "x q"), noteIn(kNotesRootId, "A.note", "x q"),
                   noteIn(kNotesRootId, "c.note", "x q")});
  // All three match by text at level 4, so the name decides. The descending tree order would give
  // c, b, A, yet the rows ascend: the sort mode matters just between rows whose level and name
  // compare equal.
  expectRows(notesSearchResults(state, QStringLiteral("q"), NotesTreeSortMode::nameDesc).notes,
             {{"notes/A.note", 4}, {"notes/b.note", 4}, {"notes/c.note", 4}});
}

TEST(NotesSearchTest, TextIsMatchedAsTypedButSnippetsCollapseWhiteSpace) {
  const WorkspaceState state =
      stateOf({}, {noteIn(kNotesRootId, "t.txt", QStringLiteral("one\r\n\r\n  TWO   three"), NoteEntryKind::textFile)});
  // Inner blanks of the query must stand in the text as typed.
  EXPECT_TRUE(notesSearchResults(state, QStringLiteral("one two"), NotesTreeSortMode::nameAsc).empty());
  // Normalizing trims the ends of the query but leaves its inner blanks, so the three spaces here
  // match the three in the stored text.
  const NotesSearchResults hit = notesSearchResults(state, QStringLiteral("two   three"), NotesTreeSortMode::nameAsc);
  ASSERT_EQ(hit.notes.size(), 1u);
  EXPECT_EQ(hit.notes[0].level, 4);
  // The snippet is cut from the collapsed text, where the query's blanks are not found.
  EXPECT_EQ(hit.notes[0].snippet, QStringLiteral("one TWO three"));
}

TEST(NotesSearchTest, Snippets) {
  // The two lengths are the window's limits: up to 24 characters before the hit and 48 after it.
  // Filler of exactly these sizes makes a window that is off by one show up as a failed case.
  const QString a24 = QString(24, u'a');
  const QString b48 = QString(48, u'b');
  struct Case {
    const char* name;
    QString text;
    QString query;
    std::optional<QString> snippet;
  };
  // In the first case the text has 79 characters and the hit starts at 26. The window runs from 26
  // - 24 = 2 to 26 + 3 + 48 = 77, so both ends are cut and both get dots. In the second the hit
  // starts at 24 and the window at 0, so the dots stand at the end alone.
  const Case cases[] = {
      {"hit in the middle", QStringLiteral("zz") + a24 + QStringLiteral("HIT") + b48 + QStringLiteral("yy"),
       QStringLiteral("hit"), QStringLiteral("...") + a24 + QStringLiteral("HIT") + b48 + QStringLiteral("...")},
      {"hit within the first 24", a24 + QStringLiteral("hit") + b48 + QStringLiteral("yy"), QStringLiteral("hit"),
       a24 + QStringLiteral("hit") + b48 + QStringLiteral("...")},
      {"hit within 48 of the end", QStringLiteral("zz") + a24 + QStringLiteral("hit") + b48, QStringLiteral("hit"),
       QStringLiteral("...") + a24 + QStringLiteral("hit") + b48},
      {"no hit, short", QStringLiteral("short text"), QStringLiteral("zzz"), QStringLiteral("short text")},
      {"no hit, 200 characters", QString(200, u'c'), QStringLiteral("zzz"), QString(96, u'c') + QStringLiteral("...")},
      {"no hit, exactly 96", QString(96, u'c'), QStringLiteral("zzz"), QString(96, u'c')},
      {"white space collapsed", QStringLiteral("  a\r\n\tb   c  "), QStringLiteral("b"), QStringLiteral("a b c")},
      {"empty", QString(), QStringLiteral("x"), std::nullopt},
      {"blanks only", QStringLiteral(" \n\t "), QStringLiteral("x"), std::nullopt},
  };
  // The queries are passed in lower case, as the search hands them on after normalizing. The text
  // keeps its case: "hit" finds "HIT" and the snippet still shows "HIT".
  for (const Case& c : cases) {
    EXPECT_EQ(searchSnippet(c.text, c.query), c.snippet) << c.name;
  }
}

TEST(NotesSearchTest, ANoteMatchedByNameShowsTheStartOfItsText) {
  const WorkspaceState state =
      stateOf({}, {noteIn(kNotesRootId, "report.note", QString(200, u'x')), noteIn(kNotesRootId, "report-empty.note")});
  const NotesSearchResults results = notesSearchResults(state, QStringLiteral("report"), NotesTreeSortMode::nameAsc);
  ASSERT_EQ(results.notes.size(), 2u);
  // Both names start with the query and share level 0, and report-empty.note sorts first, so the
  // long text is at index 1. With no hit in it, the snippet is its first 96 characters and dots.
  EXPECT_EQ(results.notes[1].snippet, QString(96, u'x') + QStringLiteral("..."));
  // A note without text has no snippet at all, not an empty one.
  EXPECT_EQ(results.notes[0].snippet, std::nullopt);
}

TEST(NotesSearchTest, SearchTextIsDerivedOncePerContent) {
  std::vector<NoteEntry> notes;
  for (int i = 0; i < 20; ++i) {
    notes.push_back(noteIn(kNotesRootId, QStringLiteral("n%1.note").arg(i), QStringLiteral("text %1").arg(i)));
  }
  WorkspaceState state = stateOf({}, notes);
  NotesSearchTextCache cache;
  // The first search over a cold cache derives the text of each of the 20 notes.
  const NotesSearchResults first = notesSearchResults(state, QStringLiteral("t"), NotesTreeSortMode::nameAsc, &cache);
  EXPECT_EQ(cache.derivedTexts(), 20);
  // Keystrokes over the same notes parse nothing again, and give what an uncached search gives.
  for (const QString& query : {QStringLiteral("te"), QStringLiteral("tex"), QStringLiteral("text 1")}) {
    const NotesSearchResults cached = notesSearchResults(state, query, NotesTreeSortMode::nameAsc, &cache);
    // The second search runs without a cache, so a stale or mixed-up cached text would show as a
    // difference in rows or snippets.
    EXPECT_EQ(cached.notes, notesSearchResults(state, query, NotesTreeSortMode::nameAsc).notes);
  }
  EXPECT_EQ(cache.derivedTexts(), 20);
  // One changed note in a new list: one text derived again; its new words are found.
  notes[3].content = paragraphNote(QStringLiteral("changed words"));
  // The list is new, but 19 of its notes are unchanged. The count may rise by one alone, which
  // shows that cached texts outlive the list they were derived from.
  state.notes = makeSharedList(notes);
  const NotesSearchResults changed =
      notesSearchResults(state, QStringLiteral("changed"), NotesTreeSortMode::nameAsc, &cache);
  EXPECT_EQ(cache.derivedTexts(), 21);
  expectRows(changed.notes, {{"notes/n3.note", 4}});
  // Deleted notes are forgotten.
  notes.resize(5);
  state.notes = makeSharedList(notes);
  // The rows are dropped. The call is here because a search over the shortened list is what
  // removes the texts of the 15 deleted notes.
  notesSearchResults(state, QStringLiteral("x"), NotesTreeSortMode::nameAsc, &cache);
  EXPECT_EQ(cache.size(), 5);
}

// The first keystroke fills a cold cache while it collects matches, and prunes notes that
// left the tree before the matches are sorted: at every size the order stays the names'.
TEST(NotesSearchTest, FirstKeystrokeOnAColdCacheAtAnySize) {
  for (const int count : {64, 400, 10000}) {
    // Adds the tree size to each failure message, since the checks below are the same for all
    // three sizes.
    SCOPED_TRACE(count);
    std::vector<NoteEntry> notes;
    for (int i = 0; i < count; ++i) {
      // Numbers run down while i runs up, so the list starts in the reverse of name order: with 64
      // notes the first is "Plan 00064". Five digits with leading zeros keep number order and name
      // order the same up to 10000.
      notes.push_back(noteIn(kNotesRootId, QStringLiteral("Plan %1.note").arg(count - i, 5, 10, QChar(u'0')),
                             QStringLiteral("plan text %1").arg(i)));
    }
    const WorkspaceState state = stateOf({}, notes);
    NotesSearchTextCache cache;
    const NotesSearchResults cold = notesSearchResults(state, QStringLiteral("p"), NotesTreeSortMode::nameAsc, &cache);
    ASSERT_EQ(cold.notes.size(), size_t(count));
    for (size_t i = 0; i < cold.notes.size(); ++i) {
      // Each name must stand at its own number less one, which checks the full order and also that
      // no row is lost or doubled.
      EXPECT_EQ(cold.notes[i].name, QStringLiteral("Plan %1.note").arg(i + 1, 5, 10, QChar(u'0')));
    }
    // Another tree of the same size: every cached text is stale and goes while matching.
    std::vector<NoteEntry> others;
    for (int i = 0; i < count; ++i) {
      // The query "pl" is in the text of these files but not in their names, so they are found
      // through texts that are derived during this very run.
      others.push_back(
          noteIn(kNotesRootId, QStringLiteral("other %1.txt").arg(i), QStringLiteral("plan"), NoteEntryKind::textFile));
    }
    // One note from the first tree stays, so pruning has to tell a kept entry from the stale ones.
    others.push_back(notes.front());
    const WorkspaceState changed = stateOf({}, others);
    const NotesSearchResults pruned =
        notesSearchResults(changed, QStringLiteral("pl"), NotesTreeSortMode::nameAsc, &cache);
    EXPECT_EQ(pruned.notes, notesSearchResults(changed, QStringLiteral("pl"), NotesTreeSortMode::nameAsc).notes);
    // The new files plus the one note carried over: 65 for the smallest tree. The other old texts
    // are gone.
    EXPECT_EQ(cache.size(), count + 1);
  }
}

// The index kept beside the notes: rebuilt after one edit, it derives that one text again and
// answers as a fresh index does; renames and moves reorder it.
TEST(NotesSearchTest, TheIndexFollowsChangedNotes) {
  // The folder ids and names sort in opposite orders, so ordering by id would not pass for
  // ordering by name.
  std::vector<NoteFolder> folders{namedFolder("notes/b", "Beta"), namedFolder("notes/a", "Alpha plans")};
  std::vector<NoteEntry> notes;
  for (int i = 0; i < 40; ++i) {
    notes.push_back(noteIn(i % 3 ? QStringLiteral("notes/a") : QStringLiteral("notes/b"),
                           QStringLiteral("%1 note.note").arg(40 - i), QStringLiteral("plan %1").arg(i)));
  }
  WorkspaceState state = stateOf(folders, notes);
  // Compares matches from the kept index with a search from scratch over the expected state. Both
  // sides must use the same sort mode, here createdDesc, or ties could fall in a different order.
  const auto same = [](const NotesSearchMatches& matches, const WorkspaceState& expected, const QString& query) {
    const NotesSearchResults fresh = notesSearchResults(expected, query, NotesTreeSortMode::createdDesc);
    const NotesSearchResults kept = materialisedResults(matches);
    EXPECT_EQ(kept.folders, fresh.folders);
    EXPECT_EQ(kept.notes, fresh.notes);
  };
  NotesSearchTextCache texts;
  auto index = NotesSearchIndex::build(state.folders, state.notes, NotesTreeSortMode::createdDesc, texts);
  // Building the index derives all the texts, before any query is run.
  EXPECT_EQ(texts.derivedTexts(), 40);
  same(*searchNotesIndex(index, QStringLiteral("plan")), state, QStringLiteral("plan"));

  // Note 7 lies in "Alpha plans", so it still matches "plan" through its folder label after its
  // text has lost the word. Its snippet must change, though, which the second comparison below
  // would catch.
  notes[7].content = paragraphNote(QStringLiteral("now a budget"));
  state.notes = makeSharedList(notes);
  // The former index is passed in as a starting point. The call finishes before the assignment
  // releases that index, so the raw pointer stays valid while build uses it.
  index = NotesSearchIndex::build(state.folders, state.notes, NotesTreeSortMode::createdDesc, texts, index.get());
  // 40 texts from the first build and one for the edited note.
  EXPECT_EQ(texts.derivedTexts(), 41);
  same(*searchNotesIndex(index, QStringLiteral("budget")), state, QStringLiteral("budget"));
  same(*searchNotesIndex(index, QStringLiteral("plan")), state, QStringLiteral("plan"));

  // A renamed file moves to its new place among the names.
  notes[0].fileName = QStringLiteral("0 first.note");
  notes[0].id = QStringLiteral("notes/b/0 first.note");
  state.notes = makeSharedList(notes);
  index = NotesSearchIndex::build(state.folders, state.notes, NotesTreeSortMode::createdDesc, texts, index.get());
  const NotesSearchMatches renamed = *searchNotesIndex(index, QStringLiteral("note"));
  // No folder label holds "note", so row 0 is a file. Each file name contains the query without
  // starting with it, which puts them all on level 1 and leaves the order to the names.
  EXPECT_EQ(renamed.idAt(0), QStringLiteral("notes/b/0 first.note"));
  same(renamed, state, QStringLiteral("note"));

  // A run that is overtaken stops and answers nothing.
  std::atomic<quint64> generation{2};
  // The run carries number 1 while the shared counter is at 2, so it counts as overtaken. The
  // empty optional differs from a finished run that found nothing, which returns matches with no
  // rows.
  EXPECT_FALSE(searchNotesIndex(index, QStringLiteral("plan"), NotesSearchCancel{&generation, 1}).has_value());
  // A cancelled build gives a null pointer in the same way, so a caller must check for it before
  // replacing an index it holds.
  EXPECT_EQ(NotesSearchIndex::build(state.folders, state.notes, NotesTreeSortMode::nameAsc, texts, nullptr,
                                    NotesSearchCancel{&generation, 1}),
            nullptr);
}

TEST(NotesSearchTest, SelectedIndexMovesInsideTheResults) {
  struct Case {
    int index;
    int step;
    int count;
    int moved;
  };
  // Steps stop at the ends and do not wrap around. The last case has an index left over from a
  // longer list: 9 + 1 = 10 is brought back to 2, the last of three rows.
  for (const Case& c : {Case{0, -1, 5, 0}, Case{0, 1, 5, 1}, Case{4, 1, 5, 4}, Case{4, -1, 5, 3}, Case{9, 1, 3, 2}}) {
    EXPECT_EQ(movedSearchIndex(c.index, c.step, c.count), c.moved) << c.index << " " << c.step << " " << c.count;
  }
  EXPECT_EQ(searchIndexToOpen(1, 3), 1);
  // An index past the end opens the last row, so a selection stays usable when the list has
  // shrunk.
  EXPECT_EQ(searchIndexToOpen(7, 3), 2);
  // With no rows there is nothing to open, and the answer is empty instead of index 0.
  EXPECT_EQ(searchIndexToOpen(0, 0), std::nullopt);
}

TEST(NotesSearchTest, MarksFindEveryOccurrenceWithoutOverlaps) {
  struct Case {
    QString text;
    QString query;
    // Start, length and whether the run is marked. The runs cover the text from start to end
    // without gaps, so drawing them in order gives back the whole text.
    std::vector<MarkRun> runs;
  };
  // In "aaaa" the search goes on at 2 after the hit at 0, so the possible hit at 1 is passed over.
  // In the last case lower-casing the whole string would turn İ into two units and move the hit
  // from 9 to 10.
  const Case cases[] = {
      {QStringLiteral("aaaa"), QStringLiteral("aa"), {{0, 2, true}, {2, 2, true}}},
      {QStringLiteral("aaa"), QStringLiteral("aa"), {{0, 2, true}, {2, 1, false}}},
      {QStringLiteral("My PLAN plan"),
       QStringLiteral("plan"),
       {{0, 3, false}, {3, 4, true}, {7, 1, false}, {8, 4, true}}},
      {QStringLiteral("nothing"), QStringLiteral("x"), {{0, 7, false}}},
      {QStringLiteral("text"), QString(), {{0, 4, false}}},
      // Lower-casing one unit at a time keeps every position where it was.
      {QStringLiteral("İstanbul ist"), QStringLiteral("ist"), {{0, 9, false}, {9, 3, true}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(markRuns(c.text, c.query), c.runs) << c.text.toStdString();
  }
  // The marked pieces keep their case.
  const QString text = QStringLiteral("My PLAN");
  // Run 0 is the unmarked "My ", so run 1 is the hit, at 3 with length 4.
  const MarkRun run = markRuns(text, QStringLiteral("plan"))[1];
  EXPECT_EQ(text.mid(run.start, run.length), QStringLiteral("PLAN"));
}

TEST(TextFilePreviewTest, CsvRows) {
  struct Case {
    const char* name;
    QString text;
    std::vector<QStringList> rows;
  };
  // A closing quote ends its field, and what follows on the line belongs to the next one. That is
  // why "h2" in quotes before a carriage return is followed by an empty field, while the unquoted
  // v2 just has its carriage return trimmed off.
  const Case cases[] = {
      {"empty middle field", QStringLiteral("a,,b"), {{"a", "", "b"}}},
      {"trailing comma", QStringLiteral("a,b,"), {{"a", "b"}}},
      {"blank lines skipped", QStringLiteral("a\n   \n\nb"), {{"a"}, {"b"}}},
      {"quoted comma", QStringLiteral("\"x,y\",z"), {{"x,y", "z"}}},
      {"doubled quote", QStringLiteral("\"say \"\"hi\"\"\""), {{"say \"hi\""}}},
      {"blanks kept inside quotes, trimmed outside", QStringLiteral("\"  a  \",  b  "), {{"  a  ", "b"}}},
      {"quote inside an unquoted field", QStringLiteral("a\"b,c"), {{"a\"b", "c"}}},
      {"closing quote starts a new field", QStringLiteral("\"a\"b"), {{"a", "b"}}},
      {"unclosed quote takes the rest", QStringLiteral("\"a,b"), {{"a,b"}}},
      {"carriage returns", QStringLiteral("h1,\"h2\"\r\nv1,v2\r\n"), {{"h1", "h2", ""}, {"v1", "v2"}}},
      {"only semicolons", QStringLiteral("a;b"), {{"a;b"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseCsv(c.text), c.rows) << c.name;
  }
  // A text of blank lines gives no rows, not rows with one empty field.
  EXPECT_TRUE(parseCsv(QStringLiteral(" \n \n")).empty());
}

TEST(TextFilePreviewTest, JsonIsReindentedKeepingKeyOrder) {
  // Key z comes before a in the input and must stay there. QJsonObject sorts its keys, so passing
  // the text through one would fail this check. The empty object stays on one line as {}.
  EXPECT_EQ(
      reindentJson(QStringLiteral("{\"z\":1,\"a\":[1,{\"m\":\"中\"}],\"e\":{}}")),
      QStringLiteral("{\n  \"z\": 1,\n  \"a\": [\n    1,\n    {\n      \"m\": \"中\"\n    }\n  ],\n  \"e\": {}\n}"));
  // A comma after the last member is an error in strict JSON, and the answer is empty, not a best
  // guess at the text.
  EXPECT_EQ(reindentJson(QStringLiteral("{\"a\": 1,}")), std::nullopt);
  EXPECT_EQ(reindentJson(QStringLiteral("not json")), std::nullopt);
}

TEST(TextFilePreviewTest, JsonNestedWithoutEndIsUnreadable) {
  // 200,000 nested arrays (400 KB): answered as unreadable, without recursing into them.
  const qsizetype depth = 200000;
  // The brackets are balanced, so the depth alone makes this text unreadable.
  const QString deep = QString(depth, u'[') + QString(depth, u']');
  EXPECT_EQ(reindentJson(deep), std::nullopt);
  // Nesting as deep as any stored file may go still reads.
  const QString fine = QString(200, u'[') + QString(200, u']');
  // Together the two checks bound the limit: a depth of 200 has to pass and 200,000 has to fail.
  ASSERT_TRUE(reindentJson(fine).has_value());
}

TEST(TextFilePreviewTest, PreviewKindsAndPdfFiles) {
  // Extensions are passed with their dot and compared without regard to case.
  EXPECT_EQ(textFilePreviewKind(QStringLiteral(".CSV")), TextFilePreviewKind::csv);
  EXPECT_EQ(textFilePreviewKind(QStringLiteral(".Md")), TextFilePreviewKind::markdown);
  EXPECT_EQ(textFilePreviewKind(QStringLiteral(".markdown")), TextFilePreviewKind::markdown);
  EXPECT_EQ(textFilePreviewKind(QStringLiteral(".yml")), TextFilePreviewKind::yaml);
  EXPECT_FALSE(canPreviewTextFile(QStringLiteral(".htm")));
  EXPECT_FALSE(canPreviewTextFile(QStringLiteral(".txt")));
  EXPECT_FALSE(canPreviewTextFile(QStringLiteral(".svg")));
  EXPECT_TRUE(isPdfFileExtension(QStringLiteral(" .PDF ")));
  // The whole extension has to match, so one that merely starts with .pdf does not count. Blanks
  // around it are ignored, as the line above shows.
  EXPECT_FALSE(isPdfFileExtension(QStringLiteral(".pdfx")));
  EXPECT_EQ(friendlyPdfError(QStringLiteral("Incorrect PASSWORD")),
            QStringLiteral("该 PDF 可能受密码保护，当前无法直接预览。"));
  // This message fits both the password text and the invalid file text, so it fixes the order: the
  // password check comes first.
  EXPECT_EQ(friendlyPdfError(QStringLiteral("encrypted and invalid")),
            QStringLiteral("该 PDF 可能受密码保护，当前无法直接预览。"));
  EXPECT_EQ(friendlyPdfError(QStringLiteral("invalid file format")), QStringLiteral("文件格式无效或 PDF 已损坏。"));
  // A message about neither a password nor a bad format gets the text for a failed read, which
  // offers another try or the system reader.
  EXPECT_EQ(friendlyPdfError(QStringLiteral("file not found")),
            QStringLiteral("读取文件失败，可以重试或使用系统 PDF 阅读器打开。"));
}

}  // namespace
