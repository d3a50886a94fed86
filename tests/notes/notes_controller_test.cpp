/*
 * Runs the notes actions against a directory tree and compares the controller's state, the files
 * and the saved UI settings. The fixture writes a small dated tree, a test loads the controller
 * from it, and short-lived NotesActions objects then act on that one shared controller. Actions
 * that touch the disk as their main work are awaited. Others change the state at once and leave
 * their writes queued, so settle has to run before a file or the saved settings are read.
 */
#include <QSignalSpy>

#include "app/state/workspace_controller.h"
#include "app/storage/write_queue.h"
#include "base/date_time.h"
#include "features/notes/infrastructure/note_asset_references.h"
#include "features/notes/infrastructure/notes_dates.h"
#include "features/notes/infrastructure/notes_files.h"
#include "features/notes/infrastructure/notes_paths.h"
#include "features/notes/notes_actions.h"
#include "support/data_root_fixture.h"

namespace {

// A data root with a small notes tree, dated so that the scan's order is known:
// notes/A/B/C/new.note (newest), notes/D/d1.md, notes/D/d2.note, notes/top.md (oldest).
class NotesControllerTest : public DataRootTest {
 protected:
  void SetUp() override {
    writeNote("notes/A/B/C/new.note", "2026-03-04T00:00:00.000");
    writeNote("notes/D/d2.note", "2026-03-02T00:00:00.000");
    writeFileText(file("notes/D/d1.md"), "text file");
    // A text file has no sidecar here, so its place in the order comes from its modification time.
    // The time has to be set after the write, which would otherwise replace it with the current
    // one.
    setModified("notes/D/d1.md", QDateTime(QDate(2026, 3, 3), QTime(0, 0)));
    writeFileText(file("notes/top.md"), "top");
    setModified("notes/top.md", QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
  }

  void writeNote(const QString& id, const QString& updatedAt) {
    writeFileText(file(id), R"({"format": "blocks_v1", "version": 1, "blocks": []})");
    // One arg call fills both places marked %1, so the creation and update dates are equal.
    writeFileText(file(id + ".meta.json"), QString(R"({"starred": false, "createdAt": "%1", "updatedAt": "%1"})").arg(updatedAt));
  }

  // QFile can set a time only on an open file. A failed ASSERT leaves just this helper; the
  // calling test goes on with a failure recorded.
  void setModified(const QString& id, const QDateTime& time) {
    QFile f(file(id));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
  }

  void loadController() {
    await(controller.load());
  }
  // Waits for the queued file writes and then for the controller's own saving. A test that reads
  // files with only one of the two done could still see old content.
  void settle() {
    await(WriteQueue::waitForWritesUnder(root()));
    await(controller.whenPersisted());
  }
  const WorkspaceState& state() const { return controller.state(); }
  QStringList noteIds() const {
    QStringList ids;
    for (const NoteEntry& n : listItems(state().notes)) ids << n.id;
    return ids;
  }
  QStringList openFolders() const {
    QStringList ids;
    for (const QString& id : listItems(state().openFolders)) ids << id;
    return ids;
  }
  // Gives null for an unknown id. The pointer leads into the current list, so look the note up
  // again after an action instead of keeping it.
  const NoteEntry* note(const QString& id) const {
    for (const NoteEntry& n : listItems(state().notes)) {
      if (n.id == id) return &n;
    }
    return nullptr;
  }
  Json uiState() const { return readJsonFile(file("settings/ui_state.json")); }

  WorkspaceController controller;
};

TEST_F(NotesControllerTest, LoadChoosesTheNewestNoteAndOpensItsAncestors) {
  // The UI state names another note; a load chooses afresh.
  Json ui = Json::object();
  ui["activeNoteId"] = "notes/top.md";
  ui["activeFolderId"] = "__notes_root__";
  ui["openFolders"] = Json::array({"notes/D", "notes/gone"});
  writeFileText(file("settings/ui_state.json"), QString::fromStdString(dumpJson(ui)));
  loadController();
  EXPECT_EQ(noteIds(), (QStringList{"notes/A/B/C/new.note", "notes/D/d1.md", "notes/D/d2.note", "notes/top.md"}));
  EXPECT_EQ(state().activeNoteId, "notes/A/B/C/new.note");
  EXPECT_EQ(state().activeFolderId, "notes/A/B/C");
  // The saved folder that exists stays first and the vanished notes/gone is dropped. The active
  // folder's ancestors follow, nearest first: for notes/A/B/C these are notes/A/B and notes/A,
  // without the folder itself.
  EXPECT_EQ(openFolders(), (QStringList{"notes/D", "notes/A/B", "notes/A"}));

  // Selection persists the notes' UI fields.
  NotesActions(controller).toggleNote("notes/D/d2.note");
  settle();
  EXPECT_EQ(uiState()["activeNoteId"], "notes/D/d2.note");
  EXPECT_EQ(uiState()["activeFolderId"], "notes/D");
  // Choosing a folder clears the active note but opens and closes nothing.
  NotesActions(controller).setActiveFolder("notes/A");
  EXPECT_EQ(state().activeNoteId, "");
  EXPECT_EQ(openFolders(), (QStringList{"notes/D", "notes/A/B", "notes/A"}));
  // The first call closes the folder and the second opens it again at the end of the list, which
  // is why notes/D moves from first to last.
  NotesActions(controller).toggleFolder("notes/D");
  NotesActions(controller).toggleFolder("notes/D");
  settle();
  EXPECT_EQ(openFolders(), (QStringList{"notes/A/B", "notes/A", "notes/D"}));
  EXPECT_EQ(uiState()["openFolders"], Json::array({"notes/A/B", "notes/A", "notes/D"}));
  // Thrown straight from the call; there is no task to await here.
  EXPECT_THROW(NotesActions(controller).toggleNote("notes/none.md"), std::invalid_argument);
}

TEST_F(NotesControllerTest, AnEmptyTreeLeavesTheRootActive) {
  QDir(file("notes")).removeRecursively();
  // A file in the trash must not be taken for a note that could be opened.
  writeFileText(file("notes/.trash/x.md"), "x");
  loadController();
  EXPECT_EQ(state().activeFolderId, kNotesRootId);
  EXPECT_EQ(state().activeNoteId, "");
  EXPECT_TRUE(noteIds().isEmpty());
}

TEST_F(NotesControllerTest, ContentAndStarWrites) {
  loadController();
  // Attached after the load, so the signals of the load itself are not counted.
  QSignalSpy changed(&controller, &WorkspaceController::changed);
  const QString id = "notes/D/d2.note";
  // The stamp would reveal even a rewrite with identical text.
  const FileStamp before = fileStamp(file(id));
  NotesActions(controller).updateNoteContent(id, note(id)->content);  // showing it: nothing happens
  settle();
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(fileStamp(file(id)), before);

  const QString text = R"({"format": "blocks_v1", "version": 1, "blocks": [{"id": "b1", "type": "paragraph"}]})";
  NotesActions(controller).updateNoteContent(id, text);
  // State and signal change within the call, before the file is written, so no settle is needed
  // yet.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(note(id)->content, text);
  EXPECT_EQ(note(id)->updatedAt, currentTimestamp());
  NotesActions(controller).toggleNoteStar(id);
  EXPECT_TRUE(note(id)->starred);
  settle();
  // The text reaches the file exactly as given, while the star goes to the sidecar and leaves the
  // document alone.
  EXPECT_EQ(readFileText(file(id)), text);
  EXPECT_EQ(readJsonFile(file(id + ".meta.json"))["starred"], true);

  // A binary file changes in memory only.
  writeFileText(file("notes/D/pic.png"), "png");
  // The picture was put there behind the controller's back, so the list has to be read again
  // before the note can be edited.
  await(NotesActions(controller).refreshNotes());
  NotesActions(controller).updateNoteContent("notes/D/pic.png", "never");
  settle();
  EXPECT_EQ(note("notes/D/pic.png")->content, "never");
  EXPECT_EQ(readFileText(file("notes/D/pic.png")), "png");
}

TEST_F(NotesControllerTest, RenameCreateAndDeleteNotes) {
  loadController();
  // A blank name renames nothing, so the order stays as it was.
  await(NotesActions(controller).renameNote("notes/D/d2.note", "   "));
  EXPECT_EQ(noteIds().first(), "notes/A/B/C/new.note");
  // A rename brings the note to the front of the list and makes it and its folder active, although
  // another note was selected.
  await(NotesActions(controller).renameNote("notes/D/d2.note", "Renamed"));
  EXPECT_EQ(noteIds().first(), "notes/D/Renamed.note");
  EXPECT_EQ(state().activeNoteId, "notes/D/Renamed.note");
  EXPECT_EQ(state().activeFolderId, "notes/D");
  EXPECT_THROW(await(NotesActions(controller).renameNote("notes/none.note", "x")), std::invalid_argument);

  // The title is trimmed before it becomes a file name.
  await(NotesActions(controller).createNote("notes/A", "  计划 "));
  EXPECT_EQ(state().activeNoteId, "notes/A/计划.note");
  EXPECT_EQ(noteIds().first(), "notes/A/计划.note");
  EXPECT_EQ(state().activeFolderId, "notes/A");
  // A blank title creates nothing: the four notes of the fixture and the one just created make 5.
  await(NotesActions(controller).createNote("notes/A", " "));
  EXPECT_EQ(noteIds().size(), 5);

  // Deleting the active note: the first remaining note of its folder follows, then any note.
  NotesActions(controller).toggleNote("notes/D/Renamed.note");
  await(NotesActions(controller).deleteNote("notes/D/Renamed.note"));
  EXPECT_EQ(state().activeNoteId, "notes/D/d1.md");
  ASSERT_EQ(listItems(state().trashNotes).size(), 1u);
  // The trash id no longer contains the folder D, so the former place cannot be read from it and
  // has to be recorded elsewhere for the restore.
  EXPECT_EQ(listItems(state().trashNotes)[0].id, "notes/.trash/Renamed.note");
  EXPECT_EQ(listItems(state().trashNotes)[0].trashedAt, currentTimestamp());

  await(NotesActions(controller).restoreTrashNote("notes/.trash/Renamed.note"));
  EXPECT_EQ(noteIds().first(), "notes/D/Renamed.note");
  EXPECT_EQ(state().activeNoteId, "notes/D/d1.md");  // a restore selects nothing
  EXPECT_TRUE(listItems(state().trashNotes).empty());

  await(NotesActions(controller).deleteNote("notes/top.md"));
  await(NotesActions(controller).permanentlyDeleteTrashNote("notes/.trash/top.md"));
  EXPECT_TRUE(listItems(state().trashNotes).empty());
  EXPECT_FALSE(QFileInfo::exists(file("notes/.trash/top.md")));
  settle();
  EXPECT_EQ(uiState()["activeNoteId"], "notes/D/d1.md");
}

TEST_F(NotesControllerTest, FolderOperations) {
  loadController();
  // The name is trimmed, and its slash becomes an underscore in the id only; the shown name stays
  // "a/b". The new folder becomes active without taking the selection from the note.
  await(NotesActions(controller).createFolder("  a/b ", QString("notes/D")));
  EXPECT_EQ(state().activeFolderId, "notes/D/a_b");
  EXPECT_EQ(listItems(state().folders).back().name, "a/b");
  EXPECT_EQ(state().activeNoteId, "notes/A/B/C/new.note");

  // Renaming the active folder's ancestor carries the selection along.
  NotesActions(controller).toggleNote("notes/A/B/C/new.note");
  await(NotesActions(controller).renameFolderOnDisk("notes/A", "  x/y "));
  EXPECT_EQ(state().activeFolderId, "notes/x_y/B/C");
  EXPECT_EQ(state().activeNoteId, "notes/x_y/B/C/new.note");
  EXPECT_TRUE(QFileInfo::exists(file("notes/x_y/B/C/new.note")));
  EXPECT_TRUE(noteIds().contains("notes/x_y/B/C/new.note"));

  // Into itself or below: nothing.
  await(NotesActions(controller).moveFolderOnDisk("notes/x_y", "notes/x_y/B"));
  EXPECT_TRUE(QFileInfo::exists(file("notes/x_y/B")));
  // The selection follows by having its leading path replaced: notes/x_y/B/C becomes notes/D/B/C,
  // and the note's id changes in the same way.
  await(NotesActions(controller).moveFolderOnDisk("notes/x_y/B", "notes/D"));
  EXPECT_EQ(state().activeNoteId, "notes/D/B/C/new.note");
  EXPECT_EQ(state().activeFolderId, "notes/D/B/C");

  // Trashing the folder holding the active note selects the first note outside it first.
  await(NotesActions(controller).deleteFolderOnDisk("notes/D"));
  // By now notes/D holds every note but top.md, which lies directly in the root, so the root
  // becomes the active folder.
  EXPECT_EQ(state().activeNoteId, "notes/top.md");
  EXPECT_EQ(state().activeFolderId, kNotesRootId);
  EXPECT_EQ(noteIds(), QStringList{"notes/top.md"});
  QStringList trashIds;
  for (const NoteEntry& n : listItems(state().trashNotes)) trashIds << n.id;
  // Sorted because the order of the trash is not what is checked; a trashed folder keeps the
  // structure below it.
  trashIds.sort();
  EXPECT_EQ(trashIds, (QStringList{"notes/.trash/D/B/C/new.note", "notes/.trash/D/d1.md", "notes/.trash/D/d2.note"}));

  await(NotesActions(controller).restoreTrashFolder("notes/.trash/D"));
  EXPECT_TRUE(noteIds().contains("notes/D/B/C/new.note"));
  EXPECT_TRUE(listItems(state().trashFolders).empty());
  await(NotesActions(controller).deleteFolderOnDisk("notes/D"));
  await(NotesActions(controller).permanentlyDeleteTrashFolder("notes/.trash/D"));
  EXPECT_TRUE(listItems(state().trashNotes).empty());
  await(NotesActions(controller).deleteNote("notes/top.md"));
  // Emptying removes the trash directory itself and not just what is in it.
  await(NotesActions(controller).emptyTrash());
  EXPECT_TRUE(listItems(state().trashNotes).empty() && listItems(state().trashFolders).empty());
  EXPECT_FALSE(QFileInfo::exists(file("notes/.trash")));
}

// The views are told of the new selection while the folder is still there, and the move to the
// trash follows without waiting on a timer.
TEST_F(NotesControllerTest, TrashingTheActiveFolderShowsTheNewSelectionWhileTheFolderStillExists) {
  loadController();
  NotesActions(controller).toggleNote("notes/D/d2.note");
  struct Seen {
    QString activeFolderId;
    bool folderOnDisk;
  };
  std::vector<Seen> seen;
  // Records at each signal what a view would find at that moment: the selection, and whether the
  // folder is still on the disk.
  QObject::connect(&controller, &WorkspaceController::changed, [&] {
    seen.push_back({state().activeFolderId, QFileInfo::exists(file("notes/D"))});
  });
  await(NotesActions(controller).deleteFolderOnDisk("notes/D"));
  // At least two signals are needed, one for the new selection before the move and one for the
  // result after it. With a single signal, front and back would be the same record.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front().activeFolderId, "notes/A/B/C");
  EXPECT_TRUE(seen.front().folderOnDisk);
  EXPECT_FALSE(seen.back().folderOnDisk);
  EXPECT_EQ(state().activeNoteId, "notes/A/B/C/new.note");
}

TEST_F(NotesControllerTest, MovingNotesRenumbersAndKeepsAttachmentsReferenced) {
  // Takes the name at the destination, so the moved note has to become "d2 2.note" and its assets
  // folder and references have to change with it.
  writeFileText(file("notes/A/d2.note"), "{}");
  writeFileText(file("notes/D/d2.note"),
                R"({"format": "blocks_v1", "version": 1, "blocks": [{"type": "image", "path": "d2.note.assets/a.png"}]})");
  writeFileText(file("notes/D/d2.note.assets/a.png"), "a");
  loadController();
  NotesActions(controller).toggleNote("notes/D/d2.note");
  // The unknown id in the list is passed over and does not stop the other two moves.
  await(
      NotesActions(controller).moveNotesToFolder({"notes/D/d2.note", "notes/A/B/C/new.note", "notes/none"}, "notes/A"));
  EXPECT_EQ(state().activeNoteId, "notes/A/d2 2.note");
  EXPECT_EQ(state().activeFolderId, "notes/A");
  const NoteEntry* moved = note("notes/A/d2 2.note");
  ASSERT_NE(moved, nullptr);
  // The reference has to change in memory as well as in the file. If only the file were rewritten,
  // the next save would put the old path back and the attachment would no longer be referenced.
  EXPECT_TRUE(moved->content.contains("d2 2.note.assets/a.png"));
  EXPECT_TRUE(readFileText(file("notes/A/d2 2.note")).contains("d2 2.note.assets/a.png"));
  EXPECT_EQ(readFileText(file("notes/A/d2 2.note.assets/a.png")), "a");
  EXPECT_TRUE(noteIds().contains("notes/A/new.note"));
  // The next save of the moved note keeps its attachment.
  NotesActions(controller).updateNoteContent("notes/A/d2 2.note", moved->content + " ");
  settle();
  EXPECT_TRUE(QFileInfo::exists(file("notes/A/d2 2.note.assets/a.png")));
}

TEST_F(NotesControllerTest, FailedDiskStepsAreLoggedAndChangeNothing) {
  startLog(false);
  // The injector answers with an error number for a path that should fail and 0 for the others. It
  // is removed right after the load so that later reads go through.
  notes_fs::setReadFaultInjector([](const QString& path) { return path.endsWith("/top.md") ? EACCES : 0; });
  loadController();
  notes_fs::setReadFaultInjector({});
  // One unreadable file is left out and logged; the load goes on.
  EXPECT_FALSE(noteIds().contains("notes/top.md"));
  ASSERT_EQ(logRecordsNamed("notes.scan").size(), 1u);
  EXPECT_EQ(logRecordsNamed("notes.scan")[0]["level"], "error");
  EXPECT_NE(logRecordsNamed("notes.scan")[0]["error"].get<std::string>().find("top.md"), std::string::npos);
  const QStringList before = noteIds();
  // The id climbs out of the notes folder, and the restore below fails on a former path that is a
  // number. Each failure must leave one log record and the list as it was.
  EXPECT_ANY_THROW(await(NotesActions(controller).deleteNote("../outside.md")));
  writeFileText(file("notes/.trash/bad.md"), "x");
  writeFileText(file("notes/.trash/bad.md.trashmeta.json"), R"({"originalRelativePath": 7})");
  EXPECT_THROW(await(NotesActions(controller).restoreTrashNote("notes/.trash/bad.md")), JsonTypeError);
  EXPECT_EQ(noteIds(), before);
  EXPECT_EQ(logRecordsNamed("notes.delete").size(), 1u);
  EXPECT_EQ(logRecordsNamed("notes.delete")[0]["level"], "error");
  EXPECT_EQ(logRecordsNamed("notes.restore").size(), 1u);
  // Imports change no state and return the storage's answers.
  writeFileText(homeDir_.file("in/photo.png"), "p");
  // An import into a note lands in the note's assets folder, and the answer is relative to the
  // note's own folder, ready to be used as a reference. An import into a folder answers with a
  // full id from the root.
  EXPECT_EQ(await(NotesActions(controller).importFileIntoNote("notes/D/d2.note", homeDir_.file("in/photo.png"))),
            "d2.note.assets/photo.png");
  EXPECT_EQ(await(NotesActions(controller).importFileIntoFolder("notes/D", homeDir_.file("in/photo.png"))),
            "notes/D/photo.png");
  EXPECT_EQ(await(NotesActions(controller).importDirectoryIntoFolder("notes/D", homeDir_.file("in"))).value_or(""),
            "notes/D/in");
  // The imported files are on the disk by now, yet the list does not show them until the notes are
  // read again.
  EXPECT_EQ(noteIds(), before);
}

}  // namespace
