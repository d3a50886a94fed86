// The image metadata card: images dropped and inspected (summary and markers), cleaned and
// exported through the buttons' accessible actions, failures, a drop while reading, and the
// two layouts of the section.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>

#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/presentation/file_image_preview_dialog.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/tools/image_metadata/presentation/image_metadata_card.h"
#include "it_tools/ui/file_tool_card_fixture.h"
#include "support/test_images.h"

namespace {

// Takes the folder as an argument because free functions cannot reach the fixture's members. The
// bytes are written as given, whatever the name claims.
QString writeMetadataCardImage(const TempRoot& folder, const QString& name, const QByteArray& bytes) {
  writeFileBytes(folder.file(name), bytes);
  return folder.file(name);
}

// A JPEG with the camera's make, a capture time and a GPS position, set with the exiv2 CLI.
QString writeMetadataCardCameraJpeg(const TempRoot& folder, const QString& name) {
  // The size of 40 × 30 differs from that of the plain image, so the info line shows which of the
  // two is on display.
  const QString path = writeMetadataCardImage(folder, name, encodedTestImage("JPG", QSize(40, 30)));
  // Each change goes in as its own -M command. The latitude reference alone, without coordinates,
  // is enough to raise the GPS marker in the test below.
  const ToolRun run = runTool(QStringLiteral("exiv2"),
                              {QStringLiteral("-M"), QStringLiteral("set Exif.Image.Make Ascii Verdalis"),
                               QStringLiteral("-M"), QStringLiteral("set Exif.Photo.DateTimeOriginal Ascii 2026:01:02 03:04:05"),
                               QStringLiteral("-M"), QStringLiteral("set Exif.GPSInfo.GPSLatitudeRef Ascii N"), path});
  // EXPECT is used since the fatal ASSERT form cannot stand in a function that returns a value.
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  return path;
}

// Keeps the order of the chips: EXIF, GPS, device, capture time. The tests rely on it when they
// take chip 1 as the GPS one.
QStringList metadataChipTexts(const ImageMetadataCard* card) {
  QStringList texts;
  for (const QLabel* chip : card->flagChips()) texts.append(chip->text());
  return texts;
}

}  // namespace

TEST_F(FileToolCardTest, ImagesAreInspectedCleanedPreviewedAndExported) {
  auto* card = openFileTool<ImageMetadataCard>(ImageMetadataCard::kToolId);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->section()->title(), QStringLiteral("等待选择图片"));
  EXPECT_EQ(card->section()->hintLabel()->text(), QStringLiteral("选择图片后会显示 EXIF、GPS、设备和拍摄时间标记。"));
  EXPECT_EQ(card->dropZone()->lineText(), QStringLiteral("拖入一张或多张图片，或点击选择文件"));
  EXPECT_EQ(card->dropZone()->note(), QStringLiteral("仅查看，不修改原图"));
  EXPECT_EQ(card->formatBox()->currentText(), QStringLiteral("JPEG"));
  EXPECT_EQ(card->formatBox()->accessibleName(), QStringLiteral("清理副本格式"));
  EXPECT_EQ(card->cleanButton()->text(), QStringLiteral("移除元数据并生成副本"));
  // With no images chosen there is nothing to clean, and the export button stays hidden until a
  // run has produced copies.
  EXPECT_FALSE(card->cleanButton()->isEnabled());
  EXPECT_FALSE(card->exportButton()->isVisible());

  const QString camera = writeMetadataCardCameraJpeg(files, QStringLiteral("旅行 照片.jpg"));
  const QString plain = writeMetadataCardImage(files, QStringLiteral("a:b.png"), encodedTestImage("PNG", QSize(20, 10)));
  const QString text = files.file(QStringLiteral("notes.txt"));
  writeFileText(text, QStringLiteral("x"));
  // Five entries go in and two stay. The text file and the folder are not images, and the camera
  // path padded with blanks is trimmed to one already taken, so it is dropped as a duplicate.
  dropFiles(card->dropZone(), {camera, text, files.path(), QStringLiteral(" ") + camera + QStringLiteral(" "), plain});
  EXPECT_EQ(card->paths(), (QStringList{camera, plain}));
  EXPECT_EQ(card->dropZone()->lineText(), QStringLiteral("已选择 2 张图片"));
  // The paths are set at once but the images are read in the background, so the items have to be
  // waited for.
  QTRY_EQ(card->items().size(), 2);
  EXPECT_FALSE(card->inspecting());
  EXPECT_EQ(card->dropZone()->note(), QStringLiteral("仅查看，不修改原图"));
  EXPECT_EQ(card->section()->title(), QStringLiteral("图片元数据 1 / 2"));
  EXPECT_EQ(card->nameLabel()->accessibleName(), QStringLiteral("旅行 照片.jpg"));
  EXPECT_EQ(card->infoLabel()->text(),
            QStringLiteral("JPG / 40×30 / ") + formatImageBytes(QFileInfo(camera).size()));
  EXPECT_EQ(metadataChipTexts(card),
            (QStringList{QStringLiteral("EXIF：发现"), QStringLiteral("GPS：发现"), QStringLiteral("设备：发现"),
                         QStringLiteral("拍摄时间：发现")}));
  // The state is also held as a property of the chip, so it can be checked apart from the chip's
  // text.
  EXPECT_TRUE(card->flagChips()[1]->property("found").toBool());
  EXPECT_TRUE(card->summaryView()->toPlainText().startsWith(QStringLiteral("ifd0\n\tMake: Verdalis")))
      << card->summaryView()->toPlainText().toStdString();
  EXPECT_TRUE(card->summaryView()->isReadOnly());
  EXPECT_EQ(card->itemList()->count(), 2);
  EXPECT_EQ(card->itemList()->item(1)->text(), QStringLiteral("2  a:b.png"));
  EXPECT_EQ(card->previewPath(), camera);

  // Changing the row is the only action here; the title, chips, summary and info line must all
  // follow it.
  card->itemList()->setCurrentRow(1);
  EXPECT_EQ(card->section()->title(), QStringLiteral("图片元数据 2 / 2"));
  EXPECT_EQ(metadataChipTexts(card), (QStringList{QStringLiteral("EXIF：无"), QStringLiteral("GPS：无"),
                                                   QStringLiteral("设备：无"), QStringLiteral("拍摄时间：无")}));
  EXPECT_FALSE(card->flagChips()[1]->property("found").toBool());
  EXPECT_EQ(card->summaryView()->toPlainText(), QStringLiteral("未发现可读取的 EXIF 元数据。"));
  EXPECT_EQ(card->infoLabel()->text(), QStringLiteral("PNG / 20×10 / ") + formatImageBytes(QFileInfo(plain).size()));

  card->formatBox()->setCurrentIndex(card->formatBox()->findData(QStringLiteral("png")));
  // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user. The
  // test emits it by hand so that the card takes over the new format.
  Q_EMIT card->formatBox()->activated(card->formatBox()->currentIndex());
  EXPECT_EQ(card->outputFormat(), QStringLiteral("png"));
  press(card->cleanButton());
  // Waits for both conditions, because the button checks below need the card out of its busy state
  // as well as a result.
  QTRY_TRUE(card->result().has_value() && !card->cleaning());
  ASSERT_EQ(card->result()->outputs.size(), 2);
  EXPECT_EQ(QFileInfo(card->result()->outputs[0]).fileName(), QStringLiteral("旅行 照片_clean-1.png"));
  EXPECT_EQ(QFileInfo(card->result()->outputs[1]).fileName(), QStringLiteral("a_b_clean-2.png"));
  EXPECT_EQ(toast(), QStringLiteral("已生成 2 张无元数据副本。"));
  EXPECT_EQ(lastRun(ImageMetadataCard::kToolId),
            std::make_pair(QStringLiteral("success"), QStringLiteral("清理 2 张图片元数据")));
  EXPECT_EQ(card->cleanButton()->text(), QStringLiteral("移除元数据并生成副本"));
  EXPECT_TRUE(card->exportButton()->isVisible());
  EXPECT_FALSE(card->failuresLabel()->isVisible());
  // The preview now shows the cleaned copy of the image shown.
  EXPECT_EQ(card->previewPath(), card->result()->outputs[1]);

  QTest::mouseClick(card->imageLabel(), Qt::LeftButton);
  // QPointer turns null once the dialog is destroyed, so the wait after reject proves that the
  // closed dialog is deleted and not just hidden.
  QPointer<FileImagePreviewDialog> preview;
  QTRY_TRUE((preview = card->window()->findChild<FileImagePreviewDialog*>()) != nullptr);
  EXPECT_EQ(preview->currentPath(), card->result()->outputs[1]);
  preview->reject();
  QTRY_TRUE(preview.isNull());

  // Saved before the export, because afterwards the card's result names the export folder and the
  // run folder could no longer be found through it.
  const QString runFolder = card->result()->outputDirectory;
  // The answer must be in place before the press, which is what asks for the folder.
  answerExportFolder(exports.path());
  press(card->exportButton());
  QTRY_EQ(toast(), QStringLiteral("清理副本已导出。"));
  QTRY_TRUE(!card->exporting());
  // The result now points at the exported copies, and the preview moves along with it.
  EXPECT_EQ(card->result()->outputDirectory, exports.file(QStringLiteral("图片隐私清理结果")));
  EXPECT_EQ(card->result()->outputs[0], exports.file(QStringLiteral("图片隐私清理结果/旅行 照片_clean-1.png")));
  EXPECT_EQ(card->previewPath(), exports.file(QStringLiteral("图片隐私清理结果/a_b_clean-2.png")));
  EXPECT_EQ(exportAccessEnds(), 1);
  // Once the copies are exported the temporary run folder is removed, possibly after the toast, so
  // its absence is polled.
  QTRY_TRUE(!QFileInfo::exists(runFolder));
  // The run folder is gone by now, so this second export takes its files from the first export
  // folder and lands beside it as -2.
  press(card->exportButton());
  QTRY_TRUE(QFileInfo(exports.file(QStringLiteral("图片隐私清理结果-2/a_b_clean-2.png"))).isFile());
  QTRY_TRUE(!card->exporting());
  EXPECT_EQ(card->result()->outputDirectory, exports.file(QStringLiteral("图片隐私清理结果-2")));

  // A new clean leaves the exported copies alone.
  press(card->cleanButton());
  // The result of the last export already has a value, so that alone could end the wait too early.
  // Requiring another folder makes sure that the new run is the one seen.
  QTRY_TRUE(card->result().has_value() && !card->cleaning() &&
            card->result()->outputDirectory != exports.file(QStringLiteral("图片隐私清理结果-2")));
  EXPECT_TRUE(QFileInfo::exists(exports.file(QStringLiteral("图片隐私清理结果-2/旅行 照片_clean-1.png"))));
}

TEST_F(FileToolCardTest, ImageMetadataFailuresAndADropWhileReading) {
  auto* card = openFileTool<ImageMetadataCard>(ImageMetadataCard::kToolId);
  ASSERT_NE(card, nullptr);
  const QString heic = files.file(QStringLiteral("photo.heic"));
  writeFileText(heic, QStringLiteral("x"));
  // The two paths fail for different reasons: the first file exists but its type is not accepted,
  // the second has an accepted suffix but does not exist. With nothing left, the selection stays
  // empty.
  dropFiles(card->dropZone(), {heic, files.file(QStringLiteral("missing.jpg"))});
  EXPECT_EQ(toast(), QStringLiteral("请选择或拖入支持的图片文件。"));
  EXPECT_TRUE(card->paths().isEmpty());

  const QString broken = writeMetadataCardImage(files, QStringLiteral("broken.jpg"), QByteArray("no image"));
  // This file passes the selection by its suffix and fails only when it is decoded, hence a
  // different message from the one above.
  dropFiles(card->dropZone(), {broken});
  QTRY_TRUE(!card->inspecting());
  EXPECT_TRUE(card->items().isEmpty());
  EXPECT_EQ(toast(), QStringLiteral("没有可读取的图片元数据。"));
  EXPECT_EQ(card->section()->title(), QStringLiteral("等待选择图片"));

  const QString first = writeMetadataCardImage(files, QStringLiteral("one.png"), encodedTestImage("PNG"));
  const QString third = writeMetadataCardImage(files, QStringLiteral("three.jpg"), encodedTestImage("JPG"));
  dropFiles(card->dropZone(), {first, broken});
  // Dropped while the first selection is read: the new one is what the card ends up showing.
  dropFiles(card->dropZone(), {first, broken, third});
  // The first selection could give just one item, as broken.jpg is left out, so a count of two can
  // come only from the second drop.
  QTRY_TRUE(!card->inspecting() && card->items().size() == 2);
  EXPECT_EQ(card->items()[1].sourcePath, third);

  press(card->cleanButton());
  QTRY_TRUE(card->result().has_value() && !card->cleaning());
  EXPECT_EQ(card->result()->outputs.size(), 2);
  // The copy is numbered by its place among the chosen paths, where it is third, although it is
  // the second output and the second item shown.
  EXPECT_EQ(QFileInfo(card->result()->outputs[1]).fileName(), QStringLiteral("three_clean-3.jpg"));
  EXPECT_EQ(card->failuresLabel()->text(), QStringLiteral("未清理：broken.jpg"));
  EXPECT_TRUE(card->failuresLabel()->isVisible());
  // The toast counts the copies made, not the images chosen; the failed one appears in the label
  // alone.
  EXPECT_EQ(toast(), QStringLiteral("已生成 2 张无元数据副本。"));
  // The second item is the third image: its own copy is shown, not the second output by place.
  card->showItem(1);
  EXPECT_EQ(card->previewPath(), card->result()->outputs[1]);

  dropFiles(card->dropZone(), {broken});
  // Checked without waiting: a new selection drops the old result at once, so copies of other
  // images cannot be exported by mistake.
  EXPECT_FALSE(card->result().has_value());
  QTRY_TRUE(!card->inspecting());
  // No item could be read, yet the button still starts a run. Cleaning works from the chosen
  // paths, not from the inspected items.
  press(card->cleanButton());
  // A run in which everything fails still leaves a result, so has_value only says that the run
  // ended; success() tells how.
  QTRY_TRUE(card->result().has_value() && !card->cleaning());
  EXPECT_FALSE(card->result()->success());
  EXPECT_EQ(toast(), QStringLiteral("图片元数据清理失败。"));
  EXPECT_EQ(lastRun(ImageMetadataCard::kToolId), std::make_pair(QStringLiteral("failed"), QStringLiteral("没有图片清理成功")));
  EXPECT_FALSE(card->exportButton()->isVisible());
}

TEST_F(FileToolCardTest, ImageMetadataBlocksStandSideBySideOnlyWhenWide) {
  auto* card = openFileTool<ImageMetadataCard>(ImageMetadataCard::kToolId);
  ASSERT_NE(card, nullptr);
  const QString png = writeMetadataCardImage(files, QStringLiteral("x.png"), encodedTestImage("PNG", QSize(300, 200)));
  card->selectImagesForMetadata({png});
  QTRY_EQ(card->items().size(), 1);
  // The layout settles after the resize, so it is polled and not checked straight away.
  window.resize(1600, 900);
  QTRY_TRUE(card->blocksSideBySide());
  EXPECT_EQ(card->itemList()->width(), ImageMetadataCard::kListWidth);
  // The same card is narrowed again, which shows that the layout also switches back. The list
  // trades its fixed width beside the image for a fixed height.
  window.resize(900, 900);
  QTRY_TRUE(!card->blocksSideBySide());
  QTRY_EQ(card->itemList()->height(), ImageMetadataCard::kNarrowListHeight);
}
