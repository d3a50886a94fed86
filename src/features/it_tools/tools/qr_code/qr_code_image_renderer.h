#pragma once

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/it_tools/domain/file_tool_outputs.h"

// A rendered QR code: the payload, the folder holding the image (the run folder, or after an
// export the export folder) and the PNG file.
struct QrCodeImageResult {
  QString payload;
  QString outputDirectory;
  QString imagePath;
  bool success() const { return !imagePath.isEmpty(); }
};

class QrCodeImageRenderer {
 public:
  static constexpr int kImageSide = 1024;

  // The temporary root "orvik-qr-code".
  static const FileToolTemporaryRoot& temporaryRoot();

  // The payload's UTF-8 bytes as a QR code (byte mode, level M, smallest version) on a
  // transparent kImageSide square without quiet zone: the module size is the side over the
  // module count rounded to half pixels, the code centred. Throws std::runtime_error when the
  // payload does not fit a version-40 code.
  static QImage paint(const QString& payload);
  // Renders into a new run folder as "qrcode.png" (mode 0600). Throws QrCodeFormatError for
  // an empty payload, FileSystemError for a failed write or encoding, std::runtime_error when
  // the payload is too long.
  static QrCodeImageResult renderPreviewOnWorker(const QString& payload);
  static QCoro::Task<QrCodeImageResult> renderPreview(QString payload);
  // Copies the image into folder as "qrcode.png", else "qrcode-2.png" ...; answers the file.
  static QString exportImage(const QString& imagePath, const QString& folder);
};
