#pragma once

#include <QString>
#include <atomic>
#include <vector>

#include <qcoro/qcorotask.h>

// One page of a PDF: its number (from 1), its size in points and its text layer.
struct PdfTextPage {
  int pageNumber = 0;
  double width = 0;
  double height = 0;
  QString text;
};

// What reading a PDF found. A failure has its message and no pages.
struct PdfTextInspectionResult {
  bool success = false;
  QString message;
  QString pdfPath;
  qint64 fileBytes = 0;
  bool encrypted = false;
  std::vector<PdfTextPage> pages;

  // The trimmed page texts' lengths in UTF-16 code units, summed.
  qsizetype characterCount() const;
  bool hasExtractableText() const { return characterCount() > 0; }
  // "第 N 页", a line break and the trimmed text of each page with text, a blank line between.
  QString textForExport() const;
};

struct PdfTextExportResult {
  bool success = false;
  QString message;
  QString filePath;
};

class PdfTextExtractor {
 public:
  // Reads the page count, sizes, encrypted flag, file size and every page's text on the
  // calling worker; every failure is a failure result.
  static PdfTextInspectionResult inspectOnWorker(const QString& path, const std::atomic<bool>* stop = nullptr);
  static QCoro::Task<PdfTextInspectionResult> inspect(QString path);
  // Writes textForExport as UTF-8 into folder as "<stem>-text.txt", else "<stem>-text-2.txt" ...
  static PdfTextExportResult exportTextOnWorker(const PdfTextInspectionResult& result, const QString& folder);
  // The file name without its extension (cut first, then trimmed), unsafe characters as "_",
  // "pdf" when nothing is left.
  static QString safeStem(const QString& name);
  static QString friendlyError(const QString& errorText);
};
