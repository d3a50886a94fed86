// The file checksum card, driven as a person does: a dropped file, the calculation, the
// verdict on a pasted value, copying a digest, and files that vanish or are no files.
#include <QClipboard>
#include <QLabel>

#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/tools/file_checksum/presentation/file_checksum_card.h"
#include "it_tools/ui/file_tool_card_fixture.h"

namespace {

QLabel* checksumVerdict(FileChecksumCard* card) { return card->findChild<QLabel*>(QStringLiteral("checksumVerdict")); }

}  // namespace

TEST_F(FileToolCardTest, ChecksumOfADroppedFileWithTheVerdict) {
  auto* card = openFileTool<FileChecksumCard>(FileChecksumCard::kToolId);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->section()->title(), QStringLiteral("等待选择文件"));
  EXPECT_FALSE(card->calculateButton()->isEnabled());
  const QString path = files.file(QStringLiteral("校验 文件.iso"));
  writeFileText(path, QString());
  dropFiles(card->dropZone(), {path, files.file(QStringLiteral("ignored.bin"))});
  EXPECT_EQ(card->chosenPath(), path);
  EXPECT_EQ(card->dropZone()->lineText(), QStringLiteral("校验 文件.iso"));

  card->expectedEditor()->setText(
      QStringLiteral("E3:B0:C4:42:98:FC:1C:14:9A:FB:F4:C8:99:6F:B9:24:27:AE:41:E4:64:9B:93:4C:A4:95:99:1B:78:52:B8:55"));
  press(card->calculateButton());
  QTRY_TRUE(card->result().has_value());
  EXPECT_EQ(card->section()->title(), QStringLiteral("文件校验结果"));
  EXPECT_EQ(toast(), QStringLiteral("文件校验值已计算。"));
  EXPECT_EQ(lastRun(FileChecksumCard::kToolId),
            std::make_pair(QStringLiteral("success"), QStringLiteral("已计算 0 B 文件校验值")));
  ASSERT_NE(checksumVerdict(card), nullptr);
  EXPECT_TRUE(checksumVerdict(card)->isVisible());
  EXPECT_EQ(checksumVerdict(card)->text(), QStringLiteral("校验通过：与 SHA-256 一致。"));
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("checksumFileLine"))->text(), QStringLiteral("校验 文件.iso / 0 B"));

  // Editing the value only changes the verdict.
  QTest::keyClick(card->expectedEditor(), Qt::Key_Backspace);
  EXPECT_EQ(checksumVerdict(card)->text(), QStringLiteral("期望校验值未匹配当前文件。"));
  card->expectedEditor()->setText(QStringLiteral("   "));
  EXPECT_FALSE(checksumVerdict(card)->isVisible());

  // A digest box copies its value.
  QAbstractButton* md5 = findButton(card, QStringLiteral("MD5"));
  ASSERT_NE(md5, nullptr);
  press(md5);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_EQ(toast(), QStringLiteral("MD5 已复制。"));

  // The expected value survives a new selection.
  card->expectedEditor()->setText(QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
  const QString other = files.file(QStringLiteral("other.bin"));
  writeFileText(other, QString());
  dropFiles(card->dropZone(), {other});
  EXPECT_FALSE(card->result().has_value());
  EXPECT_EQ(card->expectedEditor()->text(), QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
  press(card->calculateButton());
  QTRY_TRUE(card->result().has_value());
  EXPECT_EQ(checksumVerdict(card)->text(), QStringLiteral("校验通过：与 SHA-1 一致。"));
}

TEST_F(FileToolCardTest, ChecksumRefusesFoldersAndReportsVanishedFiles) {
  auto* card = openFileTool<FileChecksumCard>(FileChecksumCard::kToolId);
  ASSERT_NE(card, nullptr);
  dropFiles(card->dropZone(), {files.path()});
  EXPECT_EQ(toast(), QStringLiteral("请选择或拖入可访问的普通文件。"));
  EXPECT_TRUE(card->chosenPath().isEmpty());

  const QString path = files.file(QStringLiteral("soon gone.bin"));
  writeFileText(path, QStringLiteral("x"));
  dropFiles(card->dropZone(), {path});
  QFile::remove(path);
  const auto before = lastRun(FileChecksumCard::kToolId);
  press(card->calculateButton());
  QTRY_EQ(toast(), QStringLiteral("文件校验失败，请确认文件仍可访问。"));
  QTRY_TRUE(!card->calculating());
  EXPECT_FALSE(card->result().has_value());
  EXPECT_TRUE(card->calculateButton()->isEnabled());
  EXPECT_EQ(card->calculateButton()->text(), QStringLiteral("计算校验值"));
  EXPECT_EQ(lastRun(FileChecksumCard::kToolId), before);
}
