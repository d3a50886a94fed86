/*
 * Extracts palettes from small images written to a temporary folder and compares the swatches,
 * their order, shares and texts. Most fixture tests go through extract, which waits for the
 * asynchronous call; paletteFailure calls the worker function directly so that the error text can
 * be read. The images use few, exact colours, so the expected counts can be worked out by hand.
 * The two plain tests at the end need no file: one pins the sampling arithmetic, the other the
 * checks a map must pass before it becomes a result.
 */
#include <QBuffer>
#include <QImage>
#include <functional>

#include "features/it_tools/tools/image_palette/image_palette_extractor.h"
#include "support/test_images.h"
#include "support/test_support.h"

namespace {

// An image whose pixel (x, y) is colour(x, y), encoded as PNG (straight alpha kept).
QByteArray paletteFixtureImage(QSize size, const std::function<QRgb(int, int)>& colour, const char* format = "PNG") {
  // A premultiplied format would scale the channels by alpha and lose their exact values in nearly
  // transparent pixels such as qRgba(255, 0, 0, 15).
  QImage image(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, colour(x, y));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// Returns the message of the exception that extraction throws, or an empty string when it
// succeeds, so a match with a message also proves that it threw.
QString paletteFailure(const QString& path) {
  try {
    ImagePaletteExtractor::extractOnWorker(path, ImagePaletteExtractor::kMaxColors);
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  }
  return QString();
}

class ImagePaletteToolTest : public ::testing::Test {
 protected:
  // The bytes are written as given whatever the extension says, which lets a test put any content
  // behind a .png name.
  QString writeImage(const QString& name, const QByteArray& bytes) {
    writeFileBytes(files_.file(name), bytes);
    return files_.file(name);
  }
  // Waits for the asynchronous extraction; a failure in it comes out here as an exception, which
  // the tests for bad images rely on.
  ImagePaletteResult extract(const QString& path) { return await(ImagePaletteExtractor::extract(path)); }

  TempRoot files_;
};

}  // namespace

TEST_F(ImagePaletteToolTest, AFlatImageGivesOneSwatchWithItsTexts) {
  // The name holds a space and non-ASCII characters, so the path has to survive both on its way to
  // the decoder.
  const QString path = writeImage(QStringLiteral("平面 色.png"), encodedTestImage("PNG", QSize(30, 20), QColor(200, 100, 50)));
  // The padding must be trimmed before the file is opened, and sourcePath must report the trimmed
  // path.
  const ImagePaletteResult result = extract(QStringLiteral("  ") + path + QStringLiteral(" \n"));
  EXPECT_EQ(result.sourcePath, path);
  EXPECT_EQ(result.width, 30);
  EXPECT_EQ(result.height, 20);
  ASSERT_EQ(result.colors.size(), 1);
  const ImagePaletteColor color = result.colors[0];
  // Colours are reduced to 16 levels a channel, each a multiple of 17: 200, 100 and 50 become
  // levels 12, 6 and 3, which give 204, 102 and 51.
  EXPECT_EQ(color, (ImagePaletteColor{.red = 204, .green = 102, .blue = 51, .percentage = 1.0}));
  EXPECT_EQ(color.hex(), QStringLiteral("#CC6633"));
  // The share is stored as a fraction from 0 to 1 and turned into a percentage with one decimal
  // only in the text.
  EXPECT_EQ(color.rgbShareText(), QStringLiteral("RGB(204, 102, 51) · 100.0%"));
  EXPECT_EQ(result.cssVariables(), QStringLiteral("--palette-1: #CC6633;"));
}

TEST_F(ImagePaletteToolTest, TwoColoursComeInCountOrderWithTheirShares) {
  // The rarer colour is sampled first, so only the counts can put it second.
  const QString path = writeImage(QStringLiteral("two.png"), paletteFixtureImage(QSize(8, 8), [](int x, int y) {
    // Two of eight columns are blue, 16 of 64 pixels or 25%. All channels are multiples of 17, so
    // the reduction to 16 levels leaves them unchanged.
    return x < 2 && y < 8 ? qRgb(51, 102, 204) : qRgb(255, 255, 255);
  }));
  const ImagePaletteResult result = extract(path);
  ASSERT_EQ(result.colors.size(), 2);
  EXPECT_EQ(result.colors[0].hex(), QStringLiteral("#FFFFFF"));
  EXPECT_EQ(result.colors[1].hex(), QStringLiteral("#3366CC"));
  EXPECT_EQ(result.colors[0].rgbShareText(), QStringLiteral("RGB(255, 255, 255) · 75.0%"));
  EXPECT_EQ(result.colors[1].rgbShareText(), QStringLiteral("RGB(51, 102, 204) · 25.0%"));
  // Variables are numbered from 1 in swatch order and joined by a newline, with none after the
  // last.
  EXPECT_EQ(result.cssVariables(), QStringLiteral("--palette-1: #FFFFFF;\n--palette-2: #3366CC;"));
}

TEST_F(ImagePaletteToolTest, CloseColoursAreDroppedAndAtMostSixAreKept) {
  struct Case {
    const char* name;
    QList<QRgb> colours;  // of falling frequency: colour i fills 10 - i columns
    QStringList expected;
  };
  // Distance is the sum of the channel differences: 17 + 17 + 17 = 51 is too close, 17 + 17 + 34 =
  // 68 is far enough. In the third case the colours differ by at least 255, so only the limit of
  // six drops black and white, the two rarest.
  const QList<Case> cases = {
      {"distance 51 keeps one", {qRgb(0, 0, 0), qRgb(17, 17, 17)}, {QStringLiteral("#000000")}},
      {"distance 68 keeps both", {qRgb(0, 0, 0), qRgb(17, 17, 34)}, {QStringLiteral("#000000"), QStringLiteral("#111122")}},
      {"eight colours keep the six most frequent",
       {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255),
        qRgb(0, 0, 0), qRgb(255, 255, 255)},
       {QStringLiteral("#FF0000"), QStringLiteral("#00FF00"), QStringLiteral("#0000FF"), QStringLiteral("#FFFF00"),
        QStringLiteral("#00FFFF"), QStringLiteral("#FF00FF")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QList<QRgb> columns;
    // Widths fall by one per colour, so no two counts are equal and the order is certain. Eight
    // colours take 10 + 9 + ... + 3 = 52 columns.
    for (int i = 0; i < c.colours.size(); ++i) {
      for (int n = 0; n < 10 - i; ++n) columns.append(c.colours[i]);
    }
    const QString path = writeImage(QStringLiteral("bands.png"), paletteFixtureImage(QSize(int(columns.size()), 4), [&](int x, int) {
      return columns[x];
    }));
    QStringList hexes;
    for (const ImagePaletteColor& color : extract(path).colors) hexes.append(color.hex());
    EXPECT_EQ(hexes, c.expected);
  }
}

TEST_F(ImagePaletteToolTest, AlphaBelowSixteenIsSkippedAndEqualCountsKeepTheirFirstSample) {
  const QString path = writeImage(QStringLiteral("alpha.png"), paletteFixtureImage(QSize(4, 1), [](int x, int) {
    // Alpha 15 and 16 stand on either side of the limit: the red pixel and the fully clear one are
    // skipped, blue and green are counted.
    const QRgb colours[] = {qRgba(255, 0, 0, 15), qRgba(0, 0, 255, 16), qRgba(0, 255, 0, 255), qRgba(0, 0, 0, 0)};
    return colours[x];
  }));
  const ImagePaletteResult result = extract(path);
  ASSERT_EQ(result.colors.size(), 2);
  // Blue and green have one sample each; blue came first.
  EXPECT_EQ(result.colors[0].hex(), QStringLiteral("#0000FF"));
  EXPECT_EQ(result.colors[1].hex(), QStringLiteral("#00FF00"));
  // The share is taken of the two counted samples, not of the four pixels, which would give 0.25.
  EXPECT_DOUBLE_EQ(result.colors[0].percentage, 0.5);
}

TEST_F(ImagePaletteToolTest, UnreadableInvisibleAndUnknownImagesFail) {
  // This file decodes without trouble, but each pixel has alpha 0, so no sample is left to build a
  // palette from.
  const QString clear = writeImage(QStringLiteral("clear.png"), paletteFixtureImage(QSize(10, 10), [](int, int) { return qRgba(9, 9, 9, 0); }));
  EXPECT_EQ(paletteFailure(clear), QStringLiteral("图片没有可用的可见像素。"));
  // The same failure has to come through the asynchronous call as a std::runtime_error.
  EXPECT_THROW(extract(clear), std::runtime_error);
  const QString text = writeImage(QStringLiteral("fake.png"), QByteArray("not an image"));
  EXPECT_EQ(paletteFailure(text), QStringLiteral("无法识别图片格式。"));
  // Only the presence of a message is required for a missing file, not its wording.
  EXPECT_FALSE(paletteFailure(files_.file(QStringLiteral("missing.png"))).isEmpty());
}

TEST_F(ImagePaletteToolTest, TheContentDecidesTheDecoderAndTheExifOrientationTheSize) {
  // A JPEG named .png, stored 40 × 30 and turned by orientation 6.
  const QString path = writeImage(QStringLiteral("photo.png"), encodedTestImage("JPG", QSize(40, 30), QColor(0, 128, 255)));
  // The exit code is checked first, because without the tag the size would stay 40 × 30 and the
  // checks below would fail for the wrong reason.
  const ToolRun run = setExifTags(path, {QStringLiteral("set Exif.Image.Orientation Short 6")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const ImagePaletteResult result = extract(path);
  // Orientation 6 is a quarter turn, so width and height change places.
  EXPECT_EQ(result.width, 30);
  EXPECT_EQ(result.height, 40);
  // JPEG coding may shift the colour a little, so the test asks only for a swatch, not for its
  // value.
  ASSERT_FALSE(result.colors.isEmpty());
}

TEST(ImagePaletteSampling, TheStepKeepsAboutSeventyThousandSamples) {
  // 1920 × 1080 is 2,073,600 pixels: step 5 would leave about 82,900 samples, step 6 leaves
  // 57,600. 264 × 264 = 69,696 still fits with step 1, while 265 × 265 = 70,225 needs step 2.
  EXPECT_EQ(ImagePaletteExtractor::sampleStep(1920, 1080), 6);
  EXPECT_EQ(ImagePaletteExtractor::sampleStep(264, 264), 1);
  EXPECT_EQ(ImagePaletteExtractor::sampleStep(265, 265), 2);
  // An empty image still gets step 1, since a loop advancing by 0 would not move on.
  EXPECT_EQ(ImagePaletteExtractor::sampleStep(0, 0), 1);
  // The key holds four bits a channel with red highest; each digit times 17 gives the channel: 0xC
  // is 12, and 12 × 17 = 204.
  EXPECT_EQ(ImagePaletteExtractor::colorFromKey(0xC63), (ImagePaletteColor{.red = 204, .green = 102, .blue = 51}));
  EXPECT_EQ(ImagePaletteExtractor::colorDistance({.red = 0, .green = 0, .blue = 0}, {.red = 17, .green = 17, .blue = 34}), 68);
}

TEST(ImagePaletteSampling, TheJobsAnswerIsCheckedBeforeItBecomesAResult) {
  const QVariantMap colour{{"red", 17}, {"green", 34}, {"blue", 51}, {"sampleCount", 3}, {"percentage", 0.5}};
  // The valid map each bad one is copied from. Changing a copy leaves it intact, so each case
  // below differs from it in one value.
  const QVariantMap good{{"sourcePath", QStringLiteral("/a.png")}, {"width", 2}, {"height", 3}, {"colors", QVariantList{colour}}};
  const ImagePaletteResult result = ImagePaletteResult::fromMap(good);
  ASSERT_EQ(result.colors.size(), 1);
  EXPECT_EQ(result.colors[0].hex(), QStringLiteral("#112233"));
  QVariantMap badWidth = good;
  // QVariant would convert the string "2" to a number without complaint, so the type itself has to
  // be checked.
  badWidth["width"] = QStringLiteral("2");
  EXPECT_THROW(ImagePaletteResult::fromMap(badWidth), std::runtime_error);
  QVariantMap badColour = good;
  QVariantMap outOfRange = colour;
  // 300 is a proper integer but lies outside the channel range of 0 to 255.
  outOfRange["red"] = 300;
  badColour["colors"] = QVariantList{outOfRange};
  EXPECT_THROW(ImagePaletteResult::fromMap(badColour), std::runtime_error);
  QVariantMap noCount = good;
  QVariantMap countless = colour;
  // A missing count must be refused, not read as 0.
  countless.remove("sampleCount");
  noCount["colors"] = QVariantList{countless};
  EXPECT_THROW(ImagePaletteResult::fromMap(noCount), std::runtime_error);
}
