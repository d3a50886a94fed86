#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "app/storage/storage_fs.h"
#include "boards/board_tree_records.h"
#include "features/boards/infrastructure/boards_module_storage.h"
#include "model/boards/boards_records.h"
#include "support/data_root_fixture.h"
#include "support/test_support.h"

// The board tree while people and other programs work on it: hand edits, copies, files that
// cannot be read, special and huge files, and names longer than a file system takes.
namespace {

using Storage = BoardsModuleStorage;

std::vector<TaskWorkspace> tree(QList<TaskItem> tasks) { return {space("w", "S", {board("b", "B", tasks)})}; }

QList<TaskItem> tasksOf(const std::vector<TaskWorkspace>& spaces) { return spaces.front().boards.front().tasks; }

// The tree with one task replaced (a tick, an edit in the program).
std::vector<TaskWorkspace> withTask(const std::vector<TaskWorkspace>& spaces, int index, const TaskItem& changed) {
  QList<TaskItem> tasks = tasksOf(spaces);
  tasks[index] = changed;
  return tree(tasks);
}

QStringList titles(const std::vector<TaskWorkspace>& spaces) {
  QStringList out;
  for (const TaskWorkspace& space : spaces) {
    for (const TaskBoard& board : space.boards) {
      for (const TaskItem& t : board.tasks) out.append(t.title);
    }
  }
  return out;
}

// One version of a file: its stamp (a replaced file has a new inode) and its bytes.
std::pair<FileStamp, QByteArray> versionOf(const QString& path) { return {fileStamp(path), readFileBytes(path)}; }

class ReadFault {
 public:
  // Running as root, a mode of 000 does not stop a read: the read fault stands in for it.
  explicit ReadFault(const QString& path) : path_(path) {
    ::chmod(QFile::encodeName(path).constData(), 0);
    detail::setFsFaultInjector([path](detail::FsStep step, const QString& at) {
      return step == detail::FsStep::Read && at == path && ::geteuid() == 0 ? EACCES : 0;
    });
  }
  ~ReadFault() { lift(); }
  void lift() {
    detail::setFsFaultInjector({});
    ::chmod(QFile::encodeName(path_).constData(), 0644);
  }

 private:
  QString path_;
};

TEST(BoardsTreeFaults, FoldersMadeByHandMeanwhileStayAndAreReadAtTheNextLoad) {
  TempRoot root;
  Storage::write(root.path(), tree({makeTask("t1", "One"), makeTask("t2", "Two")}));
  const std::vector<TaskWorkspace> loaded = Storage::read(root.path()).workspaces;
  writeFileText(root.file("boards/S/B/By hand/content.txt"), "title: By hand\n---\nwritten outside");
  writeFileText(root.file("boards/S/Hand board/Hand task/content.txt"), "title: Hand task");
  writeFileText(root.file("boards/Hand space/Board/Task/content.txt"), "title: Deep");

  // A tick on another task, and a task deleted in the program.
  TaskItem ticked = tasksOf(loaded)[0];
  ticked.status = kTaskStatusDone;
  Storage::write(root.path(), tree({ticked}));
  EXPECT_FALSE(QFileInfo::exists(root.file("boards/S/B/Two")));  // deleted in the program: goes
  EXPECT_EQ(readFileText(root.file("boards/S/B/By hand/content.txt")), "title: By hand\n---\nwritten outside");
  EXPECT_TRUE(QFileInfo::exists(root.file("boards/S/Hand board/Hand task/content.txt")));
  EXPECT_TRUE(QFileInfo::exists(root.file("boards/Hand space/Board/Task/content.txt")));

  const std::vector<TaskWorkspace> next = Storage::read(root.path()).workspaces;
  EXPECT_EQ(titles(next), (QStringList{"One", "By hand", "Hand task", "Deep"}));
}

TEST(BoardsTreeFaults, ATaskEditedOnDiskKeepsTheEditUnlessTheProgramChangedItToo) {
  TempRoot root;
  Storage::write(root.path(), tree({makeTask("t1", "One"), makeTask("t2", "Two")}));
  std::vector<TaskWorkspace> loaded = Storage::read(root.path()).workspaces;
  const QString one = root.file("boards/S/B/One/content.txt");
  const QString edited = QStringLiteral("title: One\nstatus: doing\n---\nedited in another editor");
  writeFileText(one, edited);

  // Only the other task changed here: the edit stays, and the next load reads it.
  TaskItem two = tasksOf(loaded)[1];
  two.status = kTaskStatusDone;
  loaded = withTask(loaded, 1, two);
  Storage::write(root.path(), loaded);
  EXPECT_EQ(readFileText(one), edited);
  Storage::write(root.path(), loaded);  // and at every later write
  EXPECT_EQ(readFileText(one), edited);
  EXPECT_TRUE(folderEntries(root.file("boards/S/B/One")).filter(".conflict-").isEmpty());

  // Changed in both places: the program's version is written, the disk's kept beside it.
  loaded = withTask(loaded, 0, tasksOf(loaded)[0].copyWith({.description = QStringLiteral("edited here")}));
  Storage::write(root.path(), loaded);
  EXPECT_TRUE(readFileText(one).endsWith("---\nedited here"));
  const QStringList copies = folderEntries(root.file("boards/S/B/One")).filter(".conflict-");
  ASSERT_EQ(copies.size(), 1);
  EXPECT_EQ(readFileText(root.file("boards/S/B/One/") + copies[0]), edited);
  EXPECT_EQ(titles(Storage::read(root.path()).workspaces), (QStringList{"One", "Two"}));  // the copy is no task
}

TEST(BoardsTreeFaults, ACopiedTaskFolderIsATaskOfItsOwn) {
  TempRoot root;
  Storage::write(root.path(), tree({makeTask("t1", "One")}));
  std::vector<TaskWorkspace> loaded = Storage::read(root.path()).workspaces;
  // A copy made while the program runs: the same id in its meta.json. It sorts first.
  for (const char* name : {"content.txt", "meta.json"}) {
    writeFileText(root.file(QStringLiteral("boards/S/B/A copy of One/") + name),
                  readFileText(root.file(QStringLiteral("boards/S/B/One/") + name)));
  }
  loaded = withTask(loaded, 0, tasksOf(loaded)[0].copyWith({.description = QStringLiteral("ticked here")}));
  Storage::write(root.path(), loaded);
  EXPECT_TRUE(readFileText(root.file("boards/S/B/One/content.txt")).endsWith("ticked here"));
  EXPECT_FALSE(readFileText(root.file("boards/S/B/A copy of One/content.txt")).contains("ticked here"));
  EXPECT_FALSE(QFileInfo::exists(root.file("boards/S/B/One 2")));

  const QList<TaskItem> read = tasksOf(Storage::read(root.path()).workspaces);
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[0].id, "t1");
  EXPECT_EQ(read[0].description, "ticked here");
  EXPECT_EQ(read[1].id, "boards/S/B/A copy of One");
}

TEST(BoardsTreeFaults, AnUnreadableTaskFileIsNeverWrittenOver) {
  TempRoot root;
  Storage::write(root.path(), tree({makeTask("t1", "One", "the user's only copy"), makeTask("t2", "Two")}));
  const QString one = root.file("boards/S/B/One/content.txt");
  writeFileText(one, "title: One\npriority: high\ncolor: #E78B7D\n---\nthe user's only copy");
  const auto before = versionOf(one);
  ReadFault fault(one);
  const BoardsRead read = Storage::read(root.path());
  ASSERT_EQ(read.leftUnread.size(), 1);
  EXPECT_TRUE(read.leftUnread[0].startsWith(one));
  ASSERT_EQ(tasksOf(read.workspaces).size(), 2);  // listed, by its folder

  // A tick on the other task: the unreadable one is left out of the write.
  TaskItem two = tasksOf(read.workspaces)[1];
  two.status = kTaskStatusDone;
  const std::vector<TaskWorkspace> ticked = withTask(read.workspaces, 1, two);
  Storage::write(root.path(), ticked);
  EXPECT_TRUE(readFileText(root.file("boards/S/B/Two/content.txt")).contains("status: done"));

  // A change to the unreadable task itself cannot be saved: the write says so, and still
  // writes everything else.
  TaskItem oneChanged = tasksOf(ticked)[0].copyWith({.title = QStringLiteral("Renamed")});
  TaskItem twoAgain = two.copyWith({.description = QStringLiteral("later")});
  std::vector<TaskWorkspace> changed = withTask(withTask(ticked, 0, oneChanged), 1, twoAgain);
  EXPECT_THROW(Storage::write(root.path(), changed), FileSystemError);
  EXPECT_TRUE(readFileText(root.file("boards/S/B/Two/content.txt")).endsWith("later"));
  EXPECT_FALSE(QFileInfo::exists(root.file("boards/S/B/Renamed")));
  fault.lift();
  EXPECT_EQ(versionOf(one), before);
}

TEST(BoardsTreeFaults, SpecialAndHugeFilesNeverStallTheRead) {
  TempRoot root;
  Storage::write(root.path(), tree({makeTask("t1", "One"), makeTask("t2", "Two"), makeTask("t3", "Three")}));
  QFile::remove(root.file("boards/S/B/One/content.txt"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(root.file("boards/S/B/One/content.txt")).constData(), 0644), 0);
  QFile::remove(root.file("boards/S/B/Two/meta.json"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(root.file("boards/S/B/Two/meta.json")).constData(), 0644), 0);
  {
    QFile huge(root.file("boards/S/B/Three/content.txt"));
    ASSERT_TRUE(huge.open(QIODevice::ReadWrite));
    ASSERT_TRUE(huge.resize(200LL * 1000 * 1000));  // sparse: no room on the disk
  }
  const BoardsRead read = Storage::read(root.path());
  EXPECT_EQ(read.leftUnread.size(), 2) << read.leftUnread.join("; ").toStdString();
  ASSERT_EQ(read.keptAsidePaths.size(), 1);
  EXPECT_TRUE(read.keptAsidePaths[0].startsWith(root.file("boards/S/B/Three/content.txt.too-large-")));
  EXPECT_EQ(QFileInfo(read.keptAsidePaths[0]).size(), 200LL * 1000 * 1000);
  EXPECT_EQ(tasksOf(read.workspaces).size(), 3);

  Storage::write(root.path(), read.workspaces);
  for (const char* fifo : {"boards/S/B/One/content.txt", "boards/S/B/Two/meta.json"}) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(root.file(fifo)).constData(), &st), 0) << fifo;
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << fifo;
  }
}

TEST(BoardsTreeFaults, TitlesLongerThanAFileNameTakeStillGetFolders) {
  TempRoot root;
  const QString title(90, QChar(0x4EFB));  // 270 bytes of UTF-8
  Storage::write(root.path(), tree({makeTask("t1", title), makeTask("t2", title)}));
  const QStringList folders = folderEntries(root.file("boards/S/B")).filter(QString(QChar(0x4EFB)));
  ASSERT_EQ(folders.size(), 2);
  for (const QString& folder : folders) {
    EXPECT_LE(folder.toUtf8().size(), StorageFs::kNameByteLimit + 2);
  }
  EXPECT_TRUE(folders[1].endsWith(" 2"));
  EXPECT_EQ(titles(Storage::read(root.path()).workspaces), (QStringList{title, title}));
}

}  // namespace
