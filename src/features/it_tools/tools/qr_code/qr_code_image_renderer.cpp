/*
 * Turns a payload into a PNG of a QR code inside a run folder, and copies that file out on export.
 * renderPreview() moves the work to the job runner's pool, where renderPreviewOnWorker() trims the
 * payload, has paint() draw it and writes the encoded bytes. The methods are static and pass their
 * results by value, so the object shared between calls is the temporary root.
 */
#include "features/it_tools/tools/qr_code/qr_code_image_renderer.h"

#include <QBuffer>
#include <cerrno>
#include <cmath>
#include <memory>
#include <qrencode.h>
#include <stdexcept>

#include "app/storage/io_queues.h"
#include "app/storage/storage_fs.h"
#include "features/it_tools/domain/it_tool_job_runner.h"
#include "features/it_tools/tools/qr_code/qr_code_payload.h"

namespace {

// The symbol comes from a C library with its own release function, so plain delete would be wrong.
// As a unique_ptr deleter this also frees it when paint() leaves by an exception.
struct QrCodeFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

const FileToolTemporaryRoot& QrCodeImageRenderer::temporaryRoot() {
  // Built on the first call. C++ makes that initialisation thread-safe, which matters because pool
  // threads come through here.
  static const FileToolTemporaryRoot root(QStringLiteral("orvik-qr-code"));
  return root;
}

QImage QrCodeImageRenderer::paint(const QString& payload) {
  // Kept in a local because the encoder is handed a raw pointer into it.
  const QByteArray bytes = payload.toUtf8();
  std::unique_ptr<QRcode, QrCodeFree> code(
      QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                        QR_ECLEVEL_M));
  if (!code) throw std::runtime_error("the payload does not fit a QR code");
  const int modules = code->width;
  // Doubling, rounding and halving gives half-pixel steps. With 33 modules, 2048 / 33 = 62.06
  // rounds to 62, so a module is 31 pixels, the code 1023, and origin 0.5.
  const double moduleSize = std::round(kImageSide * 2.0 / modules) / 2.0;
  const double origin = (kImageSide - moduleSize * modules) / 2.0;
  // Each module edge is rounded once, so neighbours share it and no seam shows; edges are
  // rounded towards the centre, so the margin (or the overlap) is the same on all four sides.
  std::vector<int> edges(modules + 1);
  for (int i = 0; i <= modules; ++i) {
    const double at = origin + i * moduleSize;
    // For those 33 modules the first edge is ceil(0.5) = 1 and the last floor(1023.5) = 1023, one
    // clear pixel on either side. With 21 modules of 49 pixels origin is -2.5, so the outer edges
    // fall outside the image and need the clamping below.
    edges[i] = static_cast<int>(at < kImageSide / 2.0 ? std::ceil(at) : std::floor(at));
  }
  QImage image(kImageSide, kImageSide, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  const QRgb dark = qRgba(0, 0, 0, 255);
  for (int y = 0; y < modules; ++y) {
    const int top = std::max(0, edges[y]);
    const int bottom = std::min(kImageSide, edges[y + 1]);
    for (int row = top; row < bottom; ++row) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
      for (int x = 0; x < modules; ++x) {
        // The lowest bit tells dark from light. The other bits of the byte describe the module's
        // role, so comparing the whole byte would misread it.
        if (!(code->data[y * modules + x] & 1)) continue;
        const int left = std::max(0, edges[x]);
        const int right = std::min(kImageSide, edges[x + 1]);
        for (int column = left; column < right; ++column) line[column] = dark;
      }
    }
  }
  return image;
}

// The payload is checked and painted before the run folder is created, so an empty or oversized
// payload leaves no folder behind. The PNG is encoded in memory first, and an encoding failure
// therefore leaves no partial image file.
QrCodeImageResult QrCodeImageRenderer::renderPreviewOnWorker(const QString& rawPayload) {
  const QString payload = rawPayload.trimmed();
  if (payload.isEmpty()) throw QrCodeFormatError(QStringLiteral("二维码内容为空。"));
  const QImage image = paint(payload);
  const QString folder = temporaryRoot().createMicrosecondRunFolder();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG") || png.isEmpty()) {
    throw FileSystemError(QStringLiteral("二维码 PNG 编码失败。"), folder, EIO);
  }
  const QString path = writeNextFreeFile(folder, QStringLiteral("qrcode.png"), png, FileToolTemporaryRoot::kOutputFileMode);
  return {.payload = payload, .outputDirectory = folder, .imagePath = path};
}

QCoro::Task<QrCodeImageResult> QrCodeImageRenderer::renderPreview(QString payload) {
  // The lambda owns a copy of the payload, since it runs on another thread.
  co_return co_await runOn(ItToolJobRunner::pool(), [payload] { return renderPreviewOnWorker(payload); });
}

QString QrCodeImageRenderer::exportImage(const QString& imagePath, const QString& folder) {
  return copyToNextFreeFile(imagePath, folder, QStringLiteral("qrcode.png"));
}
