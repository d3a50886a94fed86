#include <QImage>
#include <QImageReader>

#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/tools/image_collage/image_collage_builder.h"
#include "support/env_guard.h"
#include "support/test_images.h"
#include "support/test_support.h"

namespace {

// Sets the collage memory budget for one scope.
class CollageBudgetGuard {
 public:
  explicit CollageBudgetGuard(qint64 bytes) : old_(ImageCollageBuilder::memoryBudget()) {
    ImageCollageBuilder::setMemoryBudget(bytes);
  }
  ~CollageBudgetGuard() { ImageCollageBuilder::setMemoryBudget(old_); }

 private:
  qint64 old_;
};

QImage collageOutput(const ImageCollageResult& result) {
  QImageReader reader(result.outputPath);
  reader.setAutoTransform(false);
  return reader.read().convertToFormat(QImage::Format_ARGB32);
}

class ImageCollageToolTest : public ::testing::Test {
 protected:
  ImageCollageToolTest()
      : tmpGuard_("TMPDIR", tmp_.path().toUtf8()), runtimeGuard_("XDG_RUNTIME_DIR", tmp_.path().toUtf8()) {}

  QString writeImage(const QString& name, const QByteArray& bytes) {
    writeFileBytes(work_.file(name), bytes);
    return work_.file(name);
  }
  // A solid picture of a size and colour, PNG unless said.
  QString solid(const QString& name, QSize size, QColor color, const char* format = "PNG") {
    return writeImage(name, encodedTestImage(format, size, color));
  }
  ImageCollageResult build(const QStringList& paths, const QString& layout, int size, int columns, int spacing,
                           const QString& background = QStringLiteral("white"), const QString& format = QStringLiteral("png")) {
    return await(ImageCollageBuilder::build(paths, layout, size, columns, spacing, background, format));
  }

  TempRoot tmp_;
  TempRoot work_;
  EnvGuard tmpGuard_;
  EnvGuard runtimeGuard_;
};

}  // namespace

TEST(ImageCollagePlans, StripsAndGridsPlaceEachImage) {
  const auto options = [](const char* layout, int size, int columns, int spacing) {
    return ImageCollageOptions::normalized(QString::fromLatin1(layout), size, columns, spacing, QStringLiteral("white"),
                                           QStringLiteral("png"));
  };
  const QList<QSize> pair = {QSize(1000, 500), QSize(500, 1000)};
  struct Case {
    const char* name;
    ImageCollageOptions options;
    QList<QSize> sizes;
    qint64 width;
    qint64 height;
    QList<QRect> placements;
  };
  const QList<Case> cases = {
      {"vertical", options("vertical", 1080, 2, 8), pair, 1080, 2708, {QRect(0, 0, 1080, 540), QRect(0, 548, 1080, 2160)}},
      {"horizontal", options("horizontal", 1080, 2, 8), pair, 2708, 1080, {QRect(0, 0, 2160, 1080), QRect(2168, 0, 540, 1080)}},
      {"grid", options("grid", 720, 2, 16), {QSize(1000, 500), QSize(500, 1000), QSize(800, 800)}, 1456, 1456,
       {QRect(0, 180, 720, 360), QRect(916, 0, 360, 720), QRect(0, 736, 720, 720)}},
      {"grid wider than its images", options("grid", 100, 4, 10), pair, 430, 100, {QRect(0, 25, 100, 50), QRect(135, 0, 50, 100)}},
      {"halves round away from zero", options("vertical", 5, 2, 0), {QSize(4, 2)}, 5, 3, {QRect(0, 0, 5, 3)}},
      {"a sliver keeps one row", options("vertical", 10, 2, 0), {QSize(100000, 1)}, 10, 1, {QRect(0, 0, 10, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImageCollagePlan plan = ImageCollageBuilder::plan(c.options, c.sizes);
    EXPECT_EQ(plan.canvasWidth, c.width);
    EXPECT_EQ(plan.canvasHeight, c.height);
    EXPECT_EQ(plan.placements, c.placements);
  }
}

TEST(ImageCollagePlans, OptionsAreClampedAndUnknownValuesFallBack) {
  const ImageCollageOptions wild = ImageCollageOptions::normalized(QStringLiteral("grid"), 5000, 12, -5,
                                                                   QStringLiteral("transparent"), QStringLiteral("gif"));
  EXPECT_EQ(wild.size, 4096);
  EXPECT_EQ(wild.columns, 8);
  EXPECT_EQ(wild.spacing, 0);
  EXPECT_EQ(wild.format, QStringLiteral("png"));
  EXPECT_EQ(wild.background, QStringLiteral("transparent"));
  const ImageCollageOptions jpeg = ImageCollageOptions::normalized(QStringLiteral("diagonal"), 0, 0, 200,
                                                                   QStringLiteral("transparent"), QStringLiteral("jpg"));
  EXPECT_EQ(jpeg.layout, QStringLiteral("vertical"));
  EXPECT_EQ(jpeg.size, 1);
  EXPECT_EQ(jpeg.spacing, 80);
  EXPECT_EQ(jpeg.background, QStringLiteral("white"));
  EXPECT_EQ(ImageCollageBuilder::backgroundColor(QStringLiteral("black")), qRgba(0, 0, 0, 255));
  EXPECT_EQ(ImageCollageBuilder::backgroundColor(QStringLiteral("transparent")), qRgba(0, 0, 0, 0));
  EXPECT_EQ(ImageCollageBuilder::backgroundColor(QStringLiteral("pink")), qRgba(255, 255, 255, 255));
}

TEST_F(ImageCollageToolTest, AVerticalStripIsWrittenWithItsGapsAndFigures) {
  const QString wide = solid(QStringLiteral("宽 图.png"), QSize(1000, 500), Qt::red);
  const QString tall = solid(QStringLiteral("tall.jpg"), QSize(500, 1000), Qt::blue, "JPG");
  const ImageCollageResult result = build({wide, tall}, QStringLiteral("vertical"), 1080, 2, 8, QStringLiteral("black"));
  ASSERT_TRUE(result.success());
  EXPECT_EQ(result.outputPath, result.outputDirectory + QStringLiteral("/collage.png"));
  EXPECT_EQ(QFileInfo(result.outputDirectory).absolutePath(), ImageCollageBuilder::temporaryOutputRoot());
  EXPECT_TRUE(ImageCollageBuilder::temporaryOutputRoot().startsWith(tmp_.path()));
  EXPECT_EQ(result.width, 1080);
  EXPECT_EQ(result.height, 2708);
  EXPECT_EQ(result.inputCount, 2);
  EXPECT_TRUE(result.failures.isEmpty());
  const QImage out = collageOutput(result);
  ASSERT_EQ(out.size(), QSize(1080, 2708));
  EXPECT_EQ(out.pixel(500, 539), qRgb(255, 0, 0));
  EXPECT_EQ(out.pixel(500, 544), qRgb(0, 0, 0));
  EXPECT_GT(qBlue(out.pixel(500, 548)), 240);
  EXPECT_LT(qRed(out.pixel(500, 548)), 10);
  EXPECT_GT(qBlue(out.pixel(500, 2707)), 240);
}

TEST_F(ImageCollageToolTest, AGridLetterboxesEachImageInItsCellAndLeavesEmptyCellsBackground) {
  const QString a = solid(QStringLiteral("a.png"), QSize(1000, 500), Qt::red);
  const QString b = solid(QStringLiteral("b.png"), QSize(500, 1000), Qt::green);
  const QString c = solid(QStringLiteral("c.png"), QSize(800, 800), Qt::blue);
  const ImageCollageResult result = build({a, b, c}, QStringLiteral("grid"), 720, 2, 16, QStringLiteral("transparent"));
  ASSERT_TRUE(result.success());
  EXPECT_EQ(QSize(result.width, result.height), QSize(1456, 1456));
  const QImage out = collageOutput(result);
  EXPECT_EQ(out.pixel(0, 179), qRgba(0, 0, 0, 0));
  EXPECT_EQ(out.pixel(0, 180), qRgb(255, 0, 0));
  EXPECT_EQ(out.pixel(719, 539), qRgb(255, 0, 0));
  EXPECT_EQ(out.pixel(915, 0), qRgba(0, 0, 0, 0));
  EXPECT_EQ(out.pixel(916, 0), qRgb(0, 255, 0));
  EXPECT_EQ(out.pixel(0, 736), qRgb(0, 0, 255));
  EXPECT_EQ(out.pixel(1000, 1000), qRgba(0, 0, 0, 0));  // the fourth cell
}

TEST_F(ImageCollageToolTest, TransparencyBlendsOverTheBackgroundAndTurnsWhiteInJpeg) {
  QImage half(QSize(10, 10), QImage::Format_ARGB32);
  half.fill(qRgba(255, 0, 0, 128));
  const QString halfPath = work_.file(QStringLiteral("half.png"));
  ASSERT_TRUE(half.save(halfPath));
  const QString clearPath = solid(QStringLiteral("opaque.png"), QSize(10, 10), Qt::blue);

  const ImageCollageResult black = build({halfPath, clearPath}, QStringLiteral("horizontal"), 10, 2, 4, QStringLiteral("black"));
  const QImage blended = collageOutput(black);
  EXPECT_EQ(blended.pixel(5, 5), qRgb(128, 0, 0));
  EXPECT_EQ(blended.pixel(12, 5), qRgb(0, 0, 0));

  const ImageCollageResult clear = build({halfPath, clearPath}, QStringLiteral("horizontal"), 10, 2, 4, QStringLiteral("transparent"));
  const QImage kept = collageOutput(clear);
  EXPECT_EQ(kept.pixel(5, 5), qRgba(255, 0, 0, 128));
  EXPECT_EQ(qAlpha(kept.pixel(12, 5)), 0);

  const ImageCollageResult jpeg =
      build({halfPath, clearPath}, QStringLiteral("horizontal"), 10, 2, 4, QStringLiteral("transparent"), QStringLiteral("jpg"));
  EXPECT_EQ(QFileInfo(jpeg.outputPath).fileName(), QStringLiteral("collage.jpg"));
  const QImage white = collageOutput(jpeg);
  EXPECT_GT(qRed(white.pixel(12, 5)), 245);
  EXPECT_GT(qGreen(white.pixel(12, 5)), 245);
  EXPECT_GT(qBlue(white.pixel(12, 5)), 245);
  EXPECT_GT(qGreen(white.pixel(3, 3)), 100);  // half red over white is pink

  const ImageCollageResult webp =
      build({halfPath, clearPath}, QStringLiteral("horizontal"), 10, 2, 4, QStringLiteral("transparent"), QStringLiteral("webp"));
  EXPECT_EQ(QFileInfo(webp.outputPath).fileName(), QStringLiteral("collage.webp"));
  EXPECT_LT(qAlpha(collageOutput(webp).pixel(12, 5)), 20);
}

TEST_F(ImageCollageToolTest, BrokenImagesAreSkippedOneByOneAndAnUprightSizeCounts) {
  const QString photo = solid(QStringLiteral("photo.jpg"), QSize(40, 30), Qt::gray, "JPG");
  const ToolRun run = setExifTags(photo, {QStringLiteral("set Exif.Image.Orientation Short 6")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QString broken = writeImage(QStringLiteral("坏 图.png"), QByteArray("not an image"));
  const QString missing = work_.file(QStringLiteral("gone.png"));
  const ImageCollageResult result = build({broken, photo, missing}, QStringLiteral("vertical"), 60, 2, 8);
  ASSERT_TRUE(result.success());
  EXPECT_EQ(result.inputCount, 1);
  EXPECT_EQ(result.failures, (QStringList{QStringLiteral("坏 图.png"), QStringLiteral("gone.png")}));
  EXPECT_EQ(QSize(result.width, result.height), QSize(60, 80));

  const ImageCollageResult none = build({broken, missing}, QStringLiteral("grid"), 60, 2, 8);
  EXPECT_FALSE(none.success());
  EXPECT_EQ(none.inputCount, 0);
  EXPECT_EQ(QSize(none.width, none.height), QSize(0, 0));
  EXPECT_EQ(none.failures.size(), 2);
  EXPECT_TRUE(folderEntries(none.outputDirectory).isEmpty());
}

// Large JPEGs are decoded at a reduced scale: each cell still shows its photo upright, close
// to the photo decoded whole and scaled down.
TEST_F(ImageCollageToolTest, LargeJpegCellsMatchTheirPhotosDecodedWhole) {
  // Four coloured quadrants over a gradient: a cell turned or mirrored, blank or shifted is far off.
  QImage photo(1600, 1200, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y) {
    for (int x = 0; x < photo.width(); ++x) {
      const int quadrant = (x < 800 ? 0 : 1) + (y < 600 ? 0 : 2);
      const QRgb base[] = {qRgb(220, 40, 40), qRgb(40, 200, 60), qRgb(40, 60, 220), qRgb(230, 220, 40)};
      const int shade = (x + y) * 60 / 2800;
      photo.setPixel(x, y, qRgb(qMax(0, qRed(base[quadrant]) - shade), qMax(0, qGreen(base[quadrant]) - shade),
                                qMax(0, qBlue(base[quadrant]) - shade)));
    }
  }
  const QString plain = work_.file(QStringLiteral("plain.jpg"));
  ASSERT_TRUE(photo.save(plain, "JPG", 92));
  const QString turned = work_.file(QStringLiteral("turned.jpg"));
  ASSERT_TRUE(photo.save(turned, "JPG", 92));
  const ToolRun run = setExifTags(turned, {QStringLiteral("set Exif.Image.Orientation Short 6")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

  const ImageCollageResult result = build({plain, turned, plain}, QStringLiteral("grid"), 300, 3, 10);
  ASSERT_TRUE(result.success());
  EXPECT_EQ(result.inputCount, 3);
  EXPECT_EQ(QSize(result.width, result.height), QSize(920, 300));
  const QImage out = collageOutput(result);
  ASSERT_EQ(out.size(), QSize(920, 300));

  struct Cell {
    const char* name;
    QRect at;
    QImage reference;
  };
  const QImage upright = photo.transformed(QTransform().rotate(90));
  const std::vector<Cell> cells = {
      {"plain", QRect(0, 37, 300, 225), photo.scaled(300, 225, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)},
      {"turned", QRect(310 + 37, 0, 225, 300), upright.scaled(225, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)},
      {"plain again", QRect(620, 37, 300, 225), photo.scaled(300, 225, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)},
  };
  for (const Cell& cell : cells) {
    SCOPED_TRACE(cell.name);
    qint64 difference = 0;
    int far = 0;
    for (int y = 0; y < cell.at.height(); ++y) {
      for (int x = 0; x < cell.at.width(); ++x) {
        const QRgb got = out.pixel(cell.at.x() + x, cell.at.y() + y);
        const QRgb want = cell.reference.pixel(x, y);
        const int d = std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) +
                      std::abs(qBlue(got) - qBlue(want));
        difference += d;
        far += d > 60 ? 1 : 0;
      }
    }
    const qint64 pixels = qint64(cell.at.width()) * cell.at.height();
    // Only along the quadrants' edges may a pixel fall on the other side.
    EXPECT_LT(difference / pixels, 12);
    EXPECT_LT(far, pixels / 50);
  }
  // The letterbox around the cells stays background.
  EXPECT_EQ(out.pixel(150, 10), qRgb(255, 255, 255));
  EXPECT_EQ(out.pixel(305, 150), qRgb(255, 255, 255));
}

TEST_F(ImageCollageToolTest, ACanvasTooLargeForTheFormatOrForMemoryFailsTheWholeBuild) {
  const QString tall = solid(QStringLiteral("tall.png"), QSize(100, 1000), Qt::red);
  const QString sliver = solid(QStringLiteral("sliver.png"), QSize(10, 1000), Qt::red);
  // Two 1080 × 10800 strips: past WebP's 16383 rows, within JPEG's 65535.
  EXPECT_THROW(build({tall, tall}, QStringLiteral("vertical"), 1080, 2, 8, QStringLiteral("white"), QStringLiteral("webp")),
               ImageCollageTooLarge);
  // Strips that fit the budget together but leave no room for the canvas; strips that do not
  // fit together (the second waits for the first, then is refused); a broken image between.
  const QString broken = writeImage(QStringLiteral("broken.png"), QByteArray("not an image"));
  for (const qint64 strips : {qint64(4), qint64(3)}) {
    const CollageBudgetGuard budget(qint64(1080) * 10800 * 4 * strips / 2);
    EXPECT_THROW(build({tall, tall}, QStringLiteral("vertical"), 1080, 2, 8), ImageCollageTooLarge) << strips;
    EXPECT_THROW(build({tall, broken, tall}, QStringLiteral("vertical"), 1080, 2, 8), ImageCollageTooLarge) << strips;
  }
  // One strip alone, 4096 × 409600, is refused before anything that size is made.
  EXPECT_THROW(build({sliver, tall}, QStringLiteral("vertical"), 4096, 2, 8), ImageCollageTooLarge);
}

TEST_F(ImageCollageToolTest, ExportsTakeTheNextFreeName) {
  const QString a = solid(QStringLiteral("a.png"), QSize(20, 10), Qt::red);
  const ImageCollageResult result = build({a, a}, QStringLiteral("vertical"), 20, 2, 0);
  ASSERT_TRUE(result.success());
  const QString target = tmp_.file(QStringLiteral("exports"));
  QDir().mkpath(target);
  const QString first = await(ImageCollageBuilder::exportTo(result.outputPath, target));
  const QString second = await(ImageCollageBuilder::exportTo(result.outputPath, target));
  EXPECT_EQ(first, target + QStringLiteral("/collage.png"));
  EXPECT_EQ(second, target + QStringLiteral("/collage-2.png"));
  EXPECT_EQ(readFileBytes(second), readFileBytes(result.outputPath));
  const ImageCollageResult exported = ImageCollageBuilder::exportedResult(result, second);
  EXPECT_EQ(exported.outputDirectory, target);
  EXPECT_EQ(exported.outputPath, second);
  EXPECT_EQ(exported.inputCount, result.inputCount);
  EXPECT_THROW(await(ImageCollageBuilder::exportTo(tmp_.file(QStringLiteral("missing.png")), target)), std::runtime_error);
}

TEST_F(ImageCollageToolTest, ClearingDeletesThePreviousRunFolderOnly) {
  const QString a = solid(QStringLiteral("a.png"), QSize(20, 10), Qt::red);
  const ImageCollageResult first = build({a, a}, QStringLiteral("vertical"), 20, 2, 0);
  const ImageCollageResult second = build({a, a}, QStringLiteral("vertical"), 20, 2, 0);
  const QString outside = tmp_.file(QStringLiteral("keep"));
  QDir().mkpath(outside);
  await(ImageCollageBuilder::clearTemporaryOutputs(first.outputDirectory));
  await(ImageCollageBuilder::clearTemporaryOutputs(outside));
  EXPECT_FALSE(QFileInfo::exists(first.outputDirectory));
  EXPECT_TRUE(QFileInfo::exists(second.outputPath));
  EXPECT_TRUE(QFileInfo::exists(outside));
}
