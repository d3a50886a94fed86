/*
 * Runs the image transformer, palette extractor, metadata cleaner and collage builder on one 8064
 * × 6048 photo and on a JPEG whose header claims a frame just past the pixel bound. Both files are
 * made once for the whole suite and shared through static pointers, while the outputs go to a
 * temporary folder that belongs to a single test. The single-image tools must throw on the
 * oversized header; the collage must go on with the other images and list the refused one.
 */
#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>

#include "features/it_tools/domain/image_transformer.h"
#include "features/it_tools/tools/image_collage/image_collage_builder.h"
#include "features/it_tools/tools/image_metadata/image_metadata_cleaner.h"
#include "features/it_tools/tools/image_palette/image_palette_extractor.h"
#include "support/test_images.h"
#include "support/test_support.h"

namespace {

// A JPEG whose header claims one frame of 16385 × 16384 pixels, just past the 2^28 bound.
QString writePastTheBound(const QString& folder) {
  // The image data stays that of a 16 × 16 picture and just the size in the header is patched, so
  // a refusal has to come from the claimed size. 16385 × 16384 is 2^28 + 16384 pixels.
  QByteArray bytes = encodedTestImage("jpeg", QSize(16, 16));
  const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
  EXPECT_GT(sof, 0);
  // Marker, length (2), precision (1), then height and width, big-endian.
  bytes[sof + 5] = char(0x40);
  // Height is 0x4000 = 16384 and width is 0x4001 = 16385, so the low width byte is what lifts the
  // product over 2^28.
  bytes[sof + 6] = char(0x00);
  bytes[sof + 7] = char(0x40);
  bytes[sof + 8] = char(0x01);
  const QString path = folder + QStringLiteral("/past-the-bound.jpg");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

class LargePhotoTest : public ::testing::Test {
 protected:
  // The folder must exist first, since both writers put their file in it.
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    photo_ = new QString(writeLargeTestPhoto(folder_->path()));
    pastTheBound_ = new QString(writePastTheBound(folder_->path()));
  }
  static void TearDownTestSuite() {
    delete photo_;
    delete pastTheBound_;
    delete folder_;
  }
  // gtest builds a new fixture object for each test, so work_ gives every test its own empty
  // output folder.
  QString run() const { return work_.path(); }

  static inline QTemporaryDir* folder_ = nullptr;
  static inline QString* photo_ = nullptr;
  static inline QString* pastTheBound_ = nullptr;
  QTemporaryDir work_;
};

TEST_F(LargePhotoTest, TransformShrinksThePhotoAndRefusesPastTheBound) {
  const QVariantMap item = ImageTransformer::transformOne("jpg", 1920, run(), 1, 85, *photo_);
  EXPECT_EQ(item.value("originalWidth").toInt(), 8064);
  EXPECT_EQ(item.value("originalHeight").toInt(), 6048);
  QImageReader output(item.value("outputPath").toString());
  EXPECT_EQ(output.size(), QSize(1920, 1440));
  const QImage shown = output.read();
  // The three points lie in different corners of the frame, so a mirrored or rotated result would
  // show the wrong colour. JPEG is lossy, hence the tolerance of 12.
  EXPECT_TRUE(imagePixelNear(shown.pixel(200, 200), qRgb(220, 60, 40), 12));
  EXPECT_TRUE(imagePixelNear(shown.pixel(1700, 1300), qRgb(40, 170, 80), 12));
  EXPECT_TRUE(imagePixelNear(shown.pixel(1700, 200), qRgb(30, 110, 200), 12));

  // Full size too: the whole frame decoded and written again.
  const QVariantMap whole = ImageTransformer::transformOne("jpg", 0, run(), 2, 85, *photo_);
  EXPECT_EQ(QImageReader(whole.value("outputPath").toString()).size(), QSize(8064, 6048));

  EXPECT_THROW(ImageTransformer::transformOne("jpg", 1920, run(), 3, 85, *pastTheBound_), std::exception);
}

TEST_F(LargePhotoTest, PaletteReadsThePhotoAndRefusesPastTheBound) {
  const ImagePaletteResult palette = ImagePaletteResult::fromMap(ImagePaletteExtractor::extractOnWorker(*photo_, 6));
  ASSERT_FALSE(palette.colors.isEmpty());
  EXPECT_EQ(palette.width, 8064);
  EXPECT_EQ(palette.height, 6048);
  // A try block instead of EXPECT_THROW, because the exact message is checked too.
  try {
    ImagePaletteExtractor::extractOnWorker(*pastTheBound_, 6);
    ADD_FAILURE() << "read past the bound";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "无法识别图片格式。");
  }
}

TEST_F(LargePhotoTest, MetadataInspectsAndCleansThePhotoAndRefusesPastTheBound) {
  const QVariantMap inspected = ImageMetadataCleaner::inspectOne(*photo_);
  EXPECT_EQ(inspected.value("width").toInt(), 8064);
  EXPECT_EQ(inspected.value("height").toInt(), 6048);
  const QString clean = ImageMetadataCleaner::cleanOne("jpg", run(), 1, *photo_);
  EXPECT_EQ(QImageReader(clean).size(), QSize(8064, 6048));
  EXPECT_THROW(ImageMetadataCleaner::inspectOne(*pastTheBound_), std::exception);
}

TEST_F(LargePhotoTest, CollageTakesThePhotoAndNamesTheRefusedOne) {
  const QString small = run() + QStringLiteral("/small.png");
  QFile file(small);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(encodedTestImage("png", QSize(40, 30)));
  // Closing flushes the PNG to disk before the builder opens it by path.
  file.close();
  // The refused file comes last and must neither stop the build nor count as an input; it is
  // reported by file name without its folder.
  auto building = ImageCollageBuilder::build({*photo_, small, *pastTheBound_}, "vertical", 400, 2, 10, "white", "png");
  const ImageCollageResult result = await(std::move(building));
  EXPECT_EQ(result.inputCount, 2);
  EXPECT_EQ(result.failures, QStringList{"past-the-bound.jpg"});
  EXPECT_EQ(result.width, 400);
  // At width 400 the photo (4:3) and the 40 × 30 image both become 300 high, with a gap of 10
  // between them: 610.
  EXPECT_EQ(result.height, 300 + 10 + 300);
  EXPECT_EQ(QImageReader(result.outputPath).size(), QSize(400, 610));
}

}  // namespace
