// The file tools' shared frame below the cards: private temporary roots, run folders, their
// expiry and deletion, next-free names made by exclusive creation, saving a copy, sizes.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "app/storage/storage_fs.h"
#include "features/it_tools/domain/file_tool_outputs.h"
#include "support/env_guard.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace {

int fileModeOf(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

void makeFile(const QString& path, const QByteArray& bytes = "x") {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Sets a folder's modification time to `secondsAgo` before the fake clock's now.
void ageFolder(const QString& path, const FakeClock& clock, qint64 secondsAgo) {
  const qint64 at = clock.epochMicros() / 1000000 - secondsAgo;
  const timeval times[2] = {{static_cast<time_t>(at), 0}, {static_cast<time_t>(at), 0}};
  ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

class FileToolFrameTest : public ::testing::Test {
 protected:
  TempRoot runtime;
  TempRoot exports;
  EnvGuard runtimeDir{"XDG_RUNTIME_DIR", runtime.path().toUtf8()};
  FileToolTemporaryRoot qrRoot{QStringLiteral("orvik-qr-code")};
};

}  // namespace

TEST(FileToolNames, SizesAndNumberedNames) {
  const std::vector<std::pair<qint64, QString>> sizes = {
      {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(formatImageBytes(bytes), text) << bytes;
  EXPECT_EQ(numberedFileToolFileName(QStringLiteral("page-1.png"), 3), QStringLiteral("page-1-3.png"));
  EXPECT_EQ(numberedFileToolFileName(QStringLiteral(".hidden"), 2), QStringLiteral(".hidden-2"));
  EXPECT_EQ(numberedFileToolFileName(QStringLiteral("a.tar.gz"), 2), QStringLiteral("a.tar-2.gz"));
  EXPECT_EQ(numberedFileToolFolderName(QStringLiteral("a_b-images"), 2), QStringLiteral("a_b-images-2"));
}

// The stem every image tool's output takes from its source file.
TEST(FileToolNames, OutputStemsAreSanitisedAndFitTheNameLimit) {
  const std::vector<std::pair<const char*, const char*>> stems = {
      {"/in/a:b.photo.jpg", "a_b.photo"},
      {"/in/照片 一.jpg", "照片 一"},
      {"/in/.hidden", ".hidden"},
      {"/in/ .x.jpeg", " .x"},
      {"/in/ spaced .png", " spaced "},
      {"/in/a*b?c\"d<e>f|g\\h.tiff", "a_b_c_d_e_f_g_h"},
      {"/in/noext", "noext"},
  };
  for (const auto& [source, stem] : stems) {
    EXPECT_EQ(fileToolOutputStem(QString::fromUtf8(source)), QString::fromUtf8(stem)) << source;
  }
  // A long CJK name is cut on a character boundary at 200 bytes (66 characters of 3 bytes), so a
  // suffix and an extension still fit the file system's 255 bytes.
  const QString cut = fileToolOutputStem(QStringLiteral("/in/") + QString(120, QChar(0x65C5)) + QStringLiteral(".jpg"));
  EXPECT_EQ(cut, QString(66, QChar(0x65C5)));
}

TEST_F(FileToolFrameTest, RootsLieInAPrivateBaseWithPrivateFolders) {
  const QString root = qrRoot.path();
  EXPECT_EQ(root, runtime.file(QStringLiteral("verdalis/orvik-qr-code")));
  EXPECT_EQ(fileModeOf(runtime.file(QStringLiteral("verdalis"))), 0700);
  EXPECT_EQ(fileModeOf(root), 0700);
  const QString run = qrRoot.createRunFolder(QStringLiteral("1774090680000000"));
  EXPECT_EQ(fileModeOf(run), 0700);
  // A taken run folder name goes on with -2.
  EXPECT_EQ(QFileInfo(qrRoot.createRunFolder(QStringLiteral("1774090680000000"))).fileName(),
            QStringLiteral("1774090680000000-2"));
  const QString image = writeNextFreeFile(run, QStringLiteral("qrcode.png"), "png", FileToolTemporaryRoot::kOutputFileMode);
  EXPECT_EQ(fileModeOf(image), 0600);
}

TEST_F(FileToolFrameTest, WithoutARuntimeFolderTheBaseIsPerUserInTheTemporaryFolder) {
  TempRoot temp;
  EnvGuard noRuntime("XDG_RUNTIME_DIR", std::nullopt);
  EnvGuard tmp("TMPDIR", temp.path().toUtf8());
  EXPECT_EQ(fileToolPrivateBase(), temp.file(QStringLiteral("verdalis-") + QString::number(::getuid())));
  EXPECT_EQ(qrRoot.path(), fileToolPrivateBase() + QStringLiteral("/orvik-qr-code"));
}

TEST_F(FileToolFrameTest, APlantedLinkFailsTheRun) {
  // Another user could plant the base or a root as a link into a folder they read.
  TempRoot elsewhere;
  ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(),
                      QFile::encodeName(runtime.file(QStringLiteral("verdalis"))).constData()),
            0);
  EXPECT_THROW(qrRoot.path(), FileSystemError);
  EXPECT_THROW(qrRoot.createMicrosecondRunFolder(), FileSystemError);
  EXPECT_TRUE(folderEntries(elsewhere.path()).isEmpty());

  QFile::remove(runtime.file(QStringLiteral("verdalis")));
  ASSERT_TRUE(QDir().mkpath(runtime.file(QStringLiteral("verdalis"))));
  ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(),
                      QFile::encodeName(runtime.file(QStringLiteral("verdalis/orvik-qr-code"))).constData()),
            0);
  EXPECT_THROW(qrRoot.createMicrosecondRunFolder(), FileSystemError);
  EXPECT_TRUE(folderEntries(elsewhere.path()).isEmpty());
}

TEST_F(FileToolFrameTest, DeleteTemporaryOutputRemovesOnlyRunFoldersInsideTheRoot) {
  const QString root = qrRoot.path();
  const QString run = qrRoot.createRunFolder(QStringLiteral("run"));
  makeFile(run + QStringLiteral("/qrcode.png"));
  // Outside the root, reached by "..", by a link and by the root itself.
  const QString outside = exports.file(QStringLiteral("qrcode-export"));
  ASSERT_TRUE(QDir().mkpath(outside));
  makeFile(outside + QStringLiteral("/keep.png"));
  const QString sibling = runtime.file(QStringLiteral("verdalis/x"));
  ASSERT_TRUE(QDir().mkpath(sibling));
  const QString link = root + QStringLiteral("/link");
  ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);
  const QString inner = qrRoot.createRunFolder(QStringLiteral("inner"));
  ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(inner + "/out").constData()), 0);

  for (const QString& refused : {root + QStringLiteral("/../x"), root, root + QStringLiteral("/"),
                                 root + QStringLiteral("/."), outside, QString(), QStringLiteral("   ")}) {
    qrRoot.deleteTemporaryOutput(refused);
  }
  EXPECT_TRUE(QFileInfo(sibling).isDir());
  EXPECT_TRUE(QFileInfo(root).isDir());
  EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.png")));

  // A link inside the root goes itself; its target is never followed.
  qrRoot.deleteTemporaryOutput(link);
  qrRoot.deleteTemporaryOutput(QStringLiteral("  ") + inner + QStringLiteral("  "));
  qrRoot.deleteTemporaryOutput(run);
  EXPECT_FALSE(QFileInfo::exists(link));
  EXPECT_FALSE(QFileInfo::exists(inner));
  EXPECT_FALSE(QFileInfo::exists(run));
  EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.png")));
}

TEST_F(FileToolFrameTest, CleanupRemovesExpiredRunFoldersOnly) {
  FakeClock clock;
  const QString root = qrRoot.path();
  const QString expired = qrRoot.createRunFolder(QStringLiteral("expired"));
  makeFile(expired + QStringLiteral("/qrcode.png"));
  const QString fresh = qrRoot.createRunFolder(QStringLiteral("fresh"));
  const QString kept = qrRoot.createRunFolder(QStringLiteral("kept"));
  const QString looseFile = root + QStringLiteral("/loose.txt");
  makeFile(looseFile);
  TempRoot elsewhere;
  const QString link = root + QStringLiteral("/old-link");
  ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(link).constData()), 0);
  ageFolder(expired, clock, FileToolTemporaryRoot::kExpirySeconds + 1);
  ageFolder(kept, clock, FileToolTemporaryRoot::kExpirySeconds + 50);
  ageFolder(fresh, clock, FileToolTemporaryRoot::kExpirySeconds - 1);
  ageFolder(elsewhere.path(), clock, FileToolTemporaryRoot::kExpirySeconds + 50);

  qrRoot.cleanupExpiredTemporaryOutputs(QStringLiteral("  ") + kept + QStringLiteral(" "));
  EXPECT_FALSE(QFileInfo::exists(expired));
  EXPECT_TRUE(QFileInfo(fresh).isDir());
  EXPECT_TRUE(QFileInfo(kept).isDir());
  EXPECT_TRUE(QFileInfo::exists(looseFile));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(QFileInfo(elsewhere.path()).isDir());

  qrRoot.cleanupExpiredTemporaryOutputs();
  EXPECT_FALSE(QFileInfo::exists(kept));
  EXPECT_TRUE(QFileInfo(fresh).isDir());
}

TEST_F(FileToolFrameTest, NextFreeNamesAreCreatedExclusively) {
  const QString folder = exports.path();
  makeFile(folder + QStringLiteral("/qrcode.png"), "theirs");
  // A dangling link in the way: never followed, never written through.
  ASSERT_EQ(::symlink(QFile::encodeName(exports.file(QStringLiteral("target.png"))).constData(),
                      QFile::encodeName(folder + QStringLiteral("/qrcode-2.png")).constData()),
            0);
  const QString written = writeNextFreeFile(folder, QStringLiteral("qrcode.png"), "ours");
  EXPECT_EQ(QFileInfo(written).fileName(), QStringLiteral("qrcode-3.png"));
  EXPECT_EQ(readFileBytes(folder + QStringLiteral("/qrcode.png")), QByteArray("theirs"));
  EXPECT_EQ(readFileBytes(written), QByteArray("ours"));
  EXPECT_FALSE(QFileInfo::exists(exports.file(QStringLiteral("target.png"))));

  EXPECT_EQ(QFileInfo(createNextFreeFolder(folder, QStringLiteral("a_b-images"))).fileName(), QStringLiteral("a_b-images"));
  makeFile(folder + QStringLiteral("/a_b-images-2"));
  EXPECT_EQ(QFileInfo(createNextFreeFolder(folder, QStringLiteral("a_b-images"))).fileName(),
            QStringLiteral("a_b-images-3"));
  EXPECT_THROW(writeNextFreeFile(exports.file(QStringLiteral("missing")), QStringLiteral("x.txt"), "x"), FileSystemError);
}

TEST_F(FileToolFrameTest, SavingACopyTakesTheNextFreeName) {
  const QString run = qrRoot.createRunFolder(QStringLiteral("run"));
  const QString page = writeNextFreeFile(run, QStringLiteral("page-1.png"), "page");
  const QString hidden = writeNextFreeFile(run, QStringLiteral(".hidden"), "dot");
  makeFile(exports.file(QStringLiteral("page-1.png")));
  makeFile(exports.file(QStringLiteral("page-1-2.png")));
  makeFile(exports.file(QStringLiteral(".hidden")));

  const PdfImageExportResult saved = exportSingleImage(page, exports.path());
  EXPECT_TRUE(saved.success);
  EXPECT_EQ(saved.message, QStringLiteral("图片已另存为 page-1-3.png。"));
  EXPECT_EQ(saved.outputPath, exports.path());
  EXPECT_EQ(saved.files, QStringList{exports.file(QStringLiteral("page-1-3.png"))});
  EXPECT_EQ(readFileBytes(exports.file(QStringLiteral("page-1-3.png"))), QByteArray("page"));
  EXPECT_EQ(exportSingleImage(hidden, exports.path()).files, QStringList{exports.file(QStringLiteral(".hidden-2"))});

  for (const auto& [image, folder] : std::vector<std::pair<QString, QString>>{
           {run + QStringLiteral("/gone.png"), exports.path()}, {page, exports.file(QStringLiteral("gone"))}}) {
    const PdfImageExportResult failed = exportSingleImage(image, folder);
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(failed.message, QStringLiteral("图片或导出文件夹不存在。"));
    EXPECT_TRUE(failed.outputPath.isEmpty());
    EXPECT_TRUE(failed.files.isEmpty());
  }
  // A folder that cannot be written into.
  const QString locked = exports.file(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(locked));
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0500), 0);
  if (::access(QFile::encodeName(locked).constData(), W_OK) != 0) {
    EXPECT_EQ(exportSingleImage(page, locked).message, QStringLiteral("无法写入所选导出文件夹。"));
  }
  ::chmod(QFile::encodeName(locked).constData(), 0700);
}
