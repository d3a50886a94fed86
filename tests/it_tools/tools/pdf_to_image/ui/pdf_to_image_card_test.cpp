// The PDF to image card: a PDF picked out of a mixed drop, converted with progress, paged,
// previewed and exported twice; failures shown in the section card.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>

#include "it_tools/pdf_test_files.h"
#include "features/it_tools/presentation/file_image_preview_dialog.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/tools/pdf_to_image/presentation/pdf_to_image_card.h"
#include "it_tools/ui/file_tool_card_fixture.h"

TEST_F(FileToolCardTest, PdfPagesAreConvertedShownAndExported) {
  auto* card = openFileTool<PdfToImageCard>(PdfToImageCard::kToolId);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->section()->title(), QStringLiteral("等待选择 PDF"));
  // The later size check relies on this default: 595.28 × 96 / 72 = 793.7, cut to 793.
  EXPECT_EQ(card->dpi(), 96);
  const QString text = files.file(QStringLiteral("readme.txt"));
  writeFileText(text, QStringLiteral("x"));
  const QString path = files.file(QStringLiteral("季度报告 一.pdf"));
  writeHandMadeTestPdf(path, {{QSizeF(595.28, 841.89), QStringLiteral("One")}, {QSizeF(612, 792), QStringLiteral("Two")}});
  // The text file comes first in the drop, so the card has to search the list for the PDF and not
  // just take the first entry.
  dropFiles(card->dropZone(), {text, path});
  EXPECT_EQ(card->chosenPath(), path);
  EXPECT_EQ(card->dropZone()->lineText(), QStringLiteral("已选择：季度报告 一.pdf"));

  // A short conversion may already be over when the next line runs, so the state of a running one
  // is checked only if the card still reports it.
  press(card->convertButton());
  // Until the first page is written the count is unknown; then it shows pages written / total.
  if (card->converting()) {
    // The resolution is locked while pages are being rendered.
    EXPECT_FALSE(card->dpiBox()->isEnabled());
    EXPECT_EQ(card->convertButton()->text(),
              card->totalPages() < 1 ? QStringLiteral("正在读取 PDF 页数...")
                                     : QStringLiteral("正在转换第 %1 / 2 页").arg(card->donePages()));
  }
  QTRY_TRUE(card->result().has_value());
  ASSERT_TRUE(card->result()->success) << card->result()->message.toStdString();
  EXPECT_EQ(card->section()->title(), QStringLiteral("转换完成"));
  EXPECT_EQ(toast(), QStringLiteral("已导出 2 张 PNG 图片。"));
  // Toast and run history word the same success differently, so a change to one does not carry
  // over to the other.
  EXPECT_EQ(lastRun(PdfToImageCard::kToolId), std::make_pair(QStringLiteral("success"), QStringLiteral("导出 2 页 PNG")));
  EXPECT_EQ(QImage(card->result()->imagePaths[0]).size(), QSize(793, 1122));
  EXPECT_EQ(card->pageList()->count(), 2);
  EXPECT_EQ(card->positionLabel()->text(), QStringLiteral("1 / 2"));
  // The button moves the selected index and the list row together. Both count from 0 while the
  // label counts from 1, and at the last page the button is disabled.
  press(findButton(card, QStringLiteral("下一张")));
  EXPECT_EQ(card->selectedIndex(), 1);
  EXPECT_EQ(card->pageList()->currentRow(), 1);
  EXPECT_FALSE(findButton(card, QStringLiteral("下一张"))->isEnabled());

  QTest::mouseClick(card->imageLabel(), Qt::LeftButton);
  QPointer<FileImagePreviewDialog> preview;
  // The dialog may appear only after the click has been handled, so the lookup is repeated inside
  // the wait. The QPointer turns null when the dialog is destroyed, which the second wait uses to
  // see that closing also deletes it.
  QTRY_TRUE((preview = card->window()->findChild<FileImagePreviewDialog*>()) != nullptr);
  // The preview opens at the page selected in the card, not at the first one.
  EXPECT_EQ(preview->index(), 1);
  preview->reject();
  QTRY_TRUE(preview.isNull());

  // Kept before the export, because afterwards the result names the exported folder and the path
  // of the run folder would be lost.
  const QString runFolder = card->result()->outputDirectory;
  answerExportFolder(exports.path());
  press(card->exportButton());
  QTRY_EQ(toast(), QStringLiteral("已导出 2 张图片。"));
  QTRY_TRUE(!card->exporting());
  EXPECT_EQ(card->result()->outputDirectory, exports.file(QStringLiteral("季度报告 一-images")));
  EXPECT_EQ(card->result()->imagePaths.value(0), exports.file(QStringLiteral("季度报告 一-images/page-1.png")));
  // Once the export has succeeded and the result points at the exported copies, the private run
  // folder is removed.
  EXPECT_FALSE(QFileInfo::exists(runFolder));
  // The run folder is gone by now, so the images for this export have to come from exported
  // copies.
  press(card->exportButton());
  QTRY_TRUE(QFileInfo(exports.file(QStringLiteral("季度报告 一-images-2"))).isDir());
  QTRY_TRUE(!card->exporting());
  // A new conversion never deletes the exported images.
  card->dpiBox()->setCurrentIndex(card->dpiBox()->findData(72));
  press(card->convertButton());
  // A value alone could still be the earlier result, so the wait also asks for an output folder
  // other than that of the first export.
  QTRY_TRUE(card->result().has_value() && card->result()->outputDirectory != exports.file(QStringLiteral("季度报告 一-images")));
  EXPECT_TRUE(QFileInfo::exists(exports.file(QStringLiteral("季度报告 一-images/page-1.png"))));
  // At 72 dpi one point is one pixel. The same page had 816 × 1056 pixels at 96 dpi, so this size
  // shows that the new choice was used.
  EXPECT_EQ(QImage(card->result()->imagePaths[1]).size(), QSize(612, 792));
}

TEST_F(FileToolCardTest, PdfToImageFailuresAndDrops) {
  auto* card = openFileTool<PdfToImageCard>(PdfToImageCard::kToolId);
  ASSERT_NE(card, nullptr);
  const QString text = files.file(QStringLiteral("report.pdf.txt"));
  writeFileText(text, QStringLiteral("x"));
  // A drop without a PDF and a direct call with a wrong path are refused with different messages.
  // The name contains ".pdf" but ends in ".txt".
  dropFiles(card->dropZone(), {text});
  EXPECT_EQ(toast(), QStringLiteral("请拖入一个 PDF 文件。"));
  card->selectPdfForImageConversion(text);
  EXPECT_EQ(toast(), QStringLiteral("请选择或拖入可访问的 PDF 文件。"));

  dropFiles(card->dropZone(), {itToolsFixture(QStringLiteral("user-password.pdf"))});
  press(card->convertButton());
  QTRY_TRUE(card->result().has_value());
  EXPECT_EQ(card->section()->title(), QStringLiteral("转换失败"));
  EXPECT_EQ(card->section()->failureLabel()->text(), QStringLiteral("该 PDF 受密码保护，当前无法转换。"));
  EXPECT_EQ(lastRun(PdfToImageCard::kToolId), std::make_pair(QStringLiteral("failed"), QStringLiteral("该 PDF 受密码保护，当前无法转换。")));
  // A failed conversion leaves no images, so the export button is hidden.
  EXPECT_FALSE(card->exportButton()->isVisible());

  // The extension in capitals passes the drop check, so the refusal comes from the conversion
  // reading the content.
  const QString damaged = files.file(QStringLiteral("Damaged.PDF"));
  writeFileText(damaged, QStringLiteral("%PDF-1.4 nothing"));
  dropFiles(card->dropZone(), {damaged});
  // Choosing another file discards the failed result at once. Without that, the wait after the
  // press would pass on the old failure.
  EXPECT_FALSE(card->result().has_value());
  press(card->convertButton());
  QTRY_TRUE(card->result().has_value());
  EXPECT_EQ(card->section()->failureLabel()->text(), QStringLiteral("PDF 格式无效或文件已损坏。"));
}
