// The image palette card: an image dropped, its colours extracted and shown as swatches, one
// colour and the CSS variables copied; unsupported, invisible and broken images.
#include <QClipboard>
#include <QImage>
#include <QLabel>

#include "features/it_tools/presentation/file_image_preview_dialog.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/tools/image_palette/presentation/image_palette_card.h"
#include "it_tools/ui/file_tool_card_fixture.h"
#include "support/test_images.h"

namespace {

// A failed save is recorded as a test failure, but the path is returned all the same, so the
// calling test goes on.
QString writePaletteImage(const TempRoot& folder, const QString& name, const QImage& image) {
  EXPECT_TRUE(image.save(folder.file(name), "PNG"));
  return folder.file(name);
}

// Three quarters white, the first two columns blue.
QImage paletteTwoColourImage() {
  QImage image(QSize(8, 8), QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int y = 0; y < 8; ++y) {
    // 51, 102 and 204 are multiples of 17, so the palette's coarser colour levels leave them exact
    // and the swatch reads #3366CC. The two columns make up 16 of 64 pixels, hence 25.0%.
    for (int x = 0; x < 2; ++x) image.setPixel(x, y, qRgb(51, 102, 204));
  }
  return image;
}

}  // namespace

// Walks through one session on a single card: each step starts from the state the step before it
// left, so their order matters.
TEST_F(FileToolCardTest, APaletteIsExtractedShownAndCopied) {
  auto* card = openFileTool<ImagePaletteCard>(ImagePaletteCard::kToolId);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->section()->title(), QStringLiteral("等待选择图片"));
  EXPECT_EQ(card->dropZone()->lineText(), QStringLiteral("拖入一张图片，或点击选择文件"));
  EXPECT_FALSE(card->extractButton()->isEnabled());

  const QString text = files.file(QStringLiteral("notes.txt"));
  writeFileText(text, QStringLiteral("x"));
  // A file of an unsupported type brings a message and leaves the card without a path, so
  // extraction stays out of reach.
  dropFiles(card->dropZone(), {text});
  EXPECT_EQ(toast(), QStringLiteral("请选择或拖入支持的图片文件。"));
  EXPECT_TRUE(card->path().isEmpty());

  const QString two = writePaletteImage(files, QStringLiteral("双 色.png"), paletteTwoColourImage());
  // This image serves only as a second supported file in the drop; its pixels are not looked at.
  const QString other = writePaletteImage(files, QStringLiteral("other.png"), QImage(QSize(2, 2), QImage::Format_RGB32));
  // Of several dropped files the card takes the first, and the drop zone shows its name without
  // the folder.
  dropFiles(card->dropZone(), {two, other});
  EXPECT_EQ(card->path(), two);
  EXPECT_EQ(card->dropZone()->lineText(), QStringLiteral("双 色.png"));
  ASSERT_TRUE(card->extractButton()->isEnabled());

  press(card->extractButton());
  // Extraction runs asynchronously, so the test polls until the result arrives before it looks at
  // the texts that depend on it.
  QTRY_TRUE(card->result().has_value());
  EXPECT_FALSE(card->extracting());
  EXPECT_EQ(card->extractButton()->text(), QStringLiteral("提取主色"));
  EXPECT_EQ(card->section()->title(), QStringLiteral("8×8 调色板"));
  EXPECT_EQ(toast(), QStringLiteral("图片调色板已提取。"));
  // A successful extraction is recorded as a run whose summary counts the swatches.
  EXPECT_EQ(lastRun(ImagePaletteCard::kToolId), std::make_pair(QStringLiteral("success"), QStringLiteral("提取 2 个主色")));
  const QList<ImagePaletteSwatch*> swatches = card->swatches();
  ASSERT_EQ(swatches.size(), 2);
  EXPECT_EQ(swatches[0]->hexLabel()->text(), QStringLiteral("#FFFFFF"));
  EXPECT_EQ(swatches[1]->hexLabel()->text(), QStringLiteral("#3366CC"));
  EXPECT_EQ(swatches[1]->rgbLabel()->text(), QStringLiteral("RGB(51, 102, 204) · 25.0%"));
  EXPECT_EQ(swatches[1]->width(), ImagePaletteSwatch::kWidth);
  // Compares two conditions instead of fixing one: the preview exists exactly when the section is
  // wide enough, whatever width the window got here.
  EXPECT_EQ(card->preview() != nullptr, card->section()->width() >= ImagePaletteCard::kPreviewWidth);

  // Pressing a swatch copies its hex text alone, without the RGB values or the share.
  press(swatches[1]);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("#3366CC"));
  EXPECT_EQ(toast(), QStringLiteral("#3366CC 已复制。"));
  press(card->copyCssButton());
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("--palette-1: #FFFFFF;\n--palette-2: #3366CC;"));
  EXPECT_EQ(toast(), QStringLiteral("CSS 变量已复制。"));
}

TEST_F(FileToolCardTest, ThePaletteSourceShowsOnAWideCardAndOpensThePreview) {
  auto* card = openFileTool<ImagePaletteCard>(ImagePaletteCard::kToolId);
  ASSERT_NE(card, nullptr);
  // Wide enough for the section to reach the preview width; the layout follows later, hence the
  // polling below.
  card->window()->resize(1500, 900);
  const QString two = writePaletteImage(files, QStringLiteral("two.png"), paletteTwoColourImage());
  // Selects the file directly, without passing through the drop zone.
  card->selectImageForPalette(two);
  press(card->extractButton());
  QTRY_TRUE(card->result().has_value());
  QTRY_TRUE(card->section()->width() >= ImagePaletteCard::kPreviewWidth);
  QTRY_TRUE(card->preview() != nullptr);
  // The swatches stand below the source image, never under it.
  const auto swatchesBelowPreview = [card] {
    const QList<ImagePaletteSwatch*> shown = card->swatches();
    return card->preview() && !shown.isEmpty() &&
           shown[0]->mapTo(card, QPoint(0, 0)).y() >= card->preview()->mapTo(card, QPoint(0, card->preview()->height())).y();
  };
  QTRY_TRUE(swatchesBelowPreview());
  QTest::mouseClick(card->preview(), Qt::LeftButton);
  // A QPointer turns null when its object is destroyed, so the later isNull check proves that the
  // closed dialog was deleted and not just hidden.
  QPointer<FileImagePreviewDialog> preview;
  QTRY_TRUE((preview = card->window()->findChild<FileImagePreviewDialog*>()) != nullptr);
  EXPECT_EQ(preview->currentPath(), two);
  preview->reject();
  QTRY_TRUE(preview.isNull());

  // Narrowing the window removes the preview, but the result and its two swatches must stay.
  card->window()->resize(700, 900);
  QTRY_TRUE(card->section()->width() < ImagePaletteCard::kPreviewWidth);
  QTRY_TRUE(card->preview() == nullptr);
  EXPECT_EQ(card->swatches().size(), 2);
}

TEST_F(FileToolCardTest, AnInvisibleOrBrokenImageFailsWithoutARun) {
  auto* card = openFileTool<ImagePaletteCard>(ImagePaletteCard::kToolId);
  ASSERT_NE(card, nullptr);
  QImage clear(QSize(6, 6), QImage::Format_ARGB32);
  // The image is valid and can be decoded, but has no visible pixel to take a colour from.
  clear.fill(Qt::transparent);
  const QString invisible = writePaletteImage(files, QStringLiteral("clear.png"), clear);
  const QString broken = files.file(QStringLiteral("broken.jpg"));
  writeFileBytes(broken, QByteArray("not a jpeg"));
  // Taken before the failures, so that comparing with it afterwards shows that they recorded no
  // run.
  const auto runBefore = lastRun(ImagePaletteCard::kToolId);
  // One file fails after decoding and the other during it, yet the card shows the same message and
  // returns to its waiting title for both.
  for (const QString& path : {invisible, broken}) {
    SCOPED_TRACE(path.toStdString());
    card->selectImageForPalette(path);
    press(card->extractButton());
    QTRY_TRUE(!card->extracting());
    EXPECT_FALSE(card->result().has_value());
    EXPECT_EQ(card->section()->title(), QStringLiteral("等待选择图片"));
    // The message is polled for because it may appear after extracting has already turned false.
    QTRY_EQ(toast(), QStringLiteral("图片颜色提取失败，请确认输入格式。"));
    EXPECT_EQ(lastRun(ImagePaletteCard::kToolId), runBefore);
  }
  // A file removed behind the card's back fails the same way.
  const QString gone = writePaletteImage(files, QStringLiteral("gone.png"), paletteTwoColourImage());
  card->selectImageForPalette(gone);
  // The file is removed between selection and extraction, so the card still holds a path that no
  // longer leads anywhere.
  QFile::remove(gone);
  press(card->extractButton());
  QTRY_TRUE(!card->extracting());
  EXPECT_FALSE(card->result().has_value());
}
