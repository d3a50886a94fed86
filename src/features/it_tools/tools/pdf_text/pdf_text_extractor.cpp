/*
 * Reads a PDF's page sizes and text layer into a plain result, and writes that text to a file.
 * Both worker functions check their input first and report failures as results with a user
 * message. inspect runs the reading on the job pool, while inspectOnWorker and exportTextOnWorker
 * block the thread that calls them.
 */
#include "features/it_tools/tools/pdf_text/pdf_text_extractor.h"

#include <QFileInfo>
#include <QPdfSelection>
#include <cmath>
#include <stdexcept>

#include "app/storage/io_queues.h"
#include "app/storage/storage_fs.h"
#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/domain/it_tool_job_runner.h"
#include "features/it_tools/domain/pdf_document_access.h"

namespace {

PdfTextInspectionResult pdfTextFailure(const QString& message, const QString& path = QString(), qint64 bytes = 0) {
  return {.success = false, .message = message, .pdfPath = path, .fileBytes = bytes, .encrypted = false, .pages = {}};
}

}  // namespace

// Pages holding nothing but whitespace add 0. Because textForExport trims the same way, a count of
// 0 means the export text is empty.
qsizetype PdfTextInspectionResult::characterCount() const {
  qsizetype count = 0;
  for (const PdfTextPage& page : pages) count += page.text.trimmed().size();
  return count;
}

// Pages without text are skipped but the others keep their real numbers: with text on pages 1 and
// 3 of three, the headings read 1 and 3.
QString PdfTextInspectionResult::textForExport() const {
  QStringList parts;
  for (const PdfTextPage& page : pages) {
    const QString text = page.text.trimmed();
    if (text.isEmpty()) continue;
    parts.append(QStringLiteral("第 ") + QString::number(page.pageNumber) + QStringLiteral(" 页\n") + text);
  }
  return parts.join(QStringLiteral("\n\n"));
}

// Matches keywords in the lowercased error. The password test comes first, so "invalid password"
// is reported as protection and not as a damaged file.
QString PdfTextExtractor::friendlyError(const QString& errorText) {
  const QString text = errorText.toLower();
  if (text.contains(QStringLiteral("password")) || text.contains(QStringLiteral("encrypted"))) {
    return QStringLiteral("该 PDF 受密码保护，当前无法读取。");
  }
  if (text.contains(QStringLiteral("format")) || text.contains(QStringLiteral("invalid"))) {
    return QStringLiteral("PDF 格式无效或文件已损坏。");
  }
  return QStringLiteral("PDF 读取失败，请重试或确认文件可正常打开。");
}

QString PdfTextExtractor::safeStem(const QString& name) { return pdfFileStem(name); }

// An existing PDF with no pages or no text is still a success; its message then says that no text
// layer was found.
PdfTextInspectionResult PdfTextExtractor::inspectOnWorker(const QString& rawPath, const std::atomic<bool>* stop) {
  const QString path = rawPath.trimmed();
  if (!QFileInfo(path).isFile()) return pdfTextFailure(QStringLiteral("找不到所选 PDF 文件。"));
  if (!hasPdfExtension(path)) return pdfTextFailure(QStringLiteral("请选择 .pdf 文件。"));
  try {
    const std::unique_ptr<QPdfDocument> document = openPdfDocument(path);
    PdfTextInspectionResult result{.success = true, .message = {}, .pdfPath = path, .fileBytes = 0, .encrypted = false,
                                   .pages = {}};
    const int count = document->pageCount();
    result.pages.reserve(count);
    for (int index = 0; index < count; ++index) {
      // Checked once per page, so a stop takes effect after the current page. The exception ends
      // in the catch below, and "stopped" matches no keyword, so the general failure message
      // results.
      if (stop && stop->load(std::memory_order_relaxed)) throw std::runtime_error("stopped");
      const QSizeF size = document->pagePointSize(index);
      // The document counts pages from 0, the result from 1.
      result.pages.push_back({.pageNumber = index + 1, .width = size.width(), .height = size.height(),
                              .text = document->getAllText(index).text()});
    }
    result.fileBytes = QFileInfo(path).size();
    result.encrypted = pdfHasSecurityHandler(path);
    const qsizetype characters = result.characterCount();
    result.message = characters < 1 ? QStringLiteral("已读取 ") + QString::number(count) +
                                          QStringLiteral(" 页，但未发现可提取文字层（扫描件需 OCR）。")
                                    : QStringLiteral("已读取 ") + QString::number(count) + QStringLiteral(" 页，共 ") +
                                          QString::number(characters) + QStringLiteral(" 个文字。");
    return result;
  } catch (const std::exception& error) {
    // Path and size are kept even though reading failed, unlike the two early failures above.
    return pdfTextFailure(friendlyError(QString::fromUtf8(error.what())), path, QFileInfo(path).size());
  }
}

QCoro::Task<PdfTextInspectionResult> PdfTextExtractor::inspect(QString path) {
  // The path is captured by value because the job runs on another thread.
  co_return co_await runOn(ItToolJobRunner::pool(), [path] { return inspectOnWorker(path); });
}

// Refuses failed or textless results before touching the disk, so no empty file is created.
PdfTextExportResult PdfTextExtractor::exportTextOnWorker(const PdfTextInspectionResult& result, const QString& folder) {
  if (!result.success || result.characterCount() == 0) {
    return {.success = false, .message = QStringLiteral("没有可导出的文字。"), .filePath = {}};
  }
  if (!QFileInfo(folder).isDir()) {
    return {.success = false, .message = QStringLiteral("所选导出文件夹不存在。"), .filePath = {}};
  }
  try {
    const QString stem = safeStem(QFileInfo(result.pdfPath).fileName());
    // Returns the path really used, which differs from the requested name when that was taken; the
    // message quotes this one.
    const QString written = writeNextFreeFile(folder, stem + QStringLiteral("-text.txt"), result.textForExport().toUtf8());
    return {.success = true,
            .message = QStringLiteral("已导出文字到 ") + QFileInfo(written).fileName() + QStringLiteral("。"),
            .filePath = written};
  } catch (const FileSystemError&) {
    return {.success = false, .message = QStringLiteral("无法写入所选导出文件夹。"), .filePath = {}};
  }
}
