#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <memory>

// What an encoder carries over from the source image besides its pixels.
struct ImageCarriedMetadata {
  // The EXIF block as a TIFF structure (no "Exif\0\0" prefix), already without orientation.
  QByteArray exifTiff;
  QByteArray iccProfile;
  QList<QPair<QString, QString>> texts;
  // 0 plays an animation forever, otherwise the number of plays.
  int loopCount = 0;
};

// Encodes an image frame by frame, so only one decoded frame is held at a time. Every frame is
// Format_ARGB32 (straight alpha) or Format_RGB32 and of the same size; the encoder keeps only
// compressed data between frames.
class ImageFrameEncoder {
 public:
  virtual ~ImageFrameEncoder() = default;
  virtual void addFrame(const QImage& frame, int delayMs) = 0;
  // False once the encoder takes no further frames (a still format after its first).
  virtual bool wantsMoreFrames() const { return true; }
  // The encoded file; throws std::runtime_error when nothing could be encoded.
  virtual QByteArray finish() = 0;
};

// zlib's own default level.
constexpr int kPngDefaultCompression = 6;
// PNG with the Paeth filter on every row at the given zlib level, ICC and text chunks written;
// several frames become an animated PNG.
std::unique_ptr<ImageFrameEncoder> makePngFrameEncoder(ImageCarriedMetadata metadata,
                                                       int compressionLevel = kPngDefaultCompression);
// Baseline JPEG, 4:4:4, alpha blended over white, EXIF and ICC written, first frame only.
std::unique_ptr<ImageFrameEncoder> makeJpegFrameEncoder(ImageCarriedMetadata metadata, int quality);
// Lossy WebP, alpha only when some pixel is not opaque, EXIF and ICCP chunks written; several
// frames become an animated WebP.
std::unique_ptr<ImageFrameEncoder> makeWebpFrameEncoder(ImageCarriedMetadata metadata, int quality);
