/*
 * Checks what note operations leave on disk: text, sidecars, attachments, renamed notes, imported
 * files and new folders. A typical test fills a NotesRoot with files, calls NotesModuleStorage
 * with that root's path and compares the resulting tree or contents. Content writes, star writes
 * and clean-ups are queued, so root.flush() has to come before their results are read. Renames,
 * imports and folder creation return a result that await() waits for. The last test also uses the
 * fault injector and WriteRetries, which are not tied to a NotesRoot, so it has to leave both
 * cleared.
 */
#include <QDir>
#include <sys/stat.h>

#include "app/storage/io_queues.h"
#include "app/storage/write_retries.h"
#include "base/date_time.h"
#include "notes_fixture.h"

using namespace notes_fs;

namespace {

// Uses a fixed creation and update time well in the past. A sidecar that still shows 2024-01-02
// thus took the value from the entry, while one showing the present was stamped by the write.
NoteEntry nativeEntry(const QString& id) {
  NoteEntry entry = entryFor(id);
  entry.createdAt = entry.updatedAt = "2024-01-02 03:04";
  return entry;
}

// Tells a file left untouched from one replaced by an identical copy, which comparing text cannot
// do: a new file renamed over the old one brings its own inode. A failed stat gives 0.
ino_t inodeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST(NotesContentWrite, WritesChangedTextKeepsAttachmentsAndUpdatesTheSidecar) {
  NotesRoot root;
  // The text on disk starts without embeds, so the write below is a real change and not one
  // skipped as unchanged.
  root.write("notes/Plan.note", documentWithInserts({}));
  for (const char* file : {"notes/Plan.note.assets/a.png", "notes/Plan.note.assets/b.png", "notes/Plan.note.assets/sub/c.png"}) {
    root.write(file, "img");
  }
  NoteEntry entry = nativeEntry("notes/Plan.note");
  // Nothing on disk says the note is starred, so the value found in the sidecar later can only
  // come from this entry.
  entry.starred = true;
  const QString text = documentWithInserts({imageAttachment("Plan.note.assets/a.png")});
  NotesModuleStorage::writeNoteContent(root.path(), entry, text);
  root.flush();
  EXPECT_EQ(root.read("notes/Plan.note"), text);
  // Undo or paste may bring back what the text dropped: a write deletes no attachment.
  EXPECT_EQ(root.tree(), (QStringList{"notes/Plan.note", "notes/Plan.note.assets/", "notes/Plan.note.assets/a.png",
                                      "notes/Plan.note.assets/b.png", "notes/Plan.note.assets/sub/",
                                      "notes/Plan.note.assets/sub/c.png", "notes/Plan.note.meta.json"}));
  const Json meta = root.json("notes/Plan.note.meta.json");
  EXPECT_EQ(meta["starred"], true);
  // The creation time is carried over from the entry, but rewritten in ISO form: "2024-01-02
  // 03:04" becomes "2024-01-02T03:04:00.000".
  EXPECT_EQ(meta["createdAt"], "2024-01-02T03:04:00.000");
  // The entry's own updatedAt is ignored in favour of the time of the write. Both sides are
  // brought to the format of currentTimestamp() first, since the sidecar's form differs from it.
  EXPECT_EQ(formatTaskTimestamp(parseStoredDateTime(fromJsonString(meta["updatedAt"]))), currentTimestamp());
}

TEST(NotesContentWrite, CleanUpKeepsWhatTheTextOrTheHeldEmbedsReference) {
  NotesRoot root;
  for (const char* file :
       {"notes/Plan.note.assets/a.png", "notes/Plan.note.assets/b.png", "notes/Plan.note.assets/sub/c.png"}) {
    root.write(file, "img");
  }
  root.write("notes/Plan.note", documentWithInserts({imageAttachment("Plan.note.assets/a.png")}));
  // Embeds that are no longer in the text but may still return, given in the same insert form as a
  // document. Here a.png is kept by the text and b.png by this list alone, while sub/c.png has
  // neither and goes, together with the folder it leaves empty.
  const Json held = Json::array({Json{{"insert", Json{{"image", "Plan.note.assets/b.png"}}}}});
  NotesModuleStorage::cleanUpNoteAttachments(root.path(), "notes/Plan.note", held);
  root.flush();
  EXPECT_EQ(root.tree(), (QStringList{"notes/Plan.note", "notes/Plan.note.assets/", "notes/Plan.note.assets/a.png",
                                      "notes/Plan.note.assets/b.png"}));

  // Dropping the last reference leaves no attachment folder behind.
  root.write("notes/Plan.note", documentWithInserts({}));
  // With no embed in the text and none held, a.png and b.png both lose their last reference.
  NotesModuleStorage::cleanUpNoteAttachments(root.path(), "notes/Plan.note", Json::array());
  root.flush();
  EXPECT_FALSE(root.exists("notes/Plan.note.assets"));
  // A note that is gone meanwhile is left alone.
  NotesModuleStorage::cleanUpNoteAttachments(root.path(), "notes/Gone.note", Json::array());
  root.flush();
}

// An image moved to another note (cut in one, pasted in the other) may still be named from
// there: the clean-up of the note it came from never takes a file any note names.
TEST(NotesContentWrite, CleanUpKeepsWhatAnyOtherNoteNames) {
  // otherText is the content of the note at otherNote, and kept tells whether x.png, which its own
  // note A no longer names, must survive the clean-up.
  struct Case {
    const char* name;
    const char* otherNote;
    QString otherText;
    bool kept;
  };
  // References count from the folder of the note that holds them. From notes/sub,
  // "../A.note.assets/x.png" leads to notes/A.note.assets/x.png, the file at stake, while
  // "A.note.assets/x.png" leads to notes/sub/A.note.assets/x.png and protects nothing here.
  // Comparing folder names without resolving the path would get the last case wrong. Notes in the
  // trash count as well, since a restored note needs its images.
  const Case cases[] = {
      {"a note beside it", "notes/B.note", documentWithInserts({imageAttachment("A.note.assets/x.png")}), true},
      {"a plain image in a note of another folder", "notes/sub/B.note",
       documentWithInserts({Json{{"image", "../A.note.assets/x.png"}}}), true},
      {"a note in the trash", "notes/.trash/B.note", documentWithInserts({imageAttachment("../A.note.assets/x.png")}),
       true},
      {"a note naming another file only", "notes/B.note", documentWithInserts({imageAttachment("A.note.assets/y.png")}),
       false},
      {"a same-named folder elsewhere", "notes/sub/B.note",
       documentWithInserts({imageAttachment("A.note.assets/x.png")}), false},
  };
  for (const Case& c : cases) {
    // A new root per case keeps the other note of one case from protecting the file in the next.
    NotesRoot root;
    root.write("notes/A.note", documentWithInserts({}));
    root.write("notes/A.note.assets/x.png", "img");
    root.write(c.otherNote, c.otherText);
    NotesModuleStorage::cleanUpNoteAttachments(root.path(), "notes/A.note", Json::array());
    root.flush();
    EXPECT_EQ(root.exists("notes/A.note.assets/x.png"), c.kept) << c.name;
  }
}

TEST(NotesContentWrite, CleanUpKeepsAttachmentsWhenTheTextCannotVouchForThem) {
  struct Case {
    const char* name;
    QString text;
  };
  // Neither text names a.png in the folder Plan.note.assets, yet that is no proof that the file is
  // unused: the first cannot be parsed for references, and the second points to a folder of
  // another name. In such doubt the clean-up has to delete nothing.
  const std::vector<Case> cases = {
      {"not a document", "plain text"},
      {"references another folder name", documentWithInserts({Json{{"image", "Old.note.assets/a.png"}}})},
  };
  for (const Case& c : cases) {
    NotesRoot root;
    root.write("notes/Plan.note", "{}");
    root.write("notes/Plan.note.assets/a.png", "img");
    NotesModuleStorage::writeNoteContent(root.path(), nativeEntry("notes/Plan.note"), c.text);
    // The held list is empty, so the attachment can only survive because of how the text itself is
    // judged.
    NotesModuleStorage::cleanUpNoteAttachments(root.path(), "notes/Plan.note", Json::array());
    root.flush();
    EXPECT_EQ(root.read("notes/Plan.note"), c.text) << c.name;
    EXPECT_TRUE(root.exists("notes/Plan.note.assets/a.png")) << c.name;
  }
}

// The write is given the text the caller last read. If the file holds something else by then,
// another program has changed it, and that content is copied to a sibling file before being
// overwritten.
TEST(NotesContentWrite, AnotherProgramsTextIsKeptBesideBeforeTheWrite) {
  struct Case {
    const char* name;
    const char* file;
    NoteEntryKind kind;
    // A wildcard pattern: the asterisk covers the part of the copy's name that varies between
    // runs.
    const char* keptPattern;
  };
  const Case cases[] = {
      {"note", "notes/Plan.note", NoteEntryKind::nativeNote, "Plan (冲突副本 *).note"},
      {"text file", "notes/list.md", NoteEntryKind::textFile, "list (冲突副本 *).md"},
  };
  for (const Case& c : cases) {
    NotesRoot root;
    const QString read = documentWithInserts({});
    // The disk holds "theirs" while the caller passes the empty document as the text it read. This
    // mismatch is what marks the change as foreign.
    root.write(c.file, "theirs");
    NoteEntry entry = nativeEntry(c.file);
    entry.kind = c.kind;
    QStringList told;
    NotesModuleStorage::writeNoteContent(root.path(), entry, "ours", read, [&told](QString kept) { told << kept; });
    root.flush();
    EXPECT_EQ(root.read(c.file), "ours") << c.name;
    const QStringList kept = QDir(root.file("notes")).entryList({QString::fromUtf8(c.keptPattern)}, QDir::Files);
    // Must stop the test on failure, because kept.front() below is undefined on an empty list.
    ASSERT_EQ(kept.size(), 1) << c.name;
    EXPECT_EQ(root.read("notes/" + kept.front()), "theirs") << c.name;
    // The callback may arrive through the event loop after the flush has returned, so this waits
    // for it while events are processed.
    QTRY_EQ(told.size(), 1);
    EXPECT_EQ(QFileInfo(told.front()).fileName(), kept.front());

    // The text as it was read: no copy.
    NotesModuleStorage::writeNoteContent(root.path(), entry, "ours again", QStringLiteral("ours"),
                                         [&told](QString kept) { told << kept; });
    // The file held "ours" and the caller passed "ours" as read, so this write replaces its own
    // earlier text. The counts below therefore stay at one copy and one notice from the first
    // write.
    root.flush();
    EXPECT_EQ(root.read(c.file), "ours again");
    EXPECT_EQ(QDir(root.file("notes")).entryList({QString::fromUtf8(c.keptPattern)}, QDir::Files).size(), 1);
    EXPECT_EQ(told.size(), 1);
  }
}

TEST(NotesContentWrite, UnchangedTextRewritesNothing) {
  NotesRoot root;
  const QString text = documentWithInserts({});
  root.write("notes/Plan.note", text);
  // Lacks the timestamps a sidecar write would add, so any rewrite would show up as different
  // text.
  root.write("notes/Plan.note.meta.json", "{\"starred\": false}");
  root.write("notes/Plan.note.assets/orphan.png", "img");
  // Taken before the write, since equal content afterwards would not reveal that the file had been
  // replaced.
  const ino_t before = inodeOf(root.file("notes/Plan.note"));
  NotesModuleStorage::writeNoteContent(root.path(), nativeEntry("notes/Plan.note"), text);
  root.flush();
  EXPECT_EQ(inodeOf(root.file("notes/Plan.note")), before);
  EXPECT_EQ(root.read("notes/Plan.note.meta.json"), "{\"starred\": false}");
  EXPECT_TRUE(root.exists("notes/Plan.note.assets/orphan.png"));
}

// A text file gets its content written but no sidecar, not even when starred, and a binary file is
// not written at all. The exact tree comparison catches a stray .meta.json beside either of them.
TEST(NotesContentWrite, KindsDecideWhatIsWritten) {
  NotesRoot root;
  root.write("notes/a.md", "old");
  root.write("notes/b.png", "png");
  NoteEntry text = nativeEntry("notes/a.md");
  text.kind = NoteEntryKind::textFile;
  NoteEntry binary = nativeEntry("notes/b.png");
  binary.kind = NoteEntryKind::binaryFile;
  NotesModuleStorage::writeNoteContent(root.path(), text, "new");
  NotesModuleStorage::writeNoteContent(root.path(), binary, "never");
  NotesModuleStorage::writeNoteStar(root.path(), text);
  root.flush();
  EXPECT_EQ(root.tree(), (QStringList{"notes/a.md", "notes/b.png"}));
  EXPECT_EQ(root.read("notes/a.md"), "new");
  EXPECT_EQ(root.read("notes/b.png"), "png");
}

// Starring alone creates the sidecar without any content write. The creation time comes from the
// entry, while a later scan reports the present as the update time instead of the entry's 2024
// value.
TEST(NotesContentWrite, StarWritesTheSidecar) {
  NotesRoot root;
  root.write("notes/Plan.note", "{}");
  NoteEntry entry = nativeEntry("notes/Plan.note");
  entry.starred = true;
  NotesModuleStorage::writeNoteStar(root.path(), entry);
  root.flush();
  const Json meta = root.json("notes/Plan.note.meta.json");
  EXPECT_EQ(meta["starred"], true);
  EXPECT_EQ(meta["createdAt"], "2024-01-02T03:04:00.000");
  EXPECT_EQ(root.scan().notes.front().updatedAt, currentTimestamp());
}

TEST(NotesRename, NamesTheBundleAndKeepsItsAttachmentsReferenced) {
  struct Case {
    const char* title;
    const char* id;
  };
  // Titles are trimmed before use, and characters unfit for a file name each turn into an
  // underscore, so "?*" gives "__". A name is taken if either a note or just a sidecar has it:
  // otherwise the renamed note would inherit or overwrite the metadata left by Ghost. The note's
  // own name does not count as taken, so "Plan" does not become "Plan 2".
  const std::vector<Case> cases = {
      {"Plan", "notes/A/Plan.note"},          // own name: nothing moves
      {"  Plan ", "notes/A/Plan.note"},
      {"Other", "notes/A/Other 2.note"},      // a file of that name exists
      {"?*", "notes/A/__.note"},
      {"Ghost", "notes/A/Ghost 2.note"},      // a leftover sidecar holds that name
  };
  for (const Case& c : cases) {
    NotesRoot root;
    // Holds one reference of each form, an attachment embed and a plain image, because a rename
    // has to rewrite both.
    const QString text = documentWithInserts({imageAttachment("Plan.note.assets/a.png"), Json{{"image", "Plan.note.assets/b.png"}}});
    root.write("notes/A/Plan.note", text);
    root.write("notes/A/Plan.note.meta.json", R"({"starred": true})");
    root.write("notes/A/Plan.note.assets/a.png", "a");
    root.write("notes/A/Plan.note.assets/b.png", "b");
    root.write("notes/A/Other.note", "{}");
    root.write("notes/A/Ghost.note.meta.json", "{}");
    const QString id = await(NotesModuleStorage::renameNote(root.path(), nativeEntry("notes/A/Plan.note"), c.title));
    EXPECT_EQ(id, c.id) << c.title;
    const QString assets = QString(c.id) + ".assets";
    EXPECT_EQ(root.read(QString(c.id) + ".meta.json"), R"({"starred": true})") << c.title;
    EXPECT_EQ(root.read(assets + "/a.png"), "a") << c.title;
    const QString stored = root.read(c.id);
    // Looks for references under the new folder name. After the rename to "Other 2", the text has
    // to name "Other 2.note.assets/a.png" for a.png to be found here.
    const auto refs = extractReferencedNoteAssets(stored, StorageFs::entityName(assets));
    ASSERT_TRUE(refs);
    EXPECT_EQ(refs->paths, (QSet<QString>{"a.png", "b.png"})) << c.title;
    EXPECT_FALSE(refs->pointsElsewhere) << c.title;
    // For the titles that resolve to the note's own name, the old path is the current one and has
    // to exist.
    if (QString(c.id) != "notes/A/Plan.note") {
      EXPECT_FALSE(root.exists("notes/A/Plan.note") || root.exists("notes/A/Plan.note.assets") ||
                   root.exists("notes/A/Plan.note.meta.json"))
          << c.title;
    }
    // The next content write of the renamed note keeps both attachments.
    NoteEntry renamed = nativeEntry(id);
    // The added space makes the text differ from the file without changing the JSON, so the write
    // is not skipped as unchanged.
    NotesModuleStorage::writeNoteContent(root.path(), renamed, stored + " ");
    root.flush();
    EXPECT_TRUE(root.exists(assets + "/a.png") && root.exists(assets + "/b.png")) << c.title;
  }
}

TEST(NotesRename, AWriteQueuedBeforeARenameNeverReappearsAtTheOldPath) {
  NotesRoot root;
  root.write("notes/Plan.note", documentWithInserts({}));
  root.write("notes/Plan.note.meta.json", R"({"starred": false})");
  const NoteEntry entry = nativeEntry("notes/Plan.note");
  const QString edited = documentWithInserts({Json{{"image", "Plan.note.assets/a.png"}}});
  root.write("notes/Plan.note.assets/a.png", "a");
  NotesModuleStorage::writeNoteContent(root.path(), entry, edited);
  // No flush follows, so the rename is asked for while these two writes may still be waiting. It
  // has to come after them: running first, it would carry the old text along.
  NotesModuleStorage::writeNoteStar(root.path(), entry);
  const QString id = await(NotesModuleStorage::renameNote(root.path(), entry, "Renamed"));
  // A late save still aimed at the old id is dropped rather than recreating the note.
  NotesModuleStorage::writeNoteContent(root.path(), entry, edited + " ");
  NotesModuleStorage::writeNoteStar(root.path(), entry);
  root.flush();
  EXPECT_EQ(id, "notes/Renamed.note");
  EXPECT_EQ(root.tree(), (QStringList{"notes/Renamed.note", "notes/Renamed.note.assets/",
                                      "notes/Renamed.note.assets/a.png", "notes/Renamed.note.meta.json"}));
  // Shows that the queued edit reached the file before the move and that its reference was then
  // rewritten, as the text on disk at the start had no image.
  EXPECT_TRUE(root.read("notes/Renamed.note").contains("Renamed.note.assets/a.png"));
}

// An import returns the reference to put into the text, relative to the note's folder. A source
// that does not exist comes back as the path it was given, and a second photo.png becomes "photo
// 2.png" instead of replacing the first.
TEST(NotesImports, CopyIntoTheNotesAttachmentFolder) {
  NotesRoot root;
  root.write("notes/Plan.note", "{}");
  root.write("outside/photo.png", "p");
  const NoteEntry entry = nativeEntry("notes/Plan.note");
  EXPECT_EQ(await(NotesModuleStorage::importFileIntoNote(root.path(), entry, root.file("outside/none.png"))),
            root.file("outside/none.png"));
  EXPECT_EQ(await(NotesModuleStorage::importFileIntoNote(root.path(), entry, root.file("outside/photo.png"))),
            "Plan.note.assets/photo.png");
  EXPECT_EQ(await(NotesModuleStorage::importFileIntoNote(root.path(), entry, root.file("outside/photo.png"))),
            "Plan.note.assets/photo 2.png");
  // The middle of a pasted image's name is generated, so only its start and ending can be checked.
  const QString pasted = await(NotesModuleStorage::importClipboardImageIntoNote(root.path(), entry, "PNG"));
  EXPECT_TRUE(pasted.startsWith("Plan.note.assets/pasted-image-") && pasted.endsWith(".png")) << pasted.toStdString();
  EXPECT_EQ(readFileBytes(root.file("notes/" + pasted)), "PNG");
  EXPECT_EQ(root.read("notes/Plan.note"), "{}");  // the note's text is the caller's business
  // A note that has moved away gets no orphaned attachment folder at its old place.
  const NoteEntry gone = nativeEntry("notes/Gone.note");
  EXPECT_ANY_THROW(await(NotesModuleStorage::importFileIntoNote(root.path(), gone, root.file("outside/photo.png"))));
  EXPECT_ANY_THROW(await(NotesModuleStorage::importClipboardImageIntoNote(root.path(), gone, "PNG")));
  EXPECT_FALSE(root.exists("notes/Gone.note.assets"));
}

// The optional third argument is the parent folder, and "__notes_root__" stands for the top level
// just as leaving it out does. A slash in a name becomes an underscore, so "a/b" makes one folder
// and not two, and a blank name falls back to "untitled". A parent that climbs out with ".." is
// refused by an exception.
TEST(NotesFolders, CreateNamesFoldersUniquelyWithTheirMeta) {
  NotesRoot root;
  EXPECT_EQ(await(NotesModuleStorage::createFolder(root.path(), "Work")), "notes/Work");
  EXPECT_EQ(await(NotesModuleStorage::createFolder(root.path(), "Work")), "notes/Work 2");
  EXPECT_EQ(await(NotesModuleStorage::createFolder(root.path(), "a/b", QString("notes/Work"))), "notes/Work/a_b");
  EXPECT_EQ(await(NotesModuleStorage::createFolder(root.path(), " ", QString("__notes_root__"))), "notes/untitled");
  const Json meta = root.json("notes/Work/a_b/meta.json");
  // The creation time is the only key a new folder's meta.json holds.
  EXPECT_EQ(meta.size(), 1u);
  EXPECT_TRUE(parseIso8601(fromJsonString(meta["createdAt"])).has_value());
  EXPECT_THROW(await(NotesModuleStorage::createFolder(root.path(), "x", QString("notes/../.."))), std::invalid_argument);
}

}  // namespace

namespace {

// A note's text that could not be written (a full disk) is kept and written when tried again,
// and a write that finds its note moved away is given up rather than tried for ever.
TEST(NotesContentWrite, AFailedWriteIsKeptUntilTriedAgainWithSpaceBack) {
  NotesRoot root;
  root.write("notes/Plan.md", "old");
  const QString file = root.file("notes/Plan.md");
  // Fails the writing of the temporary file as a full disk would. Matching by prefix also covers
  // temporary names that extend the note's path, and leaves other files alone.
  detail::setFsFaultInjector([file](detail::FsStep step, const QString& path) {
    return step == detail::FsStep::WriteTemp && path.startsWith(file) ? ENOSPC : 0;
  });
  NotesModuleStorage::writeNoteContent(root.path(), entryFor("notes/Plan.md"), "new text");
  root.flush();
  EXPECT_EQ(root.read("notes/Plan.md"), "old");
  // The flush returns although the write failed. The pending text is now listed here under the
  // label shown to the user.
  EXPECT_EQ(WriteRetries::labels(), QStringList{QStringLiteral("笔记")});
  WriteRetries::retryAll();  // still full
  root.flush();
  EXPECT_FALSE(WriteRetries::isEmpty());

  // Has to be reset before the retry can succeed, and also so that the fault does not reach into
  // later tests.
  detail::setFsFaultInjector({});
  WriteRetries::retryAll();
  root.flush();
  EXPECT_EQ(root.read("notes/Plan.md"), "new text");
  EXPECT_TRUE(WriteRetries::isEmpty());

  // Gone meanwhile: nothing is left to write to, and nothing waits for another try.
  NotesModuleStorage::writeNoteContent(root.path(), entryFor("notes/Gone.md"), "text");
  root.flush();
  EXPECT_TRUE(WriteRetries::isEmpty());
  EXPECT_FALSE(root.exists("notes/Gone.md"));
}

}  // namespace
