/*
 * Checks the static note rules on snapshots built in memory: which folder and note become active,
 * which folders are shown expanded, and how a path serves as an id. The folder is resolved first
 * and the result is handed to the note rule, so the two are tested as a chain. The snapshot test
 * then runs the same rules through a whole WorkspaceState. Most tests share one small tree, whose
 * note order decides the expected fallbacks.
 */
#include "app/state/workspace_controller_notes.h"
#include "support/test_support.h"

namespace {

using Actions = WorkspaceControllerNotesActions;

// The display name is the last section of the id, so "notes/A/B" gets the name "B". Without a
// parent argument the parent stays unset, as for the top folders.
NoteFolder folder(const QString& id, std::optional<QString> parent = std::nullopt) {
  return NoteFolder{id, id.section('/', -1), std::move(parent), "", ""};
}

NoteEntry note(const QString& id, const QString& folderId) {
  NoteEntry entry;
  entry.id = entry.relativePath = id;
  entry.folderId = folderId;
  return entry;
}

// notes/A > notes/A/B > notes/A/B/C, plus notes/D; newest note first.
NotesSnapshot sample() {
  NotesSnapshot s;
  s.folders = {folder("notes/A"), folder("notes/A/B", QString("notes/A")), folder("notes/A/B/C", QString("notes/A/B")),
               folder("notes/D")};
  // The order is part of the fixture: the first note is the fallback when nothing is preferred.
  // notes/A and notes/A/B hold no note directly, which the case of a folder without notes depends
  // on.
  s.notes = {note("notes/A/B/C/new.note", "notes/A/B/C"), note("notes/D/d1.note", "notes/D"),
             note("notes/D/d2.note", "notes/D"), note("notes/top.md", kNotesRootId)};
  s.trashFolders = {folder("notes/.trash/X")};
  return s;
}

TEST(NotesRules, ActiveFolderAndNote) {
  using Opt = std::optional<QString>;
  // An unset note means no preference, while an empty string asks for no active note. The two must
  // stay distinct, as the case "empty note" shows.
  struct Case {
    const char* name;
    Opt folder;
    Opt note;
    QString expectedFolder;
    QString expectedNote;
  };
  // A known folder wins over the note's own folder. With notes/gone and d2.note the folder comes
  // from the note, giving notes/D. For notes/A with a vanished note the folder stays notes/A, but
  // the note falls back to the newest of the whole snapshot.
  const std::vector<Case> cases = {
      {"no preferences: the newest note", {}, {}, "notes/A/B/C", "notes/A/B/C/new.note"},
      {"root preferred", QString(kNotesRootId), {}, kNotesRootId, "notes/top.md"},
      {"known folder", QString("notes/D"), {}, "notes/D", "notes/D/d1.note"},
      {"unknown folder, known note", QString("notes/gone"), QString("notes/D/d2.note"), "notes/D", "notes/D/d2.note"},
      {"note elsewhere stays active", QString("notes/A"), QString("notes/D/d2.note"), "notes/A", "notes/D/d2.note"},
      {"vanished note: first of the folder", QString("notes/D"), QString("notes/D/gone.note"), "notes/D", "notes/D/d1.note"},
      {"vanished note in a folder without notes", QString("notes/A"), QString("x"), "notes/A", "notes/A/B/C/new.note"},
      {"empty note: none active", QString("notes/D"), QString(""), "notes/D", ""},
      {"trash folder is no folder", QString("notes/.trash/X"), {}, "notes/A/B/C", "notes/A/B/C/new.note"},
  };
  const NotesSnapshot s = sample();
  for (const Case& c : cases) {
    // The resolved folder, not the preferred one, goes into the note rule, so an error in the
    // first step shows up in the second as well.
    const QString folderId = Actions::resolveNextActiveFolderId(s, c.folder, c.note);
    EXPECT_EQ(folderId, c.expectedFolder) << c.name;
    EXPECT_EQ(Actions::resolveNextActiveNoteId(s, folderId, c.note), c.expectedNote) << c.name;
  }
  // Without notes the folder falls back to one in the snapshot, and without folders to the root.
  NotesSnapshot onlyFolders;
  onlyFolders.folders = {folder("notes/Z")};
  EXPECT_EQ(Actions::resolveNextActiveFolderId(onlyFolders, {}, {}), "notes/Z");
  EXPECT_EQ(Actions::resolveNextActiveFolderId(NotesSnapshot{}, {}, {}), kNotesRootId);
  EXPECT_EQ(Actions::resolveNextActiveNoteId(NotesSnapshot{}, kNotesRootId, {}), "");
}

TEST(NotesRules, ExpandedAncestorsAndApplication) {
  const NotesSnapshot s = sample();
  // Ancestors come nearest first, and the folder itself is left out.
  EXPECT_EQ(Actions::expandedFolderIdsForSnapshot(s, "notes/A/B/C"), (std::vector<QString>{"notes/A/B", "notes/A"}));
  EXPECT_EQ(Actions::expandedFolderIdsForSnapshot(s, "notes/A"), std::vector<QString>{});
  EXPECT_EQ(Actions::expandedFolderIdsForSnapshot(s, kNotesRootId), std::vector<QString>{});
  EXPECT_EQ(Actions::expandedFolderIdsForSnapshot(s, "notes/none"), std::vector<QString>{});
  // P and Q are each other's parent. The walk must stop after one round, and here the starting
  // folder does appear among its own ancestors.
  NotesSnapshot looped;
  looped.folders = {folder("notes/P", QString("notes/Q")), folder("notes/Q", QString("notes/P"))};
  EXPECT_EQ(Actions::expandedFolderIdsForSnapshot(looped, "notes/P"), (std::vector<QString>{"notes/Q", "notes/P"}));

  WorkspaceState state;
  state = state.copyWith({.activeNoteId = "other", .openFolders = makeSharedList<QString>({"notes/D", "notes/gone", "notes/.trash/X"})});
  const WorkspaceState applied = Actions::withNotesSnapshot(state, s, std::nullopt, std::nullopt);
  EXPECT_EQ(applied.activeFolderId, "notes/A/B/C");
  EXPECT_EQ(applied.activeNoteId, "notes/A/B/C/new.note");
  // The open folders are filtered first: notes/gone and the trash folder drop out and notes/D
  // stays. Then the ancestors of the new active folder notes/A/B/C are appended.
  EXPECT_EQ(listItems(applied.openFolders), (std::vector<QString>{"notes/D", "notes/A/B", "notes/A"}));
  EXPECT_EQ(Actions::snapshotFromState(applied), s);
  EXPECT_EQ(applied.events, state.events);  // other lists are the same objects

  NotesSnapshot empty;
  // A note in the trash must not become active, even when it is the only one.
  empty.trashNotes = {note("notes/.trash/x.md", kNotesRootId)};
  const WorkspaceState none = Actions::withNotesSnapshot(state, empty, std::nullopt, std::nullopt);
  EXPECT_EQ(none.activeFolderId, kNotesRootId);
  EXPECT_EQ(none.activeNoteId, "");
}

TEST(NotesRules, PathsAsIds) {
  // Backslashes count as separators, and a path with no folder part belongs to the root.
  const std::vector<std::pair<QString, QString>> parents = {
      {"notes/a.note", kNotesRootId}, {"notes/A/b.note", "notes/A"}, {"notes\\A\\b.note", "notes/A"},
      {"a.note", kNotesRootId},       {"/a.note", kNotesRootId},     {"notes/.trash/A/x.md", "notes/.trash/A"},
  };
  for (const auto& [path, parent] : parents) {
    EXPECT_EQ(Actions::folderIdOfPath(path), parent) << path.toStdString();
  }
  struct Inside {
    QString path;
    QString folder;
    bool inside;
  };
  // A folder counts as inside itself, but the root as folder matches nothing. notes/AB/c shows
  // that a plain prefix test is not enough, and notes/a/b that case matters.
  const std::vector<Inside> cases = {
      {"notes/A", "notes/A", true},       {"notes/A/b.note", "notes/A", true}, {"notes/AB/c", "notes/A", false},
      {"notes/a/b", "notes/A", false},    {" notes/A/b ", "notes/A", true},    {"notes\\A\\b", "notes/A", true},
      {"", "notes/A", false},             {"notes/A", "", false},              {kNotesRootId, kNotesRootId, false},
      {"notes/A", kNotesRootId, false},
  };
  for (const Inside& c : cases) {
    EXPECT_EQ(Actions::pathIsInsideFolder(c.path, c.folder), c.inside) << c.path.toStdString() << " in " << c.folder.toStdString();
  }
}

}  // namespace
