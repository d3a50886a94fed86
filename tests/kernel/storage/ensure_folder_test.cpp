#include <QDir>
#include <QFile>
#include <sys/stat.h>

#include "app/storage/ensure_folder.h"
#include "app/storage/storage_fs.h"
#include "support/test_support.h"

namespace {

mode_t modeOf(const QString& path) {
  struct stat info {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
  return info.st_mode & 0777;
}

// Every folder made for the program alone is closed to others, whether it is made here or
// was left open before; the folders above the first missing one keep their modes.
TEST(EnsurePrivateFolder, MakesAndClosesTheFolderAndWhatItCreates) {
  TempRoot home;
  ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
  const QString orvik = home.file("Library/Application Support/Orvik");
  ensurePrivateFolder(orvik + "/diagnostics");
  for (const QString& made : {home.file("Library"), home.file("Library/Application Support"), orvik,
                              orvik + "/diagnostics"}) {
    EXPECT_EQ(modeOf(made), 0700u) << made.toStdString();
  }
  EXPECT_EQ(modeOf(home.path()), 0755u) << "a folder that existed before is left as it was";

  ASSERT_EQ(::chmod(QFile::encodeName(orvik).constData(), 0755), 0);
  ensurePrivateFolder(orvik);
  EXPECT_EQ(modeOf(orvik), 0700u) << "an open folder of this user is closed";
  ensurePrivateFolder(orvik);  // again: nothing to do
  EXPECT_EQ(modeOf(orvik), 0700u);

  writeFileText(home.file("file"), "not a folder");
  EXPECT_THROW(ensurePrivateFolder(home.file("file")), FileSystemError);
}

}  // namespace
