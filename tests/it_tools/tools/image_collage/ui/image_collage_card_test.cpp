// The image collage card: images dropped, ordered, built into a preview with its figures,
// previewed and exported twice; the options, broken and oversized builds.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

#include "features/it_tools/presentation/file_image_preview_dialog.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/tools/image_collage/presentation/image_collage_card.h"
#include "it_tools/ui/file_tool_card_fixture.h"
#include "support/test_images.h"

namespace {

QString writeCollageImage(const TempRoot& folder, const QString& name, const QByteArray& bytes) {
  writeFileBytes(folder.file(name), bytes);
  return folder.file(name);
}

void chooseCollageOption(QComboBox* box, const QVariant& value) {
  box->setCurrentIndex(box->findData(value));
  Q_EMIT box->activated(box->currentIndex());
}

QStringList collageRowTexts(const ImageCollageCard* card) {
  QStringList names;
  for (QLabel* label : card->rowNames()) names.append(label->text());
  return names;
}

}  // namespace

TEST_F(FileToolCardTest, TwoDroppedImagesAreJoinedPreviewedReorderedAndExported) {
  auto* card = openFileTool<ImageCollageCard>(ImageCollageCard::kToolId);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->section()->title(), QStringLiteral("等待选择图片"));
  EXPECT_EQ(card->dropZone()->lineText(), QStringLiteral("拖入两张或更多图片，或点击选择文件"));
  EXPECT_FALSE(card->imageList()->isVisibleTo(card));
  EXPECT_FALSE(card->buildButton()->isEnabled());
  EXPECT_FALSE(card->exportButton()->isVisibleTo(card));
  EXPECT_FALSE(card->columnsField()->isVisibleTo(card));
  EXPECT_EQ(card->sizeLabel()->text(), QStringLiteral("统一尺寸"));
  EXPECT_EQ(card->layoutBox()->currentText(), QStringLiteral("纵向长图"));
  EXPECT_EQ(card->sizeBox()->currentText(), QStringLiteral("1080 像素"));
  EXPECT_EQ(card->spacingBox()->currentText(), QStringLiteral("8 像素"));
  EXPECT_EQ(card->backgroundBox()->currentText(), QStringLiteral("白色"));
  EXPECT_EQ(card->formatBox()->currentText(), QStringLiteral("PNG"));

  const QString wide = writeCollageImage(files, QStringLiteral("宽 图.png"), encodedTestImage("PNG", QSize(1000, 500), Qt::red));
  const QString tall = writeCollageImage(files, QStringLiteral("tall.jpg"), encodedTestImage("JPG", QSize(500, 1000), Qt::blue));
  const QString text = files.file(QStringLiteral("notes.txt"));
  writeFileText(text, QStringLiteral("x"));
  dropFiles(card->dropZone(), {wide, text, tall, wide});
  EXPECT_EQ(card->paths(), (QStringList{wide, tall}));
  EXPECT_EQ(card->dropZone()->lineText(), QStringLiteral("已选择 2 张图片"));
  EXPECT_TRUE(card->imageList()->isVisibleTo(card));
  EXPECT_EQ(card->imageList()->height(), ImageCollageCard::kListHeight);
  EXPECT_EQ(collageRowTexts(card), (QStringList{QStringLiteral("宽 图.png"), QStringLiteral("tall.jpg")}));

  press(card->buildButton());
  QTRY_TRUE(card->result().has_value());
  EXPECT_FALSE(card->building());
  EXPECT_EQ(card->section()->title(), QStringLiteral("拼接完成"));
  EXPECT_TRUE(card->section()->showingResult());
  EXPECT_EQ(card->summaryLabel()->text(), QStringLiteral("2 张图片 → 1080×2708"));
  EXPECT_FALSE(card->failuresLabel()->isVisibleTo(card));
  EXPECT_TRUE(card->collageImage()->hasImage());
  EXPECT_EQ(toast(), QStringLiteral("图片拼接完成。"));
  EXPECT_EQ(lastRun(ImageCollageCard::kToolId), std::make_pair(QStringLiteral("success"), QStringLiteral("拼接 2 张图片")));
  EXPECT_TRUE(card->exportButton()->isVisibleTo(card));
  const QString runFolder = card->result()->outputDirectory;
  EXPECT_EQ(QFileInfo(card->result()->outputPath).fileName(), QStringLiteral("collage.png"));

  QTest::mouseClick(card->collageImage(), Qt::LeftButton);
  QPointer<FileImagePreviewDialog> preview;
  QTRY_TRUE((preview = card->window()->findChild<FileImagePreviewDialog*>()) != nullptr);
  EXPECT_EQ(preview->currentPath(), card->result()->outputPath);
  preview->reject();
  QTRY_TRUE(preview.isNull());

  answerExportFolder(exports.path());
  press(card->exportButton());
  QTRY_EQ(toast(), QStringLiteral("拼图已导出。"));
  QTRY_TRUE(!card->exporting());
  EXPECT_EQ(card->result()->outputPath, exports.file(QStringLiteral("collage.png")));
  EXPECT_EQ(card->result()->outputDirectory, exports.path());
  EXPECT_EQ(card->summaryLabel()->text(), QStringLiteral("2 张图片 → 1080×2708"));
  QTRY_TRUE(!QFileInfo::exists(runFolder));
  press(card->exportButton());
  QTRY_TRUE(QFileInfo(exports.file(QStringLiteral("collage-2.png"))).isFile());
  QTRY_TRUE(!card->exporting());
  EXPECT_EQ(card->result()->outputPath, exports.file(QStringLiteral("collage-2.png")));
  EXPECT_EQ(exportAccessEnds(), 2);

  // Reordering: the ends cannot move outwards; a move clears the result.
  QList<QToolButton*> up = card->rowButtons(QStringLiteral("上移"));
  QList<QToolButton*> down = card->rowButtons(QStringLiteral("下移"));
  ASSERT_EQ(up.size(), 2);
  EXPECT_FALSE(up[0]->isEnabled());
  EXPECT_TRUE(up[1]->isEnabled());
  EXPECT_TRUE(down[0]->isEnabled());
  EXPECT_FALSE(down[1]->isEnabled());
  press(down[0]);
  QTRY_EQ(card->paths(), (QStringList{tall, wide}));
  EXPECT_EQ(collageRowTexts(card), (QStringList{QStringLiteral("tall.jpg"), QStringLiteral("宽 图.png")}));
  EXPECT_FALSE(card->result().has_value());
  EXPECT_EQ(card->section()->title(), QStringLiteral("等待选择图片"));
  card->moveCollageImage(1, 1);
  card->moveCollageImage(-1, 1);
  EXPECT_EQ(card->paths(), (QStringList{tall, wide}));
  press(card->rowButtons(QStringLiteral("上移"))[1]);
  QTRY_EQ(card->paths(), (QStringList{wide, tall}));
  // The exported files stay where they went.
  EXPECT_TRUE(QFileInfo::exists(exports.file(QStringLiteral("collage.png"))));

  press(card->rowButtons(QStringLiteral("移除"))[0]);
  QTRY_EQ(card->paths(), (QStringList{tall}));
  EXPECT_FALSE(card->buildButton()->isEnabled());
  dropFiles(card->dropZone(), {tall});
  EXPECT_EQ(card->paths(), (QStringList{tall}));
  press(card->clearButton());
  QTRY_TRUE(card->paths().isEmpty());
  EXPECT_FALSE(card->imageList()->isVisibleTo(card));
}

TEST_F(FileToolCardTest, TheGridOptionsApplyToTheNextBuildAndTheResultFollowsTheWidth) {
  auto* card = openFileTool<ImageCollageCard>(ImageCollageCard::kToolId);
  ASSERT_NE(card, nullptr);
  card->window()->resize(1500, 1000);
  const QString a = writeCollageImage(files, QStringLiteral("a.png"), encodedTestImage("PNG", QSize(1000, 500), Qt::red));
  const QString b = writeCollageImage(files, QStringLiteral("b.png"), encodedTestImage("PNG", QSize(500, 1000), Qt::green));
  const QString c = writeCollageImage(files, QStringLiteral("c.png"), encodedTestImage("PNG", QSize(800, 800), Qt::blue));
  card->selectImagesForCollage({a, b, c});
  chooseCollageOption(card->layoutBox(), QStringLiteral("grid"));
  EXPECT_TRUE(card->columnsField()->isVisibleTo(card));
  EXPECT_EQ(card->sizeLabel()->text(), QStringLiteral("单元格尺寸"));
  EXPECT_EQ(card->sizeBox()->accessibleName(), QStringLiteral("单元格尺寸"));
  chooseCollageOption(card->sizeBox(), 720);
  chooseCollageOption(card->spacingBox(), 16);
  chooseCollageOption(card->backgroundBox(), QStringLiteral("transparent"));
  chooseCollageOption(card->formatBox(), QStringLiteral("jpg"));
  press(card->buildButton());
  EXPECT_FALSE(card->layoutBox()->isEnabled());
  QTRY_TRUE(card->result().has_value());
  EXPECT_TRUE(card->layoutBox()->isEnabled());
  EXPECT_EQ(card->summaryLabel()->text(), QStringLiteral("3 张图片 → 1456×1456"));
  EXPECT_EQ(QFileInfo(card->result()->outputPath).fileName(), QStringLiteral("collage.jpg"));
  const QImage jpeg(card->result()->outputPath);
  EXPECT_GT(qRed(jpeg.pixel(1200, 1200)), 245);  // the empty fourth cell: transparent became white
  EXPECT_GT(qBlue(jpeg.pixel(1200, 1200)), 245);
  // A choice made after the build leaves its result alone.
  chooseCollageOption(card->columnsBox(), 3);
  EXPECT_TRUE(card->result().has_value());
  EXPECT_EQ(card->columns(), 3);

  QTRY_TRUE(card->section()->width() >= ImageCollageCard::kWideResultWidth && card->resultSideBySide());
  card->window()->resize(760, 1000);
  QTRY_TRUE(card->section()->width() < ImageCollageCard::kWideResultWidth && !card->resultSideBySide());
}

TEST_F(FileToolCardTest, BrokenImagesAreListedAndAnOversizedCollageFailsWhole) {
  auto* card = openFileTool<ImageCollageCard>(ImageCollageCard::kToolId);
  ASSERT_NE(card, nullptr);
  const QString good = writeCollageImage(files, QStringLiteral("good.png"), encodedTestImage("PNG", QSize(100, 1000), Qt::red));
  const QString broken = writeCollageImage(files, QStringLiteral("坏.png"), QByteArray("not an image"));
  const QString broken2 = writeCollageImage(files, QStringLiteral("bad.gif"), QByteArray("nor this"));

  card->selectImagesForCollage({broken, good});
  chooseCollageOption(card->sizeBox(), 720);
  press(card->buildButton());
  QTRY_TRUE(card->result().has_value());
  EXPECT_EQ(card->summaryLabel()->text(), QStringLiteral("1 张图片 → 720×7200"));
  EXPECT_TRUE(card->failuresLabel()->isVisibleTo(card));
  EXPECT_EQ(card->failuresLabel()->text(), QStringLiteral("未处理：坏.png"));
  EXPECT_EQ(lastRun(ImageCollageCard::kToolId), std::make_pair(QStringLiteral("success"), QStringLiteral("拼接 1 张图片")));

  card->clearCollageImages();
  card->selectImagesForCollage({broken, broken2});
  press(card->buildButton());
  QTRY_TRUE(card->result().has_value());
  EXPECT_EQ(card->section()->title(), QStringLiteral("拼接失败"));
  EXPECT_EQ(card->section()->failureLabel()->text(), QStringLiteral("没有图片拼接成功，请确认输入格式。"));
  EXPECT_EQ(toast(), QStringLiteral("图片拼接失败，请确认输入格式。"));
  EXPECT_EQ(lastRun(ImageCollageCard::kToolId), std::make_pair(QStringLiteral("failed"), QStringLiteral("没有图片可拼接")));
  EXPECT_FALSE(card->exportButton()->isVisibleTo(card));

  // Two 1440 × 14400 strips pass WebP's 16383 rows: the build fails as a whole.
  card->clearCollageImages();
  card->selectImagesForCollage({good});
  chooseCollageOption(card->sizeBox(), 1440);
  const QString good2 = writeCollageImage(files, QStringLiteral("good2.png"), encodedTestImage("PNG", QSize(100, 1000), Qt::blue));
  card->selectImagesForCollage({good2});
  chooseCollageOption(card->formatBox(), QStringLiteral("webp"));
  press(card->buildButton());
  // Two large strips: under the sanitizers on a busy machine this build takes far longer than the
  // usual wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !card->building(); }, 60000));
  QTRY_EQ(toast(), QStringLiteral("图片拼接失败，请确认输入格式。"));
  EXPECT_FALSE(card->result().has_value());
  EXPECT_EQ(card->section()->title(), QStringLiteral("等待选择图片"));
  EXPECT_EQ(lastRun(ImageCollageCard::kToolId), std::make_pair(QStringLiteral("failed"), QStringLiteral("没有图片可拼接")));
}
