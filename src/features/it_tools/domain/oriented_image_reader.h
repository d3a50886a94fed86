#pragma once

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <memory>

#include "features/it_tools/domain/image_frame_encoders.h"

// Sets exiv2 up once per process (thread-safe XMP parsing, no log output); every exiv2 user
// calls it before opening an image.
void ensureExiv2Ready();

// Bounds on what one image from outside may make us decode: a frame's pixel count and the
// decoded bytes of all its frames together. QImageReader's own allocation limit stays as well.
struct ImageDecodeLimits {
  qint64 maxFramePixels = qint64(1) << 28;
  qint64 maxTotalFrameBytes = qint64(1) << 30;
};

// Reads an image by its content, frame by frame, each frame turned upright by the EXIF
// orientation and sampled to a target size in one pass, so at most one decoded frame is held.
// A JPEG too large for Qt's reader (its process-wide allocation limit, 128 MB: about 33 million
// pixels) is decoded by libjpeg-turbo up to maxFramePixels, at the smallest scale that still
// covers the target; so is any JPEG when the caller asks for it. Every failure (unknown content,
// over the limits, a broken frame) throws std::runtime_error.
class OrientedImageReader {
 public:
  // How a JPEG within Qt's limit is decoded: by Qt at its stored size, or by libjpeg-turbo at the
  // smallest of its scales that covers the frame's target (far fewer pixels to decode and sample).
  enum class JpegDecode { stored, scaledToTarget };

  OrientedImageReader(const QString& path, ImageDecodeLimits limits, JpegDecode jpegDecode = JpegDecode::stored);
  OrientedImageReader(const OrientedImageReader&) = delete;
  OrientedImageReader& operator=(const OrientedImageReader&) = delete;

  // The size as stored, before the orientation is applied.
  QSize storedSize() const { return storedSize_; }
  QSize uprightSize() const;
  // The EXIF orientation 1 … 8 applied to every frame.
  int orientation() const { return orientation_; }
  // The source's EXIF without its orientation, ICC profile, texts and loop count; complete
  // once the first frame is read.
  const ImageCarriedMetadata& metadata() const { return metadata_; }

  // The next frame, upright, sampled to target (nearest neighbour); Format_ARGB32 with
  // straight alpha or Format_RGB32. False when there is no further frame.
  bool readFrame(QSize target, QImage* frame, int* delayMs);

  // Nearest-neighbour sampling of an upright view of source: target pixel (x, y) takes the
  // upright pixel (x·W div w', y·H div h'). source is ARGB32 or RGB32.
  static QImage sampleUpright(const QImage& source, int orientation, QSize target);
  // The EXIF orientation number of Qt's transformation flags.
  static int orientationOfTransformation(QImageIOHandler::Transformations transformation);

 private:
  void readCarriedExif(const QString& path);
  QImage decodeTurboJpeg(QSize storedTarget);
  void finishFrame(QImage decoded, QSize target, QImage* frame);

  ImageDecodeLimits limits_;
  QFile file_;
  QImageReader reader_;
  QSize storedSize_;
  int orientation_ = 1;
  bool exifOrientationFound_ = false;
  int frameCount_ = 0;
  int framesRead_ = 0;
  qint64 decodedBytes_ = 0;
  // The whole file of a JPEG libjpeg-turbo decodes instead of Qt (over Qt's limit, or scaled).
  QByteArray turboJpeg_;
  ImageCarriedMetadata metadata_;
};
