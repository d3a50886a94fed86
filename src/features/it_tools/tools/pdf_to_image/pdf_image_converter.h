#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include <qcoro/qcorotask.h>

#include "features/it_tools/domain/file_tool_outputs.h"

// The page images of one conversion: the folder holding them (the run folder, or after an
// export the export folder) and the PNG files in page order. A failure has its message only.
struct PdfImageConversionResult {
  bool success = false;
  QString message;
  QString outputDirectory;
  QStringList imagePaths;
};

class PdfImageConverter {
 public:
  static constexpr int kMinDpi = 72;
  static constexpr int kMaxDpi = 216;
  // More pixels than this in one page bitmap is refused: a crafted page size would ask for a
  // bitmap beyond memory.
  static constexpr qint64 kMaxPagePixels = qint64(1) << 28;

  // Called from the worker after each page: (pages written, page count).
  using Progress = std::function<void(int done, int total)>;

  // The temporary root "orvik-pdf-images".
  static const FileToolTemporaryRoot& temporaryRoot();

  // Renders every page at dpi (clamped to 72 .. 216), one at a time onto opaque white, as
  // "page-N.png" (mode 0600) into a new run folder; every failure is a failure result.
  static PdfImageConversionResult convertOnWorker(const QString& path, int dpi, const Progress& onProgress = {},
                                                  const std::atomic<bool>* stop = nullptr);
  static QCoro::Task<PdfImageConversionResult> convert(QString path, int dpi, Progress onProgress = {});
  // One page's pixel size: trunc(points x dpi / 72) on each side.
  static QSize pagePixelSize(const QSizeF& points, int dpi);
  // One page onto opaque white; a null image when it cannot be rendered (empty or too large).
  static QImage renderPage(class QPdfDocument& document, int index, int dpi);
  // Copies the images into a new folder "<safe stem>-images" (then "-images-2" ...) of folder.
  static PdfImageExportResult exportImages(const QStringList& images, const QString& sourceName, const QString& folder);
  // "<file name without extension>-<local time digits>", the run folder's name.
  static QString runFolderName(const QString& pdfPath);
  // The file name with its extension cut first, then trimmed, unsafe characters as "_";
  // "pdf" when nothing is left.
  static QString safeStem(const QString& name);
  static QString friendlyError(const QString& errorText);
};
