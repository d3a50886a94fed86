/*
 * Checks image conversion from name and size rules up to whole batches, reading the written files
 * back with Qt, exiv2 and small chunk parsers. Each fixture test points TMPDIR and XDG_RUNTIME_DIR
 * at a folder of its own, so the temporary output root falls inside it. Single conversions go
 * through convert, which turns the map from transformOne into an item; batches, exports and
 * clean-up go through asynchronous calls that the tests await. The decode limits belong to
 * ImageTransformer and not to one call, so a test that changes them holds a guard.
 */
#include <QColorSpace>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>
#include <filesystem>

#include "features/it_tools/domain/image_transformer.h"
#include "support/env_guard.h"
#include "support/test_images.h"
#include "support/test_support.h"

namespace {

// The macro has to expand to a string literal, because it is joined with the folder name at
// compile time.
const QString kImageFixtures = QStringLiteral(VERDALIS_FIXTURES_DIR "/image_transform");

QString imageFixture(const QString& name) { return kImageFixtures + u'/' + name; }

// Sets the decode bounds for one scope.
class DecodeLimitsGuard {
 public:
  // The old limits are read in the initialiser list, before the body replaces them. The destructor
  // puts them back even when a failed ASSERT leaves the test early.
  explicit DecodeLimitsGuard(ImageDecodeLimits limits) : old_(ImageTransformer::decodeLimits()) {
    ImageTransformer::setDecodeLimits(limits);
  }
  ~DecodeLimitsGuard() { ImageTransformer::setDecodeLimits(old_); }

 private:
  ImageDecodeLimits old_;
};

// Standard output and error are joined and the exit code is not looked at, so callers judge by the
// text alone.
QString exiv2Print(const QString& option, const QString& file) {
  const ToolRun run = runTool(QStringLiteral("exiv2"), {option, file});
  return QString::fromUtf8(run.out + run.err);
}

// A failed ASSERT returns from this function only, and works only in a function returning void;
// the calling test goes on, with the failure recorded.
void setExifOrientation(const QString& file, int orientation) {
  const ToolRun run = setExifTags(file, {QStringLiteral("set Exif.Image.Orientation Short %1").arg(orientation)});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
}

// Lists the four-character chunk types of a RIFF file such as WebP, in file order, without looking
// into the chunks.
QStringList riffChunkTypes(const QByteArray& file) {
  QStringList types;
  // The first 12 bytes are "RIFF", the size and the form type. The loop goes on only while a full
  // 8-byte chunk header is left, so the reads below stay within the data.
  for (qsizetype at = 12; at + 8 <= file.size();) {
    types.append(QString::fromLatin1(file.mid(at, 4)));
    const quint32 length = qFromLittleEndian<quint32>(file.constData() + at + 4);
    // Chunks are padded to an even length: a payload of 5 bytes advances 8 + 5 + 1 = 14. A length
    // pointing past the end simply ends the loop.
    at += 8 + qsizetype(length) + (length & 1);
  }
  return types;
}

// The sampling byte (H << 4 | V) of each component of a baseline JPEG's SOF0, and whether
// the file has one.
QList<int> jpegBaselineSampling(const QByteArray& jpeg) {
  const qsizetype sof = jpeg.indexOf(QByteArray("\xff\xc0", 2));
  if (sof < 0) return {};
  // After the marker come length (2 bytes), precision (1), height (2) and width (2), which puts
  // the component count at offset 9. Each component takes three bytes, id, sampling and table, so
  // the sampling bytes lie at offsets 11, 14 and 17.
  const int components = quint8(jpeg[sof + 9]);
  QList<int> sampling;
  for (int i = 0; i < components; ++i) sampling.append(quint8(jpeg[sof + 10 + i * 3 + 1]));
  return sampling;
}

class ImageTransformToolTest : public ::testing::Test {
 protected:
  ImageTransformToolTest()
      : tmpGuard_("TMPDIR", tmp_.path().toUtf8()), runtimeGuard_("XDG_RUNTIME_DIR", tmp_.path().toUtf8()) {}

  // Calls within one test return the same folder, so a test that converts a file several times
  // passes a different n each time to keep the outputs apart.
  QString runFolder() {
    const QString folder = tmp_.file(QStringLiteral("run"));
    QDir().mkpath(folder);
    return folder;
  }
  QString writeImage(const QString& name, const QByteArray& bytes) {
    writeFileBytes(work_.file(name), bytes);
    return work_.file(name);
  }
  QString copyFixture(const QString& fixture, const QString& name) {
    const QString path = work_.file(name);
    EXPECT_TRUE(QFile::copy(imageFixture(fixture), path));
    // QFile::copy carries the permissions over, so a read-only fixture would otherwise give a copy
    // that cannot be changed.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
  }
  // Converts one file outside any batch. A maxSide of 0 means no limit, and n is the position that
  // ends up in the output name.
  ImageTransformItem convert(const QString& path, const QString& format, int maxSide = 1920, int quality = 82,
                             int n = 1) {
    return ImageTransformItem::fromMap(ImageTransformer::transformOne(format, maxSide, runFolder(), n, quality, path));
  }

  // Order matters: the folder must exist before the guards take its path, and since members are
  // destroyed in reverse, it outlives them.
  TempRoot tmp_;
  TempRoot work_;
  EnvGuard tmpGuard_;
  EnvGuard runtimeGuard_;
};

TEST(ImageTransformNames, SupportedPathsGoByTheTextOfTheName) {
  // None of these files exists, so only the extension can decide, and its case does not count.
  for (const char* path : {"/a/b.jpg", "/a/b.JPG", "c.jpeg", "d.png", "e.webp", "f.gif", "g.bmp", "h.tif", "i.TIFF"}) {
    EXPECT_TRUE(ImageTransformer::supportsPath(QString::fromUtf8(path))) << path;
  }
  // Only the last extension counts, so d.jpg.txt is refused; a bare "png" has no extension, and a
  // folder called tiff lends none to the file in it.
  for (const char* path : {"/a/b.heic", "c.svg", "d.jpg.txt", "png", "/a/tiff/readme"}) {
    EXPECT_FALSE(ImageTransformer::supportsPath(QString::fromUtf8(path))) << path;
  }
}

TEST(ImageTransformNames, ConvertedFilesAreNamedByStemPositionAndFormat) {
  struct Case {
    const char* source;
    int n;
    const char* format;
    const char* expected;
  };
  // Only the last extension is cut off, so "a:b.photo.jpg" keeps ".photo"; the colon becomes an
  // underscore, while spaces stay. Formats other than the exact lower-case names fall back to jpg,
  // which is why both "gif" and "PNG" give .jpg.
  const Case cases[] = {
      {"/in/a:b.photo.jpg", 3, "webp", "a_b.photo-3.webp"},
      {"/in/照片 一.jpg", 1, "jpg", "照片 一-1.jpg"},
      {"/in/a.tiff", 2, "png", "a-2.png"},
      {"/in/ spaced .png", 4, "gif", " spaced -4.jpg"},
      {"/in/x.PNG", 1, "PNG", "x-1.jpg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImageTransformer::outputFileName(QString::fromUtf8(c.source), c.n, QString::fromUtf8(c.format)),
              QString::fromUtf8(c.expected))
        << c.source;
  }
}

TEST(ImageTransformNames, TheLongestSideLimitScalesWithHalvesAwayFromZero) {
  struct Case {
    QSize upright;
    int limit;
    QSize expected;
  };
  // The longer side becomes the limit and the other follows: 3000 × 1920 / 4000 = 1440. For 4 × 1
  // at limit 2 the short side is 0.5 and rounds to 1; for 10000 × 1 at limit 100 it is 0.01 and is
  // held at 1. Smaller images are not enlarged, and limit 0 leaves the size alone.
  const Case cases[] = {
      {{4000, 3000}, 1920, {1920, 1440}}, {{3000, 4000}, 1920, {1440, 1920}}, {{2000, 2000}, 1280, {1280, 1280}},
      {{1000, 800}, 1280, {1000, 800}},   {{6000, 4000}, 0, {6000, 4000}},    {{4, 1}, 2, {2, 1}},
      {{1, 4}, 2, {1, 2}},                {{5, 2}, 4, {4, 2}},                {{10000, 1}, 100, {100, 1}},
      {{1920, 1080}, 1920, {1920, 1080}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImageTransformer::scaledSize(c.upright, c.limit), c.expected) << c.upright.width() << "x"
                                                                            << c.upright.height();
  }
  // Quality is held within 1 to 100.
  EXPECT_EQ(ImageTransformer::clampedQuality(0), 1);
  EXPECT_EQ(ImageTransformer::clampedQuality(150), 100);
  EXPECT_EQ(ImageTransformer::clampedQuality(82), 82);
  EXPECT_EQ(ImageTransformer::normalizedFormat(QStringLiteral("bmp")), QStringLiteral("jpg"));
}

// Every EXIF orientation against Qt's own reading of the same TIFF with its transformation.
TEST_F(ImageTransformToolTest, EveryOrientationIsTurnedUprightAsQtTurnsIt) {
  // All six pixels differ and the sides are unequal, so any wrong turn or mirroring changes the
  // picture. TIFF keeps them exactly, which allows a comparison without tolerance.
  QImage stored(3, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) stored.setPixel(x, y, qRgb(40 * x + 20, 100 * y + 20, 200));
  }
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const QString path = work_.file(QStringLiteral("o%1.tiff").arg(orientation));
    ASSERT_TRUE(stored.save(path, "TIFF"));
    setExifOrientation(path, orientation);
    QImageReader qt(path);
    // Qt ignores the orientation unless asked, so without this the expected image would be the
    // stored one.
    qt.setAutoTransform(true);
    const QImage expected = qt.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size().isValid(), true);

    OrientedImageReader reader(path, ImageDecodeLimits{});
    EXPECT_EQ(reader.orientation(), orientation);
    QImage frame;
    int delay = 0;
    // Asking for the upright size rules out scaling, so only the turning is compared. For
    // orientations 5 to 8 that size is 2 × 3.
    ASSERT_TRUE(reader.readFrame(reader.uprightSize(), &frame, &delay));
    // Both sides are brought to the same format, so a difference can only come from size or
    // pixels.
    EXPECT_EQ(frame.convertToFormat(QImage::Format_RGB32), expected) << "orientation " << orientation;
  }
}

TEST_F(ImageTransformToolTest, AnOrientedPhotoIsWrittenUprightWithoutItsOrientationTag) {
  // Stored 4000×3000, top half red, bottom half blue; orientation 6 turns it a quarter clockwise.
  QImage stored(4000, 3000, QImage::Format_RGB32);
  stored.fill(qRgb(220, 20, 20));
  for (int y = 1500; y < 3000; ++y) {
    // Writes whole rows through the pointer, since setting 6,000,000 pixels one by one would be
    // slow. The cast holds because RGB32 stores one QRgb per pixel.
    QRgb* line = reinterpret_cast<QRgb*>(stored.scanLine(y));
    std::fill(line, line + 4000, qRgb(20, 20, 220));
  }
  const QString path = work_.file(QStringLiteral("照片 一.jpg"));
  ASSERT_TRUE(stored.save(path, "JPEG", 90));
  // Frees the 48 MB of pixels before the conversion decodes the photo again.
  stored = QImage();
  setExifOrientation(path, 6);

  const ImageTransformItem item = convert(path, QStringLiteral("jpg"));
  // The original size is the stored one, before turning. The output is turned to 3000 × 4000 first
  // and then limited to 1920 on its longer side, which makes the width 3000 × 1920 / 4000 = 1440.
  EXPECT_EQ(QSize(item.originalWidth, item.originalHeight), QSize(4000, 3000));
  EXPECT_EQ(QSize(item.outputWidth, item.outputHeight), QSize(1440, 1920));
  EXPECT_EQ(QFileInfo(item.outputPath).fileName(), QStringLiteral("照片 一-1.jpg"));
  EXPECT_EQ(item.originalBytes, QFileInfo(path).size());
  EXPECT_EQ(item.outputBytes, QFileInfo(item.outputPath).size());

  QImageReader written(item.outputPath);
  // The pixels are read as stored, so a leftover tag could not make a sideways image look upright.
  written.setAutoTransform(false);
  const QImage upright = written.read();
  EXPECT_EQ(upright.size(), QSize(1440, 1920));
  // A clockwise quarter turn moves the stored bottom to the left and the top to the right, so blue
  // is expected at x = 100 and red at x = 1340. The tolerance of 40 allows for JPEG loss.
  EXPECT_TRUE(imagePixelNear(upright.pixel(100, 960), qRgb(20, 20, 220), 40));
  EXPECT_TRUE(imagePixelNear(upright.pixel(1340, 960), qRgb(220, 20, 20), 40));
  EXPECT_EQ(written.transformation(), QImageIOHandler::TransformationNone);
  // An orientation of 1 would also read as no transformation above, so this is the check that the
  // tag itself is gone.
  EXPECT_FALSE(exiv2Print(QStringLiteral("-pa"), item.outputPath).contains(QStringLiteral("Orientation")));
}

TEST_F(ImageTransformToolTest, AJpegIsBaseline444WithExifMinusOrientationAndTheDisplayP3Profile) {
  const QString source = copyFixture(QStringLiteral("p3-oriented.jpg"), QStringLiteral("p3.jpg"));
  // Limit 0 switches scaling off, so the two sizes differ only by the quarter turn.
  const ImageTransformItem item = convert(source, QStringLiteral("jpg"), 0, 95);
  EXPECT_EQ(QSize(item.originalWidth, item.originalHeight), QSize(24, 16));
  EXPECT_EQ(QSize(item.outputWidth, item.outputHeight), QSize(16, 24));

  const QByteArray bytes = readFileBytes(item.outputPath);
  // 0x11 is one horizontal and one vertical sample for each component, so colour is kept at full
  // resolution; halved colour would show 0x22 for the first one.
  EXPECT_EQ(jpegBaselineSampling(bytes), (QList<int>{0x11, 0x11, 0x11}));
  const QString tags = exiv2Print(QStringLiteral("-pa"), item.outputPath);
  // The camera make and the date must survive: removing the orientation may not take the rest of
  // the EXIF data with it.
  EXPECT_TRUE(tags.contains(QStringLiteral("Exif.Image.Make"))) << tags.toStdString();
  EXPECT_TRUE(tags.contains(QStringLiteral("2026:01:02 03:04:05"))) << tags.toStdString();
  EXPECT_FALSE(tags.contains(QStringLiteral("Orientation"))) << tags.toStdString();
  const QString structure = exiv2Print(QStringLiteral("-pS"), item.outputPath);
  EXPECT_TRUE(structure.contains(QStringLiteral("ICC_PROFILE"))) << structure.toStdString();
  EXPECT_TRUE(structure.contains(QStringLiteral("Exif"))) << structure.toStdString();

  const QImage image(item.outputPath);
  EXPECT_EQ(image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
  // Stored (x, y) = (x < 12 ? 230 : 20, y < 8 ? 200 : 30, 90); upright (0, 0) is stored (0, 15).
  EXPECT_TRUE(imagePixelNear(image.pixel(0, 0), qRgb(230, 30, 90), 40));
  // Upright (x, y) is stored (y, 15 - x): (15, 0) comes from stored (0, 0) and (15, 23) from
  // stored (23, 0). The three corners checked have different colours, so a wrong turn shows.
  EXPECT_TRUE(imagePixelNear(image.pixel(15, 0), qRgb(230, 200, 90), 40));
  EXPECT_TRUE(imagePixelNear(image.pixel(15, 23), qRgb(20, 200, 90), 40));
}

TEST_F(ImageTransformToolTest, AWebpIsLossyWithExifAndIccpChunksEvenAtQuality100) {
  const QString source = copyFixture(QStringLiteral("p3-oriented.jpg"), QStringLiteral("p3.jpg"));
  // Quality 100 is the critical value, because Qt's own WebP writer switches to lossless there.
  const ImageTransformItem item = convert(source, QStringLiteral("webp"), 0, 100);
  const QByteArray bytes = readFileBytes(item.outputPath);
  const QStringList chunks = riffChunkTypes(bytes);
  // The type of a lossy image chunk is "VP8" followed by a space, which belongs to the name; VP8L
  // is the lossless one.
  EXPECT_TRUE(chunks.contains(QStringLiteral("VP8 "))) << chunks.join(u',').toStdString();
  EXPECT_FALSE(chunks.contains(QStringLiteral("VP8L")));
  EXPECT_TRUE(chunks.contains(QStringLiteral("EXIF")));
  EXPECT_TRUE(chunks.contains(QStringLiteral("ICCP")));
  const QString tags = exiv2Print(QStringLiteral("-pa"), item.outputPath);
  EXPECT_TRUE(tags.contains(QStringLiteral("Exif.Image.Make"))) << tags.toStdString();
  EXPECT_FALSE(tags.contains(QStringLiteral("Orientation"))) << tags.toStdString();
  const QImage image(item.outputPath);
  EXPECT_EQ(image.size(), QSize(16, 24));
  EXPECT_EQ(image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

TEST_F(ImageTransformToolTest, AThreeFrameGifStaysThreeFramesAsWebpAndApngAndOneAsJpeg) {
  const QString gif = copyFixture(QStringLiteral("three-frames.gif"), QStringLiteral("anim.gif"));

  const ImageTransformItem webp = convert(gif, QStringLiteral("webp"));
  QImageReader webpReader(webp.outputPath);
  ASSERT_EQ(webpReader.imageCount(), 3);
  QList<int> webpDelays;
  QList<QRgb> webpColours;
  for (int i = 0; i < 3; ++i) {
    const QImage frame = webpReader.read();
    webpColours.append(frame.pixel(5, 5));
    // The delay is asked for right after its frame is read, so the two lists stay in step.
    webpDelays.append(webpReader.nextImageDelay());
  }
  EXPECT_EQ(webpDelays, (QList<int>{100, 200, 300}));
  EXPECT_TRUE(imagePixelNear(webpColours[0], qRgb(255, 0, 0), 40) && imagePixelNear(webpColours[1], qRgb(0, 255, 0), 40) &&
              imagePixelNear(webpColours[2], qRgb(0, 0, 255), 40));

  // Position 2 gives the PNG its own name in the run folder shared with the WebP.
  const ImageTransformItem png = convert(gif, QStringLiteral("png"), 1920, 82, 2);
  const auto chunks = readPngChunks(readFileBytes(png.outputPath));
  QList<int> delays;
  QList<quint32> sequence;
  quint32 frames = 0;
  for (const PngChunkRead& chunk : chunks) {
    // The acTL chunk starts with the frame count, stored big-endian like all PNG numbers.
    if (chunk.type == "acTL") frames = qFromBigEndian<quint32>(chunk.data.constData());
    // Both chunk types start with a number from one shared counter, so they are collected together
    // in file order.
    if (chunk.type == "fcTL" || chunk.type == "fdAT") sequence.append(qFromBigEndian<quint32>(chunk.data.constData()));
    if (chunk.type == "fcTL") {
      // In fcTL the sequence number, width, height and two offsets take 4 bytes each, so the delay
      // starts at byte 20 as a fraction of a second: 100/1000 gives 100 ms.
      const quint16 num = qFromBigEndian<quint16>(chunk.data.constData() + 20);
      const quint16 den = qFromBigEndian<quint16>(chunk.data.constData() + 22);
      delays.append(num * 1000 / den);
    }
  }
  EXPECT_EQ(frames, 3u);
  EXPECT_EQ(delays, (QList<int>{100, 200, 300}));
  // The counter has to start at 0 and rise without gaps or repeats, or a decoder would reject the
  // animation.
  for (int i = 0; i < sequence.size(); ++i) EXPECT_EQ(sequence[i], quint32(i));
  EXPECT_EQ(chunks.front().type, QByteArray("IHDR"));
  EXPECT_EQ(chunks.back().type, QByteArray("IEND"));
  const QImage still(png.outputPath);  // a reader without APNG support shows the first frame
  EXPECT_TRUE(imagePixelNear(still.pixel(5, 5), qRgb(255, 0, 0), 0));

  // JPEG holds a single picture, so only the first frame, the red one, remains.
  const ImageTransformItem jpeg = convert(gif, QStringLiteral("jpg"), 1920, 82, 3);
  QImageReader jpegReader(jpeg.outputPath);
  EXPECT_EQ(jpegReader.imageCount(), 1);
  EXPECT_TRUE(imagePixelNear(jpegReader.read().pixel(5, 5), qRgb(255, 0, 0), 40));
}

TEST_F(ImageTransformToolTest, TransparencyAndTextSurviveInPngAndWebpAndTurnWhiteInJpeg) {
  const QString source = copyFixture(QStringLiteral("text-alpha.png"), QStringLiteral("alpha.png"));

  const QImage png(convert(source, QStringLiteral("png")).outputPath);
  EXPECT_EQ(png.text(QStringLiteral("Comment")), QStringLiteral("kept through the transform"));
  EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0);
  // PNG is lossless, so the pixel must match exactly; for WebP only the alpha values are compared.
  EXPECT_EQ(png.pixel(4, 4), qRgba(200, 40, 40, 255));

  const QImage webp(convert(source, QStringLiteral("webp"), 1920, 82, 2).outputPath);
  EXPECT_EQ(qAlpha(webp.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(webp.pixel(4, 4)), 255);

  const QImage jpeg(convert(source, QStringLiteral("jpg"), 1920, 82, 3).outputPath);
  // JPEG has no alpha, so clear areas are laid on white; dropping the alpha alone would show
  // whatever colour lay hidden beneath.
  EXPECT_TRUE(imagePixelNear(jpeg.pixel(0, 0), qRgb(255, 255, 255), 8));

  // An opaque source gets no alpha in WebP, and a PNG carries the ICC profile but no EXIF.
  const QString p3 = copyFixture(QStringLiteral("p3-oriented.jpg"), QStringLiteral("p3.jpg"));
  const QStringList opaque = riffChunkTypes(readFileBytes(convert(p3, QStringLiteral("webp"), 0, 82, 4).outputPath));
  EXPECT_FALSE(opaque.contains(QStringLiteral("ALPH")));
  const ImageTransformItem p3png = convert(p3, QStringLiteral("png"), 0, 82, 5);
  const QList<QByteArray> types = pngChunkTypes(readFileBytes(p3png.outputPath));
  // The profile has to sit in PNG's own iCCP chunk, while the EXIF data of the JPEG source is left
  // out.
  EXPECT_TRUE(types.contains("iCCP"));
  EXPECT_FALSE(types.contains("eXIf"));
  EXPECT_EQ(QImage(p3png.outputPath).colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

TEST_F(ImageTransformToolTest, ContentDecidesTheDecoderAndQualityIsClamped) {
  // PNG data behind a .jpg name: choosing the decoder by extension would fail here.
  const QString disguised = writeImage(QStringLiteral("really-a-png.jpg"), encodedTestImage("PNG", QSize(9, 7)));
  const ImageTransformItem item = convert(disguised, QStringLiteral("png"));
  EXPECT_EQ(QSize(item.outputWidth, item.outputHeight), QSize(9, 7));

  const QString photo = writeImage(QStringLiteral("photo.jpg"), encodedTestImage("JPG", QSize(40, 30)));
  // Returns the bytes of one conversion; each call passes its own n so that no output replaces
  // another.
  const auto bytesAt = [&](const QString& format, int quality, int n) {
    return readFileBytes(convert(photo, format, 1920, quality, n).outputPath);
  };
  for (const QString& format : {QStringLiteral("jpg"), QStringLiteral("webp")}) {
    EXPECT_EQ(bytesAt(format, 0, 1), bytesAt(format, 1, 2)) << format.toStdString();
    EXPECT_EQ(bytesAt(format, 150, 3), bytesAt(format, 100, 4)) << format.toStdString();
    // Shows that quality reaches the encoder; the two equalities above would also hold if it were
    // ignored.
    EXPECT_NE(bytesAt(format, 1, 5), bytesAt(format, 100, 6)) << format.toStdString();
  }
}

TEST_F(ImageTransformToolTest, ABatchGoesOnPastBrokenAndOversizedImagesAndReportsProgress) {
  // Allows 2,500 pixels a frame and 1,000 bytes for all frames together. 60 × 60 = 3,600 pixels
  // breaks the first limit; the GIF breaks the second with 3 × 480 = 1,440 bytes, though a single
  // frame of it would fit.
  const DecodeLimitsGuard limits(ImageDecodeLimits{.maxFramePixels = 50 * 50, .maxTotalFrameBytes = 1000});
  const QStringList paths = {
      writeImage(QStringLiteral("first.png"), encodedTestImage("PNG", QSize(20, 10))),
      writeImage(QStringLiteral("broken.jpg"), QByteArray("not an image at all")),
      writeImage(QStringLiteral("huge.png"), encodedTestImage("PNG", QSize(60, 60))),
      copyFixture(QStringLiteral("three-frames.gif"), QStringLiteral("many-frames.gif")),  // 3 × 480 bytes
      writeImage(QStringLiteral("last.bmp"), encodedTestImage("BMP", QSize(5, 5))),
  };
  QList<QPair<int, int>> progress;
  const ImageTransformResult result = await(ImageTransformer::transform(
      paths, QStringLiteral("webp"), 1920, [&](int done, int total) { progress.append({done, total}); }, 82));

  // The batch counts as a success although three of the five images failed.
  EXPECT_TRUE(result.success());
  ASSERT_EQ(result.items.size(), 2);
  EXPECT_EQ(QFileInfo(result.items[0].outputPath).fileName(), QStringLiteral("first-1.webp"));
  // The number is the position in the input list and not a count of successes, so the second
  // finished file is called last-5.
  EXPECT_EQ(QFileInfo(result.items[1].outputPath).fileName(), QStringLiteral("last-5.webp"));
  EXPECT_EQ(result.failures,
            (QStringList{QStringLiteral("broken.jpg"), QStringLiteral("huge.png"), QStringLiteral("many-frames.gif")}));
  // Failed images advance the progress as well, so it always reaches the total.
  EXPECT_EQ(progress, (QList<QPair<int, int>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
  EXPECT_EQ(QFileInfo(result.outputDirectory).absolutePath(), ImageTransformer::temporaryOutputRoot());
  EXPECT_TRUE(ImageTransformer::temporaryOutputRoot().startsWith(tmp_.path()));
  // The failed images may leave nothing behind in the folder.
  EXPECT_EQ(folderEntries(result.outputDirectory), (QStringList{QStringLiteral("first-1.webp"), QStringLiteral("last-5.webp")}));
}

TEST_F(ImageTransformToolTest, ExportsGoToTheNextFreeResultFolder) {
  const QString source = writeImage(QStringLiteral("a.png"), encodedTestImage("PNG"));
  const ImageTransformResult result =
      await(ImageTransformer::transform({source}, QStringLiteral("png"), 0, nullptr, 82));
  ASSERT_EQ(result.items.size(), 1);
  const QString target = tmp_.file(QStringLiteral("exports"));
  QDir().mkpath(target);

  const QString first = await(ImageTransformer::exportAll(result.items, target));
  // The same items are exported twice, so the first export must copy the files and not move them.
  // An existing result folder is neither reused nor overwritten; the next one gets -2.
  const QString second = await(ImageTransformer::exportAll(result.items, target));
  EXPECT_EQ(first, target + QStringLiteral("/图片处理结果"));
  EXPECT_EQ(second, target + QStringLiteral("/图片处理结果-2"));
  EXPECT_EQ(readFileBytes(second + QStringLiteral("/a-1.png")), readFileBytes(result.items[0].outputPath));
  // Describes the batch as it lies after the export: folder and output paths point to the copies,
  // while sizes and failures are carried over.
  const ImageTransformResult exported = ImageTransformer::exportedResult(result, second);
  EXPECT_EQ(exported.outputDirectory, second);
  EXPECT_EQ(exported.items[0].outputPath, second + QStringLiteral("/a-1.png"));
  EXPECT_EQ(exported.items[0].outputBytes, result.items[0].outputBytes);
  EXPECT_EQ(exported.failures, result.failures);

  // A missing output file fails the export as a file-system failure.
  QList<ImageTransformItem> gone = result.items;
  gone[0].outputPath = tmp_.file(QStringLiteral("missing.png"));
  EXPECT_THROW(await(ImageTransformer::exportAll(gone, target)), std::runtime_error);
}

TEST_F(ImageTransformToolTest, CleanupKeepsThePreservedAndRecentRunFoldersAndNeverLeavesTheRoot) {
  const QString root = ImageTransformer::temporaryOutputRoot();
  // Makes a run folder of a given age. The file is written first, because creating it would set
  // the folder's modification time back to now.
  const auto makeRun = [&](const QString& name, qint64 ageSeconds) {
    const QString folder = root + u'/' + name;
    QDir().mkpath(folder);
    writeFileText(folder + QStringLiteral("/x.jpg"), QStringLiteral("x"));
    const std::filesystem::path dir(QFile::encodeName(folder).toStdString());
    std::filesystem::last_write_time(dir, std::filesystem::last_write_time(dir) - std::chrono::seconds(ageSeconds));
    return folder;
  };
  // 90,000 seconds are 25 hours, past the expiry age, while 60 seconds are well within it. Folder
  // 100 is as old as 200 and survives only because it is named as preserved.
  const QString kept = makeRun(QStringLiteral("100"), 90000);
  makeRun(QStringLiteral("200"), 90000);
  makeRun(QStringLiteral("300"), 60);
  writeFileText(root + QStringLiteral("/loose.txt"), QStringLiteral("x"));
  // The preserved path is padded on purpose: unless it is trimmed it matches no folder, and 100
  // would be deleted.
  await(ImageTransformer::cleanupExpiredTemporaryOutputs(QStringLiteral("  ") + kept + QStringLiteral("\n")));
  EXPECT_EQ(folderEntries(root), (QStringList{QStringLiteral("100"), QStringLiteral("300"), QStringLiteral("loose.txt")}));

  // Deleting touches only folders below the root.
  const QString outside = tmp_.file(QStringLiteral("exported"));
  QDir().mkpath(outside);
  await(ImageTransformer::deleteTemporaryOutput(outside));
  // As text this path starts with the root, but ".." leads out of it, so it must be resolved
  // before the comparison. The root itself is refused too.
  await(ImageTransformer::deleteTemporaryOutput(root + QStringLiteral("/../exported")));
  await(ImageTransformer::deleteTemporaryOutput(root));
  EXPECT_TRUE(QFileInfo(outside).isDir());
  EXPECT_TRUE(QFileInfo(root).isDir());
  // A padded path below the root is accepted and its folder removed, which shows that the calls
  // above were refused because of where they pointed.
  await(ImageTransformer::deleteTemporaryOutput(QStringLiteral(" ") + kept));
  EXPECT_FALSE(QFileInfo::exists(kept));
}

}  // namespace
