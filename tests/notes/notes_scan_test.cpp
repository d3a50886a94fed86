/*
 * Runs the notes scan against real files: seeding an empty tree, listing notes, folders and trash,
 * and reading the dates and stars kept in sidecar files. A test typically fills a NotesRoot, scans
 * it, and compares the snapshot or the tree on disk with literals. Where dates must come out
 * exact, setModified fixes file times and FakeClock fixes the current time before the scan. Tests
 * that need the skipped entries call NotesModuleStorage::scan directly, since root.scan() hands
 * back the snapshot alone. The read fault injector is shared by the whole process, so a test that
 * sets it clears it again.
 */
#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "base/date_time.h"
#include "notes_fixture.h"
#include "support/fake_clock.h"

using namespace notes_fs;

namespace {

// Sets access and modification time in whole seconds, which gives a known date to notes without a
// usable sidecar. A failed ASSERT leaves just this helper; the calling test goes on.
void setModified(const QString& path, const QDateTime& time) {
  struct utimbuf times {};
  times.actime = times.modtime = time.toSecsSinceEpoch();
  ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

TEST(NotesScan, SeedsAnEmptyTreeWithTheSampleFoldersAndNotes) {
  NotesRoot root;
  // Has to be in place before the scan, because the seeded dates are compared below as exact
  // offsets from clock.now().
  const FakeClock clock(QDateTime(QDate(2026, 3, 21), QTime(10, 58, 3)));
  const NotesSnapshot snapshot = root.scan();

  // Directories end in a slash. Each seeded folder has its own meta.json and each seeded note a
  // sidecar named after the full file name.
  EXPECT_EQ(root.tree(), (QStringList{
                             "notes/会议记录/", "notes/会议记录/meta.json", "notes/会议记录/周会纪要模板.note",
                             "notes/会议记录/周会纪要模板.note.meta.json", "notes/收集箱/", "notes/收集箱/meta.json",
                             "notes/收集箱/从这里开始.note", "notes/收集箱/从这里开始.note.meta.json", "notes/知识库/",
                             "notes/知识库/Qt/", "notes/知识库/Qt/Qt 笔记结构说明.note",
                             "notes/知识库/Qt/Qt 笔记结构说明.note.meta.json", "notes/知识库/Qt/meta.json",
                             "notes/知识库/meta.json", "notes/项目/", "notes/项目/meta.json", "notes/项目/版本规划/",
                             "notes/项目/版本规划/meta.json", "notes/项目/版本规划/本周推进示例.note",
                             "notes/项目/版本规划/本周推进示例.note.meta.json"}));

  // Compared as one text, so key order, indentation and the unescaped Chinese characters are all
  // part of the expected format.
  EXPECT_EQ(root.read("notes/会议记录/周会纪要模板.note"), QString::fromUtf8(R"({
  "format": "blocks_v1",
  "version": 1,
  "blocks": [
    {
      "id": "meeting-h1",
      "type": "heading",
      "level": 1,
      "text": "周会纪要模板"
    },
    {
      "id": "meeting-p1",
      "type": "paragraph",
      "delta": [
        {
          "insert": "时间：填写会议时间"
        },
        {
          "insert": "\n"
        }
      ]
    },
    {
      "id": "meeting-p2",
      "type": "paragraph",
      "delta": [
        {
          "insert": "参与人：填写参会成员"
        },
        {
          "insert": "\n"
        }
      ]
    },
    {
      "id": "meeting-p3",
      "type": "paragraph",
      "delta": [
        {
          "insert": "结论：记录本次会议确认的事项和风险"
        },
        {
          "insert": "\n"
        }
      ]
    },
    {
      "id": "meeting-p4",
      "type": "paragraph",
      "delta": [
        {
          "insert": "下一步：补充负责人、截止时间和后续动作"
        },
        {
          "insert": "\n"
        }
      ]
    }
  ]
})"));
  const QString welcome = root.read("notes/收集箱/从这里开始.note");
  for (const char* text : {"\"welcome-h1\"", "收集箱使用建议", "welcome-p3", "这些示例内容只是占位，直接删改即可。"}) {
    EXPECT_TRUE(welcome.contains(QString::fromUtf8(text))) << text;
  }
  EXPECT_TRUE(root.read("notes/知识库/Qt/Qt 笔记结构说明.note").contains("\"text\": \"Qt 笔记结构说明\""));

  // Sidecars: keys in order, stored dates at the offsets of the sample table.
  struct Sidecar {
    const char* path;
    bool starred;
    qint64 createdOffset;
    qint64 updatedOffset;
  };
  // Offsets are seconds relative to the fake clock: -1080 is 18 minutes earlier, so a clock at
  // 10:58:03 gives a creation time of 10:40:03.
  const std::vector<Sidecar> sidecars = {
      {"notes/收集箱/从这里开始.note.meta.json", true, -1080, 0},
      {"notes/项目/版本规划/本周推进示例.note.meta.json", false, -97200, -28800},
      {"notes/会议记录/周会纪要模板.note.meta.json", false, -180000, -100800},
      {"notes/知识库/Qt/Qt 笔记结构说明.note.meta.json", false, -259200, -194400},
  };
  for (const Sidecar& s : sidecars) {
    const Json meta = root.json(QString::fromUtf8(s.path));
    ASSERT_EQ(meta.size(), 3u);
    // Sorted keys would put "createdAt" first, so this shows that the order of writing is kept.
    EXPECT_EQ(meta.begin().key(), "starred");
    EXPECT_EQ(meta["starred"], s.starred) << s.path;
    const auto created = parseIso8601(fromJsonString(meta["createdAt"]));
    const auto updated = parseIso8601(fromJsonString(meta["updatedAt"]));
    ASSERT_TRUE(created && updated) << s.path;
    EXPECT_EQ(*created, clock.now().addSecs(s.createdOffset)) << s.path;
    EXPECT_EQ(*updated, clock.now().addSecs(s.updatedOffset)) << s.path;
  }
  EXPECT_TRUE(parseIso8601(fromJsonString(root.json("notes/项目/meta.json")["createdAt"])).has_value());

  QStringList folderIds;
  for (const NoteFolder& folder : snapshot.folders) {
    folderIds << folder.id;
  }
  // Sorted by the folder's own name and not by path, which is why Qt comes before its parent 知识库.
  EXPECT_EQ(folderIds, (QStringList{"notes/知识库/Qt", "notes/会议记录", "notes/收集箱", "notes/项目/版本规划",
                                    "notes/知识库", "notes/项目"}));
  QStringList titles;
  for (const NoteEntry& note : snapshot.notes) {
    titles << note.title;
  }
  // Newest first by update time, following the offsets 0, -28800, -100800 and -194400.
  EXPECT_EQ(titles, (QStringList{"从这里开始", "本周推进示例", "周会纪要模板", "Qt 笔记结构说明"}));
  const NoteEntry& first = snapshot.notes.front();
  EXPECT_EQ(first.id, "notes/收集箱/从这里开始.note");
  EXPECT_EQ(first.folderId, "notes/收集箱");
  EXPECT_TRUE(first.starred);
  EXPECT_EQ(first.kind, NoteEntryKind::nativeNote);
  EXPECT_EQ(first.content, welcome);
  EXPECT_TRUE(snapshot.trashNotes.empty() && snapshot.trashFolders.empty());
  EXPECT_EQ(snapshot.folders.front().parentId.value_or(""), "notes/知识库");

  // A second scan finds the tree and seeds nothing more.
  const QStringList treeAfterSeed = root.tree();
  EXPECT_EQ(root.scan().notes.size(), 4u);
  EXPECT_EQ(root.tree(), treeAfterSeed);
}

TEST(NotesScan, SeedsOnlyATreeWithoutVisibleEntries) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    bool seeded;
  };
  // Helper files do not count as content, so a tree holding nothing else is still seeded. A trash
  // does count: someone who has thrown away every note does not get the samples back.
  const std::vector<Case> cases = {
      {"helper files only", {"notes/.DS_Store", "notes/meta.json", "notes/x.note.assets/a.png"}, true},
      {"only a trash", {"notes/.trash/old.md"}, false},
      {"one text file", {"notes/todo.txt"}, false},
  };
  for (const Case& c : cases) {
    NotesRoot root;
    for (const char* file : c.files) {
      root.write(file, "x");
    }
    root.scan();
    EXPECT_EQ(root.exists("notes/收集箱/从这里开始.note"), c.seeded) << c.name;
  }
}

// An interrupted seed is recognised by holding nothing but parts of the seed. A single foreign
// file or folder makes the tree the user's own, and the scan must then leave it exactly as it was.
TEST(NotesScan, CompletesASeedThatWasCutShortAndNothingElse) {
  const QStringList seedNotes = {"notes/收集箱/从这里开始.note", "notes/项目/版本规划/本周推进示例.note",
                                 "notes/会议记录/周会纪要模板.note", "notes/知识库/Qt/Qt 笔记结构说明.note"};
  struct Case {
    const char* name;
    std::vector<const char*> folders;
    std::vector<const char*> files;  // with the given text; ".meta.json" files are sidecars
    bool completed;
  };
  const std::vector<Case> cases = {
      {"one folder", {"notes/收集箱"}, {}, true},
      {"a note without its sidecar", {"notes/收集箱", "notes/项目/版本规划"}, {"notes/收集箱/从这里开始.note"}, true},
      {"folders and a whole note",
       {"notes/收集箱", "notes/项目/版本规划", "notes/会议记录"},
       {"notes/收集箱/从这里开始.note", "notes/收集箱/从这里开始.note.meta.json"},
       true},
      {"part of the seed and the user's file", {"notes/收集箱"}, {"notes/收集箱/mine.md"}, false},
      {"part of the seed and the user's folder", {"notes/收集箱", "notes/我的"}, {}, false},
  };
  for (const Case& c : cases) {
    NotesRoot root;
    for (const char* folder : c.folders) {
      QDir().mkpath(root.file(folder));
    }
    for (const char* file : c.files) {
      // The text differs from the sample on purpose: reading it back after the scan shows that
      // completing a seed fills gaps and does not overwrite files already there.
      root.write(file, QString(file).endsWith(".meta.json") ? "{\"starred\": true}" : "user text");
    }
    // Taken before the scan, since a tree that is not completed must still equal it afterwards.
    const QStringList before = root.tree();
    root.scan();
    if (!c.completed) {
      EXPECT_EQ(root.tree(), before) << c.name;
      continue;
    }
    for (const QString& note : seedNotes) {
      EXPECT_TRUE(root.exists(note)) << c.name << " " << note.toStdString();
      EXPECT_TRUE(root.exists(note + ".meta.json")) << c.name << " " << note.toStdString();
    }
    // The trailing slash picks out directories. The full seed has six: four at the top, plus 版本规划
    // and Qt one level down.
    EXPECT_EQ(root.tree().filter(QRegularExpression("/$")).size(), 6) << c.name;  // no "收集箱 2"
    for (const char* file : c.files) {
      EXPECT_EQ(root.read(file), QString(file).endsWith(".meta.json") ? "{\"starred\": true}" : "user text") << c.name;
    }
    // The completed tree scans as four notes, even where the first one holds plain "user text"
    // instead of a block document.
    const NotesSnapshot again = root.scan();
    EXPECT_EQ(again.notes.size(), 4u) << c.name;
  }
}

TEST(NotesScan, LargeFilesAreListedAndTheirContentReadOnlyOnDemand) {
  struct Case {
    const char* file;
    qint64 size;
    bool deferred;
  };
  // The limit is inclusive: a file of exactly this size is loaded by the scan, and one byte more
  // defers its content.
  const qint64 limit = NotesModuleStorage::kLoadSizeLimit;
  const std::vector<Case> cases = {
      {"notes/big.md", limit + 1, true},
      {"notes/big.note", limit + 1, true},
      {"notes/edge.txt", limit, false},
  };
  NotesRoot root;
  root.write("notes/small.md", "small");
  for (const Case& c : cases) {
    // Sparse: only the first bytes are written, the rest is a hole.
    QFile file(root.file(c.file));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("marker");
    ASSERT_TRUE(file.resize(c.size));
  }
  const NotesSnapshot snapshot = root.scan();
  // The three sized files and small.md: a large file is still listed, just without its text.
  EXPECT_EQ(snapshot.notes.size(), 4u);
  for (const Case& c : cases) {
    const NoteEntry* entry = findNote(snapshot.notes, c.file);
    ASSERT_NE(entry, nullptr) << c.file;
    EXPECT_EQ(entry->contentDeferred, c.deferred) << c.file;
    EXPECT_EQ(entry->content.startsWith("marker"), !c.deferred) << c.file;
    // A deferred file must keep its text or native kind, as binary is the kind given to files
    // whose content is not offered as text.
    EXPECT_NE(entry->kind, NoteEntryKind::binaryFile) << c.file;
    if (c.deferred) {
      const QString content = await(NotesModuleStorage::readContent(root.path(), c.file));
      // The hole reads as zero bytes, and each of them decodes to one character, so the string
      // length equals the file size.
      EXPECT_EQ(content.size(), c.size) << c.file;
      EXPECT_TRUE(content.startsWith("marker")) << c.file;
      // Supplying the content clears the flag, so an entry does not stay marked as unread once its
      // text is there.
      EXPECT_FALSE(entry->copyWith(content, entry->updatedAt).contentDeferred);
    }
  }
  EXPECT_FALSE(findNote(snapshot.notes, "notes/small.md")->contentDeferred);
}

// A folder that cannot be listed looks the same as an empty one unless the error is checked. Mode
// 0300 still permits writing, so a scan that confused the two could put samples among existing
// notes.
TEST(NotesScan, NeverSeedsANotesFolderItCannotList) {
  NotesRoot root;
  ::chmod(QFile::encodeName(root.notes()).constData(), 0300);
  // The injector returns an errno value for a path, with 0 meaning that the read goes ahead.
  setReadFaultInjector([](const QString& path) { return path.endsWith("/notes") ? EACCES : 0; });
  const NotesModuleStorage::ScanResult result = NotesModuleStorage::scan(root.path());
  // The fault is cleared and the rights are restored before root.tree() runs; with the folder
  // still unlistable, an empty result would prove nothing.
  setReadFaultInjector({});
  ::chmod(QFile::encodeName(root.notes()).constData(), 0700);
  EXPECT_EQ(root.tree(), QStringList{});
  EXPECT_TRUE(result.snapshot.notes.empty() && result.snapshot.folders.empty());
  ASSERT_EQ(result.skipped.size(), 1);
  // A skipped entry is reported as its full path, a colon and the reason.
  EXPECT_TRUE(result.skipped[0].startsWith(root.notes() + ": "));
}

TEST(NotesScan, ReadsKindsHiddenNamesAndSidecars) {
  NotesRoot root;
  const QDateTime modified(QDate(2025, 5, 6), QTime(7, 8, 9));
  // Five of these eleven must not be listed: the .tmp file, the .icon.png, the .meta.json, and the
  // files inside an .assets or .tmp folder. The other six and the two notes written below make the
  // eight expected ids.
  const std::vector<const char*> files = {
      "notes/Plan.md", "notes/Plan.NOTE", "notes/.gitignore", "notes/name.", "notes/draft.tmp", "notes/x.icon.png",
      "notes/Folder.meta.json", "notes/a.note.assets/inner.md", "notes/old.tmp/inner.md", "notes/Bare.note",
      "notes/Work/Deep/img.png"};
  for (const char* file : files) {
    root.write(file, "text");
    setModified(root.file(file), modified);
  }
  root.write("notes/Work/Starred.note", "{}");
  // The padded date with six fractional digits must be read as well; both dates come out cut to
  // the minute.
  root.write("notes/Work/Starred.note.meta.json",
             R"({"starred": true, "createdAt": "2024-01-02T03:04:05.000", "updatedAt": " 2024-02-03T04:05:06.789123 "})");
  root.write("notes/Work/Broken.note", "{}");
  setModified(root.file("notes/Work/Broken.note"), modified);
  // One unreadable date discards the whole sidecar: the star is lost too, and the update time
  // comes from the file, 2025-05-06 07:08.
  root.write("notes/Work/Broken.note.meta.json", R"({"starred": true, "createdAt": "not a date"})");
  root.write("notes/Work/meta.json", R"({"createdAt": "2023-04-05 06:07"})");
  root.write("notes/Work/Deep/meta.json", R"({"createdAt": "someday"})");

  // Supplies the date for the folder Deep, whose "someday" cannot be parsed.
  const FakeClock clock(QDateTime(QDate(2026, 3, 21), QTime(10, 58)));
  const NotesSnapshot snapshot = root.scan();
  QStringList ids;
  for (const NoteEntry& e : snapshot.notes) ids << e.id;
  ids.sort();
  EXPECT_EQ(ids, (QStringList{"notes/.gitignore", "notes/Bare.note", "notes/Plan.NOTE", "notes/Plan.md",
                              "notes/Work/Broken.note", "notes/Work/Deep/img.png", "notes/Work/Starred.note",
                              "notes/name."}));

  struct Expect {
    const char* id;
    const char* title;
    const char* extension;
    NoteEntryKind kind;
    const char* folderId;
    QString content;
  };
  // The native extension is matched by case, so Plan.NOTE is a text file. A leading or final dot
  // does not start an extension and stays in the title. Binary files are listed with empty content
  // although "text" was written to them.
  const std::vector<Expect> expects = {
      {"notes/Plan.md", "Plan", ".md", NoteEntryKind::textFile, "__notes_root__", "text"},
      {"notes/Plan.NOTE", "Plan", ".NOTE", NoteEntryKind::textFile, "__notes_root__", "text"},
      {"notes/.gitignore", ".gitignore", "", NoteEntryKind::binaryFile, "__notes_root__", ""},
      {"notes/name.", "name.", "", NoteEntryKind::binaryFile, "__notes_root__", ""},
      {"notes/Work/Deep/img.png", "img", ".png", NoteEntryKind::binaryFile, "notes/Work/Deep", ""},
  };
  for (const Expect& x : expects) {
    const NoteEntry* e = findNote(snapshot.notes, x.id);
    ASSERT_NE(e, nullptr) << x.id;
    EXPECT_EQ(e->title, x.title) << x.id;
    EXPECT_EQ(e->extension, x.extension) << x.id;
    EXPECT_EQ(e->kind, x.kind) << x.id;
    EXPECT_EQ(e->folderId, x.folderId) << x.id;
    EXPECT_EQ(e->content, x.content) << x.id;
    EXPECT_EQ(e->updatedAt, "2025-05-06 07:08") << x.id;
  }
  const NoteEntry* bare = findNote(snapshot.notes, "notes/Bare.note");
  EXPECT_EQ(bare->createdAt, "2025-05-06 07:08");
  EXPECT_FALSE(bare->starred);
  const NoteEntry* starred = findNote(snapshot.notes, "notes/Work/Starred.note");
  EXPECT_TRUE(starred->starred);
  EXPECT_EQ(starred->createdAt, "2024-01-02 03:04");
  EXPECT_EQ(starred->updatedAt, "2024-02-03 04:05");
  const NoteEntry* broken = findNote(snapshot.notes, "notes/Work/Broken.note");
  EXPECT_FALSE(broken->starred);
  EXPECT_EQ(broken->updatedAt, "2025-05-06 07:08");

  ASSERT_EQ(snapshot.folders.size(), 2u);  // by name: Deep, Work
  const NoteFolder& deep = snapshot.folders[0];
  const NoteFolder& work = snapshot.folders[1];
  EXPECT_EQ(work.id, "notes/Work");
  EXPECT_EQ(work.createdAt, "2023-04-05 06:07");
  // A top-level folder has no parent at all, whereas a note at the same level carries the root id.
  EXPECT_FALSE(work.parentId.has_value());
  EXPECT_EQ(deep.parentId.value_or(""), "notes/Work");
  EXPECT_EQ(deep.createdAt, "2026-03-21 10:58");  // no date: the scan's time
  // Newest first.
  for (std::size_t i = 1; i < snapshot.notes.size(); ++i) {
    // Comparing strings is enough because the fixed-width year-to-minute format sorts in time
    // order.
    EXPECT_GE(snapshot.notes[i - 1].updatedAt, snapshot.notes[i].updatedAt);
  }
}

TEST(NotesScan, ListsTheTrashAtAnyDepth) {
  NotesRoot root;
  root.write("notes/keep.md", "x");
  root.write("notes/.trash/noted.md", "x");
  // The trash date sits in a different file for each kind: .trashmeta.json beside a text file, the
  // ordinary .meta.json of a native note, and meta.json inside a folder.
  root.write("notes/.trash/noted.md.trashmeta.json",
             R"({"trashedAt": "2026-01-02T03:04:05.000", "originalRelativePath": "notes/noted.md", "kind": "note"})");
  root.write("notes/.trash/unknown.md", "x");  // no trash metadata: not listed
  root.write("notes/.trash/Old.note", "{}");
  root.write("notes/.trash/Old.note.meta.json", R"({"starred": true, "trashedAt": "2026-02-03T04:05:06.000"})");
  root.write("notes/.trash/Gone/meta.json", R"({"trashedAt": "2026-03-04T05:06:07.000", "kind": "folder"})");
  // Inner has no meta.json of its own, yet it must be listed as a trashed folder with Gone as its
  // parent.
  root.write("notes/.trash/Gone/Inner/x.note", "{}");
  root.write("notes/.trash/Gone/Inner/x.note.meta.json", R"({"starred": false})");
  root.write("notes/A/.trash/nested.txt", "x");
  root.write("notes/A/.trash/nested.txt.trashmeta.json", R"({"trashedAt": "2026-04-05T06:07:08.000"})");
  const NotesSnapshot snapshot = root.scan();

  QStringList trashIds;
  for (const NoteEntry& e : snapshot.trashNotes) trashIds << e.id + " @" + e.trashedAt + " in " + e.folderId;
  // The sidecar without "trashedAt" falls back to its own modification time: now, so first.
  ASSERT_EQ(trashIds.size(), 4);
  // Only the ten characters of the date are compared, as the minute may change between writing the
  // sidecar and this check.
  EXPECT_TRUE(trashIds[0].startsWith("notes/.trash/Gone/Inner/x.note @" + currentTimestamp().left(10)));
  EXPECT_TRUE(trashIds[0].endsWith(" in notes/.trash/Gone/Inner"));
  // An entry lying directly in a trash gets the root id as its folder, even when that trash
  // belongs to notes/A. An entry inside a trashed folder keeps that folder's id.
  EXPECT_EQ(trashIds.mid(1), (QStringList{"notes/A/.trash/nested.txt @2026-04-05 06:07 in __notes_root__",
                                          "notes/.trash/Old.note @2026-02-03 04:05 in __notes_root__",
                                          "notes/.trash/noted.md @2026-01-02 03:04 in __notes_root__"}));
  EXPECT_NE(findNote(snapshot.trashNotes, "notes/.trash/Gone/Inner/x.note"), nullptr);
  EXPECT_EQ(findNote(snapshot.trashNotes, "notes/.trash/unknown.md"), nullptr);
  EXPECT_TRUE(findNote(snapshot.trashNotes, "notes/.trash/Old.note")->starred);

  QStringList trashFolders;
  for (const NoteFolder& f : snapshot.trashFolders) trashFolders << f.id + " <" + f.parentId.value_or("none") + ">";
  // Sorted here so that the check covers the parents and not the order of the list.
  trashFolders.sort();
  EXPECT_EQ(trashFolders, (QStringList{"notes/.trash/Gone <none>", "notes/.trash/Gone/Inner <notes/.trash/Gone>"}));
  EXPECT_EQ(snapshot.folders.size(), 1u);  // A only
  EXPECT_EQ(snapshot.notes.size(), 1u);
}

TEST(NotesScan, SurvivesUnreadableEntriesLinkLoopsAndForeignBytes) {
  NotesRoot root;
  root.write("notes/ok.md", "fine");
  root.write("notes/locked.md", "secret");
  root.write("notes/Closed/inside.md", "x");
  // Permissions do not bind root, so the refusals are injected as well.
  ::chmod(QFile::encodeName(root.file("notes/locked.md")).constData(), 0);
  ::chmod(QFile::encodeName(root.file("notes/Closed")).constData(), 0);
  setReadFaultInjector([](const QString& path) {
    return path.endsWith("/locked.md") || path.endsWith("/Closed") ? EACCES : 0;
  });
  QDir().mkpath(root.file("notes/Loop"));
  // Following this link would descend into Loop again and again, so linked folders are left out
  // and reported. A link to a file is followed instead: linked.md is listed with the text of
  // ok.md.
  ASSERT_TRUE(QFile::link(root.file("notes/Loop"), root.file("notes/Loop/again")));
  ASSERT_TRUE(QFile::link(root.file("notes/ok.md"), root.file("notes/linked.md")));
  ASSERT_TRUE(QFile::link(root.file("notes/missing"), root.file("notes/dangling.md")));
  ::mkfifo(QFile::encodeName(root.file("notes/pipe.md")).constData(), 0600);
  root.write("notes/bad.note", "{}");
  // The JSON breaks off after the colon. The note itself stays in the list and just its sidecar is
  // reported as damaged.
  root.write("notes/bad.note.meta.json", "{\"starred\": ");
  {
    QFile latin(root.file("notes/latin1.txt"));
    ASSERT_TRUE(latin.open(QIODevice::WriteOnly));
    // A lone 0xE9 byte is not valid UTF-8. Decoding would replace it, and saving that text would
    // destroy the original byte.
    latin.write("caf\xe9");
  }

  // The fifo has to be recognised by its type before it is opened, since opening one for reading
  // blocks until a writer appears.
  const NotesModuleStorage::ScanResult result = NotesModuleStorage::scan(root.path());
  QStringList ids;
  for (const NoteEntry& e : result.snapshot.notes) ids << e.id;
  ids.sort();
  EXPECT_EQ(ids, (QStringList{"notes/bad.note", "notes/latin1.txt", "notes/linked.md", "notes/ok.md"}));
  EXPECT_EQ(findNote(result.snapshot.notes, "notes/linked.md")->content, "fine");
  const NoteEntry* latin = findNote(result.snapshot.notes, "notes/latin1.txt");
  EXPECT_EQ(latin->kind, NoteEntryKind::binaryFile);  // never rewritten from a lossy reading
  EXPECT_EQ(latin->content, "");
  QStringList folders;
  for (const NoteFolder& f : result.snapshot.folders) folders << f.id;
  folders.sort();
  // Closed is still listed as a folder although its contents cannot be read.
  EXPECT_EQ(folders, (QStringList{"notes/Closed", "notes/Loop"}));
  // Every entry left out is named once, with why.
  ASSERT_EQ(result.skipped.size(), 6) << result.skipped.join('\n').toStdString();
  for (const char* name : {"locked.md:", "Closed:", "Loop/again: linked folder", "dangling.md: link to nothing",
                           "pipe.md: not a file", "bad.note.meta.json: damaged sidecar"}) {
    EXPECT_EQ(result.skipped.filter(name).size(), 1) << name;
  }
  // The asynchronous scan gives the same lists.
  EXPECT_EQ(root.scan().notes.size(), 4u);
  // Cleared after the last scan, so that both scans meet the same refusals and later tests meet
  // none. Closed then gets its rights back, because an ordinary user cannot empty a folder with
  // mode 0.
  setReadFaultInjector({});
  ::chmod(QFile::encodeName(root.file("notes/Closed")).constData(), 0700);
}

// Reading a single entry must apply the sidecar in the same way as a full scan. A missing file and
// a folder both give an empty result, so callers have to test it before use.
TEST(NotesScan, ReadsOneEntryLikeTheScan) {
  NotesRoot root;
  root.write("notes/A/x.note", "{}");
  root.write("notes/A/x.note.meta.json", R"({"starred": true, "createdAt": "2024-01-02T03:04:05.000"})");
  const auto entry = await(NotesModuleStorage::readNoteEntry(root.path(), "notes/A/x.note", "notes/A"));
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->starred);
  EXPECT_EQ(entry->createdAt, "2024-01-02 03:04");
  EXPECT_EQ(entry->folderId, "notes/A");
  EXPECT_FALSE(await(NotesModuleStorage::readNoteEntry(root.path(), "notes/A/none.note", "notes/A")));
  EXPECT_FALSE(await(NotesModuleStorage::readNoteEntry(root.path(), "notes/A", "notes/A")));
}

}  // namespace
