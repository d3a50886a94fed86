// The PDF to image tool's conversion and export: page pixel sizes, opaque white pages in a
// private run folder, the friendly failures, the page-size cap and "-images" folders.
#include <QFileInfo>
#include <QImage>
#include <sys/stat.h>

#include "features/it_tools/tools/pdf_to_image/pdf_image_converter.h"
#include "it_tools/pdf_test_files.h"
#include "support/env_guard.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace {

// Gives each test separate folders for runtime data, source files and exports. XDG_RUNTIME_DIR
// points at the first of them, because the converter writes its run folders below that directory.
class PdfToImageToolTest : public ::testing::Test {
 protected:
  TempRoot runtime;
  TempRoot files;
  TempRoot exports;
  // Must stay below runtime: members are built in the order of declaration and this initialiser
  // reads runtime's path. On teardown the guard is destroyed first, while the folder still exists.
  EnvGuard runtimeDir{"XDG_RUNTIME_DIR", runtime.path().toUtf8()};
};

}  // namespace

TEST_F(PdfToImageToolTest, RendersOpaquePagesAtTheChosenResolution) {
  const QString path = files.file(QStringLiteral("季度报告 一.pdf"));
  writeHandMadeTestPdf(path, {{QSizeF(595.28, 841.89), QStringLiteral("Page one")}, {QSizeF(612, 792), QString()}});
  std::vector<std::pair<int, int>> progress;
  const PdfImageConversionResult result =
      PdfImageConverter::convertOnWorker(path, 96, [&](int done, int total) { progress.emplace_back(done, total); });
  ASSERT_TRUE(result.success) << result.message.toStdString();
  EXPECT_EQ(result.message, QStringLiteral("已导出 2 张 PNG 图片。"));
  // Progress is reported after each finished page as done and total; there is no call with 0 done.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
  EXPECT_TRUE(QFileInfo(result.outputDirectory).fileName().startsWith(QStringLiteral("季度报告 一-")));
  // The run folder lies below the runtime directory set by the fixture, not beside the source PDF.
  EXPECT_TRUE(result.outputDirectory.startsWith(runtime.file(QStringLiteral("verdalis/orvik-pdf-images/"))));
  ASSERT_EQ(result.imagePaths.size(), 2);
  EXPECT_EQ(QFileInfo(result.imagePaths[0]).fileName(), QStringLiteral("page-1.png"));
  const QImage first(result.imagePaths[0]);
  // Points are scaled by dpi / 72 and the fraction is cut off: 595.28 × 96 / 72 = 793.7 gives 793
  // and 841.89 × 96 / 72 = 1122.5 gives 1122. Rounding would give 794 and 1123.
  EXPECT_EQ(first.size(), QSize(793, 1122));
  EXPECT_FALSE(first.hasAlphaChannel());
  // A pixel in the corner, away from the text, shows that the empty page area is filled with
  // white.
  EXPECT_EQ(first.pixel(5, 5), qRgb(255, 255, 255));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(result.imagePaths[0]).constData(), &info), 0);
  // Page images can be read and written by their owner only; the mask leaves just the permission
  // bits for the comparison.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(QImage(result.imagePaths[1]).size(), QSize(816, 1056));

  const QString letter = files.file(QStringLiteral("letter.pdf"));
  writeQtTestPdf(letter, {{QSizeF(612, 792), QStringLiteral("Letter")}});
  // The resolution is held between 72 and 216 dpi. 30 renders like 72, one pixel for each point,
  // and 300 renders like 216, three pixels for each point: 612 × 3 = 1836.
  for (const auto& [dpi, size] : std::vector<std::pair<int, QSize>>{{72, QSize(612, 792)}, {30, QSize(612, 792)},
                                                                    {300, QSize(1836, 2376)}}) {
    const PdfImageConversionResult converted = PdfImageConverter::convertOnWorker(letter, dpi);
    ASSERT_TRUE(converted.success);
    EXPECT_EQ(QImage(converted.imagePaths[0]).size(), size) << dpi;
  }
}

TEST_F(PdfToImageToolTest, RunFoldersAreNamedAfterThePdfAndTheLocalTime) {
  FakeClock clock(QDateTime(QDate(2026, 3, 21), QTime(10, 58, 7, 123)));
  // The last dot separates the extension, so "report.final" survives. The time is written as date,
  // hours, minutes, seconds and three digits of milliseconds.
  EXPECT_EQ(PdfImageConverter::runFolderName(QStringLiteral("/x/report.final.pdf")), QStringLiteral("report.final-20260321105807123"));
  // Microseconds are added to the name only when they are not zero: 123 ms gives "123", and 456 µs
  // more gives "123456".
  clock.set(clock.epochMicros() + 456);
  EXPECT_EQ(PdfImageConverter::runFolderName(QStringLiteral("/x/.pdf")), QStringLiteral(".pdf-20260321105807123456"));
}

TEST_F(PdfToImageToolTest, FailuresAreFriendlyAndHugePagesAreRefused) {
  const QString damaged = files.file(QStringLiteral("damaged.pdf"));
  writeFileText(damaged, QStringLiteral("%PDF-1.7\n%%EOF garbage"));
  const QString text = files.file(QStringLiteral("report.pdf.txt"));
  writeFileText(text, QStringLiteral("x"));
  const QString huge = files.file(QStringLiteral("huge.pdf"));
  // Only the second page is too large. The message must name that page, and the good first page
  // must not turn the run into a partial success.
  writeHandMadeTestPdf(huge, {{QSizeF(612, 792), QString()}, {QSizeF(14400, 14400), QString()}});
  const std::vector<std::pair<QString, QString>> cases = {
      {files.file(QStringLiteral("gone.pdf")), QStringLiteral("找不到所选 PDF 文件。")},
      {text, QStringLiteral("请选择 .pdf 文件。")},
      {damaged, QStringLiteral("PDF 格式无效或文件已损坏。")},
      {itToolsFixture(QStringLiteral("user-password.pdf")), QStringLiteral("该 PDF 受密码保护，当前无法转换。")},
      {huge, QStringLiteral("第 2 页无法渲染。")},
  };
  for (const auto& [path, message] : cases) {
    const PdfImageConversionResult result = PdfImageConverter::convertOnWorker(path, 216);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, message) << path.toStdString();
    // A failed run reports neither folder nor images, even when it failed after the first page.
    EXPECT_TRUE(result.outputDirectory.isEmpty());
    EXPECT_TRUE(result.imagePaths.isEmpty());
  }
  // pagePixelSize() only computes: 14400 × 216 / 72 = 43200 is returned as it is, so the size
  // limit has to be applied by the conversion.
  EXPECT_EQ(PdfImageConverter::pagePixelSize(QSizeF(14400, 14400), 216), QSize(43200, 43200));
  // A side of 0.2 points at 72 dpi is cut to 0, so callers must not count on at least one pixel.
  EXPECT_EQ(PdfImageConverter::pagePixelSize(QSizeF(0.2, 10), 72), QSize(0, 10));
  EXPECT_TRUE(PdfImageConverter::convertOnWorker(itToolsFixture(QStringLiteral("owner-password-only.pdf")), 72).success);
}

TEST_F(PdfToImageToolTest, ExportsIntoTheSafeStemsImagesFolderAndNeverOverwrite) {
  const QString path = files.file(QStringLiteral("a:b.pdf"));
  writeHandMadeTestPdf(path, {{QSizeF(200, 100), QStringLiteral("x")}, {QSizeF(200, 100), QString()}});
  const PdfImageConversionResult result = PdfImageConverter::convertOnWorker(path, 72);
  ASSERT_TRUE(result.success);
  // The PDF's name is passed next to the image paths, and the export folder is named after it,
  // with ":" replaced, not after the run folder.
  const PdfImageExportResult first = PdfImageConverter::exportImages(result.imagePaths, QStringLiteral("a:b.pdf"), exports.path());
  EXPECT_TRUE(first.success);
  EXPECT_EQ(first.message, QStringLiteral("已导出 2 张图片。"));
  EXPECT_EQ(first.outputPath, exports.file(QStringLiteral("a_b-images")));
  // The images keep their page names and order; only the folder around them is new.
  EXPECT_EQ(first.files, (QStringList{exports.file(QStringLiteral("a_b-images/page-1.png")),
                                      exports.file(QStringLiteral("a_b-images/page-2.png"))}));
  const PdfImageExportResult second = PdfImageConverter::exportImages(result.imagePaths, QStringLiteral("a:b.pdf"), exports.path());
  // A second export gets a numbered folder of its own, so its pages never mix with those of the
  // first.
  EXPECT_EQ(second.outputPath, exports.file(QStringLiteral("a_b-images-2")));
  // A name of blanks and the extension exports into "pdf-images", never the hidden ".pdf-images".
  EXPECT_EQ(PdfImageConverter::exportImages(result.imagePaths, QStringLiteral("  .pdf"), exports.path()).outputPath,
            exports.file(QStringLiteral("pdf-images")));
  EXPECT_EQ(PdfImageConverter::exportImages(result.imagePaths, QStringLiteral("季度报告 一.pdf"), exports.path()).outputPath,
            exports.file(QStringLiteral("季度报告 一-images")));

  // No images with a valid folder, then valid images with a missing folder: each call leaves just
  // one reason to refuse.
  EXPECT_EQ(PdfImageConverter::exportImages({}, QStringLiteral("a.pdf"), exports.path()).message, QStringLiteral("没有可导出的图片。"));
  EXPECT_EQ(PdfImageConverter::exportImages(result.imagePaths, QStringLiteral("a.pdf"), exports.file(QStringLiteral("gone"))).message,
            QStringLiteral("所选导出文件夹不存在。"));
  // The list is not empty and the folder exists, so the failure shows up only while copying; a
  // vanished source image ends in the general write message.
  const PdfImageExportResult missing =
      PdfImageConverter::exportImages({files.file(QStringLiteral("gone.png"))}, QStringLiteral("m.pdf"), exports.path());
  EXPECT_FALSE(missing.success);
  EXPECT_EQ(missing.message, QStringLiteral("无法写入所选导出文件夹。"));
}
