// The image metadata cleaner: the EXIF text form with its markers and summary, copies without
// any metadata (upright, in sRGB), their names, the export folders and the run folders.
#include <QColorSpace>
#include <QColorTransform>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include "app/storage/storage_fs.h"
#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/tools/image_metadata/image_metadata_cleaner.h"
#include "support/env_guard.h"
#include "support/test_images.h"
#include "support/test_support.h"

namespace {

// Joins standard output and error, so a check for blank output also fails when exiv2 prints a
// complaint. The exit code is not looked at, so callers judge by the text alone.
QString metadataExiv2(const QStringList& arguments) {
  const ToolRun run = runTool(QStringLiteral("exiv2"), arguments);
  return QString::fromUtf8(run.out + run.err);
}

// ASSERT_EQ needs a function that returns void, and it leaves this helper, not the test that
// called it. After a failed call the test is marked failed but still runs on with an untagged
// file.
void setMetadataTags(const QString& file, const QStringList& commands) {
  const ToolRun run = setExifTags(file, commands);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
}

// Make and model feed the device marker, the capture time feeds the date marker. They are kept
// apart from the GPS tags so that a test can set a position without raising these two.
const QStringList kMetadataCameraTags = {
    QStringLiteral("set Exif.Image.Make Ascii Verdalis"),
    QStringLiteral("set Exif.Image.Model Ascii Field Camera"),
    QStringLiteral("set Exif.Photo.DateTimeOriginal Ascii 2026:01:02 03:04:05"),
};
// Each coordinate is three rationals for degrees, minutes and seconds, so 52/1 31/1 0/1 reads as
// 52° 31' 0", and the separate Ref tag gives the hemisphere.
const QStringList kMetadataGpsTags = {
    QStringLiteral("set Exif.GPSInfo.GPSLatitudeRef Ascii N"),
    QStringLiteral("set Exif.GPSInfo.GPSLatitude Rational 52/1 31/1 0/1"),
    QStringLiteral("set Exif.GPSInfo.GPSLongitudeRef Ascii E"),
    QStringLiteral("set Exif.GPSInfo.GPSLongitude Rational 13/1 24/1 0/1"),
};

// Keeps the sources in work_ and the temporary output in tmp_, two separate folders, so a test can
// tell a cleaned copy from an original by its path and nothing is shared between tests.
class ImageMetadataToolTest : public ::testing::Test {
 protected:
  ImageMetadataToolTest()
      : tmpGuard_("TMPDIR", tmp_.path().toUtf8()), runtimeGuard_("XDG_RUNTIME_DIR", tmp_.path().toUtf8()) {}

  // Writes the bytes as given and returns the full path. The name is not checked against the
  // content, which lets tests store plain text or a PNG under a .jpg name.
  QString writeImage(const QString& name, const QByteArray& bytes) {
    writeFileBytes(work_.file(name), bytes);
    return work_.file(name);
  }
  // A JPEG that carries the camera's make and model, a capture time and a GPS position.
  QString cameraJpeg(const QString& name) {
    // The file has to exist before it is tagged, because exiv2 edits it in place.
    const QString path = writeImage(name, encodedTestImage("JPG", QSize(32, 24)));
    setMetadataTags(path, kMetadataCameraTags + kMetadataGpsTags);
    return path;
  }
  // mkpath also succeeds when the folder is already there, so repeated calls return the same
  // folder. Callers must therefore vary the number or the format, or one copy would take the name
  // of another.
  QString runFolder() {
    const QString folder = tmp_.file(QStringLiteral("run"));
    QDir().mkpath(folder);
    return folder;
  }

  // The order matters: the guards' initialisers read tmp_.path(), so tmp_ must be declared before
  // them. Members are destroyed in reverse, so both guards go before the folder that their
  // variables name.
  TempRoot tmp_;
  TempRoot work_;
  EnvGuard tmpGuard_;
  EnvGuard runtimeGuard_;
};

TEST(ImageMetadataNames, CopiesAreNamedByStemPlaceAndKeptFormat) {
  struct Case {
    const char* source;
    int n;
    const char* format;
    const char* expected;
  };
  // The rows cover a colon turned into an underscore, CJK letters and a blank kept, and the
  // fallback to jpg. The fallback applies to gif and also to "PNG", since the format is matched
  // with its case; a source without a suffix keeps its whole name as the stem.
  const Case cases[] = {
      {"/in/a:b.jpg", 1, "png", "a_b_clean-1.png"},
      {"/in/旅行 照片.jpg", 2, "webp", "旅行 照片_clean-2.webp"},
      {"/in/a.tiff", 2, "gif", "a_clean-2.jpg"},
      {"/in/noext", 7, "PNG", "noext_clean-7.jpg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImageMetadataCleaner::outputFileName(QString::fromUtf8(c.source), c.n, QString::fromUtf8(c.format)),
              QString::fromUtf8(c.expected))
        << c.source;
  }

  // The label is the upper-cased suffix of the name, so .jpeg stays JPEG and is not folded into
  // JPG. A name without a suffix gets the fixed fallback label.
  EXPECT_EQ(ImageMetadataCleaner::formatLabel(QStringLiteral("/a/b.jpeg")), QStringLiteral("JPEG"));
  EXPECT_EQ(ImageMetadataCleaner::formatLabel(QStringLiteral("/a/b.Png")), QStringLiteral("PNG"));
  EXPECT_EQ(ImageMetadataCleaner::formatLabel(QStringLiteral("photo")), QStringLiteral("未知格式"));
}

TEST(ImageMetadataNames, TheSummaryKeepsTheFirstTwelveNonBlankLinesUntrimmed) {
  QStringList lines{QStringLiteral("ifd0")};
  for (int i = 1; i <= 29; ++i) lines.append(QStringLiteral("\tTag%1: %1").arg(i));
  // The blank line lands between Tag1 and Tag2, inside the part that is kept. If it counted
  // towards the twelve, the last line kept would be Tag10 instead of Tag11.
  lines.insert(2, QStringLiteral("   "));
  const QString summary = ImageMetadataCleaner::summaryOf(lines.join(u'\n') + u'\n');
  const QStringList kept = summary.split(u'\n');
  // Twelve lines are the directory name plus Tag1 to Tag11. The size is asserted because the lines
  // below index into the list.
  ASSERT_EQ(kept.size(), 12);
  EXPECT_EQ(kept.first(), QStringLiteral("ifd0"));
  // The leading tab survives: blankness decides whether a line is dropped, but the lines that stay
  // are not trimmed.
  EXPECT_EQ(kept[1], QStringLiteral("\tTag1: 1"));
  EXPECT_EQ(kept.last(), QStringLiteral("\tTag11: 11"));
  // Empty text and text made of blank lines end in the same sentence, so the summary is never an
  // empty string for these inputs.
  EXPECT_EQ(ImageMetadataCleaner::summaryOf(QString()), QStringLiteral("未发现可读取的 EXIF 元数据。"));
  EXPECT_EQ(ImageMetadataCleaner::summaryOf(QStringLiteral("\n  \n")), QStringLiteral("未发现可读取的 EXIF 元数据。"));
}

TEST_F(ImageMetadataToolTest, AnImageWithoutExifHasNoMarkers) {
  const QString png = writeImage(QStringLiteral("plain.png"), encodedTestImage("PNG", QSize(30, 20)));
  const ImageMetadataItem item = ImageMetadataItem::fromMap(ImageMetadataCleaner::inspectOne(png));
  // The whole item is compared, so the members not named here must equal their defaults too. That
  // is how the markers are covered.
  EXPECT_EQ(item, (ImageMetadataItem{.sourcePath = png,
                                     .fileBytes = QFileInfo(png).size(),
                                     .width = 30,
                                     .height = 20,
                                     .formatLabel = QStringLiteral("PNG"),
                                     .summary = QStringLiteral("未发现可读取的 EXIF 元数据。")}));
  // Ten keys are the six values listed above plus the four markers. The count is taken on the raw
  // map, where an extra key would show even if fromMap ignored it.
  EXPECT_EQ(ImageMetadataCleaner::inspectOne(png).keys().size(), 10);
}

TEST_F(ImageMetadataToolTest, ACameraJpegWithGpsRaisesEveryMarkerAndDumpsItsDirectories) {
  // A CJK name with a blank reaches exiv2 as the encoded file name.
  const QString path = cameraJpeg(QStringLiteral("旅行 照片.jpg"));
  const QString text = ImageMetadataCleaner::exifText(path);
  // Each directory name stands on its own line, followed by its tags indented with a tab.
  // startsWith also pins ifd0 as the first directory.
  EXPECT_TRUE(text.startsWith(QStringLiteral("ifd0\n\tMake: Verdalis\n\tModel: Field Camera\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\nexif\n\tDateTimeOriginal: 2026:01:02 03:04:05\n"))) << text.toStdString();
  // The tag was written as N but reads North here, so the dump holds interpreted values and not
  // the raw ones.
  EXPECT_TRUE(text.contains(QStringLiteral("\ngps\n\tGPSLatitudeRef: North\n"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(u'\n'));

  const ImageMetadataItem item = ImageMetadataItem::fromMap(ImageMetadataCleaner::inspectOne(path));
  EXPECT_TRUE(item.hasExif);
  EXPECT_TRUE(item.hasGps);
  EXPECT_TRUE(item.hasDeviceInfo);
  EXPECT_TRUE(item.hasCaptureDate);
  EXPECT_EQ(QSize(item.width, item.height), QSize(32, 24));
  EXPECT_EQ(item.formatLabel, QStringLiteral("JPG"));
  // The item's summary is the shortened form of the same text that exifText returns, so the two
  // cannot drift apart unnoticed.
  EXPECT_EQ(item.summary, ImageMetadataCleaner::summaryOf(text));
  // At most twelve lines means at most eleven line breaks between them.
  EXPECT_LE(item.summary.count(u'\n'), 11);

  // Only a GPS position: the other markers stay down.
  const QString gpsOnly = writeImage(QStringLiteral("gps.jpg"), encodedTestImage("JPG"));
  setMetadataTags(gpsOnly, kMetadataGpsTags);
  const ImageMetadataItem located = ImageMetadataItem::fromMap(ImageMetadataCleaner::inspectOne(gpsOnly));
  // A position by itself counts as EXIF, so both of these markers are expected together.
  EXPECT_TRUE(located.hasExif && located.hasGps);
  EXPECT_FALSE(located.hasDeviceInfo || located.hasCaptureDate);
}

TEST_F(ImageMetadataToolTest, AFileNoDecoderKnowsIsLeftOutOfTheInspection) {
  const QString broken = writeImage(QStringLiteral("broken.jpg"), QByteArray("not an image"));
  const QString png = writeImage(QStringLiteral("b.png"), encodedTestImage("PNG"));
  // Decided by content: a PNG named .jpg is read.
  const QString disguised = writeImage(QStringLiteral("c.jpg"), encodedTestImage("PNG", QSize(9, 7)));
  // A single inspection throws for an undecodable file, while the list version below swallows that
  // and leaves the file out.
  EXPECT_THROW(ImageMetadataCleaner::inspectOne(broken), std::exception);
  // The broken file sits in the middle, which shows that reading goes on after a failure and that
  // the remaining items keep the order of the input.
  const QList<ImageMetadataItem> items = await(ImageMetadataCleaner::inspect({png, broken, disguised}));
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0].sourcePath, png);
  EXPECT_EQ(items[1].sourcePath, disguised);
  EXPECT_EQ(QSize(items[1].width, items[1].height), QSize(9, 7));
}

TEST_F(ImageMetadataToolTest, CleanedCopiesCarryNoMetadataAtAll) {
  const QString jpeg = cameraJpeg(QStringLiteral("a:b.jpg"));
  // The second source carries a text entry and an sRGB colour space, two kinds of data that the
  // camera JPEG's tags do not cover. Its flat opaque fill allows an exact pixel check later.
  QImage textImage(10, 8, QImage::Format_ARGB32);
  textImage.fill(qRgba(10, 200, 30, 255));
  textImage.setText(QStringLiteral("Comment"), QStringLiteral("taken at home"));
  textImage.setColorSpace(QColorSpace(QColorSpace::SRgb));
  ASSERT_TRUE(textImage.save(work_.file(QStringLiteral("a:b.png")), "PNG"));
  const QString png = work_.file(QStringLiteral("a:b.png"));
  // Confirms that the text really reached the file. Without it, the later check for missing text
  // would pass even if there had been nothing to remove.
  ASSERT_TRUE(QImage(png).textKeys().contains(QStringLiteral("Comment")));

  // Both sources have the stem a:b, so after the colon is replaced the number is all that keeps
  // the two copies from sharing a name.
  const ImageMetadataCleanResult result = await(ImageMetadataCleaner::clean({jpeg, png}, QStringLiteral("png")));
  ASSERT_EQ(result.outputs.size(), 2);
  EXPECT_TRUE(result.failures.isEmpty());
  EXPECT_EQ(QFileInfo(result.outputs[0]).fileName(), QStringLiteral("a_b_clean-1.png"));
  EXPECT_EQ(QFileInfo(result.outputs[1]).fileName(), QStringLiteral("a_b_clean-2.png"));
  EXPECT_EQ(QFileInfo(result.outputs[0]).path(), result.outputDirectory);
  // The added slash demands a folder inside the root; a sibling whose name merely begins with the
  // root's name would not match.
  EXPECT_TRUE(result.outputDirectory.startsWith(ImageMetadataCleaner::temporaryOutputRoot() + u'/'));
  for (const QString& output : result.outputs) {
    EXPECT_EQ(metadataExiv2({QStringLiteral("-pa"), output}).trimmed(), QString()) << output.toStdString();
    // The chunk list is read from the raw bytes, so the result does not depend on what exiv2 or
    // QImage chooses to report. Even a plain sRGB chunk must be absent.
    const QList<QByteArray> chunks = pngChunkTypes(readFileBytes(output));
    for (const char* type : {"eXIf", "tEXt", "iTXt", "zTXt", "iCCP", "sRGB"}) EXPECT_FALSE(chunks.contains(type)) << type;
    const QImage copy(output);
    EXPECT_TRUE(copy.textKeys().isEmpty());
    EXPECT_FALSE(copy.colorSpace().isValid());
  }
  // PNG is lossless and the source is already sRGB, so the pixel must come through exactly, with
  // no tolerance.
  EXPECT_EQ(QImage(result.outputs[1]).pixel(3, 3), qRgb(10, 200, 30));
  // The sources stay as they were.
  EXPECT_TRUE(metadataExiv2({QStringLiteral("-pa"), jpeg}).contains(QStringLiteral("GPSLatitude")));

  // JPEG and WebP copies hold no EXIF, XMP or ICC either.
  const QString jpegCopy = ImageMetadataCleaner::cleanOne(QStringLiteral("jpg"), result.outputDirectory, 3, jpeg);
  const QString webpCopy = ImageMetadataCleaner::cleanOne(QStringLiteral("webp"), result.outputDirectory, 4, jpeg);
  EXPECT_EQ(QFileInfo(jpegCopy).fileName(), QStringLiteral("a_b_clean-3.jpg"));
  EXPECT_EQ(QFileInfo(webpCopy).fileName(), QStringLiteral("a_b_clean-4.webp"));
  for (const QString& copy : {jpegCopy, webpCopy}) {
    EXPECT_EQ(metadataExiv2({QStringLiteral("-pa"), copy}).trimmed(), QString()) << copy.toStdString();
    // The structure listing names the segments of the file itself, so a leftover ICC or EXIF block
    // shows up even when it yields no tag for -pa.
    const QString structure = metadataExiv2({QStringLiteral("-pS"), copy});
    EXPECT_FALSE(structure.contains(QStringLiteral("ICC")) || structure.contains(QStringLiteral("Exif")) ||
                 structure.contains(QStringLiteral("EXIF")))
        << structure.toStdString();
  }
  // The reader checks that the data can be decoded by the format it reports, so a PNG merely named
  // .jpg would fail here.
  EXPECT_EQ(QImageReader(jpegCopy).format(), QByteArray("jpeg"));
  EXPECT_EQ(QImageReader(webpCopy).format(), QByteArray("webp"));
}

TEST_F(ImageMetadataToolTest, AnOrientedJpegIsCleanedUpright) {
  // Stored 32 × 16: left half red, right half blue; orientation 6 turns it a quarter clockwise,
  // so upright it is 16 × 32 with red on top.
  QImage stored(32, 16, QImage::Format_RGB32);
  stored.fill(qRgb(220, 20, 20));
  for (int y = 0; y < 16; ++y) {
    for (int x = 16; x < 32; ++x) stored.setPixel(x, y, qRgb(20, 20, 220));
  }
  const QString path = work_.file(QStringLiteral("turned.jpg"));
  // JPEG is lossy, hence the tolerance of 30 further down.
  ASSERT_TRUE(stored.save(path, "JPEG", 95));
  setMetadataTags(path, {QStringLiteral("set Exif.Image.Orientation Short 6")});
  const ImageMetadataItem item = ImageMetadataItem::fromMap(ImageMetadataCleaner::inspectOne(path));
  // Inspection reports the stored size, not the upright one; the turn happens only when a copy is
  // made.
  EXPECT_EQ(QSize(item.width, item.height), QSize(32, 16));

  // Both rounds use number 1 in the same folder, and the extension keeps the copies apart.
  for (const char* format : {"jpg", "png"}) {
    const QString copy = ImageMetadataCleaner::cleanOne(QString::fromLatin1(format), runFolder(), 1, path);
    QImageReader reader(copy);
    // With automatic turning off, the pixels must already be upright in the file; an orientation
    // tag that was merely carried over would not pass.
    reader.setAutoTransform(false);
    const QImage upright = reader.read();
    EXPECT_EQ(upright.size(), QSize(16, 32)) << format;
    // The colours meet at y = 16 in the upright copy, so rows 4 and 28 lie well away from the
    // edge, where JPEG blurs them together.
    EXPECT_TRUE(imagePixelNear(upright.pixel(8, 4), qRgb(220, 20, 20), 30)) << format;
    EXPECT_TRUE(imagePixelNear(upright.pixel(8, 28), qRgb(20, 20, 220), 30)) << format;
    // A leftover orientation on turned pixels would make viewers turn the image a second time.
    EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationNone);
  }
}

TEST_F(ImageMetadataToolTest, ADisplayP3PatchCleansToTheSrgbColourItShowsAs) {
  const QRgb p3Red = qRgb(200, 60, 50);
  // The expected colour comes from Qt's own conversion, so the test holds no fixed numbers for it.
  const QRgb shown = QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace::SRgb).map(p3Red);
  // Dropping the profile alone would show the raw numbers: far from the colour meant.
  EXPECT_FALSE(imagePixelNear(shown, p3Red, 10));
  QImage patch(12, 12, QImage::Format_RGB32);
  patch.fill(p3Red);
  // setColorSpace only attaches the profile; the pixel numbers stay at p3Red, which gives them
  // their Display P3 meaning.
  patch.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  const QString png = work_.file(QStringLiteral("p3.png"));
  const QString jpeg = work_.file(QStringLiteral("p3.jpg"));
  ASSERT_TRUE(patch.save(png, "PNG"));
  ASSERT_TRUE(patch.save(jpeg, "JPEG", 100));
  // Both sources must really carry the profile, or there would be nothing to convert.
  ASSERT_EQ(QImage(png).colorSpace(), QColorSpace(QColorSpace::DisplayP3));
  ASSERT_EQ(QImage(jpeg).colorSpace(), QColorSpace(QColorSpace::DisplayP3));

  const QString fromPng = ImageMetadataCleaner::cleanOne(QStringLiteral("png"), runFolder(), 1, png);
  const QString fromJpeg = ImageMetadataCleaner::cleanOne(QStringLiteral("png"), runFolder(), 2, jpeg);
  const QString asJpeg = ImageMetadataCleaner::cleanOne(QStringLiteral("jpg"), runFolder(), 3, png);
  for (const QString& copy : {fromPng, fromJpeg, asJpeg}) {
    const QImage image(copy);
    EXPECT_FALSE(image.colorSpace().isValid()) << copy.toStdString();
    EXPECT_FALSE(metadataExiv2({QStringLiteral("-pS"), copy}).contains(QStringLiteral("ICC")));
    const QRgb pixel = image.pixel(6, 6);
    // The tolerance of 2 leaves room for rounding and JPEG loss, yet stays well under the gap of
    // 10 required above, so an unconverted copy cannot pass.
    EXPECT_TRUE(imagePixelNear(pixel, shown, 2))
        << copy.toStdString() << " " << qRed(pixel) << "," << qGreen(pixel) << "," << qBlue(pixel) << " vs "
        << qRed(shown) << "," << qGreen(shown) << "," << qBlue(shown);
  }
}

TEST_F(ImageMetadataToolTest, AFailedImageKeepsItsNumberAndTheOthersGoOn) {
  const QString first = writeImage(QStringLiteral("one.png"), encodedTestImage("PNG"));
  const QString broken = writeImage(QStringLiteral("broken.jpg"), QByteArray("no image"));
  const QString third = writeImage(QStringLiteral("three.bmp"), encodedTestImage("BMP"));
  const ImageMetadataCleanResult result = await(ImageMetadataCleaner::clean({first, broken, third}, QStringLiteral("gif")));
  ASSERT_EQ(result.outputs.size(), 2);
  // The outputs are packed together while the names keep the input's places: index 1 holds number
  // 3. An output's index is therefore not its source's index. The gif request falls back to jpg
  // here as well.
  EXPECT_EQ(QFileInfo(result.outputs[0]).fileName(), QStringLiteral("one_clean-1.jpg"));
  EXPECT_EQ(QFileInfo(result.outputs[1]).fileName(), QStringLiteral("three_clean-3.jpg"));
  EXPECT_EQ(result.failures, QStringList{QStringLiteral("broken.jpg")});
  // One good copy is enough for success, so callers must look at failures separately.
  EXPECT_TRUE(result.success());

  const ImageMetadataCleanResult none = await(ImageMetadataCleaner::clean({broken}, QStringLiteral("png")));
  EXPECT_FALSE(none.success());
  EXPECT_EQ(none.failures, QStringList{QStringLiteral("broken.jpg")});
  // Each run gets its own folder, even one in which no image could be cleaned.
  EXPECT_NE(none.outputDirectory, result.outputDirectory);
}

TEST_F(ImageMetadataToolTest, ExportsGoIntoTheNextFreeFolderAndRunFoldersStayInsideTheRoot) {
  const QString png = writeImage(QStringLiteral("x.png"), encodedTestImage("PNG"));
  const ImageMetadataCleanResult result = await(ImageMetadataCleaner::clean({png}, QStringLiteral("png")));
  ASSERT_TRUE(result.success());
  TempRoot exports;
  const QString first = await(ImageMetadataCleaner::exportAll(result.outputs, exports.path()));
  EXPECT_EQ(first, exports.file(QStringLiteral("图片隐私清理结果")));
  EXPECT_EQ(ImageMetadataCleaner::nextAvailableDirectory(exports.path()), exports.file(QStringLiteral("图片隐私清理结果-2")));
  // An empty folder made by hand is enough to occupy the name, so the next export moves on to -3.
  QDir().mkpath(exports.file(QStringLiteral("图片隐私清理结果-2")));
  // The same outputs are exported a second time, which works only because an export copies the
  // files and leaves the run folder filled.
  const QString third = await(ImageMetadataCleaner::exportAll(result.outputs, exports.path()));
  EXPECT_EQ(third, exports.file(QStringLiteral("图片隐私清理结果-3")));
  EXPECT_EQ(folderEntries(third), QStringList{QStringLiteral("x_clean-1.png")});
  // exportedResult returns a result whose paths point into the export folder under the same file
  // names. The original result is left as it is and still names the run folder used below.
  const ImageMetadataCleanResult exported = ImageMetadataCleaner::exportedResult(result, third);
  EXPECT_EQ(exported.outputDirectory, third);
  EXPECT_EQ(exported.outputs, QStringList{third + QStringLiteral("/x_clean-1.png")});

  // A missing output fails the export.
  EXPECT_THROW(await(ImageMetadataCleaner::exportAll({work_.file(QStringLiteral("gone.png"))}, exports.path())),
               std::exception);

  // Deleting: never the root itself nor an export folder, only a run folder inside the root.
  await(ImageMetadataCleaner::deleteTemporaryOutput(ImageMetadataCleaner::temporaryOutputRoot()));
  await(ImageMetadataCleaner::deleteTemporaryOutput(third));
  EXPECT_TRUE(QFileInfo(third).isDir());
  EXPECT_TRUE(QFileInfo(result.outputDirectory).isDir());
  // The blanks in front are trimmed before the path is compared with the root, so this still
  // counts as a run folder and is deleted.
  await(ImageMetadataCleaner::deleteTemporaryOutput(QStringLiteral("  ") + result.outputDirectory));
  EXPECT_FALSE(QFileInfo::exists(result.outputDirectory));
  EXPECT_TRUE(QFileInfo(ImageMetadataCleaner::temporaryOutputRoot()).isDir());
  EXPECT_EQ(QFileInfo(ImageMetadataCleaner::temporaryOutputRoot()).fileName(), QStringLiteral("orvik-image-metadata"));
}

}  // namespace
