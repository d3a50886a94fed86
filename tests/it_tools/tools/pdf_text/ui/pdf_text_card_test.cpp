// The PDF text card: a CJK-named PDF dropped, read, paged, copied and exported twice; a
// password-protected one fails in words the user understands.
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "it_tools/pdf_test_files.h"
#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/tools/pdf_text/presentation/pdf_text_card.h"
#include "it_tools/ui/file_tool_card_fixture.h"

TEST_F(FileToolCardTest, PdfTextIsReadPagedCopiedAndExported) {
  auto* card = openFileTool<PdfTextCard>(PdfTextCard::kToolId);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->section()->title(), QStringLiteral("等待选择 PDF"));
  const QString path = files.file(QStringLiteral("季度报告 一.pdf"));
  // One page with text and one without, so that paging shows both forms of the page view.
  writeHandMadeTestPdf(path, {{QSizeF(595.28, 841.89), QStringLiteral("  ab  ")}, {QSizeF(612, 792), QString()}});
  dropFiles(card->dropZone(), {path});
  EXPECT_EQ(card->dropZone()->lineText(), QStringLiteral("季度报告 一.pdf"));
  // Copying stays hidden until a read has produced something to copy.
  EXPECT_FALSE(card->copyButton()->isVisible());

  press(card->readButton());
  // The checks after this do not wait, so title, toast, run entry and chips must all be up to date
  // by the time the result is visible.
  QTRY_TRUE(card->result().has_value());
  EXPECT_EQ(card->section()->title(), QStringLiteral("PDF 信息与文字层"));
  EXPECT_EQ(toast(), QStringLiteral("已读取 2 页，共 2 个文字。"));
  EXPECT_EQ(lastRun(PdfTextCard::kToolId), std::make_pair(QStringLiteral("success"), QStringLiteral("读取 2 页 / 2 个文字")));
  const QStringList chips = card->chips();
  // value() gives an empty string past the end, so a missing chip fails its comparison instead of
  // reading out of range.
  EXPECT_EQ(chips.value(0), QStringLiteral("页数 2"));
  EXPECT_EQ(chips.value(1), formatImageBytes(QFileInfo(path).size()));
  EXPECT_EQ(chips.value(2), QStringLiteral("未加密"));
  EXPECT_EQ(chips.value(3), QStringLiteral("2 个文字"));
  // Sizes are rounded to whole points for display: 595.28 × 841.89 becomes 595 × 842.
  EXPECT_EQ(card->pageLine()->text(), QStringLiteral("第 1 页 · 595 × 842 pt"));
  EXPECT_EQ(card->pageText()->toPlainText(), QStringLiteral("ab"));
  // The box counts from 0, so index 1 is page 2.
  card->pageBox()->setCurrentIndex(1);
  EXPECT_EQ(card->pageLine()->text(), QStringLiteral("第 2 页 · 612 × 792 pt"));
  EXPECT_EQ(card->pageText()->toPlainText(), QStringLiteral("此页没有可提取的文字层。"));

  press(card->copyButton());
  // The notice shown for page 2 belongs to the view only; the copied text holds just the page that
  // has text.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("第 1 页\nab"));
  EXPECT_EQ(toast(), QStringLiteral("PDF 全部文字已复制。"));

  // The folder answer is set once, before the first press, and serves both exports.
  answerExportFolder(exports.path());
  press(card->exportButton());
  QTRY_EQ(toast(), QStringLiteral("已导出文字到 季度报告 一-text.txt。"));
  // The toast and the end of the export are awaited separately, so that the second press finds an
  // idle card.
  QTRY_TRUE(!card->exporting());
  press(card->exportButton());
  QTRY_EQ(toast(), QStringLiteral("已导出文字到 季度报告 一-text-2.txt。"));
  QTRY_TRUE(!card->exporting());
  EXPECT_EQ(readFileText(exports.file(QStringLiteral("季度报告 一-text.txt"))), QStringLiteral("第 1 页\nab"));
  // Access to the chosen folder has to be ended once for each of the two exports.
  EXPECT_EQ(exportAccessEnds(), 2);
}

TEST_F(FileToolCardTest, PdfTextFailuresAndRefusedDrops) {
  auto* card = openFileTool<PdfTextCard>(PdfTextCard::kToolId);
  ASSERT_NE(card, nullptr);
  const QString text = files.file(QStringLiteral("notes.txt"));
  writeFileText(text, QStringLiteral("x"));
  // The drop is refused although its second file is a PDF, and nothing is chosen from it.
  dropFiles(card->dropZone(), {text, itToolsFixture(QStringLiteral("user-password.pdf"))});
  EXPECT_EQ(toast(), QStringLiteral("请选择或拖入可访问的 PDF 文件。"));
  EXPECT_TRUE(card->chosenPath().isEmpty());

  dropFiles(card->dropZone(), {itToolsFixture(QStringLiteral("user-password.pdf"))});
  press(card->readButton());
  QTRY_TRUE(card->result().has_value());
  EXPECT_EQ(card->section()->title(), QStringLiteral("读取失败"));
  EXPECT_EQ(card->section()->failureLabel()->text(), QStringLiteral("该 PDF 受密码保护，当前无法读取。"));
  EXPECT_EQ(lastRun(PdfTextCard::kToolId), std::make_pair(QStringLiteral("failed"), QStringLiteral("该 PDF 受密码保护，当前无法读取。")));
  EXPECT_FALSE(card->exportButton()->isVisible());

  dropFiles(card->dropZone(), {itToolsFixture(QStringLiteral("owner-password-only.pdf"))});
  press(card->readButton());
  // This wait works only if choosing a file or starting the read discards the failed result;
  // otherwise it would pass at once on the old one.
  QTRY_TRUE(card->result().has_value());
  EXPECT_EQ(card->chips().value(2), QStringLiteral("已加密"));
}
