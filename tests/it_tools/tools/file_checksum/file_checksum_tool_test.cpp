// The file checksum tool's calculation: one streamed pass into SHA-256, SHA-1 and MD5, and
// the match of a pasted expected value.
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

#include "app/storage/storage_fs.h"
#include "features/it_tools/tools/file_checksum/file_checksum.h"
#include "support/test_support.h"

namespace {

QString writeChecksumFixture(const TempRoot& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.file(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

QByteArray randomBytes(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator generator(static_cast<quint32>(size));
  for (char& c : bytes) c = static_cast<char>(generator.bounded(256));
  return bytes;
}

}  // namespace

TEST(FileChecksumTool, EmptyFileGivesTheStandardDigests) {
  TempRoot dir;
  const FileChecksumResult result = FileChecksum::calculateOnWorker(writeChecksumFixture(dir, "empty.bin", {}));
  EXPECT_EQ(result.size, 0);
  ASSERT_EQ(result.digests.size(), 3u);
  EXPECT_EQ(result.digests[0], std::make_pair(QStringLiteral("SHA-256"),
                                              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")));
  EXPECT_EQ(result.digests[1],
            std::make_pair(QStringLiteral("SHA-1"), QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709")));
  EXPECT_EQ(result.digests[2],
            std::make_pair(QStringLiteral("MD5"), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e")));
}

TEST(FileChecksumTool, ChunkEdgesAgreeWithWholeFileHashing) {
  TempRoot dir;
  for (const qsizetype size : {65535, 65536, 65537, 3 * 65536 + 11}) {
    const QByteArray bytes = randomBytes(size);
    const QString path = writeChecksumFixture(dir, QStringLiteral("校验 文件-%1.iso").arg(size), bytes);
    const FileChecksumResult result = FileChecksum::calculateOnWorker(QStringLiteral("  ") + path + QStringLiteral(" "));
    EXPECT_EQ(result.path, path);
    EXPECT_EQ(result.size, size);
    const ToolRun sum = runTool(QStringLiteral("sha256sum"), {path});
    ASSERT_EQ(sum.exitCode, 0);
    EXPECT_EQ(result.digest(QStringLiteral("SHA-256")), QString::fromLatin1(sum.out.left(64))) << size;
    EXPECT_EQ(result.digest(QStringLiteral("SHA-1")),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
    EXPECT_EQ(result.digest(QStringLiteral("MD5")),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
  }
}

TEST(FileChecksumTool, ExpectedValuesAreNormalisedBeforeTheMatch) {
  TempRoot dir;
  const FileChecksumResult result = FileChecksum::calculateOnWorker(writeChecksumFixture(dir, "empty.bin", {}));
  QString colonUpper;
  const QString sha256 = result.digest(QStringLiteral("SHA-256")).toUpper();
  for (int i = 0; i < sha256.size(); i += 2) colonUpper += (i ? QStringLiteral(":") : QString()) + sha256.mid(i, 2);
  QString md5Changed = result.digest(QStringLiteral("MD5"));
  md5Changed[0] = md5Changed[0] == u'0' ? u'1' : u'0';
  const std::vector<std::pair<QString, std::optional<QString>>> cases = {
      {colonUpper, QStringLiteral("SHA-256")},
      {QStringLiteral("  ") + result.digest(QStringLiteral("SHA-256")).insert(8, QStringLiteral(" \t- ")), QStringLiteral("SHA-256")},
      {result.digest(QStringLiteral("SHA-1")), QStringLiteral("SHA-1")},
      {result.digest(QStringLiteral("MD5")).toUpper(), QStringLiteral("MD5")},
      {md5Changed, std::nullopt},
      {QStringLiteral("   "), std::nullopt},
      {QStringLiteral(":-: -"), std::nullopt},
  };
  for (const auto& [expected, algorithm] : cases) EXPECT_EQ(result.matchingAlgorithm(expected), algorithm) << expected.toStdString();
}

TEST(FileChecksumTool, MissingFilesAndFoldersFail) {
  TempRoot dir;
  for (const QString& path : {QString(), QStringLiteral("  "), dir.file("gone.bin"), dir.path()}) {
    try {
      FileChecksum::calculateOnWorker(path);
      ADD_FAILURE() << path.toStdString();
    } catch (const FileSystemError& error) {
      EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("找不到所选文件。")));
    }
  }
  const QString locked = writeChecksumFixture(dir, "locked.bin", "x");
  QFile::setPermissions(locked, {});
  if (!QFile(locked).open(QIODevice::ReadOnly)) {
    EXPECT_THROW(FileChecksum::calculateOnWorker(locked), FileSystemError);
  }
}
