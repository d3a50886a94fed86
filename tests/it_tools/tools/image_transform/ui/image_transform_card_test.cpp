// The image transform card: a batch dropped, converted with progress, paged, previewed and
// exported twice; failures, a drop during a run, the options and the two result layouts.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QToolButton>

#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/presentation/file_image_preview_dialog.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/tools/image_transform/presentation/image_transform_card.h"
#include "it_tools/ui/file_tool_card_fixture.h"
#include "support/test_images.h"

namespace {

// The name and the bytes are independent, so a test can give a file an extension that does not
// match its content. The returned path serves both as the dropped path and as the value later
// compared with the card's paths.
QString writeTransformImage(const TempRoot& folder, const QString& name, const QByteArray& bytes) {
  writeFileBytes(folder.file(name), bytes);
  return folder.file(name);
}

}  // namespace

// One long scenario in which each stage starts from the state the last one left: selection,
// options, run, paging, preview, two exports and a second run. Moving a stage changes what the
// later ones see.
TEST_F(FileToolCardTest, ImagesAreConvertedPagedPreviewedAndExported) {
  auto* card = openFileTool<ImageTransformCard>(ImageTransformCard::kToolId);
  ASSERT_NE(card, nullptr);
  // The state before any selection: the option defaults are already set, but there is nothing to
  // run and nothing to export.
  EXPECT_EQ(card->section()->title(), QStringLiteral("等待选择图片"));
  EXPECT_EQ(card->dropZone()->lineText(), QStringLiteral("拖入一张或多张图片，或点击选择文件"));
  EXPECT_EQ(card->maxSideBox()->currentText(), QStringLiteral("1920 像素"));
  EXPECT_EQ(card->formatBox()->currentText(), QStringLiteral("JPEG"));
  EXPECT_EQ(card->qualityLabel()->text(), QStringLiteral("82"));
  EXPECT_FALSE(card->runButton()->isEnabled());
  EXPECT_FALSE(card->exportButton()->isVisible());

  const QString wide = writeTransformImage(files, QStringLiteral("宽 图.png"), encodedTestImage("PNG", QSize(4000, 300)));
  const QString tall = writeTransformImage(files, QStringLiteral("tall.jpg"), encodedTestImage("JPG", QSize(300, 2600)));
  const QString small = writeTransformImage(files, QStringLiteral("small.bmp"), encodedTestImage("BMP", QSize(40, 30)));
  const QString text = files.file(QStringLiteral("notes.txt"));
  writeFileText(text, QStringLiteral("x"));
  // Five paths go in and three stay: the text file is left out, the second mention of the wide
  // picture is dropped, and the rest keep their drop order. Later indexes rely on that order: 0
  // wide, 1 tall, 2 small.
  dropFiles(card->dropZone(), {wide, text, tall, small, wide});
  EXPECT_EQ(card->dropZone()->lineText(), QStringLiteral("已选择 3 张图片"));
  EXPECT_EQ(card->paths(), (QStringList{wide, tall, small}));

  card->formatBox()->setCurrentIndex(card->formatBox()->findData(QStringLiteral("webp")));
  // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test sends
  // it by hand.
  Q_EMIT card->formatBox()->activated(card->formatBox()->currentIndex());
  EXPECT_EQ(card->format(), QStringLiteral("webp"));
  card->qualitySlider()->setValue(90);
  EXPECT_EQ(card->quality(), 90);
  EXPECT_EQ(card->qualityLabel()->text(), QStringLiteral("90"));

  press(card->runButton());
  // Read before the waiting below lets the conversion report back: the count stands at 0 of 3, and
  // the options are locked while the run goes on.
  EXPECT_EQ(card->runButton()->text(), QStringLiteral("正在处理 0 / 3 张"));
  EXPECT_FALSE(card->runButton()->isEnabled());
  EXPECT_FALSE(card->formatBox()->isEnabled());
  EXPECT_FALSE(card->qualitySlider()->isEnabled());
  QTRY_TRUE(card->result().has_value());
  // Stops the test on a wrong count, since items[2] and items[0] are read further down.
  ASSERT_EQ(card->result()->items.size(), 3);
  EXPECT_EQ(card->section()->title(), QStringLiteral("处理完成"));
  EXPECT_EQ(toast(), QStringLiteral("已处理 3 张图片。"));
  EXPECT_EQ(lastRun(ImageTransformCard::kToolId), std::make_pair(QStringLiteral("success"), QStringLiteral("处理 3 张图片")));
  EXPECT_EQ(card->runButton()->text(), QStringLiteral("开始处理"));
  EXPECT_EQ(card->positionLabel()->text(), QStringLiteral("1 / 3"));
  // The longer side is brought down to 1920 and the other follows in proportion: 1920 / 4000 =
  // 0.48, and 300 × 0.48 = 144.
  EXPECT_EQ(card->sizesLabel()->text(), QStringLiteral("4000×300 → 1920×144"));
  EXPECT_FALSE(card->previousButton()->isEnabled());
  EXPECT_EQ(card->itemList()->count(), 3);
  // A row shows its position, two blanks and the output's file name, which is the source's base
  // name, a number and the new extension.
  EXPECT_EQ(card->itemList()->item(0)->text(), QStringLiteral("1  宽 图-1.webp"));

  press(card->nextButton());
  EXPECT_EQ(card->selectedIndex(), 1);
  // Here the height is the longer side: 300 × 1920 / 2600 = 221.5, shown as 222.
  EXPECT_EQ(card->sizesLabel()->text(), QStringLiteral("300×2600 → 222×1920"));
  EXPECT_EQ(card->itemList()->currentRow(), 1);
  // Selection runs both ways: the next button moved the list's row above, and choosing a row here
  // moves the pager.
  card->itemList()->setCurrentRow(2);
  EXPECT_EQ(card->positionLabel()->text(), QStringLiteral("3 / 3"));
  // A picture already within 1920 is not enlarged.
  EXPECT_EQ(card->sizesLabel()->text(), QStringLiteral("40×30 → 40×30"));
  EXPECT_FALSE(card->nextButton()->isEnabled());
  // Both sizes are taken from the files on disk, so the label must give the source's and the
  // output's real byte counts.
  EXPECT_EQ(card->bytesLabel()->text(), formatImageBytes(QFileInfo(small).size()) + QStringLiteral(" → ") +
                                            formatImageBytes(QFileInfo(card->result()->items[2].outputPath).size()));

  QTest::mouseClick(card->imageLabel(), Qt::LeftButton);
  // A QPointer turns null once its dialog is destroyed, which lets the test wait for the closed
  // preview to be gone and not merely hidden.
  QPointer<FileImagePreviewDialog> preview;
  QTRY_TRUE((preview = card->window()->findChild<FileImagePreviewDialog*>()) != nullptr);
  EXPECT_EQ(preview->index(), 2);
  EXPECT_EQ(preview->currentPath(), card->result()->items[2].outputPath);
  preview->reject();
  QTRY_TRUE(preview.isNull());

  // Kept before exporting, because a finished export points the result at the exported folder and
  // the run's own folder could no longer be looked up.
  const QString runFolder = card->result()->outputDirectory;
  answerExportFolder(exports.path());
  press(card->exportButton());
  QTRY_EQ(toast(), QStringLiteral("图片已导出。"));
  QTRY_TRUE(!card->exporting());
  EXPECT_EQ(card->result()->outputDirectory, exports.file(QStringLiteral("图片处理结果")));
  EXPECT_EQ(card->result()->items[0].outputPath, exports.file(QStringLiteral("图片处理结果/宽 图-1.webp")));
  EXPECT_EQ(exportAccessEnds(), 1);
  // After the export the run's folder is removed, so the result's paths have to name the exported
  // copies by now.
  QTRY_TRUE(!QFileInfo::exists(runFolder));
  // The second export starts from a result that already names the first one's files. The folder
  // name is taken, so a new one ending in -2 is made and nothing is overwritten.
  press(card->exportButton());
  QTRY_TRUE(QFileInfo(exports.file(QStringLiteral("图片处理结果-2/small-3.webp"))).isFile());
  QTRY_TRUE(!card->exporting());
  EXPECT_EQ(card->result()->outputDirectory, exports.file(QStringLiteral("图片处理结果-2")));

  // A new conversion leaves the exported copies alone.
  press(card->runButton());
  // A value alone could be the previous run's result; the changed folder shows that the new one
  // has arrived.
  QTRY_TRUE(card->result().has_value() && card->result()->outputDirectory != exports.file(QStringLiteral("图片处理结果-2")));
  EXPECT_TRUE(QFileInfo::exists(exports.file(QStringLiteral("图片处理结果-2/small-3.webp"))));
}

TEST_F(FileToolCardTest, ImageTransformFailuresAndADropWhileItRuns) {
  auto* card = openFileTool<ImageTransformCard>(ImageTransformCard::kToolId);
  ASSERT_NE(card, nullptr);
  // Neither path is usable: one exists with an extension that is not accepted, the other has an
  // accepted extension but no file. With nothing left, the card shows a message and selects
  // nothing.
  const QString text = files.file(QStringLiteral("photo.heic"));
  writeFileText(text, QStringLiteral("x"));
  dropFiles(card->dropZone(), {text, files.file(QStringLiteral("missing.jpg"))});
  EXPECT_EQ(toast(), QStringLiteral("请选择或拖入支持的图片文件。"));
  EXPECT_TRUE(card->paths().isEmpty());

  const QString first = writeTransformImage(files, QStringLiteral("a.png"), encodedTestImage("PNG"));
  // Accepted when dropped although its bytes are no picture; it fails only once the conversion
  // reads it.
  const QString broken = writeTransformImage(files, QStringLiteral("broken.jpg"), QByteArray("no image"));
  // PNG bytes under a .gif name still convert, so the name's format does not have to match the
  // content.
  const QString third = writeTransformImage(files, QStringLiteral("c.gif"), encodedTestImage("PNG"));
  dropFiles(card->dropZone(), {first, broken, third});
  // Started and dropped on without the event loop in between, so the drop surely comes first.
  card->runImageTransform();
  // Taken at once, while the conversion goes on with the images it started with.
  dropFiles(card->dropZone(), {broken});
  EXPECT_EQ(card->dropZone()->lineText(), QStringLiteral("已选择 1 张图片"));
  EXPECT_FALSE(card->result().has_value());
  QTRY_TRUE(card->result().has_value());
  // Three pictures were started and one failed, so two items come back, although the selection now
  // holds a single path.
  ASSERT_EQ(card->result()->items.size(), 2);
  EXPECT_EQ(card->failuresLabel()->text(), QStringLiteral("失败：broken.jpg"));
  EXPECT_TRUE(card->failuresLabel()->isVisible());
  // The row number counts successes, while the number in the file name is the picture's place in
  // the input: c.gif was third, behind the broken one, hence "2" beside "c-3".
  EXPECT_EQ(card->itemList()->item(1)->text(), QStringLiteral("2  c-3.jpg"));
  EXPECT_EQ(toast(), QStringLiteral("已处理 2 张图片。"));
  EXPECT_EQ(card->paths(), QStringList{broken});

  press(card->runButton());
  // A run in which every picture failed still leaves a result, so a value does not mean success;
  // the title, toast and run record tell the failure.
  QTRY_TRUE(card->result().has_value() && !card->running());
  EXPECT_EQ(card->section()->title(), QStringLiteral("处理失败"));
  EXPECT_EQ(card->section()->failureLabel()->text(), QStringLiteral("没有图片处理成功，请确认输入格式。"));
  EXPECT_EQ(toast(), QStringLiteral("图片处理失败，请确认输入格式。"));
  EXPECT_EQ(lastRun(ImageTransformCard::kToolId), std::make_pair(QStringLiteral("failed"), QStringLiteral("没有图片处理成功")));
  EXPECT_FALSE(card->exportButton()->isVisible());
}

TEST_F(FileToolCardTest, ImageTransformOptionsAndResultLayout) {
  auto* card = openFileTool<ImageTransformCard>(ImageTransformCard::kToolId);
  ASSERT_NE(card, nullptr);
  // PNG has no use for the quality setting, so choosing it disables the slider.
  card->formatBox()->setCurrentIndex(card->formatBox()->findData(QStringLiteral("png")));
  Q_EMIT card->formatBox()->activated(card->formatBox()->currentIndex());
  EXPECT_FALSE(card->qualitySlider()->isEnabled());
  // The entry with data 0 means no limit: 3000×2000 stays as it is below, where the default 1920
  // would give 1920×1280.
  card->maxSideBox()->setCurrentIndex(card->maxSideBox()->findData(0));
  Q_EMIT card->maxSideBox()->activated(card->maxSideBox()->currentIndex());
  EXPECT_EQ(card->maxSide(), 0);

  const QString big = writeTransformImage(files, QStringLiteral("big.png"), encodedTestImage("PNG", QSize(3000, 2000)));
  // Blanks around a path are trimmed before the file is looked up.
  card->selectImagesForTransform({QStringLiteral("  ") + big + QStringLiteral(" ")});
  press(card->runButton());
  QTRY_TRUE(card->result().has_value() && !card->running());
  EXPECT_EQ(card->sizesLabel()->text(), QStringLiteral("3000×2000 → 3000×2000"));
  EXPECT_EQ(QFileInfo(card->result()->items[0].outputPath).suffix(), QStringLiteral("png"));

  // The layout follows the window's width once the resize has been handled, so both directions are
  // waited for.
  window.resize(1500, 900);
  QTRY_TRUE(card->resultSideBySide());
  window.resize(900, 900);
  QTRY_TRUE(!card->resultSideBySide());
  // A new selection clears the result; the options stay.
  card->selectImagesForTransform({big});
  EXPECT_FALSE(card->result().has_value());
  EXPECT_EQ(card->section()->title(), QStringLiteral("等待选择图片"));
  EXPECT_EQ(card->format(), QStringLiteral("png"));
}
