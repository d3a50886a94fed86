/*
 * Decodes an image into upright 32-bit frames and collects the metadata that travels with it. The
 * constructor does the probing: it checks the limits, settles the orientation and picks the
 * decoder, and a non-empty turboJpeg_ is what sends the later reads to libjpeg-turbo instead of
 * Qt. Frames are then pulled one at a time, in order, and both decoders end in the same finishing
 * step, which turns and scales by nearest-neighbour sampling. The first frame read through Qt also
 * corrects the stored size and completes the metadata, so both are final only after it.
 */
#include "features/it_tools/domain/oriented_image_reader.h"

#include <exiv2/exiv2.hpp>
#include <turbojpeg.h>

#include <QColorSpace>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// Where upright pixel (ux, uy) lies in the stored image of width sw and height sh.
struct OrientedSource {
  int x;
  int y;
};
// Orientations 5 to 8 exchange the axes, so there the stored x comes from uy and the stored y from
// ux. With orientation 6 and a stored image of 4 by 2, upright (0, 0) is stored (0, 1), the bottom
// left pixel, and upright (1, 3) is stored (3, 0).
OrientedSource storedPixelOf(int orientation, int ux, int uy, int sw, int sh) {
  switch (orientation) {
    case 2: return {sw - 1 - ux, uy};
    case 3: return {sw - 1 - ux, sh - 1 - uy};
    case 4: return {ux, sh - 1 - uy};
    case 5: return {uy, ux};
    case 6: return {uy, sh - 1 - ux};
    case 7: return {sw - 1 - uy, sh - 1 - ux};
    case 8: return {sw - 1 - uy, ux};
    default: return {ux, uy};
  }
}

bool orientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

[[noreturn]] void failImage(const char* why) { throw std::runtime_error(why); }

using TurboHandle = std::unique_ptr<void, int (*)(tjhandle)>;

// The header of a JPEG libjpeg-turbo reads; false when it cannot.
bool readTurboJpegHeader(tjhandle handle, const QByteArray& jpeg, int* width, int* height, int* colorspace) {
  // The call requires a place for the subsampling; the value is not used.
  int subsampling = 0;
  return tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                             static_cast<unsigned long>(jpeg.size()), width, height, &subsampling, colorspace) == 0;
}

// libjpeg-turbo gives no RGB of a CMYK JPEG.
bool turboColorspaceIsRgb(int colorspace) { return colorspace != TJCS_CMYK && colorspace != TJCS_YCCK; }

bool turboJpegDecodesToRgb(const QByteArray& jpeg) {
  TurboHandle handle(tjInitDecompress(), tjDestroy);
  int width = 0;
  int height = 0;
  int colorspace = 0;
  return handle && readTurboJpegHeader(handle.get(), jpeg, &width, &height, &colorspace) &&
         turboColorspaceIsRgb(colorspace);
}

}  // namespace

// call_once makes concurrent first callers wait until the setup is done, so no thread goes on with
// a half-initialised XMP parser.
void ensureExiv2Ready() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::XmpParser::initialize();
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  });
}

OrientedImageReader::OrientedImageReader(const QString& path, ImageDecodeLimits limits, JpegDecode jpegDecode)
    : limits_(limits), file_(path) {
  if (!file_.open(QIODevice::ReadOnly)) failImage("the image cannot be opened");
  // By content, whatever the name says; the pixels come as stored, the orientation is ours.
  reader_.setDevice(&file_);
  reader_.setDecideFormatFromContent(true);
  reader_.setAutoTransform(false);
  if (!reader_.canRead()) failImage("no decoder recognises the image");
  storedSize_ = reader_.size();
  // Counted once: for some formats every count scans the whole file.
  frameCount_ = reader_.imageCount();
  // A format may not tell its size before decoding; the limits are then applied by readFrame to
  // the decoded frame.
  if (storedSize_.isValid()) {
    const qint64 pixels = qint64(storedSize_.width()) * storedSize_.height();
    if (pixels > limits_.maxFramePixels) failImage("the image has too many pixels");
    // Counts four bytes a pixel. Under the default limits, frames of 1000 by 1000 take 4,000,000
    // bytes each, so 268 of them pass and 269 are refused before any is decoded.
    if (frameCount_ > 1 && pixels * 4 * frameCount_ > limits_.maxTotalFrameBytes) {
      failImage("the frames are too large in all");
    }
  }
  readCarriedExif(path);
  // Qt's view of the orientation counts only when exiv2 gave no value from 1 to 8, so
  // readCarriedExif has to run first.
  if (!exifOrientationFound_) orientation_ = orientationOfTransformation(reader_.transformation());
  if (reader_.format() != "jpeg" || !storedSize_.isValid()) return;
  // Qt gives its limit in MiB, and 0 means no limit. 128 becomes 134,217,728 bytes, which is
  // 33,554,432 pixels of four bytes.
  const qint64 qtLimitBytes = qint64(QImageReader::allocationLimit()) << 20;
  const bool overQtLimit = qtLimitBytes > 0 && qint64(storedSize_.width()) * storedSize_.height() * 4 > qtLimitBytes;
  if (!overQtLimit && jpegDecode == JpegDecode::stored) return;
  // Qt's probing has moved the file position, so the read starts again from the beginning.
  if (!file_.seek(0)) failImage("the image cannot be read");
  turboJpeg_ = file_.readAll();
  if (turboJpeg_.isEmpty()) failImage("the image cannot be read");
  // What libjpeg-turbo cannot give as RGB (CMYK) stays with Qt when Qt can take it.
  if (!overQtLimit && !turboJpegDecodesToRgb(turboJpeg_)) {
    // Emptying the buffer hands the image back to Qt in readFrame; the file is rewound and set
    // again so that the reader starts afresh.
    turboJpeg_.clear();
    if (!file_.seek(0)) failImage("the image cannot be read");
    reader_.setDevice(&file_);
  }
}

QSize OrientedImageReader::uprightSize() const {
  return orientationSwapsSides(orientation_) ? storedSize_.transposed() : storedSize_;
}

// Fills in the orientation and the metadata as far as exiv2 gets. Whatever was set before an
// exception stays set, so an orientation already found still holds when a later step fails.
void OrientedImageReader::readCarriedExif(const QString& path) {
  ensureExiv2Ready();
  try {
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    if (!image.get()) return;
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (orientation != exif.end()) {
      const long value = orientation->toLong();
      // A value outside 1 to 8 is ignored, which leaves the choice to Qt's transformation, but the
      // tag is still removed below.
      if (value >= 1 && value <= 8) {
        orientation_ = int(value);
        exifOrientationFound_ = true;
      }
      // Baked into the pixels below, so a viewer must not turn the result again.
      exif.erase(orientation);
    }
    if (image->iccProfileDefined()) {
      const Exiv2::DataBuf* icc = image->iccProfile();
      metadata_.iccProfile = QByteArray(reinterpret_cast<const char*>(icc->pData_), icc->size_);
    }
    // Nothing is carried when the orientation was the only tag.
    if (exif.empty()) return;
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    // The segment's 16-bit length counts up to 65535, of which 2 bytes are the length itself and 6
    // the Exif identifier, leaving 65527 for the data.
    if (blob.size() > 65527) {
      // A JPEG APP1 segment holds 64 KiB: the embedded thumbnail goes first.
      Exiv2::ExifThumb(exif).erase();
      blob.clear();
      Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    }
    metadata_.exifTiff = QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
  } catch (const std::exception&) {
    // Metadata exiv2 cannot read is left behind; the pixels still convert.
  }
}

// An invalid target means the frame's own upright size. framesRead_ tells the first read, which
// may throw for undecodable content, from later ones, which may simply find the end.
bool OrientedImageReader::readFrame(QSize target, QImage* frame, int* delayMs) {
  if (!turboJpeg_.isEmpty()) {
    if (framesRead_ > 0) return false;
    // The target is given upright but the decoder works on the stored layout: with orientation 6 a
    // target of 300 by 400 asks for 400 by 300.
    const QSize storedTarget = !target.isValid() ? storedSize_ : orientationSwapsSides(orientation_) ? target.transposed() : target;
    QImage decoded = decodeTurboJpeg(storedTarget);
    decodedBytes_ += decoded.sizeInBytes();
    ++framesRead_;
    *delayMs = 0;
    finishFrame(std::move(decoded), target, frame);
    return true;
  }
  // Each read of an animation moves on to its next frame.
  if (framesRead_ > 0) {
    // A frame count of zero or less says nothing about the end, so then canRead alone decides.
    if ((frameCount_ > 0 && framesRead_ >= frameCount_) || !reader_.canRead()) return false;
  }
  QImage decoded;
  // A failure on the first frame is an error; on a later one it ends the sequence and the frames
  // already delivered stand.
  if (!reader_.read(&decoded)) {
    if (framesRead_ == 0) failImage("the image cannot be decoded");
    return false;
  }
  // Checked again on the real image, since the size announced in the header may have been absent
  // or different.
  const qint64 pixels = qint64(decoded.width()) * decoded.height();
  decodedBytes_ += decoded.sizeInBytes();
  if (pixels > limits_.maxFramePixels) failImage("the image has too many pixels");
  if (decodedBytes_ > limits_.maxTotalFrameBytes) failImage("the frames are too large in all");
  if (framesRead_ == 0) {
    if (!storedSize_.isValid() || storedSize_ != decoded.size()) storedSize_ = decoded.size();
    // A profile found by exiv2 takes precedence; the one Qt attached to the image only fills the
    // gap.
    if (metadata_.iccProfile.isEmpty() && decoded.colorSpace().isValid()) {
      metadata_.iccProfile = decoded.colorSpace().iccProfile();
    }
    for (const QString& key : decoded.textKeys()) metadata_.texts.append({key, decoded.text(key)});
    // Qt reports an endless loop as a negative number, which is kept as 0; a reported 0 becomes 1,
    // a single run.
    const int loops = reader_.loopCount();
    metadata_.loopCount = loops < 0 ? 0 : qMax(1, loops);
  }
  ++framesRead_;
  *delayMs = qMax(0, reader_.nextImageDelay());
  finishFrame(std::move(decoded), target, frame);
  return true;
}

// Brings the frame to one of the two 32-bit formats first, because sampleUpright reads pixels as
// QRgb. An image already upright and of the wanted size is passed on without sampling.
void OrientedImageReader::finishFrame(QImage decoded, QSize target, QImage* frame) {
  const bool alpha = decoded.hasAlphaChannel();
  if (decoded.format() != QImage::Format_ARGB32 && decoded.format() != QImage::Format_RGB32) {
    decoded = decoded.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  }
  const QSize upright = orientationSwapsSides(orientation_) ? decoded.size().transposed() : decoded.size();
  if (!target.isValid()) target = upright;
  *frame = orientation_ == 1 && target == upright ? decoded : sampleUpright(decoded, orientation_, target);
}

// storedTarget is in the stored layout, and the result may be larger than it; finishFrame samples
// it down to the exact size.
QImage OrientedImageReader::decodeTurboJpeg(QSize storedTarget) {
  TurboHandle handle(tjInitDecompress(), tjDestroy);
  if (!handle) failImage("the JPEG decoder cannot start");
  const auto* data = reinterpret_cast<const unsigned char*>(turboJpeg_.constData());
  const auto size = static_cast<unsigned long>(turboJpeg_.size());
  int width = 0;
  int height = 0;
  int colorspace = 0;
  if (!readTurboJpegHeader(handle.get(), turboJpeg_, &width, &height, &colorspace)) {
    failImage("the image cannot be decoded");
  }
  if (!turboColorspaceIsRgb(colorspace)) failImage("the image cannot be decoded");
  // The smallest of libjpeg-turbo's scales (eighths and the like, never up) that covers the target.
  int factorCount = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&factorCount);
  QSize scaled(width, height);
  // Starts from full size and keeps the smallest candidate that still covers both sides. For 4000
  // by 3000 and a target of 900 by 700, a quarter (1000 by 750) fits while an eighth (500 by 375)
  // is too small. When no candidate covers the target, full size stays.
  for (int i = 0; factors && i < factorCount; ++i) {
    const tjscalingfactor factor = factors[i];
    if (factor.num > factor.denom) continue;
    const QSize candidate(TJSCALED(width, factor), TJSCALED(height, factor));
    if (candidate.width() >= storedTarget.width() && candidate.height() >= storedTarget.height() &&
        qint64(candidate.width()) * candidate.height() < qint64(scaled.width()) * scaled.height()) {
      scaled = candidate;
    }
  }
  if (qint64(scaled.width()) * scaled.height() > limits_.maxFramePixels) failImage("the image has too many pixels");
  QImage decoded(scaled, QImage::Format_RGB32);
  if (decoded.isNull()) failImage("no memory for the image");
  // Format_RGB32 keeps each pixel as one native 32-bit word, so its bytes lie as B, G, R, A on a
  // little-endian machine and as A, R, G, B on a big-endian one.
  const int pixelFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRA : TJPF_ARGB;
  // A warning leaves a usable picture, so only harder errors refuse the image.
  if (tjDecompress2(handle.get(), data, size, decoded.bits(), scaled.width(), int(decoded.bytesPerLine()), scaled.height(),
                    pixelFormat, 0) != 0 &&
      tjGetErrorCode(handle.get()) != TJERR_WARNING) {
    failImage("the image cannot be decoded");
  }
  metadata_.loopCount = 0;
  return decoded;
}

// Each stored coordinate depends on one target axis only, so two small tables replace a mapping
// per pixel.
QImage OrientedImageReader::sampleUpright(const QImage& source, int orientation, QSize target) {
  const int sw = source.width();
  const int sh = source.height();
  const bool swaps = orientationSwapsSides(orientation);
  const qint64 uw = swaps ? sh : sw;
  const qint64 uh = swaps ? sw : sh;
  QImage out(target, source.format());
  if (out.isNull()) throw std::runtime_error("no memory for the scaled image");
  const int tw = target.width();
  const int th = target.height();
  // Upright column and row of each target column and row, then their stored coordinates:
  // without a swap a stored x follows the target column, with one it follows the target row.
  std::vector<int> columnSource(std::size_t(tw), 0);
  std::vector<int> rowSource(std::size_t(th), 0);
  for (int x = 0; x < tw; ++x) {
    // Widened to 64 bits because the product can exceed int. Ten source columns onto four target
    // columns take 0, 2, 5 and 7.
    const int ux = int(qint64(x) * uw / tw);
    const OrientedSource at = storedPixelOf(orientation, ux, 0, sw, sh);
    columnSource[std::size_t(x)] = swaps ? at.y : at.x;
  }
  for (int y = 0; y < th; ++y) {
    const int uy = int(qint64(y) * uh / th);
    const OrientedSource at = storedPixelOf(orientation, 0, uy, sw, sh);
    rowSource[std::size_t(y)] = swaps ? at.x : at.y;
  }
  const uchar* bits = source.constBits();
  const qsizetype stride = source.bytesPerLine();
  for (int y = 0; y < th; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    if (!swaps) {
      const QRgb* row = reinterpret_cast<const QRgb*>(bits + stride * rowSource[std::size_t(y)]);
      for (int x = 0; x < tw; ++x) line[x] = row[columnSource[std::size_t(x)]];
    } else {
      // With the axes exchanged, one target row runs down a single stored column, so the source
      // row changes at every pixel.
      const int sx = rowSource[std::size_t(y)];
      for (int x = 0; x < tw; ++x) {
        line[x] = reinterpret_cast<const QRgb*>(bits + stride * columnSource[std::size_t(x)])[sx];
      }
    }
  }
  return out;
}

// Qt's values are flag combinations whose numeric order differs from EXIF's, hence the explicit
// table; no transformation gives 1.
int OrientedImageReader::orientationOfTransformation(QImageIOHandler::Transformations transformation) {
  switch (int(transformation)) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    default: return 1;
  }
}
