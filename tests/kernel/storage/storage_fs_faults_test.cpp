/*
 * Drives the storage layer through files and failures that ordinary use seldom meets: FIFOs,
 * devices, huge sparse files, unreadable files, overlong names, locked roots and failing writes.
 * The file tests build the state in a TempRoot, make the call, then check both the answer and what
 * is left on disk. Faults that are hard to produce for real are injected, and a real second
 * process holds the root lock where another program is needed. ModuleFileGuard and WriteRetries
 * keep state between calls, so the tests that use them also release or resolve what they
 * registered.
 */
#include <QFileInfo>
#include <QProcess>
#include <QTextBoundaryFinder>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "app/state/root_lock.h"
#include "app/storage/module_file_guard.h"
#include "app/storage/storage_fs.h"
#include "app/storage/write_retries.h"
#include "support/fs_fault_guard.h"
#include "support/test_support.h"

namespace {

using Status = StorageFs::FileRead::Status;

// Opening a FIFO to read normally blocks until a writer comes, so a reader that opened it by
// mistake would hang the test rather than fail.
void makeFifo(const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0); }

// A file of the given size that takes no room on the disk.
void makeSparse(const QString& path, qint64 size) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(file.resize(size));
}

// A file nobody may read. Running as root, the mode does not stop a read, so the read fault
// stands in for it there (guard).
std::unique_ptr<FsFaultGuard> makeUnreadable(const QString& path) {
  EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
  if (::geteuid() != 0) {
    return nullptr;
  }
  return std::make_unique<FsFaultGuard>([path](detail::FsStep step, const QString& at) {
    return step == detail::FsStep::Read && at == path ? EACCES : 0;
  });
}

TEST(ReadRegularFile, OnlyARegularFileWithinTheBoundIsEverOpened) {
  TempRoot root;
  writeFileText(root.file("plain.json"), "{}");
  QDir().mkpath(root.file("folder.json"));
  makeFifo(root.file("fifo.json"));
  ASSERT_TRUE(QFile::link(root.file("fifo.json"), root.file("link-to-fifo.json")));
  makeSparse(root.file("huge.json"), StorageFs::kLoadSizeLimit + 1);
  makeSparse(root.file("at-the-bound.json"), StorageFs::kLoadSizeLimit);
  writeFileText(root.file("secret.json"), "{}");
  // The result has to stay in scope until the checks are done, since the injected fault lasts as
  // long as the guard. It is null when not running as root, where the file mode is enough.
  const auto unreadable = makeUnreadable(root.file("secret.json"));
  const struct {
    const char* name;
    Status status;
  } cases[] = {
      {"plain.json", Status::read},      {"missing.json", Status::missing},         {"folder.json", Status::notRegular},
      {"fifo.json", Status::notRegular}, {"link-to-fifo.json", Status::notRegular}, {"/dev/zero", Status::notRegular},
      {"huge.json", Status::tooLarge},   {"at-the-bound.json", Status::read},       {"secret.json", Status::unreadable},
  };
  for (const auto& c : cases) {
    const QString path = QString::fromLatin1(c.name).startsWith(u'/') ? QString::fromLatin1(c.name) : root.file(c.name);
    const StorageFs::FileRead read = StorageFs::readRegularFile(path);
    EXPECT_EQ(read.status, c.status) << c.name;
    // A missing file is an ordinary state, so like a successful read it carries no problem text.
    EXPECT_EQ(read.problem(path).isEmpty(), c.status == Status::read || c.status == Status::missing) << c.name;
  }
  EXPECT_EQ(StorageFs::readRegularFile(root.file("at-the-bound.json")).bytes.size(), StorageFs::kLoadSizeLimit);
}

// The load names such a file in leftUnread and keeps no copy of it. A write to the same path then
// throws, so contents that could not be read are not overwritten with an empty object.
TEST(ReadRegularFile, FilesTheLoadCannotUseAreNeitherCopiedNorReplaced) {
  TempRoot root;
  makeFifo(root.file("fifo.json"));
  writeFileText(root.file("secret.json"), "{\"mine\": 1}");
  const auto unreadable = makeUnreadable(root.file("secret.json"));
  for (const char* name : {"fifo.json", "secret.json"}) {
    const StorageFs::JsonRead read = StorageFs::readJsonKeepingDamaged(root.file(name));
    EXPECT_TRUE(read.keptAsidePath.isEmpty()) << name;
    EXPECT_TRUE(read.leftUnread.startsWith(root.file(name))) << name;
    EXPECT_THROW(StorageFs::writeJsonIfChanged(root.file(name), Json::object()), FileSystemError) << name;
  }
  EXPECT_EQ(folderEntries(root.path()), (QStringList{"fifo.json", "secret.json"}));
  // The type is checked as well as the name: a replacement by rename would have left a regular
  // file called fifo.json.
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(root.file("fifo.json")).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ::chmod(QFile::encodeName(root.file("secret.json")).constData(), 0644);
  EXPECT_EQ(readFileText(root.file("secret.json")), "{\"mine\": 1}");
}

TEST(ReadRegularFile, AFileTooLargeToLoadIsMovedAsideWhole) {
  TempRoot root;
  const qint64 size = 200LL * 1000 * 1000;
  makeSparse(root.file("events.json"), size);
  const StorageFs::JsonRead read =
      StorageFs::readJsonKeepingDamaged(root.file("events.json"), StorageFs::JsonShape::Array);
  // The caller still gets a usable empty array of the shape it asked for, while the 200,000,000
  // bytes live on under the new name.
  EXPECT_TRUE(read.value.is_array() && read.value.empty());
  ASSERT_TRUE(read.keptAsidePath.startsWith(root.file("events.json.too-large-")));
  EXPECT_EQ(QFileInfo(read.keptAsidePath).size(), size);
  EXPECT_FALSE(QFileInfo::exists(root.file("events.json")));
  // The original path can be worked out again from the kept name alone.
  EXPECT_EQ(StorageFs::keptAsideOriginal(read.keptAsidePath), root.file("events.json"));
}

TEST(ReadRegularFile, AWriterNeverLeavesAFileTheNextLoadRefuses) {
  TempRoot root;
  const QString file = root.file("state.json");
  writeFileText(file, "{}");
  // A text of exactly the bound is written and read back; one byte more is refused, file kept.
  const std::string quoted = "\"\"";
  // A JSON string is stored with its two quotes, so a text of the bound minus 2 letters makes a
  // file of exactly kLoadSizeLimit bytes.
  const Json atTheBound = Json(std::string(StorageFs::kLoadSizeLimit - quoted.size(), 'x'));
  EXPECT_TRUE(StorageFs::writeJsonIfChanged(file, atTheBound));
  EXPECT_EQ(StorageFs::readRegularFile(file).status, Status::read);
  const QByteArray kept = readFileBytes(file);
  try {
    StorageFs::writeJsonIfChanged(file, Json(std::string(StorageFs::kLoadSizeLimit - quoted.size() + 1, 'y')));
    ADD_FAILURE() << "a file past the bound was written";
  } catch (const FileSystemError& error) {
    EXPECT_EQ(error.osCode(), EFBIG);
  }
  EXPECT_EQ(readFileBytes(file), kept);
  EXPECT_EQ(folderEntries(root.path()), QStringList{"state.json"});
}

TEST(ReadRegularFile, AHeldFileIsNeverReplacedUntilReleased) {
  TempRoot root;
  const QString file = root.file("events.json");
  writeFileText(file, "[{\"id\": ");
  // A hold belongs to the path and outlives this call, so releaseHeld has to follow below or later
  // writes to the path keep failing.
  ModuleFileGuard::holdUnwritten(file);
  EXPECT_THROW(StorageFs::writeJsonIfChanged(file, Json::array()), FileSystemError);
  EXPECT_THROW(StorageFs::writeBytesFile(file, "[]"), FileSystemError);
  EXPECT_EQ(readFileText(file), "[{\"id\": ");
  // Nor is a new file put where a held one was moved away.
  QFile::rename(file, root.file("moved"));
  EXPECT_THROW(StorageFs::writeJsonIfChanged(file, Json::array()), FileSystemError);
  EXPECT_FALSE(QFileInfo::exists(file));
  ModuleFileGuard::releaseHeld(file);
  EXPECT_TRUE(StorageFs::writeJsonIfChanged(file, Json::array()));
}

TEST(SanitizeFileSystemName, LongNamesAreCutOnACharacterBoundaryWithRoomForASuffix) {
  const QString cjk = QString(90, QChar(0x4EFB));                            // 90 characters, 270 bytes
  const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x9D").repeated(60);  // 4 bytes each
  const QString accents = QStringLiteral("e\u0301").repeated(70);            // a letter and a combining mark
  for (const QString& name : {cjk, emoji, accents, QString(300, u'a')}) {
    const QString cut = StorageFs::sanitizeFileSystemName(name);
    const QByteArray bytes = cut.toUtf8();
    // The longest suffix tried below takes 44 bytes and a file name may have 255, which leaves 211
    // for the cut name.
    EXPECT_LE(bytes.size(), StorageFs::kNameByteLimit);
    // The cut may fall short of the limit only because the next character did not fit. The widest
    // one here takes 4 bytes, so a larger gap would mean that too much was cut.
    EXPECT_GT(bytes.size(), StorageFs::kNameByteLimit - 5);
    EXPECT_TRUE(name.startsWith(cut));
    // No half character, no character without its mark.
    EXPECT_EQ(QString::fromUtf8(bytes), cut);
    // The boundary is looked up in the full name, because the end of the cut text alone would
    // always count as one.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    finder.setPosition(cut.size());
    EXPECT_TRUE(finder.isAtBoundary());
    // The numbered name, a note's extension and its sidecar's temporary file still fit.
    EXPECT_LE((cut + QStringLiteral(" 99.note.trashmeta.json.1781000000000000.tmp")).toUtf8().size(), 255);
  }
  EXPECT_EQ(StorageFs::sanitizeFileSystemName(QStringLiteral("short")), "short");
  TempRoot root;
  const QString name = StorageFs::sanitizeFileSystemName(cjk);
  ASSERT_TRUE(QDir().mkpath(root.file(name)));
  EXPECT_EQ(StorageFs::nextAvailableName(root.path(), name, true), name + QStringLiteral(" 2"));
  EXPECT_TRUE(QDir().mkpath(root.file(name + QStringLiteral(" 2"))));
}

// Another process that holds a root's lock: flock(1) holds it itself (-o) while its child waits
// on the test's pipe; the child ends once the pipe closes.
class LockHolder {
 public:
  explicit LockHolder(const QString& root) {
    process_.start(QStringLiteral("flock"),
                   {QStringLiteral("-x"), QStringLiteral("-o"), root + QStringLiteral("/.verdalis.lock"),
                    QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo held; exec cat")});
    EXPECT_TRUE(process_.waitForStarted(60000));
    // Only once it printed does it hold the lock.
    EXPECT_TRUE(process_.waitForReadyRead(60000));
  }
  ~LockHolder() { kill(); }
  // SIGKILL goes to flock itself, which ends the lock; the orphaned cat ends when its input is
  // closed below. The state check lets the destructor call this again after a test already has.
  void kill() {
    if (process_.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
      // Waiting here means the lock is gone by the time kill returns, so a test can acquire the
      // root straight away.
      process_.waitForFinished(60000);
    }
    process_.closeWriteChannel();
  }

 private:
  QProcess process_;
};

TEST(WorkspaceRootLock, AnotherProgramsRootIsRefusedUntilItEndsHoweverItEnds) {
  TempRoot root;
  {
    LockHolder other(root.path());
    EXPECT_THROW(WorkspaceRootLock::acquire(root.path()), WorkspaceRootInUseError);
    other.kill();  // as a kill -9 would end a program: no step of its own releases the lock
  }
  std::shared_ptr<WorkspaceRootLock> mine = WorkspaceRootLock::acquire(root.path());
  EXPECT_TRUE(mine->isLocked());
  // Within this process the root is shared, also through another spelling of its path.
  std::shared_ptr<WorkspaceRootLock> again = WorkspaceRootLock::acquire(root.path() + QStringLiteral("/."));
  EXPECT_TRUE(again->isLocked());
  QProcess probe;
  // With -n flock gives up at once with a failing exit code when the lock is held. Otherwise it
  // takes the lock, runs true and lets go again, so a probe leaves nothing held.
  const auto otherCanTake = [&probe, &root] {
    probe.start(QStringLiteral("flock"), {QStringLiteral("-n"), root.file(".verdalis.lock"), QStringLiteral("true")});
    probe.waitForFinished(60000);
    return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
  };
  EXPECT_FALSE(otherCanTake());
  mine.reset();
  EXPECT_FALSE(otherCanTake());  // still held for the other holder here
  again.reset();
  EXPECT_TRUE(otherCanTake());  // released with the last holder
}

TEST(WorkspaceRootLock, AFileSystemWithoutLocksStillOpens) {
  TempRoot root;
  // ENOLCK stands in for a file system that offers no locks. The fault is cleared right after
  // acquire, so that later tests lock for real.
  detail::setRootLockFault(ENOLCK);
  const std::shared_ptr<WorkspaceRootLock> lock = WorkspaceRootLock::acquire(root.path());
  detail::setRootLockFault(0);
  EXPECT_FALSE(lock->isLocked());
}

TEST(WriteRetries, AFailedWriteIsKeptUntilOneOfItsPathSucceeds) {
  int tries = 0;
  const QString path = QStringLiteral("/nowhere/Note.note");
  const auto failure = std::make_exception_ptr(FileSystemError(QStringLiteral("write"), path, ENOSPC));
  WriteRetries::failed(
      path, QStringLiteral("笔记"), [&tries] { ++tries; }, failure);
  // The path differs from the first only in the case of its letters, which makes it the same
  // entry.
  WriteRetries::failed(
      QStringLiteral("/nowhere/note.NOTE"), QStringLiteral("笔记"), [&tries] { tries += 10; }, failure);
  EXPECT_EQ(WriteRetries::labels(), QStringList{QStringLiteral("笔记")});
  WriteRetries::retryAll();
  EXPECT_EQ(tries, 10);  // the later write of the path replaced the earlier one
  // Running the action again does not clear the entry, even though it returned normally; the call
  // to resolved does.
  EXPECT_FALSE(WriteRetries::isEmpty());
  WriteRetries::resolved(path);
  EXPECT_TRUE(WriteRetries::isEmpty());
  EXPECT_FALSE(WriteRetries::lastError());
}

}  // namespace
