/*
 * Checks the rules that pick the active folder and note, compare paths and rewrite ids when notes
 * or folders move, on snapshots built in memory. The folder and note helpers make minimal entries,
 * sample() joins them into one tree, and the tests pass these to static NotesActions functions and
 * compare the results with literal ids. Ids are slash-separated paths, so renaming, trashing and
 * restoring show up as changed prefixes. The tests share no mutable state; the restore check does
 * start from the snapshot that the trashing step before it returned.
 */
#include "app/storage/storage_fs.h"
#include "features/notes/infrastructure/note_asset_references.h"
#include "features/notes/infrastructure/notes_dates.h"
#include "features/notes/infrastructure/notes_files.h"
#include "features/notes/infrastructure/notes_paths.h"
#include "features/notes/notes_actions.h"
#include "support/test_support.h"

namespace {

using Actions = NotesActions;

// The name is the text after the last slash, so "notes/A/B" is named "B". The parent is passed in
// and not derived from the id, which lets a test build parents that disagree with the path, such
// as a loop.
NoteFolder folder(const QString& id, std::optional<QString> parent = std::nullopt) {
  return NoteFolder{id, id.section('/', -1), std::move(parent), "", ""};
}

// Kind, title, content and dates keep their defaults, so a test that depends on them has to set
// them itself.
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
  // No dates are set, so "newest" is expressed by position alone: reordering this list changes the
  // expected active notes. A note directly under the root carries kNotesRootId as its folder, not
  // "notes".
  s.notes = {note("notes/A/B/C/new.note", "notes/A/B/C"), note("notes/D/d1.note", "notes/D"),
             note("notes/D/d2.note", "notes/D"), note("notes/top.md", kNotesRootId)};
  // Lives in its own list, which is why preferring this id has to fall back like an unknown
  // folder.
  s.trashFolders = {folder("notes/.trash/X")};
  return s;
}

TEST(NotesRules, ActiveFolderAndNote) {
  using Opt = std::optional<QString>;
  // An empty optional means no preference, while an empty string asks for no active note. With
  // folder notes/D the first gives d1.note and the second gives "".
  struct Case {
    const char* name;
    Opt folder;
    Opt note;
    QString expectedFolder;
    QString expectedNote;
  };
  // The folder falls back from the preferred one to the folder of the preferred note, then to that
  // of the newest note. A vanished note falls back to the first note of the folder, then of the
  // snapshot: notes/A has no direct note, so new.note becomes active while the folder stays
  // notes/A.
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
    // The folder is resolved first because its result is an input to the choice of the note.
    const QString folderId = Actions::resolveNextActiveFolderId(s, c.folder, c.note);
    EXPECT_EQ(folderId, c.expectedFolder) << c.name;
    EXPECT_EQ(Actions::resolveNextActiveNoteId(s, folderId, c.note), c.expectedNote) << c.name;
  }
  // Without notes the first folder is taken, and without folders the root id, so the folder id
  // does not come out empty.
  NotesSnapshot onlyFolders;
  onlyFolders.folders = {folder("notes/Z")};
  EXPECT_EQ(Actions::resolveNextActiveFolderId(onlyFolders, {}, {}), "notes/Z");
  EXPECT_EQ(Actions::resolveNextActiveFolderId(NotesSnapshot{}, {}, {}), kNotesRootId);
  EXPECT_EQ(Actions::resolveNextActiveNoteId(NotesSnapshot{}, kNotesRootId, {}), "");
}

TEST(NotesRules, ExpandedAncestorsAndApplication) {
  const NotesSnapshot s = sample();
  EXPECT_EQ(Actions::expandedFolderIdsForSnapshot(s, "notes/A/B/C"), (std::vector<QString>{"notes/A/B", "notes/A"}));
  EXPECT_EQ(Actions::expandedFolderIdsForSnapshot(s, "notes/A"), std::vector<QString>{});
  EXPECT_EQ(Actions::expandedFolderIdsForSnapshot(s, kNotesRootId), std::vector<QString>{});
  EXPECT_EQ(Actions::expandedFolderIdsForSnapshot(s, "notes/none"), std::vector<QString>{});
  // The walk has to stop at a folder it has already collected. From P it takes Q, then P as the
  // parent of Q, and ends there, so in a loop the starting folder is part of its own ancestors.
  NotesSnapshot looped;
  looped.folders = {folder("notes/P", QString("notes/Q")), folder("notes/Q", QString("notes/P"))};
  EXPECT_EQ(Actions::expandedFolderIdsForSnapshot(looped, "notes/P"), (std::vector<QString>{"notes/Q", "notes/P"}));

  WorkspaceState state;
  // One live, one missing and one trashed folder: just the live one stays open. The ancestors of
  // the new active folder are added behind it, nearest first.
  state = state.copyWith({.activeNoteId = "other", .openFolders = makeSharedList<QString>({"notes/D", "notes/gone", "notes/.trash/X"})});
  const WorkspaceState applied = Actions::withNotesSnapshot(state, s, std::nullopt, std::nullopt);
  EXPECT_EQ(applied.activeFolderId, "notes/A/B/C");
  EXPECT_EQ(applied.activeNoteId, "notes/A/B/C/new.note");
  EXPECT_EQ(listItems(applied.openFolders), (std::vector<QString>{"notes/D", "notes/A/B", "notes/A"}));
  EXPECT_EQ(Actions::snapshotFromState(applied), s);
  EXPECT_EQ(applied.events, state.events);  // other lists are the same objects

  // A trashed note does not count as a candidate, so the active folder falls back to the root and
  // the note to "".
  NotesSnapshot empty;
  empty.trashNotes = {note("notes/.trash/x.md", kNotesRootId)};
  const WorkspaceState none = Actions::withNotesSnapshot(state, empty, std::nullopt, std::nullopt);
  EXPECT_EQ(none.activeFolderId, kNotesRootId);
  EXPECT_EQ(none.activeNoteId, "");
}

TEST(NotesRules, PathsAsIds) {
  // The folder is what precedes the last separator, with backslashes read as slashes. A path with
  // no folder left, or just "notes", maps to the root id.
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
  // A match has to end at a separator, so notes/AB is not inside notes/A, and case counts. A
  // trailing space belongs to the name, while a leading one does not prevent a match. An empty
  // folder and the root id contain nothing, not even themselves.
  const std::vector<Inside> cases = {
      {"notes/A", "notes/A", true},       {"notes/A/b.note", "notes/A", true}, {"notes/AB/c", "notes/A", false},
      {"notes/a/b", "notes/A", false},    {" notes/A/b ", "notes/A", true},    {"notes\\A\\b", "notes/A", true},
      {"", "notes/A", false},             {"notes/A", "", false},              {kNotesRootId, kNotesRootId, false},
      {"notes/A", kNotesRootId, false},   {"notes/A ", "notes/A", false},      {"notes/A /b", "notes/A ", true},
  };
  for (const Inside& c : cases) {
    EXPECT_EQ(Actions::pathIsInsideFolder(c.path, c.folder), c.inside) << c.path.toStdString() << " in " << c.folder.toStdString();
  }
}

}  // namespace

namespace {

TEST(NotesRules, FolderPrefixTrashAndRestoreEdits) {
  const NotesSnapshot s = sample();
  EXPECT_EQ(Actions::preferredFolderAfterPrefix("notes/A/B", "notes/A", "notes/Z"), "notes/Z/B");
  EXPECT_EQ(Actions::preferredFolderAfterPrefix("notes/A", "notes/A", "notes/Z"), "notes/Z");
  EXPECT_EQ(Actions::preferredFolderAfterPrefix("notes/AB", "notes/A", "notes/Z"), "notes/AB");
  EXPECT_EQ(Actions::preferredNoteAfterPrefix("notes/A/B/C/new.note", "notes/A", "notes/Z"), "notes/Z/B/C/new.note");
  EXPECT_EQ(Actions::preferredNoteAfterPrefix("", "notes/A", "notes/Z"), "");

  // The new id comes before the old one here, the reverse of the preferred...AfterPrefix calls
  // above. The display name is separate from the id and may hold a slash.
  const NotesSnapshot renamed = Actions::withFolderPrefix(s, "notes/Z", "notes/A", QString("a/b"));
  EXPECT_EQ(renamed.folders[0].id, "notes/Z");
  EXPECT_EQ(renamed.folders[0].name, "a/b");
  EXPECT_EQ(renamed.folders[2].id, "notes/Z/B/C");
  EXPECT_EQ(renamed.folders[2].parentId.value_or(""), "notes/Z/B");
  EXPECT_EQ(renamed.notes[0].id, "notes/Z/B/C/new.note");
  EXPECT_EQ(renamed.notes[0].folderId, "notes/Z/B/C");
  EXPECT_EQ(renamed.notes[1], s.notes[1]);

  // Both B and its child C move, joining X for three trash folders, and new.note goes with them. A
  // and D remain, with three notes.
  const NotesSnapshot trashed = Actions::withFolderTrashed(s, "notes/A/B", "notes/.trash/B 2", "2026-01-01 00:00");
  ASSERT_EQ(trashed.trashFolders.size(), 3u);
  EXPECT_EQ(trashed.trashFolders[1].id, "notes/.trash/B 2");
  EXPECT_EQ(trashed.trashFolders[1].parentId.value_or(""), "notes/A");  // kept until the next scan
  EXPECT_EQ(trashed.trashFolders[2].id, "notes/.trash/B 2/C");
  EXPECT_EQ(trashed.trashFolders[2].parentId.value_or(""), "notes/.trash/B 2");
  EXPECT_EQ(trashed.trashFolders[2].trashedAt, "2026-01-01 00:00");
  ASSERT_EQ(trashed.trashNotes.size(), 1u);
  EXPECT_EQ(trashed.trashNotes[0].id, "notes/.trash/B 2/C/new.note");
  EXPECT_EQ(trashed.trashNotes[0].folderId, "notes/.trash/B 2/C");
  EXPECT_EQ(trashed.folders.size(), 2u);
  EXPECT_EQ(trashed.notes.size(), 3u);

  // B and C return under the new id and X stays in the trash. Restored entries are appended, hence
  // the checks on back(), and their trash date is cleared.
  const NotesSnapshot restored = Actions::withFolderRestored(trashed, "notes/.trash/B 2", "notes/A/B 3");
  EXPECT_EQ(restored.trashFolders.size(), 1u);
  EXPECT_EQ(restored.folders.back().id, "notes/A/B 3/C");
  EXPECT_EQ(restored.folders.back().trashedAt, "");
  EXPECT_EQ(restored.notes.back().id, "notes/A/B 3/C/new.note");
  EXPECT_EQ(restored.notes.back().trashedAt, "");
}

TEST(NotesRules, MovedNativeNotesFollowTheirAttachmentFolder) {
  NoteEntry plan = note("notes/A/Plan.note", "notes/A");
  plan.kind = NoteEntryKind::nativeNote;
  plan.title = "Plan";
  plan.fileName = "Plan.note";
  plan.extension = ".note";
  // The image path contains the note's file name, so it must change when the file is renumbered,
  // but not when the note merely changes folder.
  plan.content = R"({"blocks":[{"type":"image","path":"Plan.note.assets/a.png"}]})";
  const NoteEntry same = Actions::movedNote(plan, "notes/B/Plan.note", "notes/B");
  EXPECT_EQ(same.content, plan.content);
  const NoteEntry renumbered = Actions::movedNote(plan, "notes/B/Plan 2.note", "notes/B", QString("t"));
  EXPECT_TRUE(renumbered.content.contains("Plan 2.note.assets/a.png"));
  EXPECT_EQ(renumbered.title, "Plan 2");
  EXPECT_EQ(renumbered.fileName, "Plan 2.note");
  EXPECT_EQ(renumbered.trashedAt, "t");
  EXPECT_EQ(renumbered.relativePath, "notes/B/Plan 2.note");
}

TEST(NotesRules, MovedFilesOfEveryKindTakeTheirNewName) {
  struct Case {
    const char* from;
    const char* to;
    NoteEntryKind kind;
    const char* title;
  };
  const std::vector<Case> cases = {
      {"notes/A/todo.md", "notes/B/todo 2.md", NoteEntryKind::textFile, "todo 2"},
      {"notes/A/pic.png", "notes/B/pic 2.png", NoteEntryKind::binaryFile, "pic 2"},
      {"notes/A/.gitignore", "notes/B/.gitignore 2", NoteEntryKind::binaryFile, ".gitignore 2"},
  };
  for (const Case& c : cases) {
    NoteEntry entry = note(c.from, "notes/A");
    entry.kind = c.kind;
    entry.fileName = StorageFs::entityName(c.from);
    entry.extension = StorageFs::extensionOf(entry.fileName);
    // Cutting by length also covers an empty extension, which leaves the whole name as the title.
    entry.title = entry.fileName.left(entry.fileName.size() - entry.extension.size());
    // Looks like an attachment path, so a rewrite applied to the wrong kind would show up as
    // changed content.
    entry.content = "Plan.note.assets/a.png";
    const NoteEntry moved = Actions::movedNote(entry, c.to, "notes/B");
    EXPECT_EQ(moved.fileName, StorageFs::entityName(c.to)) << c.from;
    EXPECT_EQ(moved.title, c.title) << c.from;
    EXPECT_EQ(moved.content, entry.content) << c.from;  // only native documents are rewritten
  }
}

}  // namespace
