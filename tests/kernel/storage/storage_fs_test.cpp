/*
 * Exercises the everyday paths of the storage layer on real files in a temporary root: tolerant
 * JSON reads, writes that skip equal text, crash-safe replacement, retries, name choice and path
 * arithmetic. A write goes to a temporary sibling that is then renamed over the target, and
 * FsFaultGuard hooks into these two steps to fail, delay or count them. The asynchronous writes
 * add retries with growing waits and a queue per path, so their tests look at attempts and order
 * as well as the final text. The path and name helpers are checked against expected results.
 */
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>

#include <qcoro/qcorotimer.h>

#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "app/storage/write_queue.h"
#include "support/fake_clock.h"
#include "support/fs_fault_guard.h"
#include "support/test_support.h"

namespace {

TEST(ReadJsonIfExists, AnythingButAnObjectReadsAsEmpty) {
  TempRoot root;
  writeFileText(root.file("blank.json"), "  \n\t ");
  writeFileText(root.file("list.json"), "[1, 2]");
  writeFileText(root.file("broken.json"), "{\"a\": ");
  writeFileText(root.file("text.json"), "\"hello\"");
  QDir().mkpath(root.file("folder.json"));
  for (const char* name : {"missing.json", "blank.json", "list.json", "broken.json", "text.json", "folder.json"}) {
    const Json value = StorageFs::readJsonIfExists(root.file(name));
    EXPECT_TRUE(value.is_object() && value.empty()) << name;
  }
  writeFileText(root.file("object.json"), "{\"b\": 1, \"a\": [\"x\"]}");
  Json object = StorageFs::readJsonIfExists(root.file("object.json"));
  EXPECT_EQ(object.begin().key(), "b");  // file order is kept
  object["c"] = true;                    // a modifiable copy
  EXPECT_EQ(object.size(), 3u);
}

// Blank and missing files count as empty, not damaged, so just the broken text gets a copy. The
// original stays in place: a second read finds the same bytes and answers with the same copy.
TEST(ReadJsonKeepingDamaged, DamagedFileIsCopiedAsideBeforeAnyWrite) {
  TempRoot root;
  writeFileText(root.file("ok.json"), "{\"a\": 1}");
  writeFileText(root.file("bad.json"), "{\"events\": [ broken");
  writeFileText(root.file("blank.json"), "   ");
  EXPECT_EQ(StorageFs::readJsonKeepingDamaged(root.file("ok.json")).value["a"], 1);
  EXPECT_TRUE(StorageFs::readJsonKeepingDamaged(root.file("ok.json")).keptAsidePath.isEmpty());
  EXPECT_TRUE(StorageFs::readJsonKeepingDamaged(root.file("blank.json")).keptAsidePath.isEmpty());
  EXPECT_TRUE(StorageFs::readJsonKeepingDamaged(root.file("missing.json")).keptAsidePath.isEmpty());
  const auto bad = StorageFs::readJsonKeepingDamaged(root.file("bad.json"));
  EXPECT_TRUE(bad.value.empty());
  ASSERT_FALSE(bad.keptAsidePath.isEmpty());
  EXPECT_TRUE(bad.keptAsidePath.startsWith(root.file("bad.json.corrupt-")));
  EXPECT_EQ(readFileText(bad.keptAsidePath), "{\"events\": [ broken");
  // The same damaged bytes are kept once; other damaged bytes get a copy of their own.
  EXPECT_EQ(StorageFs::readJsonKeepingDamaged(root.file("bad.json")).keptAsidePath, bad.keptAsidePath);
  writeFileText(root.file("bad.json"), "{ also broken");
  const auto other = StorageFs::readJsonKeepingDamaged(root.file("bad.json"));
  EXPECT_NE(other.keptAsidePath, bad.keptAsidePath);
  EXPECT_EQ(readFileText(other.keptAsidePath), "{ also broken");
  EXPECT_EQ(readFileText(bad.keptAsidePath), "{\"events\": [ broken");
}

TEST(WriteJsonIfChanged, EqualTextLeavesFileAndMtimeAlone) {
  TempRoot root;
  // The settings folder does not exist yet; the write has to make it.
  const QString path = root.file("settings/a.json");
  Json map = {{"zeta", 1}, {"alpha", "中文"}, {"real", 240.0}};
  EXPECT_TRUE(StorageFs::writeJsonIfChanged(path, map));
  EXPECT_EQ(readFileText(path), "{\n  \"zeta\": 1,\n  \"alpha\": \"中文\",\n  \"real\": 240.0\n}");
  // Any rewrite would stamp the file anew: its stamp goes an hour back first.
  const QDateTime before = QFileInfo(path).lastModified().addSecs(-3600);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(before, QFileDevice::FileModificationTime));
  }
  EXPECT_FALSE(StorageFs::writeJsonIfChanged(path, map));
  EXPECT_EQ(QFileInfo(path).lastModified(), before);
  map["zeta"] = 2;
  EXPECT_TRUE(StorageFs::writeJsonIfChanged(path, map));
  EXPECT_EQ(StorageFs::readJsonIfExists(path)["zeta"], 2);
  EXPECT_EQ(folderEntries(root.file("settings")), QStringList{"a.json"});  // no temporary left
}

TEST(WriteJsonIfChanged, AsyncFormWritesOnce) {
  TempRoot root;
  const QString path = root.file("b.json");
  // The inner braces form a key and its value, so this is an object with one entry, not a list of
  // two texts. The second call finds equal text and returns false.
  EXPECT_TRUE(await(StorageFs::writeJsonIfChangedAsync(path, Json{{"k", "v"}})));
  EXPECT_FALSE(await(StorageFs::writeJsonIfChangedAsync(path, Json{{"k", "v"}})));
  EXPECT_EQ(await(StorageFs::readJsonIfExistsAsync(path))["k"], "v");
}

// A write that fails at any step leaves the old file whole and no temporary file behind.
TEST(CrashSafety, FailedWriteKeepsOldFile) {
  TempRoot root;
  const QString path = root.file("data/file.json");
  StorageFs::writeTextFile(path, "old contents");
  // WriteTemp fails before the new text is complete, Rename after it is complete but before it
  // takes the target's place.
  for (const detail::FsStep failing : {detail::FsStep::WriteTemp, detail::FsStep::Rename}) {
    FsFaultGuard guard([failing](detail::FsStep step, const QString&) { return step == failing ? ENOSPC : 0; });
    EXPECT_THROW(StorageFs::writeTextFile(path, QString(4096, u'n')), FileSystemError);
    EXPECT_THROW(await(StorageFs::atomicWriteTextAsync(path, QString(4096, u'n'))), FileSystemError);
    EXPECT_THROW(StorageFs::writeJsonIfChanged(path, Json{{"new", true}}), FileSystemError);
    EXPECT_EQ(readFileText(path), "old contents");
    EXPECT_EQ(folderEntries(root.file("data")), QStringList{"file.json"});
  }
}

TEST(CrashSafety, TemporaryNameIsSiblingWithMicroseconds) {
  // The temporary file has to sit in the target's own folder, since a rename replaces a file in
  // one step only within one file system.
  const QString temp = StorageFs::temporaryPathFor("/r/a.json");
  EXPECT_TRUE(QRegularExpression(R"(^/r/a\.json\.\d{16,}\.tmp$)").match(temp).hasMatch()) << temp.toStdString();
  // Two calls in a row must not share a name, or two writes of one file could overwrite each
  // other's temporary.
  EXPECT_NE(temp, StorageFs::temporaryPathFor("/r/a.json"));
}

TEST(AtomicWriteText, TransientErrorIsRetriedSixTimes) {
  TempRoot root;
  const QString path = root.file("a.txt");
  const FakeClock clock;  // the waits between attempts pass on it, at once
  std::vector<qint64> attemptsAtMs;
  // Only the rename step is recorded, as it comes once per attempt; returning 0 lets the write of
  // the temporary file through.
  FsFaultGuard guard([&](detail::FsStep step, const QString&) {
    if (step != detail::FsStep::Rename) return 0;
    attemptsAtMs.push_back(clock.epochMicros() / 1000);
    return EIO;  // 5: transient
  });
  try {
    await(StorageFs::atomicWriteTextAsync(path, "x"));
    FAIL() << "expected a failure";
  } catch (const FileSystemError& error) {
    EXPECT_EQ(error.osCode(), EIO);
  }
  ASSERT_EQ(attemptsAtMs.size(), 6u);
  std::vector<qint64> waits;
  // Six attempts have five gaps between them, so the loop starts at 1. Wait number n is n times 25
  // ms: 25, 50 and so on up to 125.
  for (size_t i = 1; i < attemptsAtMs.size(); ++i) waits.push_back(attemptsAtMs[i] - attemptsAtMs[i - 1]);
  EXPECT_EQ(waits, (std::vector<qint64>{25, 50, 75, 100, 125})) << "each wait 25 ms longer, 375 ms in all";
  EXPECT_TRUE(folderEntries(root.path()).isEmpty());
}

TEST(AtomicWriteText, FinalErrorFailsAtOnceAndTransientRecovers) {
  TempRoot root;
  const QString path = root.file("a.txt");
  int attempts = 0;
  {
    FsFaultGuard guard([&attempts](detail::FsStep step, const QString&) {
      return step == detail::FsStep::Rename ? (++attempts, EACCES) : 0;  // 13: final
    });
    EXPECT_THROW(await(StorageFs::atomicWriteTextAsync(path, "x")), FileSystemError);
    EXPECT_EQ(attempts, 1);
  }
  attempts = 0;
  FsFaultGuard guard([&attempts](detail::FsStep step, const QString&) {
    // Only rename steps reach the increment, as && stops at the others. Attempts 1 and 2 give EIO;
    // at attempt 3 the test 3 < 3 is false, so the rename goes ahead.
    return step == detail::FsStep::Rename && ++attempts < 3 ? EIO : 0;
  });
  await(StorageFs::atomicWriteTextAsync(path, "third time"));
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(readFileText(path), "third time");
}

TEST(AtomicWriteText, OneQueuePerCaseInsensitiveKeyInCallOrder) {
  TempRoot root;
  QDir().mkpath(root.file("A"));
  QStringList order;
  QMutex mutex;
  // The first write is slowed down; the second must still land after it.
  FsFaultGuard guard([&](detail::FsStep step, const QString& path) {
    if (step == detail::FsStep::Rename) {
      QMutexLocker lock(&mutex);
      // The list is empty only for the first rename, so that one alone is held for 150 ms; a
      // second write that did not wait its turn would overtake it.
      if (order.isEmpty()) QThread::msleep(150);
      order << path;
    }
    return 0;
  });
  // All three are started before the first is awaited, otherwise there would be nothing to put in
  // order.
  auto first = StorageFs::atomicWriteTextAsync(root.file("A/x.txt"), "first");
  auto second = StorageFs::atomicWriteTextAsync(root.file("A/x.txt"), "second");
  auto third = StorageFs::atomicWriteTextAsync(root.file("A/x.txt"), "third");
  await(std::move(first));
  await(std::move(second));
  await(std::move(third));
  // Three renames mean that no queued write was dropped in favour of a later one.
  EXPECT_EQ(order.size(), 3);
  EXPECT_EQ(readFileText(root.file("A/x.txt")), "third");
  EXPECT_EQ(WriteQueue::key("A\\x.TXT"), WriteQueue::key("a/X.txt"));
}

TEST(AtomicWriteText, FailedWriteDoesNotBlockTheQueue) {
  TempRoot root;
  const QString path = root.file("q.txt");
  bool failOnce = true;
  FsFaultGuard guard([&failOnce](detail::FsStep step, const QString&) {
    // Clearing the flag makes the first write fail and lets the next one through. ENOSPC is not
    // retried here, or the first write would succeed on its second attempt.
    if (step == detail::FsStep::WriteTemp && failOnce) {
      failOnce = false;
      return ENOSPC;
    }
    return 0;
  });
  auto failing = StorageFs::atomicWriteTextAsync(path, "lost");
  auto next = StorageFs::atomicWriteTextAsync(path, "kept");
  EXPECT_THROW(await(std::move(failing)), FileSystemError);
  await(std::move(next));
  EXPECT_EQ(readFileText(path), "kept");
}

TEST(SanitizeFileSystemName, Table) {
  // Each forbidden character becomes one underscore, so nine of them give nine, while a run of
  // blanks shrinks to one space and blanks at the ends go. A name with nothing left becomes the
  // fallback.
  const std::vector<std::pair<QString, QString>> cases = {
      {"a/b:c", "a_b_c"},
      {"one\t\ntwo", "one two"},
      {"   ", "untitled"},
      {"  <>:\"/\\|?*  ", "_________"},
      {"周 报   草稿", "周 报 草稿"},
      {"ok.name", "ok.name"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(StorageFs::sanitizeFileSystemName(input), expected) << input.toStdString();
  }
  EXPECT_EQ(StorageFs::sanitizeFileSystemName(" ", "未命名"), "未命名");
}

TEST(NextAvailableName, Table) {
  TempRoot root;
  writeFileText(root.file("notes.txt"), "");
  writeFileText(root.file("notes 2.txt"), "");
  QDir().mkpath(root.file("draft.final"));
  QDir().mkpath(root.file("plan"));
  writeFileText(root.file("notes 2"), "");
  QDir().mkpath(root.file(" padded "));
  // The target does not exist, so a plain existence check, which follows links, would call this
  // name free.
  QFile::link(root.file("nowhere"), root.file("gone.txt"));
  struct Case {
    QString name;
    bool directory;
    QString excluding;
    QString expected;
  };
  // The number goes before a file's extension but after the whole of a folder's name, so
  // draft.final becomes draft.final 2. With notes.txt and notes 2.txt taken, 3 is next. The
  // excluded name counts as free even if it exists, which lets plan keep its own name. A number
  // already in the name is not raised: notes 2 becomes notes 2 2.
  const std::vector<Case> cases = {
      {"notes.txt", false, {}, "notes 3.txt"},
      {"draft.final", true, {}, "draft.final 2"},
      {"plan", true, "plan", "plan"},
      {"fresh.md", false, {}, "fresh.md"},
      {"notes", true, {}, "notes"},
      {"notes 2", true, {}, "notes 2 2"},  // a file blocks a folder name too
      {"plan", true, "plan 2", "plan 2"},
      {" padded ", true, {}, " padded  2"},  // blanks belong to the name
      {"gone.txt", false, {}, "gone 2.txt"},  // a dangling link takes its name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StorageFs::nextAvailableName(root.path(), c.name, c.directory, c.excluding), c.expected)
        << c.name.toStdString();
  }
}

TEST(EnsureNamedDirectory, CreatesMovesAndKeeps) {
  TempRoot root;
  const QString created = StorageFs::ensureNamedDirectory("Board: A", QString(), root.path());
  EXPECT_EQ(created, root.file("Board_ A"));
  EXPECT_TRUE(QFileInfo(created).isDir());
  writeFileText(created + "/meta.json", "{}");
  const QString moved = StorageFs::ensureNamedDirectory("Renamed", created, root.path());
  EXPECT_EQ(moved, root.file("Renamed"));
  EXPECT_TRUE(QFileInfo(moved + "/meta.json").exists());
  EXPECT_FALSE(QFileInfo(created).exists());
  // The folder already has the wanted name; it must not be numbered as though it stood in its own
  // way.
  EXPECT_EQ(StorageFs::ensureNamedDirectory("Renamed", moved, root.path()), moved);
  const QString gone = root.file("vanished");
  // If the current folder is missing, it is made again at its old path, and the wanted name Other
  // is not applied.
  EXPECT_EQ(StorageFs::ensureNamedDirectory("Other", gone, root.path()), gone);
  EXPECT_TRUE(QFileInfo(gone).isDir());
}

TEST(PathHelpers, Table) {
  EXPECT_EQ(StorageFs::extensionOf(".gitignore"), "");
  EXPECT_EQ(StorageFs::extensionOf("name."), "");
  EXPECT_EQ(StorageFs::extensionOf("a.b.c"), ".c");
  EXPECT_EQ(StorageFs::extensionOf("a.tar.gz"), ".gz");
  EXPECT_EQ(StorageFs::extensionOf("plain"), "");
  EXPECT_EQ(PathUtils::join("root/", "/x/"), "root/x");
  EXPECT_EQ(PathUtils::join("", "x"), "x");
  EXPECT_EQ(PathUtils::join("root", "/"), "root");
  EXPECT_EQ(PathUtils::join("/", "x"), "/x");
  EXPECT_EQ(PathUtils::join("notes", " dup.note"), "notes/ dup.note");
  EXPECT_EQ(PathUtils::join("notes/proj ", "a.note "), "notes/proj /a.note ");
  EXPECT_EQ(PathUtils::join("C:/", "x"), "C:/x");
  // A root keeps its separator: without it, / would become empty and C:/ would no longer name the
  // root of the drive.
  EXPECT_EQ(PathUtils::trimTrailingSeparators("/"), "/");
  EXPECT_EQ(PathUtils::trimTrailingSeparators("\\"), "\\");
  EXPECT_EQ(PathUtils::trimTrailingSeparators("C:/"), "C:/");
  EXPECT_EQ(PathUtils::trimTrailingSeparators("a//"), "a");
  EXPECT_EQ(PathUtils::trimTrailingSeparators("  "), "");
  EXPECT_EQ(StorageFs::relativePathFromRoot("/r", "/r/a/b"), "a/b");
  // The match must end at a separator: /rx merely begins with /r, so the path comes back
  // unchanged.
  EXPECT_EQ(StorageFs::relativePathFromRoot("/r", "/rx/a"), "/rx/a");
  EXPECT_EQ(StorageFs::relativePathFromRoot("\\r", "\\r\\a"), "a");
  EXPECT_TRUE(PathUtils::isAbsolute("\\\\server\\share"));
  EXPECT_TRUE(PathUtils::isAbsolute("C:\\x"));
  EXPECT_TRUE(PathUtils::isAbsolute("/home/x"));
  EXPECT_FALSE(PathUtils::isAbsolute("relative/x"));
  EXPECT_EQ(StorageFs::entityName("a/b/"), "b");
  EXPECT_EQ(StorageFs::entityName("a\\b\\c.txt"), "c.txt");
  // Dot segments are resolved before comparing: /r/notes/a/../b is /r/notes/b and inside, while
  // /r/notes/../x is /r/x and outside.
  EXPECT_TRUE(PathUtils::isInside("/r/notes", "/r/notes/a/../b"));
  EXPECT_FALSE(PathUtils::isInside("/r/notes", "/r/notes/../x"));
  EXPECT_FALSE(PathUtils::isInside("/r/notes", "/r/notesx"));
}

TEST(ReadId, TextOrAbsentElseError) {
  EXPECT_EQ(StorageFs::readId(Json{{"id", "  a-1 "}}, "fb"), "a-1");
  // A blank id is treated like an absent one; a value of another type is an error instead, as the
  // 5 below shows.
  EXPECT_EQ(StorageFs::readId(Json{{"id", "  "}}, "fb"), "fb");
  EXPECT_EQ(StorageFs::readId(Json::object(), "fb"), "fb");
  EXPECT_THROW(StorageFs::readId(Json{{"id", 5}}, "fb"), JsonTypeError);
  EXPECT_EQ(StorageFs::readString(Json{{"title", " T "}}, "title"), "T");
  EXPECT_EQ(StorageFs::readHeaderValue({{"url", " https://x "}}, "url"), "https://x");
  EXPECT_EQ(StorageFs::readHeaderValue({}, "url", "none"), "none");
}

}  // namespace
