/*
 * Renders the pages of a PDF to PNG files in a temporary run folder and later copies chosen images
 * to a folder of the user's. convertOnWorker handles one page at a time: size, render, encode,
 * write, report progress. Errors inside become exceptions and leave as failure results, either
 * with a page's own message or through friendlyError. convert runs the same work on the job pool.
 */
#include "features/it_tools/tools/pdf_to_image/pdf_image_converter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <algorithm>
#include <stdexcept>

#include "app/storage/io_queues.h"
#include "app/storage/storage_fs.h"
#include "base/clock.h"
#include "features/it_tools/domain/it_tool_job_runner.h"
#include "features/it_tools/domain/pdf_document_access.h"

namespace {

PdfImageConversionResult pdfImageFailure(const QString& message) {
  return {.success = false, .message = message, .outputDirectory = {}, .imagePaths = {}};
}

// A failure whose message is already the user's text.
class PdfPageFailure : public std::runtime_error {
 public:
  // The base class gets a fixed text; the user's message travels in message_, so catch this type
  // before std::exception or it is lost.
  explicit PdfPageFailure(const QString& message) : std::runtime_error("page failed"), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

}  // namespace

// A function-local static: built on first use, with thread-safe initialization, and shared by
// later calls.
const FileToolTemporaryRoot& PdfImageConverter::temporaryRoot() {
  static const FileToolTemporaryRoot root(QStringLiteral("orvik-pdf-images"));
  return root;
}

// The password test comes first, so an error that also says "invalid" is still reported as
// protection.
QString PdfImageConverter::friendlyError(const QString& errorText) {
  const QString text = errorText.toLower();
  if (text.contains(QStringLiteral("password")) || text.contains(QStringLiteral("encrypted"))) {
    return QStringLiteral("该 PDF 受密码保护，当前无法转换。");
  }
  if (text.contains(QStringLiteral("format")) || text.contains(QStringLiteral("invalid"))) {
    return QStringLiteral("PDF 格式无效或文件已损坏。");
  }
  return QStringLiteral("PDF 转换失败，请重试或确认文件可正常打开。");
}

QString PdfImageConverter::safeStem(const QString& name) { return pdfFileStem(name); }

// Names the folder after the PDF plus the local time down to microseconds, so repeated runs on one
// file get different names.
QString PdfImageConverter::runFolderName(const QString& pdfPath) {
  const qint64 micros = currentEpochMicros();
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::LocalTime);
  QString digits = local.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
  // The format above ends at milliseconds. The remaining microseconds are padded to three digits,
  // so 45 adds "045"; a remainder of 0 adds nothing.
  if (const qint64 rest = micros % 1000; rest != 0) digits += QStringLiteral("%1").arg(rest, 3, 10, QChar(u'0'));
  const QString stem = splitFileToolName(QFileInfo(pdfPath).fileName()).base;
  // The cut counts UTF-8 bytes, not characters, and leaves room for the dash and up to 20 digits
  // in a file system's name limit.
  return StorageFs::cutToUtf8Bytes(stem, 200) + u'-' + digits;
}

// A point is 1/72 inch, so 612 by 792 points at 150 dpi give 1275 by 1650 pixels. Fractions are
// cut off.
QSize PdfImageConverter::pagePixelSize(const QSizeF& points, int dpi) {
  const double scale = dpi / 72.0;
  const auto side = [scale](double value) {
    const double pixels = value * scale;
    // Sides below one pixel, of 1e9 or more, or NaN become 0, which renderPage sees as an empty
    // size. The upper limit also keeps the conversion to int in range.
    return pixels >= 1 && pixels < 1e9 ? static_cast<int>(pixels) : 0;
  };
  return QSize(side(points.width()), side(points.height()));
}

// Returns a null image when the size is empty or too large, or when rendering or allocation fails;
// convertOnWorker turns that into a message with the page number.
QImage PdfImageConverter::renderPage(QPdfDocument& document, int index, int dpi) {
  const QSize size = pagePixelSize(document.pagePointSize(index), dpi);
  // The product is computed in 64 bits, since two int sides can overflow 32 bits: 50000 by 50000
  // is already 2.5 billion.
  if (size.isEmpty() || qint64(size.width()) * size.height() > kMaxPagePixels) return {};
  QPdfDocumentRenderOptions options;
  options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
  const QImage rendered = document.render(index, size, options);
  if (rendered.isNull()) return {};
  // The rendering is painted over white in a format without alpha, so transparent areas come out
  // white in the PNG.
  QImage page(size, QImage::Format_RGB32);
  if (page.isNull()) return {};
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.drawImage(0, 0, rendered);
  painter.end();
  return page;
}

// The folder is created after the document has opened and shown at least one page, so earlier
// failures leave none behind. The stop flag is checked before each page, and progress is called on
// the converting thread after each written file.
PdfImageConversionResult PdfImageConverter::convertOnWorker(const QString& path, int dpi, const Progress& onProgress,
                                                            const std::atomic<bool>* stop) {
  if (!QFileInfo(path).isFile()) return pdfImageFailure(QStringLiteral("找不到所选 PDF 文件。"));
  if (!hasPdfExtension(path)) return pdfImageFailure(QStringLiteral("请选择 .pdf 文件。"));
  try {
    const std::unique_ptr<QPdfDocument> document = openPdfDocument(path);
    const int count = document->pageCount();
    if (count < 1) return pdfImageFailure(QStringLiteral("该 PDF 没有可导出的页面。"));
    const QString folder = temporaryRoot().createRunFolder(runFolderName(path));
    const int clamped = std::clamp(dpi, kMinDpi, kMaxDpi);
    QStringList written;
    for (int index = 0; index < count; ++index) {
      if (stop && stop->load(std::memory_order_relaxed)) throw std::runtime_error("stopped");
      const QString number = QString::number(index + 1);
      QByteArray png;
      {
        // The inner block frees the page's bitmap and buffer before the file is written, leaving
        // just the PNG bytes in memory.
        const QImage page = renderPage(*document, index, clamped);
        if (page.isNull()) throw PdfPageFailure(QStringLiteral("第 ") + number + QStringLiteral(" 页无法渲染。"));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!page.save(&buffer, "PNG") || png.isEmpty()) {
          throw PdfPageFailure(QStringLiteral("第 ") + number + QStringLiteral(" 页图片编码失败。"));
        }
      }
      written.append(writeNextFreeFile(folder, QStringLiteral("page-") + number + QStringLiteral(".png"), png,
                                       FileToolTemporaryRoot::kOutputFileMode));
      if (onProgress) onProgress(static_cast<int>(written.size()), count);
    }
    return {.success = true,
            .message = QStringLiteral("已导出 ") + QString::number(written.size()) + QStringLiteral(" 张 PNG 图片。"),
            .outputDirectory = folder,
            .imagePaths = written};
  } catch (const PdfPageFailure& failure) {
    return pdfImageFailure(failure.message());
  } catch (const std::exception& error) {
    return pdfImageFailure(friendlyError(QString::fromUtf8(error.what())));
  }
}

// The parameters are taken by value and copied into the job, since a coroutine can outlive the
// caller's arguments.
QCoro::Task<PdfImageConversionResult> PdfImageConverter::convert(QString path, int dpi, Progress onProgress) {
  co_return co_await runOn(ItToolJobRunner::pool(),
                           [path, dpi, onProgress] { return convertOnWorker(path, dpi, onProgress); });
}

// Copies the images, leaving the originals in place, into a new folder such as "report-images" for
// "report.pdf". An existing folder of that name is not reused.
PdfImageExportResult PdfImageConverter::exportImages(const QStringList& images, const QString& sourceName,
                                                     const QString& folder) {
  if (images.isEmpty()) return {.success = false, .message = QStringLiteral("没有可导出的图片。")};
  if (!QFileInfo(folder).isDir()) return {.success = false, .message = QStringLiteral("所选导出文件夹不存在。")};
  try {
    const QString target = createNextFreeFolder(folder, safeStem(sourceName) + QStringLiteral("-images"));
    QStringList files;
    for (const QString& image : images) files.append(copyToNextFreeFile(image, target, QFileInfo(image).fileName()));
    return {.success = true,
            .message = QStringLiteral("已导出 ") + QString::number(files.size()) + QStringLiteral(" 张图片。"),
            .outputPath = target,
            .files = files};
  } catch (const FileSystemError&) {
    return {.success = false, .message = QStringLiteral("无法写入所选导出文件夹。")};
  }
}
