/*
 * Runs the storage operations that create, trash, restore, rename, move and import notes and
 * folders, directly on a directory tree and without a controller. A note travels as a bundle: its
 * file, its sidecar and an assets folder named after the file, whose references in the text must
 * follow a change of name. Going to the trash records the former path, which a restore reads back
 * and checks. The operations are coroutines that wait for queued writes, and several tests slow
 * those writes down to check order and lifetimes. An operation that changes a name answers with
 * the resulting id, and later steps work from that id.
 */
#include <gmock/gmock.h>
#include <QThread>

#include "app/diagnostics/detached_task.h"
#include "app/storage/io_queues.h"
#include "base/date_time.h"
#include "notes_fixture.h"

using namespace notes_fs;

namespace {


// A native note with a sidecar, two attachments and references to both.
void writeBundle(const NotesRoot& root, const QString& id) {
  // The folder name keeps the note's extension: notes/A/Plan.note has its attachments in
  // Plan.note.assets. References start from that name and not from the root, so moving a note
  // without renaming it leaves them valid.
  const QString assets = StorageFs::entityName(id) + ".assets";
  // One reference is an attachment payload and the other a plain image in a subfolder, so a
  // rewrite has to handle both forms and nested paths.
  root.write(id, documentWithInserts({imageAttachment(assets + "/a.png"), Json{{"image", (assets + "/sub/b.png").toStdString()}}}));
  root.write(id + ".meta.json",
             R"({"starred": true, "createdAt": "2024-01-02T03:04:05.000", "updatedAt": "2024-02-03T04:05:06.000"})");
  root.write(id + ".assets/a.png", "a");
  root.write(id + ".assets/sub/b.png", "b");
}

// Checks the files and the text against each other. The references are looked up under the assets
// name that belongs to the given id, so one that still carried an earlier name would not yield the
// expected set.
void expectIntactBundle(const NotesRoot& root, const QString& id) {
  EXPECT_EQ(root.read(id + ".assets/a.png"), "a") << id.toStdString();
  EXPECT_EQ(root.read(id + ".assets/sub/b.png"), "b") << id.toStdString();
  const auto refs = extractReferencedNoteAssets(root.read(id), StorageFs::entityName(id) + ".assets");
  ASSERT_TRUE(refs) << id.toStdString();
  EXPECT_EQ(refs->paths, (QSet<QString>{"a.png", "sub/b.png"})) << id.toStdString();
  EXPECT_FALSE(refs->pointsElsewhere);
}

TEST(NotesCreate, NewNoteTextAndSidecar) {
  NotesRoot root;
  // The title is trimmed and its slash replaced, giving a_b. The folder notes/New need not exist
  // beforehand. The third title is already "a_b" and meets the first file, so it gets the number
  // 2.
  EXPECT_EQ(await(NotesModuleStorage::createNativeNote(root.path(), " a/b ", "__notes_root__")), "notes/a_b.note");
  EXPECT_EQ(await(NotesModuleStorage::createNativeNote(root.path(), "a/b", "notes/New")), "notes/New/a_b.note");
  EXPECT_EQ(await(NotesModuleStorage::createNativeNote(root.path(), "a_b", "__notes_root__")), "notes/a_b 2.note");
  // Compared as exact text, including indentation and the absence of a final newline. A new note
  // is not without blocks: it has one paragraph whose delta is a single newline.
  EXPECT_EQ(root.read("notes/a_b.note"), R"({
  "format": "blocks_v1",
  "version": 1,
  "blocks": [
    {
      "id": "b1",
      "type": "paragraph",
      "delta": [
        {
          "insert": "\n"
        }
      ]
    }
  ]
})");
  const Json meta = root.json("notes/a_b.note.meta.json");
  EXPECT_EQ(meta["starred"], false);
  // The two dates must be equal to the last digit, so a new note does not look as if it had been
  // edited since.
  EXPECT_EQ(meta["createdAt"], meta["updatedAt"]);
  EXPECT_EQ(formatTaskTimestamp(parseStoredDateTime(fromJsonString(meta["createdAt"]))), currentTimestamp());
}

TEST(NotesTrash, NoteRoundTripKeepsTheWholeBundle) {
  NotesRoot root;
  writeBundle(root, "notes/A/Plan.note");
  // Occupies the name in the trash, so the bundle is renumbered on the way in and its references
  // have to be rewritten twice, once in each direction.
  root.write("notes/.trash/Plan.note", "someone else");
  const auto trashed = await(NotesModuleStorage::deleteNote(root.path(), "notes/A/Plan.note"));
  ASSERT_EQ(trashed.value_or(""), "notes/.trash/Plan 2.note");
  expectIntactBundle(root, "notes/.trash/Plan 2.note");
  const Json meta = root.json("notes/.trash/Plan 2.note.meta.json");
  // The trash fields come after the three original ones. A restore can take them off again and
  // leave the sidecar as it was, which the text comparison further down checks.
  std::vector<std::string> keys;
  for (auto it = meta.begin(); it != meta.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"starred", "createdAt", "updatedAt", "trashedAt", "originalRelativePath", "kind"}));
  EXPECT_EQ(meta["originalRelativePath"], "notes/A/Plan.note");
  EXPECT_EQ(meta["kind"], "note");
  EXPECT_EQ(formatTaskTimestamp(parseStoredDateTime(fromJsonString(meta["trashedAt"]))), currentTimestamp());
  EXPECT_FALSE(root.exists("notes/A/Plan.note") || root.exists("notes/A/Plan.note.assets"));
  const NotesSnapshot scanned = root.scan();
  ASSERT_NE(findNote(scanned.trashNotes, "notes/.trash/Plan 2.note"), nullptr);

  // Restore into a folder that has gone meanwhile: the chain comes back.
  QDir(root.file("notes/A")).removeRecursively();
  const auto restored = await(NotesModuleStorage::restoreTrashNote(root.path(), *trashed));
  // The name comes from the recorded path and not from the trash, so "Plan 2.note" becomes
  // Plan.note again.
  ASSERT_EQ(restored.value_or(""), "notes/A/Plan.note");
  expectIntactBundle(root, "notes/A/Plan.note");
  EXPECT_EQ(root.read("notes/A/Plan.note.meta.json"),
            R"({
  "starred": true,
  "createdAt": "2024-01-02T03:04:05.000",
  "updatedAt": "2024-02-03T04:05:06.000"
})");
  // The file that held the name first is still in the trash, and nothing of the restored bundle is
  // left beside it.
  EXPECT_EQ(root.tree().filter(".trash/"), (QStringList{"notes/.trash/", "notes/.trash/Plan.note"}));
  // A note that is not there gives no id and no exception.
  EXPECT_EQ(await(NotesModuleStorage::deleteNote(root.path(), "notes/A/none.note")), std::nullopt);
}

TEST(NotesTrash, FileWithoutSidecarGetsTrashMetaAndRestoresBesideATakenName) {
  NotesRoot root;
  root.write("notes/todo.md", "mine");
  const auto trashed = await(NotesModuleStorage::deleteNote(root.path(), "notes/todo.md"));
  ASSERT_EQ(trashed.value_or(""), "notes/.trash/todo.md");
  // Without a sidecar to extend, the trash data gets a file of its own with just these three keys.
  // The restore deletes that file again.
  const Json meta = root.json("notes/.trash/todo.md.trashmeta.json");
  EXPECT_EQ(meta.size(), 3u);
  EXPECT_EQ(meta.begin().key(), "trashedAt");
  EXPECT_EQ(meta["originalRelativePath"], "notes/todo.md");
  EXPECT_EQ(meta["kind"], "note");
  root.write("notes/todo.md", "newer");
  const auto restored = await(NotesModuleStorage::restoreTrashNote(root.path(), *trashed));
  EXPECT_EQ(restored.value_or(""), "notes/todo 2.md");
  EXPECT_EQ(root.read("notes/todo 2.md"), "mine");
  EXPECT_EQ(root.read("notes/todo.md"), "newer");
  EXPECT_FALSE(root.exists("notes/.trash/todo.md.trashmeta.json"));
  // A native note that had no sidecar is listed in the trash through its trash meta file.
  root.write("notes/Bare.note", "{}");
  await(NotesModuleStorage::deleteNote(root.path(), "notes/Bare.note"));
  EXPECT_NE(findNote(root.scan().trashNotes, "notes/.trash/Bare.note"), nullptr);
}

TEST(NotesTrash, RestoreAcceptsOnlyAFormerPathInsideTheNotes) {
  // These paths climb out of the notes, are absolute, name the notes folder itself, lie outside
  // it, or lead into the trash or an assets folder. Others are blank, missing, or pass through a
  // link. The recorded path comes from a file that may hold anything, so each of them must be
  // refused.
  const std::vector<Json> hostile = {
      Json("../../x.md"), Json("notes/../../x.md"), Json("/tmp/x.md"), Json("C:\\x.md"), Json("notes"),
      Json("other/x.md"), Json("notes/.trash/x.md"), Json("notes/A/.trash/x.md"), Json("notes/x.note.assets/x.md"),
      Json("  "), Json(nullptr), Json("notes/link/x.md"),
  };
  for (const Json& former : hostile) {
    // Each case gets a new tree, so nothing left by one can influence the next.
    NotesRoot root;
    QDir().mkpath(root.file("outside"));
    // The path notes/link/x.md looks like any other in the notes, but the link leads out of them.
    // Comparing text alone would not notice this; the file system has to be asked.
    ASSERT_TRUE(QFile::link(root.file("outside"), root.file("notes/link")));
    root.write("notes/.trash/x.md", "x");
    Json meta = Json::object();
    meta["trashedAt"] = "2026-01-01T00:00:00.000";
    // A null in the table stands for a record without the key.
    if (!former.is_null()) meta["originalRelativePath"] = former;
    root.write("notes/.trash/x.md.trashmeta.json", QString::fromStdString(meta.dump()));
    root.write("notes/.trash/D/meta.json", QString::fromStdString(meta.dump()));
    // A refusal must leave the tree exactly as it was, without even a destination folder created
    // on the way.
    const QStringList before = root.tree();
    EXPECT_EQ(await(NotesModuleStorage::restoreTrashNote(root.path(), "notes/.trash/x.md")), std::nullopt) << former.dump();
    EXPECT_EQ(await(NotesModuleStorage::restoreTrashFolder(root.path(), "notes/.trash/D")), std::nullopt) << former.dump();
    EXPECT_EQ(root.tree(), before) << former.dump();
    EXPECT_EQ(folderEntries(root.file("outside")), QStringList{}) << former.dump();
    EXPECT_EQ(folderEntries(root.path()), (QStringList{"notes", "outside"})) << former.dump();
  }
  NotesRoot root;
  root.write("notes/.trash/x.md", "x");
  // A value of the wrong type throws, whereas a well-formed path that is refused gives no id. An
  // id argument that is not in the trash at all, as in the next call, is an error of the caller.
  root.write("notes/.trash/x.md.trashmeta.json", R"({"originalRelativePath": 5})");
  EXPECT_THROW(await(NotesModuleStorage::restoreTrashNote(root.path(), "notes/.trash/x.md")), JsonTypeError);
  EXPECT_THROW(await(NotesModuleStorage::restoreTrashNote(root.path(), "../x.md")), std::invalid_argument);
  // A clean but unusual spelling is accepted in its normal form.
  root.write("notes/.trash/x.md.trashmeta.json", R"({"originalRelativePath": "notes/./B\\y.md"})");
  EXPECT_EQ(await(NotesModuleStorage::restoreTrashNote(root.path(), "notes/.trash/x.md")).value_or(""), "notes/B/y.md");
}

TEST(NotesTrash, FolderRoundTrip) {
  NotesRoot root;
  // The color is a key that the trash has no use for; it must still be there after the round trip.
  root.write("notes/A/meta.json", R"({"createdAt": "2024-01-02T03:04:05.000", "color": "red"})");
  writeBundle(root, "notes/A/Inner/Plan.note");
  // The inner folder's metadata must keep its exact text, since only the folder that was trashed
  // itself gets the trash fields.
  root.write("notes/A/Inner/meta.json", R"({"createdAt": "x"})");
  // An empty folder is enough to take the name, so the trashed one becomes "A 2".
  QDir().mkpath(root.file("notes/.trash/A"));
  const auto trashed = await(NotesModuleStorage::deleteFolder(root.path(), "notes/A"));
  ASSERT_EQ(trashed.value_or(""), "notes/.trash/A 2");
  const Json meta = root.json("notes/.trash/A 2/meta.json");
  EXPECT_EQ(meta["originalRelativePath"], "notes/A");
  EXPECT_EQ(meta["kind"], "folder");
  EXPECT_EQ(root.read("notes/.trash/A 2/Inner/meta.json"), R"({"createdAt": "x"})");
  expectIntactBundle(root, "notes/.trash/A 2/Inner/Plan.note");
  // Writing this file brings notes/A back into being, so the restore has to choose "notes/A 2" and
  // does not merge the two folders.
  root.write("notes/A/new.md", "taken");
  const auto restored = await(NotesModuleStorage::restoreTrashFolder(root.path(), *trashed));
  ASSERT_EQ(restored.value_or(""), "notes/A 2");
  EXPECT_EQ(root.read("notes/A 2/meta.json"), R"({
  "createdAt": "2024-01-02T03:04:05.000",
  "color": "red"
})");
  expectIntactBundle(root, "notes/A 2/Inner/Plan.note");
  EXPECT_EQ(await(NotesModuleStorage::deleteFolder(root.path(), "notes/Gone")), std::nullopt);
  // The root cannot be trashed; the answer is the same as for a folder that does not exist.
  EXPECT_EQ(await(NotesModuleStorage::deleteFolder(root.path(), "__notes_root__")), std::nullopt);
}

TEST(NotesTrash, PurgeAndEmptyDeleteOnlyTheTrashAndNeverFollowLinks) {
  NotesRoot root;
  root.write("outside/keep.txt", "keep");
  writeBundle(root, "notes/.trash/Plan.note");
  root.write("notes/.trash/D/x.md", "x");
  // Deleting a folder has to remove the link itself. Walking through it would delete keep.txt,
  // which lies outside the notes.
  ASSERT_TRUE(QFile::link(root.file("outside"), root.file("notes/.trash/D/link")));
  root.write("notes/live.md", "live");
  // An id outside the trash is ignored, so a live note cannot be deleted for good by this call.
  await(NotesModuleStorage::permanentlyDeleteTrashNote(root.path(), "notes/live.md"));
  EXPECT_TRUE(root.exists("notes/live.md"));
  root.write("notes/.trash/gone.md.trashmeta.json", "{}");
  await(NotesModuleStorage::permanentlyDeleteTrashNote(root.path(), "notes/.trash/gone.md"));  // file already gone
  EXPECT_TRUE(root.exists("notes/.trash/gone.md.trashmeta.json"));
  await(NotesModuleStorage::permanentlyDeleteTrashNote(root.path(), "notes/.trash/Plan.note"));
  EXPECT_EQ(root.tree().filter("Plan"), QStringList{});
  await(NotesModuleStorage::permanentlyDeleteTrashFolder(root.path(), "notes/.trash/D"));
  EXPECT_FALSE(root.exists("notes/.trash/D"));
  EXPECT_EQ(root.read("outside/keep.txt"), "keep");
  // The same check for a link lying directly in the trash, this time through emptyTrash.
  ASSERT_TRUE(QFile::link(root.file("outside"), root.file("notes/.trash/link2")));
  await(NotesModuleStorage::emptyTrash(root.path()));
  EXPECT_FALSE(root.exists("notes/.trash"));
  EXPECT_EQ(root.read("outside/keep.txt"), "keep");
  await(NotesModuleStorage::emptyTrash(root.path()));  // nothing to empty
  EXPECT_EQ(root.tree(), QStringList{"notes/live.md"});
}

TEST(NotesTrash, WaitsForQueuedWritesOfTheBundleAndTheFolder) {
  NotesRoot root;
  root.write("notes/A/Plan.note", "{}");
  root.write("notes/A/b.md", "old");
  NoteEntry plan = entryFor("notes/A/Plan.note");
  plan.starred = true;
  NoteEntry text = entryFor("notes/A/b.md");
  // These writes are only queued and nobody awaits them. The folder has to wait for both: moving
  // first would leave the old text in the trash, and the late writes could bring notes/A back.
  NotesModuleStorage::writeNoteContent(root.path(), plan, documentWithInserts({}));
  NotesModuleStorage::writeNoteContent(root.path(), text, "new");
  const auto trashed = await(NotesModuleStorage::deleteFolder(root.path(), "notes/A"));
  // Flushed before the check, so that a write still under way cannot appear only after the test
  // has looked.
  root.flush();
  EXPECT_FALSE(root.exists("notes/A"));
  EXPECT_EQ(root.read(*trashed + "/b.md"), "new");
  EXPECT_EQ(root.json(*trashed + "/Plan.note.meta.json")["starred"], true);
}

// A queued write that holds the path for a while, so an operation waits past its call.
void holdQueue(const QString& path, int ms) {
  startDetached(WriteQueue::run(path, [ms] { QThread::msleep(ms); }));
}

// A coroutine does not copy what it takes by reference, so after its first wait such a parameter
// would refer to a string already destroyed. The held queues force that wait, and the results are
// right only if the operations keep their own copies.
TEST(NotesWaitingOperations, OutliveTheirCallersTemporaries) {
  NotesRoot root;
  writeBundle(root, "notes/A/Plan.note");
  root.write("notes/A/b.md", "b");
  root.write("notes/C/c.md", "c");
  root.write("notes/E/e.md", "e");
  for (const char* id : {"notes/A/Plan.note", "notes/A/b.md", "notes/C/c.md", "notes/E"}) {
    holdQueue(root.file(id), 40);
  }
  // Every argument is a temporary that is gone before the waits end.
  auto renamed = NotesModuleStorage::renameNote(QString(root.path()), entryFor(QString("notes/A/Plan.note")),
                                                QString("Renamed"));
  auto moved = NotesModuleStorage::moveNote(QString(root.path()), entryFor(QString("notes/A/b.md")), QString("notes/C"));
  auto trashed = NotesModuleStorage::deleteNote(QString(root.path()), QString("notes/C/c.md"));
  auto folderRenamed = NotesModuleStorage::renameFolder(QString(root.path()), QString("notes/E"), QString("F"));
  EXPECT_EQ(await(std::move(renamed)), "notes/A/Renamed.note");
  EXPECT_EQ(await(std::move(moved)), "notes/C/b.md");
  EXPECT_EQ(await(std::move(trashed)).value_or(""), "notes/.trash/c.md");
  EXPECT_EQ(await(std::move(folderRenamed)), "notes/F");
  expectIntactBundle(root, "notes/A/Renamed.note");
  holdQueue(root.file("notes/.trash/c.md"), 40);
  // Held on a file inside the folder and not on the folder's own path: a folder operation has to
  // wait for writes to what lies below it as well.
  holdQueue(root.file("notes/F/e.md"), 40);
  auto restored = NotesModuleStorage::restoreTrashNote(QString(root.path()), QString("notes/.trash/c.md"));
  auto folderMoved = NotesModuleStorage::moveFolder(QString(root.path()), QString("notes/F"), QString("notes/A"));
  EXPECT_EQ(await(std::move(restored)).value_or(""), "notes/C/c.md");
  EXPECT_EQ(await(std::move(folderMoved)), "notes/A/F");
  holdQueue(root.file("notes/A/F/e.md"), 40);
  auto folderTrashed = NotesModuleStorage::deleteFolder(QString(root.path()), QString("notes/A/F"));
  EXPECT_EQ(await(std::move(folderTrashed)).value_or(""), "notes/.trash/F");
  holdQueue(root.file("notes/.trash/F/e.md"), 40);
  auto folderBack = NotesModuleStorage::restoreTrashFolder(QString(root.path()), QString("notes/.trash/F"));
  EXPECT_EQ(await(std::move(folderBack)).value_or(""), "notes/A/F");
  EXPECT_EQ(root.read("notes/A/F/e.md"), "e");
}

// A save queued after a move has begun to wait (here: for a slow sidecar write) runs side by
// side with the move; held just before it replaces the file, it must still land before the move
// (and travel with the file) or not at all, never at the old place.
TEST(NotesWaitingOperations, ASaveQueuedDuringAMoveNeverRecreatesTheOldPath) {
  struct Case {
    const char* name;
    std::function<QCoro::Task<void>(const NotesRoot&)> move;
    // The queue of heldPath is kept busy so that the move has to wait. Afterwards nothing may
    // exist at gone, and the text is expected at movedTo.
    const char* heldPath;
    const char* gone;
    const char* movedTo;
  };
  const std::vector<Case> cases = {
      {"trash the note",
       [](const NotesRoot& root) -> QCoro::Task<void> {
         auto task = NotesModuleStorage::deleteNote(root.path(), "notes/A/a.md");
         co_await std::move(task);
       },
       "notes/A/a.md.meta.json", "notes/A/a.md", "notes/.trash/a.md"},
      {"rename the note",
       [](const NotesRoot& root) -> QCoro::Task<void> {
         auto task = NotesModuleStorage::renameNote(root.path(), entryFor("notes/A/a.md"), "b");
         co_await std::move(task);
       },
       "notes/A/a.md.meta.json", "notes/A/a.md", "notes/A/b.md"},
      {"trash the folder",
       [](const NotesRoot& root) -> QCoro::Task<void> {
         auto task = NotesModuleStorage::deleteFolder(root.path(), "notes/A");
         co_await std::move(task);
       },
       "notes/A/other.md", "notes/A", "notes/.trash/A/a.md"},
  };
  // Stops the save for 60 ms just before it replaces the file, while the held path is free again
  // after 10 ms. A move that does not look again would go ahead in between, and the save would
  // then create the old path anew.
  setBeforeReplaceHook([](const QString& path) {
    if (path.endsWith("/notes/A/a.md")) QThread::msleep(60);
  });
  for (const Case& c : cases) {
    NotesRoot root;
    root.write("notes/A/a.md", "old");
    holdQueue(root.file(c.heldPath), 10);
    // Started before the save, so the move is already waiting when the save is queued. It refers
    // to the loop's own root and therefore has to be awaited before the loop body ends.
    auto move = c.move(root);
    NotesModuleStorage::writeNoteContent(root.path(), entryFor("notes/A/a.md"), "saved");
    await(std::move(move));
    root.flush();
    EXPECT_FALSE(root.exists(c.gone)) << c.name;
    // Which of the two wins depends on the threads' timing; a mix or a third file never may.
    EXPECT_THAT(root.read(c.movedTo), testing::AnyOf(QString("saved"), QString("old"))) << c.name;
  }
  // The hook would stay in force for later tests, so it is taken out again.
  setBeforeReplaceHook({});
}

TEST(NotesFolderOps, RenameMoveAndRefusals) {
  struct Case {
    const char* name;
    const char* id;
  };
  // The folder's own name, with or without spaces around it, changes nothing and adds no number. B
  // is taken and becomes "B 2", the slash becomes an underscore, and a name of three stars becomes
  // three underscores.
  const std::vector<Case> renames = {
      {"A", "notes/A"}, {" A ", "notes/A"}, {"B", "notes/B 2"}, {"a/b", "notes/a_b"}, {"***", "notes/___"}};
  for (const Case& c : renames) {
    NotesRoot root;
    root.write("notes/A/x.md", "old");
    QDir().mkpath(root.file("notes/B"));
    // Queued under the old path just before the rename; the text has to arrive in the renamed
    // folder.
    NotesModuleStorage::writeNoteContent(root.path(), entryFor("notes/A/x.md"), "queued");
    EXPECT_EQ(await(NotesModuleStorage::renameFolder(root.path(), "notes/A", c.name)), c.id) << c.name;
    root.flush();
    EXPECT_EQ(root.read(QString(c.id) + "/x.md"), "queued") << c.name;
    // The old folder may still exist only where the rename left the id as it was.
    EXPECT_EQ(root.exists("notes/A"), QString(c.id) == "notes/A") << c.name;
  }
  NotesRoot root;
  root.write("notes/A/Sub/x.md", "x");
  QDir().mkpath(root.file("notes/B/A"));
  // A refused or pointless move answers with the unchanged id instead of an error: into a folder
  // below itself, into itself, or into the parent it already has. A folder that does not exist is
  // answered in the same way.
  EXPECT_EQ(await(NotesModuleStorage::moveFolder(root.path(), "notes/A", "notes/A/Sub")), "notes/A");
  EXPECT_EQ(await(NotesModuleStorage::moveFolder(root.path(), "notes/A", "notes/A")), "notes/A");
  EXPECT_EQ(await(NotesModuleStorage::moveFolder(root.path(), "notes/A", "__notes_root__")), "notes/A");
  EXPECT_EQ(await(NotesModuleStorage::moveFolder(root.path(), "notes/A", "notes/B")), "notes/B/A 2");
  EXPECT_EQ(root.read("notes/B/A 2/Sub/x.md"), "x");
  EXPECT_EQ(await(NotesModuleStorage::moveFolder(root.path(), "notes/None", "notes/B")), "notes/None");
  EXPECT_EQ(await(NotesModuleStorage::renameFolder(root.path(), "notes/None", "X")), "notes/None");
}

TEST(NotesMoveNote, KeepsOrRenumbersTheBundle) {
  NotesRoot root;
  writeBundle(root, "notes/A/Plan.note");
  root.write("notes/B/Plan.note", "{}");
  // Moving a note to the folder it is already in must not count its own file as a name that is
  // taken and turn it into "Plan 2".
  EXPECT_EQ(await(NotesModuleStorage::moveNote(root.path(), entryFor("notes/A/Plan.note"), "notes/A")), "notes/A/Plan.note");
  const QString moved = await(NotesModuleStorage::moveNote(root.path(), entryFor("notes/A/Plan.note"), "notes/B"));
  EXPECT_EQ(moved, "notes/B/Plan 2.note");
  expectIntactBundle(root, moved);
  EXPECT_EQ(root.json(moved + ".meta.json")["starred"], true);
  // The number stays even though Plan.note would be free here: a name changes only when it is
  // taken.
  EXPECT_EQ(await(NotesModuleStorage::moveNote(root.path(), entryFor(moved), "__notes_root__")), "notes/Plan 2.note");
  expectIntactBundle(root, "notes/Plan 2.note");
  // The source folder remains, empty, after its only note has left.
  EXPECT_EQ(root.tree().filter("notes/A/"), QStringList{"notes/A/"});
  EXPECT_EQ(await(NotesModuleStorage::moveNote(root.path(), entryFor("notes/none.md"), "notes/B")), "notes/none.md");
}

TEST(NotesImports, FilesFoldersAndPastedImages) {
  NotesRoot root;
  root.write("source/a.md", "a");
  root.write("source/meta.json", R"({"createdAt": "2024-01-01T00:00:00.000"})");
  root.write("source/Sub/b.md", "b");
  root.write("elsewhere/secret.txt", "s");
  // One link leads to a file that does not belong to the source, the other back to the source
  // itself. Following them would copy the foreign file or go round without end, so neither may
  // show up in the copy.
  ASSERT_TRUE(QFile::link(root.file("elsewhere"), root.file("source/linked")));
  ASSERT_TRUE(QFile::link(root.file("source"), root.file("source/Sub/loop")));
  QDir().mkpath(root.file("notes/In"));

  // A source that does not exist comes back as the path that was passed in, which is not an id.
  EXPECT_EQ(await(NotesModuleStorage::importFileIntoFolder(root.path(), "notes/In", root.file("source/none.md"))),
            root.file("source/none.md"));
  EXPECT_EQ(await(NotesModuleStorage::importFileIntoFolder(root.path(), "notes/In", root.file("source/a.md"))), "notes/In/a.md");
  EXPECT_EQ(await(NotesModuleStorage::importFileIntoFolder(root.path(), "notes/In", root.file("source/a.md"))), "notes/In/a 2.md");

  const auto copied = await(NotesModuleStorage::importDirectoryIntoFolder(root.path(), "notes/In", root.file("source")));
  ASSERT_EQ(copied.value_or(""), "notes/In/source");
  EXPECT_EQ(root.tree().filter("notes/In/source"),
            (QStringList{"notes/In/source/", "notes/In/source/Sub/", "notes/In/source/Sub/b.md", "notes/In/source/a.md",
                         "notes/In/source/meta.json"}));
  EXPECT_EQ(await(NotesModuleStorage::importDirectoryIntoFolder(root.path(), "notes/In", root.file("none"))), std::nullopt);

  // Into itself or below itself: refused, nothing is created.
  const QStringList before = root.tree();
  EXPECT_EQ(await(NotesModuleStorage::importDirectoryIntoFolder(root.path(), "notes/In", root.file("notes/In"))), std::nullopt);
  // The destination New does not exist yet, so the check has to work on the path and cannot depend
  // on finding the folder.
  EXPECT_EQ(await(NotesModuleStorage::importDirectoryIntoFolder(root.path(), "notes/In/source/Sub/New", root.file("notes/In"))),
            std::nullopt);
  // Here the source contains the destination, so the copy would find its own output and go on
  // copying it.
  EXPECT_EQ(await(NotesModuleStorage::importDirectoryIntoFolder(root.path(), "notes/In", root.notes())), std::nullopt);
  EXPECT_EQ(root.tree(), before);

  const QString image = await(NotesModuleStorage::importClipboardImageIntoFolder(root.path(), "__notes_root__", "PNG"));
  // Only the two ends of the name are compared, as the middle is not known beforehand. The bytes
  // are stored as given, without being read as a picture.
  EXPECT_TRUE(image.startsWith("notes/pasted-image-") && image.endsWith(".png"));
  EXPECT_EQ(readFileBytes(root.file(image)), "PNG");
}

}  // namespace

namespace {

// Titles longer than a file name may be: the note, its second of the same title, a folder and
// a rename all still reach the disk, with their sidecars.
TEST(NotesCreate, TitlesLongerThanAFileNameTakeStillMakeNotesAndFolders) {
  NotesRoot root;
  const QString title(90, QChar(0x7B14));  // 270 bytes of UTF-8
  // Both calls use the same title, so both shorten it in the same way, and the second has to find
  // its number after the cut.
  const QString first = await(NotesModuleStorage::createNativeNote(root.path(), title, "__notes_root__"));
  const QString second = await(NotesModuleStorage::createNativeNote(root.path(), title, "__notes_root__"));
  // The number has to survive the shortening. If it were cut off with the rest of the title, both
  // notes would end up with one name.
  EXPECT_TRUE(second.endsWith(" 2.note")) << second.toStdString();
  // The doubled title is 540 bytes long, so a folder's name has to be cut as well.
  const QString folder = await(NotesModuleStorage::createFolder(root.path(), title + title));
  for (const QString& id : {first, second, folder}) {
    EXPECT_TRUE(root.exists(id)) << id.toStdString();
    // The limit allows 7 more bytes, as many as " 2" and ".note" take together.
    EXPECT_LE(StorageFs::entityName(id).toUtf8().size(), StorageFs::kNameByteLimit + 7) << id.toStdString();
  }
  root.flush();
  // The sidecar's name is ten bytes longer than the note's, so the shortened title has to leave
  // room for it too.
  EXPECT_TRUE(root.exists(first + ".meta.json"));
}

}  // namespace
